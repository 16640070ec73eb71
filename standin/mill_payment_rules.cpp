/*
 * Works out what each reflas bills, what the mill has paid of it, and how a company's transfers
 * are spent on it. Each request loads one ledger and derives bills, paid parts and pool figures
 * from it instead of keeping running totals. Transfers fill the pool; allocations take money out,
 * one record per part ("tbs" or "ppn") of a reflas. After a change of allocations, settle must
 * run, because the paid flags on the reflas and the payment status of the BA are stored copies of
 * that result.
 */
#include "mill_payment_rules.hpp"

#include "berita_acara_rules.hpp"
#include "body.hpp"
#include "ceklist_rules.hpp"
#include "mill_pajak_rate_rules.hpp"
#include "pull_routes.hpp"
#include "resources.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

constexpr std::string_view kTransfers = "buku-kas/mill-payments";
// One record per paid part of a reflas. Its ptId says which pool paid, its beritaAcaraId for which
// BA.
constexpr std::string_view kAllocations = "mill-payment-allocations";
// Far beyond any real transfer; keeps every sum inside 64 bits.
constexpr double kMaxRupiah = 1e13;

// Rounds towards positive infinity for a positive b: 5 / 2 gives 3 and -5 / 2 gives -2. Adding b -
// 1 works for a >= 0 alone, since integer division cuts towards zero.
long long ceil_div(long long a, long long b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// pt is the company of the mill, used for a reflas that names no company itself.
struct MillInfo {
  std::string kode, nama, pt;
};

// Everything a request of these rules reads, loaded once.
struct MillLedger {
  std::map<std::string, MillInfo> mills;
  // Keyed by BA id, so a reflas finds its BA without a scan.
  std::map<std::string, json> bas;
  // Many helpers return pointers into these containers, so a ledger must outlive their results and
  // must not be changed while they are in use.
  std::vector<json> reflas;
  // Must hold live records alone: release marks an allocation with deletedAt and counts on the
  // next load leaving it out.
  std::vector<json> allocations;
  std::vector<json> transfers;
  std::vector<json> rates;
  std::map<std::string, std::string> pt_names;
  // The deliveries of a reconciled BA: their shares of its bill, by reflas id.
  std::map<std::string, ReflasBill> ba_shares;
};

// A BA's bill is its own figures (DPP, PPN, PPh at its rates). Its matched deliveries take shares
// of each figure in proportion to their own DPP (netto × contract price, as the reconciliation
// works it out), rounded down; the last of them by day and number takes what the rounding left,
// so that the shares add up to the BA's bill exactly.
void share_ba_bills(MillLedger& l, const std::vector<json>& items) {
  // Groups the usable items by BA. An item without a numeric dpp, without a reflas id or not
  // matched takes no share; its reflas is then billed from netto and price. The pointers refer to
  // `items`, which the caller keeps alive for the call.
  std::map<std::string, std::vector<const json*>> by_ba;
  for (const auto& it : items)
    if (text(it, "statusMatch") == "matched" && !text(it, "reflasId").empty() && it.contains("dpp") &&
        it["dpp"].is_number())
      by_ba[text(it, "beritaAcaraId")].push_back(&it);
  for (auto& [ba_id, group] : by_ba) {
    auto ba = l.bas.find(ba_id);
    // Items of a BA that is not in the ledger give no shares.
    if (ba == l.bas.end()) continue;
    const json& b = ba->second;
    // Both figures must be numbers. A BA without them leaves its reflas to be billed one by one in
    // bill().
    if (!b.contains("dpp") || !b["dpp"].is_number() || !b.contains("totalTagihan") || !b["totalTagihan"].is_number())
      continue;
    // The order decides which delivery comes last and so takes the rounding remainder. Sorting by
    // day and number gives the same split at each load.
    std::stable_sort(group.begin(), group.end(), [](const json* x, const json* y) {
      const std::string dx = text(*x, "tanggalTimbang").substr(0, 10), dy = text(*y, "tanggalTimbang").substr(0, 10);
      if (dx != dy) return dx < dy;
      return text(*x, "noReflas") < text(*y, "noReflas");
    });
    // A negative dpp counts as 0 here and in the loop below. Both places must treat it alike, or
    // the shares would not fit the weight.
    long long weight = 0;
    for (const json* it : group) weight += std::max(0LL, std::llround(number(*it, "dpp")));
    const long long figures[3] = {std::llround(number(b, "dpp")), std::llround(number(b, "ppn")),
                                  std::llround(number(b, "pph"))};
    long long given[3] = {0, 0, 0};
    // These rates are reported with the share and do not enter the split; 1100 and 25 stand in for
    // a missing or invalid percent.
    const long long ppn_rate = hundredths(b, "ppnPercent").value_or(1100),
                    pph_rate = hundredths(b, "pphPercent").value_or(25);
    // Example: a DPP of 100 over three deliveries of equal weight gives 33, 33 and then 100 - 66 =
    // 34. With a total weight of 0 the earlier ones get 0 and the last takes the full figures.
    // DPP, PPN and PPh are split separately, so each adds up on its own.
    for (std::size_t i = 0; i < group.size(); ++i) {
      const long long w = std::max(0LL, std::llround(number(*group[i], "dpp")));
      long long part[3];
      for (int f = 0; f < 3; ++f) {
        if (i + 1 == group.size()) part[f] = figures[f] - given[f];
        else
          part[f] =
              weight > 0 ? static_cast<long long>(std::floor(static_cast<long double>(figures[f]) * w / weight)) : 0;
        // Running sums of what has been handed out; the last delivery needs them for its
        // remainder. The product above is taken in long double because it can pass 64 bits:
        // 5,000,000,000 times itself is 2.5e19.
        given[f] += part[f];
      }
      ReflasBill share;
      share.dpp = part[0];
      share.ppn = part[1];
      share.pph = part[2];
      share.ppn_rate = ppn_rate;
      share.pph_rate = pph_rate;
      // From now on bill() returns this share for the reflas and does not compute from netto and
      // price.
      l.ba_shares[text(*group[i], "reflasId")] = share;
    }
  }
}

// Reads the collections afresh. Code that has written must load again to see its own changes, as
// settle does.
MillLedger load_ledger(Book& book) {
  MillLedger l;
  for (auto& m : book.all("mills")) l.mills[text(m, "id")] = {text(m, "kode"), text(m, "nama"), text(m, "ptId")};
  for (auto& p : book.all("perusahaan")) l.pt_names[text(p, "id")] = text(p, "nama");
  // std::move is just a cast here: both arguments are evaluated before the map entry is built, so
  // the id is read before the record is emptied.
  for (auto& b : book.all("berita-acaras")) l.bas.emplace(text(b, "id"), std::move(b));
  l.reflas = book.all("reflas");
  l.allocations = book.all(kAllocations);
  l.transfers = book.all(kTransfers);
  l.rates = book.all("mill-pajak-rates");
  // Comes last because it looks up the BA in l.bas. The temporary list of items lives until this
  // call returns, as long as the pointers into it are needed.
  share_ba_bills(l, book.all("berita-acara-items"));
  return l;
}

// The company on the reflas wins over that of its mill. If neither is known the result is empty,
// which matches no report, since a report needs a non-empty ptId.
std::string pt_of(const MillLedger& l, const json& r) {
  std::string pt = text(r, "ptId");
  if (!pt.empty()) return pt;
  auto m = l.mills.find(text(r, "millId"));
  return m == l.mills.end() ? std::string() : m->second.pt;
}

// Null when the reflas names no BA, or one that is not in the ledger. The callers take both cases
// as "no BA".
const json* ba_of(const MillLedger& l, const json& r) {
  auto it = l.bas.find(text(r, "beritaAcaraId"));
  return it == l.bas.end() ? nullptr : &it->second;
}

// Cuts a stamp to its yyyy-MM-dd part, so that days can be compared as strings. A missing date
// gives an empty string, which sorts before any day.
std::string reflas_day(const json& r, const char* key = "tanggalReflas") { return text(r, key).substr(0, 10); }

// `sent`: the percentages a screen asked with, in place of 11 and 0.25.
RatePair rates_for(const MillLedger& l, const json& r, RatePair sent = {}) {
  // Order of preference: both percentages of the BA, then the mill's latest rate not after the day
  // of the reflas, then the percentages sent along.
  RatePair out = sent;
  if (const json* ba = ba_of(l, r)) {
    auto p = hundredths(*ba, "ppnPercent"), q = hundredths(*ba, "pphPercent");
    // Taken as a pair. If one of the two is missing or out of range, the BA's rates are ignored
    // altogether and the mill's rate is looked up.
    if (p && q) return {*p, *q};
  }
  const std::string mill = text(r, "millId"), day = reflas_day(r);
  const json* best = nullptr;
  for (const auto& rate : l.rates) {
    const std::string d = reflas_day(rate, "tanggal");
    // A rate that starts on the day of the reflas already counts, as only later days are left out.
    // An undated rate is not used.
    if (text(rate, "millId") != mill || d.empty() || d > day) continue;
    // Strictly later, so of two rates with the same day the first one stays.
    if (!best || d > reflas_day(*best, "tanggal")) best = &rate;
  }
  // Here each percent is replaced by itself: a rate row with a valid PPN and no PPh changes the
  // PPN and keeps the PPh sent along.
  if (best) {
    if (auto p = hundredths(*best, "ppnPercent")) out.ppn = *p;
    if (auto q = hundredths(*best, "pphPercent")) out.pph = *q;
  }
  return out;
}

// A share of a BA's bill comes first, and then neither the mill's rates nor `sent` matter.
// Otherwise the bill is computed from netto, contract price and the rates found for the day.
ReflasBill bill(const MillLedger& l, const json& r, RatePair sent = {}) {
  if (auto share = l.ba_shares.find(text(r, "id")); share != l.ba_shares.end()) return share->second;
  const RatePair rate = rates_for(l, r, sent);
  return bill_of(number(r, "netto"), number(r, "hargaKontrakMill"), rate.ppn, rate.pph);
}

// What the pool has paid of one reflas, part by part.
struct PaidParts {
  // The amounts alone cannot tell whether a part is settled: at a PPN of 0 percent the part costs
  // 0 rupiah. The done flags therefore record that an allocation exists, whatever its amount.
  long long tbs = 0, ppn = 0;
  bool tbs_done = false, ppn_done = false;
};

// Sums the allocations per reflas id. A reflas that has none gets no entry, so callers look it up
// with find. A komponen other than "tbs" counts as PPN.
std::map<std::string, PaidParts> paid_parts(const MillLedger& l) {
  std::map<std::string, PaidParts> out;
  for (const auto& a : l.allocations) {
    auto& p = out[text(a, "reflasId")];
    const long long v = std::llround(number(a, "jumlah"));
    if (text(a, "komponen") == "tbs") {
      p.tbs += v;
      p.tbs_done = true;
    } else {
      p.ppn += v;
      p.ppn_done = true;
    }
  }
  return out;
}

// Paid by the mill outside the pool (recorded before it, never touched by it).
bool paid_outside_pool(const json& r) { return truth(r, "paidByMill") && !truth(r, "lewatPool"); }

// One reflas as the reports see it. rec points into the ledger, so the state is valid as long as
// the ledger is.
struct ReflasState {
  const json* rec;
  ReflasBill bill;
  PaidParts paid;
  bool closed;
  // A reflas paid outside the pool has no allocations to add up, so its full bill counts as
  // received.
  long long paid_total() const { return paid_outside_pool(*rec) ? bill.total() : paid.tbs + paid.ppn; }
};

ReflasState state_of(const MillLedger& l, const std::map<std::string, PaidParts>& paid, const json& r,
                     RatePair sent = {}) {
  ReflasState s{&r, bill(l, r, sent), {}, false};
  if (auto it = paid.find(text(r, "id")); it != paid.end()) s.paid = it->second;
  // Closed needs both parts, or a payment outside the pool. A reflas with just its TBS part paid
  // stays open and can still receive its PPN.
  s.closed = paid_outside_pool(r) || (s.paid.tbs_done && s.paid.ppn_done);
  return s;
}

// The order in which reflas are listed and paid. Days compare as strings; the number decides
// within one day.
bool by_day_then_number(const json* a, const json* b) {
  const std::string da = reflas_day(*a), db = reflas_day(*b);
  if (da != db) return da < db;
  return text(*a, "noReflas") < text(*b, "noReflas");
}

// The reflas a BA bills: its matched deliveries.
std::vector<const json*> reflas_of_ba(const MillLedger& l, const std::string& ba) {
  // Goes by the beritaAcaraId on the reflas, not by the BA's items. The pointers refer to
  // l.reflas. The result is sorted, and snap relies on this to pay the oldest first.
  std::vector<const json*> out;
  for (const auto& r : l.reflas)
    if (text(r, "beritaAcaraId") == ba) out.push_back(&r);
  std::sort(out.begin(), out.end(), by_day_then_number);
  return out;
}

// An empty value counts as absent, so "millId=" in a query does not filter.
std::optional<std::string> query_value(const QueryOptions& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// ---- the billing reports ----

struct Scope {
  // The company is required; mill and the two dates narrow the choice when given.
  std::string pt;
  std::optional<std::string> mill, from, to;
  // Restricts the report to reflas that have no BA yet and takes payments recorded by hand in
  // place of the pool.
  bool manual_only = false;
  // In percent, as sent by the screen. sent_rates turns them into hundredths.
  double ppn = 11, pph = 0.25;
};

// Returns nothing and sets `why` when the query cannot be used; the callers answer with that text.
// On success `why` is left alone.
std::optional<Scope> scope_of(std::string_view query, std::string& why) {
  const QueryOptions o = query_options(query);
  Scope s;
  s.pt = query_value(o, "ptId").value_or("");
  if (s.pt.empty()) {
    why = "ptId wajib diisi";
    return std::nullopt;
  }
  s.mill = query_value(o, "millId");
  s.from = query_value(o, "tanggalFrom");
  s.to = query_value(o, "tanggalTo");
  // Runs over both dates by pointer. An absent one passes, a present one must be a real calendar
  // day.
  for (const auto* d : {&s.from, &s.to})
    if (*d && !valid_date(**d)) {
      why = "tanggal harus berformat yyyy-MM-dd";
      return std::nullopt;
    }
  // Just the exact text "true" switches it on; "1" or "TRUE" leave it off.
  s.manual_only = query_value(o, "pembayaranManualOnly").value_or("") == "true";
  // A percent that is no plain number from 0 to 100 is passed over and the default stays, without
  // an error. "12" is taken; "12abc" is not, because strtod must stop at the end of the text.
  auto percent = [&](const char* key, double& out) {
    if (auto v = query_value(o, key)) {
      char* end = nullptr;
      const double x = std::strtod(v->c_str(), &end);
      if (end && *end == '\0' && std::isfinite(x) && x >= 0 && x <= 100) out = x;
    }
  };
  percent("ppnPercent", s.ppn);
  percent("pphPercent", s.pph);
  return s;
}

// 11 becomes 1100 and 0.25 becomes 25. Rounding is needed because the product of doubles may lie
// just below the whole number.
RatePair sent_rates(const Scope& s) { return {std::llround(s.ppn * 100), std::llround(s.pph * 100)}; }

// Both dates are inclusive. A reflas without a day is left out as soon as a start date is given,
// since an empty string sorts before it.
bool in_scope(const MillLedger& l, const Scope& s, const json& r) {
  if (pt_of(l, r) != s.pt) return false;
  if (s.mill && text(r, "millId") != *s.mill) return false;
  const std::string d = reflas_day(r);
  if (s.from && d < *s.from) return false;
  if (s.to && d > *s.to) return false;
  if (s.manual_only && ba_of(l, r)) return false;
  return true;
}

struct Billing {
  // Includes closed reflas. The totals are over these rows, so a reader that lists open ones alone
  // has to filter by itself.
  std::vector<ReflasState> rows;
  // The bill and the money received, each as a total and split into its TBS and PPN parts, so that
  // the parts can be compared one by one.
  long long tagihan = 0, tbs = 0, ppn = 0, dibayar = 0, dibayar_tbs = 0, dibayar_ppn = 0;
  json history = json::array();
};

// Moves the matching records out of the fresh list that book.all returned.
std::vector<json> manual_payments_of(Book& book, const std::string& pt) {
  std::vector<json> out;
  for (auto& p : book.all(kManualPayments))
    if (text(p, "ptId") == pt) out.push_back(std::move(p));
  return out;
}

// Collects the reflas in scope with their bills, then what was received and a dated list of
// payments. Both billing reports read their totals from here, so they agree for the same query.
Billing billing(Book& book, const MillLedger& l, const Scope& s) {
  Billing b;
  const auto paid = paid_parts(l);
  for (const auto& r : l.reflas) {
    if (!in_scope(l, s, r)) continue;
    b.rows.push_back(state_of(l, paid, r, sent_rates(s)));
    // Refers into the vector and would dangle after the next push_back, so it is used within this
    // turn alone.
    const ReflasState& st = b.rows.back();
    b.tagihan += st.bill.total();
    b.tbs += st.bill.tbs();
    b.ppn += st.bill.ppn;
    // Paid outside the pool means both parts count as received in full; otherwise the amounts of
    // the allocations count.
    if (paid_outside_pool(r)) {
      b.dibayar_tbs += st.bill.tbs();
      b.dibayar_ppn += st.bill.ppn;
    } else {
      b.dibayar_tbs += st.paid.tbs;
      b.dibayar_ppn += st.paid.ppn;
    }
  }
  // A missing bound does not limit. Both bounds are inclusive, as in in_scope.
  auto within = [&](const std::string& d) { return (!s.from || d >= *s.from) && (!s.to || d <= *s.to); };
  std::vector<json> history;
  if (s.manual_only) {
    // Money recorded by hand for the reflas that have no BA yet.
    long long manual = 0;
    for (const auto& p : manual_payments_of(book, s.pt)) {
      manual += std::llround(number(p, "jumlah"));
      history.push_back({{"tanggal", reflas_day(p, "tanggal")},
                         {"sumber", "Pembayaran manual"},
                         {"jumlah", std::llround(number(p, "jumlah"))},
                         {"keterangan", p.value("keterangan", json())}});
    }
    // Replaces what the loop above gathered. The money covers the TBS part first and the rest goes
    // to PPN: with a TBS bill of 100 and 130 paid by hand, 100 counts for TBS and 30 for PPN.
    b.dibayar_tbs = std::min(manual, b.tbs);
    b.dibayar_ppn = manual - b.dibayar_tbs;
  } else {
    for (const auto& t : l.transfers)
      if (text(t, "ptId") == s.pt && within(reflas_day(t, "tanggal")))
        history.push_back({{"tanggal", reflas_day(t, "tanggal")},
                           {"sumber", "Transfer mill"},
                           {"jumlah", std::llround(number(t, "jumlah"))},
                           {"keterangan", t.value("keterangan", json())}});
  }
  // Added up after both branches, because the manual branch sets the two parts anew.
  b.dibayar = b.dibayar_tbs + b.dibayar_ppn;
  // Stable, so payments of one day keep the order in which they were collected.
  std::stable_sort(history.begin(), history.end(),
                   [](const json& a, const json& c) { return text(a, "tanggal") < text(c, "tanggal"); });
  b.history = json(std::move(history));
  return b;
}

// True when two BA of the company have the same mill and the same first and last day. insert
// reports false for a key that is already in the set, and the search stops at the first repeat.
bool twin_bas(const MillLedger& l, const std::string& pt) {
  std::set<std::string> seen;
  for (const auto& [id, ba] : l.bas) {
    if (text(ba, "ptId") != pt) continue;
    const std::string key =
        text(ba, "millId") + "|" + reflas_day(ba, "periodeAwal") + "|" + reflas_day(ba, "periodeAkhir");
    if (!seen.insert(key).second) return true;
  }
  return false;
}

double percent_of(long long hundredths_value) { return static_cast<double>(hundredths_value) / 100.0; }

// ---- the pool ----

struct PoolFigures {
  // masuk is the sum of the transfers, terpakai the sum of the allocations.
  long long masuk = 0, terpakai = 0;
  // Can be negative for a moment: after a transfer is deleted, until delete_mill_payment has
  // released enough allocations.
  long long sisa() const { return masuk - terpakai; }
};

// Added up from the records each time, so there is no stored balance that could drift away from
// them.
PoolFigures pool_of(const MillLedger& l, const std::string& pt) {
  PoolFigures f;
  for (const auto& t : l.transfers)
    if (text(t, "ptId") == pt) f.masuk += std::llround(number(t, "jumlah"));
  for (const auto& a : l.allocations)
    if (text(a, "ptId") == pt) f.terpakai += std::llround(number(a, "jumlah"));
  return f;
}

// One part of one reflas that a plan would pay, in full. It becomes one allocation record in
// write_takes.
struct Take {
  std::string reflas, part;
  long long amount;
};

struct Snap {
  // The sum of the amounts in `takes`, at most the sum that was offered.
  long long delta = 0;
  int reflas = 0;
  // What would have to be offered to reach the next reflas as well. Unset when no reflas was left
  // out for lack of money.
  std::optional<long long> next_min;
  std::vector<Take> takes;
};

bool known_komponen(const std::string& k) { return k == "keduanya" || k == "tbs" || k == "ppn"; }

// The BA's open reflas by day, then number, whole parts while they fit in `jumlah`.
Snap snap(const MillLedger& l, const std::string& ba, long long jumlah, const std::string& komponen) {
  // Plans without writing, so previews and real allocations go through the same steps.
  Snap s;
  const auto paid = paid_parts(l);
  for (const json* r : reflas_of_ba(l, ba)) {
    const ReflasState st = state_of(l, paid, *r);
    // A reflas without a contract price bills nothing yet: no money may close it.
    if (st.closed || st.bill.dpp <= 0) continue;
    // The parts still to pay: "tbs" or "ppn" restricts the choice to one of them, "keduanya" takes
    // both. A part that already has an allocation is not paid a second time.
    std::vector<Take> parts;
    if (komponen != "ppn" && !st.paid.tbs_done) parts.push_back({text(*r, "id"), "tbs", st.bill.tbs()});
    if (komponen != "tbs" && !st.paid.ppn_done) parts.push_back({text(*r, "id"), "ppn", st.bill.ppn});
    // Happens when the requested part is paid while the other is still open.
    if (parts.empty()) continue;
    long long need = 0;
    for (const auto& p : parts) need += p.amount;
    // Stops at the first reflas that does not fit instead of trying smaller ones, which keeps the
    // payment in day order. Needs of 100, 80 and 10 with 150 offered: the first is taken, next_min
    // becomes 180, and the 10 is not taken although it would fit.
    if (s.delta + need > jumlah) {
      s.next_min = s.delta + need;
      break;
    }
    s.delta += need;
    ++s.reflas;
    for (auto& p : parts) s.takes.push_back(std::move(p));
  }
  return s;
}

// After allocations of these reflas changed: each reflas's paid flag, and its BA's received
// amount and status.
void settle(Book& book, const std::set<std::string>& reflas_ids, const Actor& who, const std::string& now) {
  // Works in two passes. The paid flags of the reflas are written first; then the ledger is loaded
  // again and the BA are computed from the new flags. The allocations must already be saved when
  // this is called, as it reads them from the book.
  const MillLedger l = load_ledger(book);
  const auto paid = paid_parts(l);
  std::set<std::string> bas;
  std::vector<std::pair<std::string, json>> writes;
  for (const auto& r : l.reflas) {
    // Leaves other reflas untouched, so their stamps do not change.
    if (!reflas_ids.count(text(r, "id"))) continue;
    bas.insert(text(r, "beritaAcaraId"));
    auto it = paid.find(text(r, "id"));
    // No entry in `paid` means that the last allocation was released; the reflas then opens again.
    const bool closed = it != paid.end() && it->second.tbs_done && it->second.ppn_done;
    json rec = r;
    // From now on the pool decides for this reflas, and paid_outside_pool is false for it even
    // when paidByMill is true. Without this mark a reflas closed by the pool would look like one
    // paid outside it.
    rec["lewatPool"] = true;
    rec["paidByMill"] = closed;
    // Cleared when the reflas opens again, so an open one does not keep an old payment day.
    rec["tanggalPaidByMill"] = closed ? json(now.substr(0, 10)) : json();
    stamp(rec, who, now);
    writes.emplace_back("reflas", std::move(rec));
  }
  book.commit(writes);
  writes.clear();
  // state_of reads paidByMill and lewatPool from the reflas records, so it needs the ones just
  // written and not those in `l`.
  const MillLedger after = load_ledger(book);
  const auto paid_after = paid_parts(after);
  for (const auto& id : bas) {
    auto it = after.bas.find(id);
    // Also skips the empty id that a reflas without a BA put into the set.
    if (it == after.bas.end()) continue;
    long long received = 0;
    std::size_t closed = 0, total = 0;
    for (const json* r : reflas_of_ba(after, id)) {
      const ReflasState st = state_of(after, paid_after, *r);
      received += st.paid_total();
      closed += st.closed ? 1 : 0;
      ++total;
    }
    json ba = it->second;
    ba["pembayaranDiterima"] = received;
    // "lunas" when all reflas of the BA are closed, "sebagian" when some money has come in,
    // "belum" otherwise. A BA without reflas has 0 of 0 closed, and the test total > 0 keeps it
    // from counting as paid.
    ba["statusPembayaran"] = total > 0 && closed == total ? "lunas" : received > 0 ? "sebagian" : "belum";
    stamp(ba, who, now);
    writes.emplace_back("berita-acaras", std::move(ba));
  }
  book.commit(writes);
}

// A missing value means both parts. Other texts are passed on as they are, for known_komponen to
// judge.
std::string komponen_of(const json& body) {
  const std::string k = text(body, "komponen");
  return k.empty() ? std::string("keduanya") : k;
}

// Accepts 1500 and 1500.0 but not 1500.5, a negative number or a number sent as text. 0 passes
// here; callers that need money refuse it themselves.
std::optional<long long> whole_amount(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  if (!std::isfinite(v) || v != std::floor(v) || v < 0 || v > kMaxRupiah) return std::nullopt;
  return static_cast<long long>(v);
}

// A reconciled BA of this company.
std::optional<Answer> ba_fault(const MillLedger& l, const std::string& pt, const std::string& ba) {
  // The checks go from existence to ownership to status, so a BA of another company is refused
  // before its status is looked at.
  auto it = l.bas.find(ba);
  if (it == l.bas.end()) return missing("Berita acara tidak ditemukan");
  if (text(it->second, "ptId") != pt) return bad("Berita acara bukan milik PT ini");
  if (text(it->second, "statusRekonsiliasi") != "selesai") return conflict("Berita acara belum selesai direkonsiliasi");
  return std::nullopt;
}

// Gives null fields for an unknown mill, so callers can read kode and nama without a check.
json mill_named(const MillLedger& l, const std::string& mill) {
  auto it = l.mills.find(mill);
  return it == l.mills.end() ? json{{"kode", nullptr}, {"nama", nullptr}}
                             : json{{"kode", it->second.kode}, {"nama", it->second.nama}};
}

// Turns a plan into allocation records and settles the reflas concerned. Takes the plan as it is,
// so the caller must have checked it against what is left in the pool.
void write_takes(Book& book, const std::string& pt, const std::string& ba, const Snap& s, const Actor& who,
                 const std::string& now) {
  std::vector<std::pair<std::string, json>> writes;
  std::set<std::string> touched;
  for (const auto& t : s.takes) {
    // A reflas paid in both parts has two takes but needs settling once, hence the set.
    touched.insert(t.reflas);
    writes.emplace_back(std::string(kAllocations), created({{"id", new_uuid()},
                                                            {"ptId", pt},
                                                            {"beritaAcaraId", ba},
                                                            {"reflasId", t.reflas},
                                                            {"komponen", t.part},
                                                            {"jumlah", t.amount}},
                                                           who, now));
  }
  book.commit(writes);
  // After the commit, because settle reads the allocations back from the book.
  settle(book, touched, who, now);
}

// Removes allocations (soft delete) and settles their reflas again.
void release(Book& book, const std::vector<json>& gone, const Actor& who, const std::string& now) {
  std::vector<std::pair<std::string, json>> writes;
  std::set<std::string> touched;
  // Copies each record so that deletedAt can be set on it while the caller's list stays as it was.
  for (json a : gone) {
    touched.insert(text(a, "reflasId"));
    a["deletedAt"] = now;
    stamp(a, who, now);
    writes.emplace_back(std::string(kAllocations), std::move(a));
  }
  book.commit(writes);
  // Opens the reflas that have lost a part and lowers the status of their BA where needed.
  settle(book, touched, who, now);
}

// Compared with > by its caller, so that the newest allocation comes first.
std::string newest_first_key(const json& a) { return text(a, "createdAt"); }

// The transfers of a company in date order, each with the reflas the allocations drew from it,
// money being drawn from the oldest transfer first.
std::map<std::string, std::vector<const json*>> reflas_per_transfer(const MillLedger& l, const std::string& pt,
                                                                    std::vector<const json*>& transfers) {
  // `transfers` is also a result: it is expected empty and comes back filled in the order used for
  // drawing. The pointers refer to the ledger.
  for (const auto& t : l.transfers)
    if (text(t, "ptId") == pt) transfers.push_back(&t);
  // By day, and within one day by time of creation.
  std::stable_sort(transfers.begin(), transfers.end(), [](const json* a, const json* b) {
    return std::pair(reflas_day(*a, "tanggal"), text(*a, "createdAt")) <
           std::pair(reflas_day(*b, "tanggal"), text(*b, "createdAt"));
  });
  std::vector<const json*> allocations;
  for (const auto& a : l.allocations)
    if (text(a, "ptId") == pt) allocations.push_back(&a);
  // Money is drawn in the order in which the allocations were made, not by the day of their
  // reflas.
  std::stable_sort(allocations.begin(), allocations.end(),
                   [](const json* a, const json* b) { return text(*a, "createdAt") < text(*b, "createdAt"); });
  std::map<std::string, const json*> reflas_by_id;
  for (const auto& r : l.reflas) reflas_by_id[text(r, "id")] = &r;
  std::map<std::string, std::vector<const json*>> out;
  // `at` is the transfer being drawn from and `left` what remains of it. With transfers of 100 and
  // 50 and allocations of 70 and 60, the first takes 70 of 100. The second takes the last 30 and
  // then 30 of the next transfer, so its reflas is listed under both.
  std::size_t at = 0;
  long long left = transfers.empty() ? 0 : std::llround(number(*transfers[0], "jumlah"));
  for (const json* a : allocations) {
    long long need = std::llround(number(*a, "jumlah"));
    auto r = reflas_by_id.find(text(*a, "reflasId"));
    // Runs at least once, so that an allocation of 0 rupiah is listed under the current transfer
    // too.
    do {
      // Moves on when the current transfer is used up, passing over transfers of 0. It waits for a
      // need above 0, so an allocation that costs nothing does not open the next transfer.
      while (at < transfers.size() && left <= 0 && need > 0) {
        if (++at < transfers.size()) left = std::llround(number(*transfers[at], "jumlah"));
      }
      // The transfers are used up; what remains of this allocation is shown under none of them.
      if (at >= transfers.size()) break;
      auto& list = out[text(*transfers[at], "id")];
      // The TBS and PPN parts of a reflas are two allocations but make one entry per transfer. An
      // allocation whose reflas is not in the ledger still uses up money below, so later ones fall
      // on the right transfer.
      if (r != reflas_by_id.end() && std::find(list.begin(), list.end(), r->second) == list.end())
        list.push_back(r->second);
      const long long used = std::min(left, need);
      left -= used;
      need -= used;
    } while (need > 0);
  }
  return out;
}

const auto& kBulan = kBulanNama;

}  // namespace

// The bill of each reflas by id, for use outside this code. No percentages are sent along, so 11
// and 0.25 apply where neither a BA nor the mill gives a rate.
std::map<std::string, ReflasBill> reflas_bills(Book& book) {
  const MillLedger l = load_ledger(book);
  std::map<std::string, ReflasBill> out;
  for (const auto& r : l.reflas) out.emplace(text(r, "id"), bill(l, r));
  return out;
}

// Works in whole numbers, with three separate roundings up to full rupiah. For 500.5 kg at 2,100
// with rates 1100 and 25, the DPP is 1,051,050. The PPN of 115,615.5 becomes 115,616 and the PPh
// of 2,627.625 becomes 2,628.
ReflasBill bill_of(double netto, double harga_kontrak, long long ppn_rate, long long pph_rate) {
  ReflasBill b;
  b.ppn_rate = ppn_rate;
  b.pph_rate = pph_rate;
  // Netto in grams against a whole price: 500.5 kg at 2,100 is exactly 1,051,050.
  const double kg = std::isfinite(netto) && netto > 0 ? std::min(netto, 1e9) : 0;
  // A price that is missing, negative or not finite bills as 0, just as the weight above does;
  // snap then leaves the reflas open.
  const double price = std::isfinite(harga_kontrak) && harga_kontrak > 0 ? std::min(harga_kontrak, 1e7) : 0;
  const long long grams = std::llround(kg * 1000);
  const long long rupiah = std::llround(price);
  // Grams times rupiah is a thousandth too fine, hence the 1000. The rates are hundredths of a
  // percent, hence 10000 in the next two lines.
  b.dpp = ceil_div(grams * rupiah, 1000);
  b.ppn = ceil_div(b.dpp * ppn_rate, 10000);
  b.pph = ceil_div(b.dpp * pph_rate, 10000);
  return b;
}

// The short report: totals for the scope, with no list of reflas.
Answer tagihan_mill(Book& book, std::string_view query) {
  std::string why;
  auto s = scope_of(query, why);
  if (!s) return bad(why);
  const MillLedger l = load_ledger(book);
  const Billing b = billing(book, l, *s);
  auto pt = l.pt_names.find(s->pt);
  // The open amounts are plain differences and are not cut at 0, so more money than billed shows
  // as a negative sisa.
  return {200, ok_envelope({{"ptId", s->pt},
                            {"ptNama", pt == l.pt_names.end() ? json() : json(pt->second)},
                            {"totalTagihan", b.tagihan},
                            {"totalDibayar", b.dibayar},
                            {"sisa", b.tagihan - b.dibayar},
                            {"tagihanTbs", b.tbs},
                            {"tagihanPpn", b.ppn},
                            {"dibayarTbs", b.dibayar_tbs},
                            {"dibayarPpn", b.dibayar_ppn},
                            {"sisaTbs", b.tbs - b.dibayar_tbs},
                            {"sisaPpn", b.ppn - b.dibayar_ppn},
                            {"reflasCount", b.rows.size()},
                            {"adaBaKembar", twin_bas(l, s->pt)}})};
}

// The long report: open reflas grouped by mill with subtotals, followed by the payments.
Answer tagihan_mill_rincian(Book& book, std::string_view query) {
  std::string why;
  auto s = scope_of(query, why);
  if (!s) return bad(why);
  const MillLedger l = load_ledger(book);
  // Not const because its history is moved into the answer at the end. The pointers collected
  // below refer to its rows, which must stay as they are until then.
  Billing b = billing(book, l, *s);
  std::map<std::string, std::vector<const ReflasState*>> per_mill;
  std::string first_day, last_day;
  for (const auto& st : b.rows) {
    // Closed reflas are not listed and do not enter the sums per mill, though they remain in the
    // totals that billing() worked out.
    if (st.closed) continue;
    per_mill[text(*st.rec, "millId")].push_back(&st);
    const std::string d = reflas_day(*st.rec);
    // The first and last day of the open reflas, shown as the period when the query gives no
    // dates.
    if (first_day.empty() || d < first_day) first_day = d;
    if (last_day.empty() || d > last_day) last_day = d;
  }
  std::vector<std::pair<std::string, json>> mills;
  long long g_dpp = 0, g_ppn = 0, g_pph = 0, g_total = 0;
  for (auto& [mill, rows] : per_mill) {
    std::sort(rows.begin(), rows.end(),
              [](const ReflasState* a, const ReflasState* c) { return by_day_then_number(a->rec, c->rec); });
    json items = json::array();
    long long dpp = 0, ppn = 0, pph = 0, total = 0;
    // Set when a row's rates differ from those of the first. The heading of the mill shows the
    // first row's rates, so a reader needs this flag to know that they do not hold for the whole
    // list.
    bool mixed = false;
    for (const ReflasState* st : rows) {
      const json* ba = ba_of(l, *st->rec);
      items.push_back({{"id", text(*st->rec, "id")},
                       {"reflasId", text(*st->rec, "id")},
                       {"paidByMill", truth(*st->rec, "paidByMill")},
                       {"noReflas", text(*st->rec, "noReflas")},
                       {"tanggal", reflas_day(*st->rec)},
                       {"beritaAcaraId", ba ? json(text(*ba, "id")) : json()},
                       {"dariBa", ba != nullptr},
                       {"netto", number(*st->rec, "netto")},
                       {"dpp", st->bill.dpp},
                       {"ppn", st->bill.ppn},
                       {"pph", st->bill.pph},
                       {"ppnPercent", percent_of(st->bill.ppn_rate)},
                       {"pphPercent", percent_of(st->bill.pph_rate)},
                       {"totalTagihan", st->bill.total()}});
      dpp += st->bill.dpp;
      ppn += st->bill.ppn;
      pph += st->bill.pph;
      total += st->bill.total();
      mixed =
          mixed || st->bill.ppn_rate != rows.front()->bill.ppn_rate || st->bill.pph_rate != rows.front()->bill.pph_rate;
    }
    // Grand totals over the open reflas of the mills listed.
    g_dpp += dpp;
    g_ppn += ppn;
    g_pph += pph;
    g_total += total;
    const json named = mill_named(l, mill);
    mills.emplace_back(text(named, "kode"), json{{"millId", mill},
                                                 {"millKode", named["kode"]},
                                                 {"millNama", named["nama"]},
                                                 {"ppnPercent", percent_of(rows.front()->bill.ppn_rate)},
                                                 {"pphPercent", percent_of(rows.front()->bill.pph_rate)},
                                                 {"rateMixed", mixed},
                                                 {"items", std::move(items)},
                                                 {"subTotalDpp", dpp},
                                                 {"subTotalPpn", ppn},
                                                 {"subTotalPph", pph},
                                                 {"subTotalTagihan", total}});
  }
  // Sorted by mill code for display. The map above was ordered by mill id, and that order remains
  // between equal codes.
  std::stable_sort(mills.begin(), mills.end(), [](const auto& a, const auto& c) { return a.first < c.first; });
  json per = json::array();
  for (auto& [k, m] : mills) per.push_back(std::move(m));
  // Taken over the whole scope, closed reflas and payments included, so it can differ from the
  // grand total of the open ones.
  const long long sisa = b.tagihan - b.dibayar;
  auto pt = l.pt_names.find(s->pt);
  // The date asked for wins; otherwise the day found among the open reflas, or null when there are
  // none.
  auto day_or = [](const std::optional<std::string>& asked, const std::string& found) {
    if (asked) return json(*asked);
    return found.empty() ? json() : json(found);
  };
  // The order of the fields matters: a braced list is evaluated from left to right, and
  // perluValidasiCeklis asks per.empty() before `per` is moved into rincianPerMill. The other way
  // round it would look at a list already moved from.
  return {200, ok_envelope({{"ptId", s->pt},
                            {"ptNama", pt == l.pt_names.end() ? json() : json(pt->second)},
                            {"periodeFrom", day_or(s->from, first_day)},
                            {"periodeTo", day_or(s->to, last_day)},
                            {"ppnPercent", s->ppn},
                            {"pphPercent", s->pph},
                            {"grandTotalDpp", g_dpp},
                            {"grandTotalPpn", g_ppn},
                            {"grandTotalPph", g_pph},
                            {"grandTotalTagihan", g_total},
                            {"totalDibayar", b.dibayar},
                            {"sisaTagihan", sisa},
                            // Nothing left to pay, yet reflas wait for the mill's payment.
                            {"perluValidasiCeklis", sisa <= 0 && !per.empty()},
                            {"rincianPerMill", std::move(per)},
                            {"historyPembayaran", std::move(b.history)}})};
}

// One row per BA of the year, grouped by month, followed by the transfers of that year with the
// reflas they paid.
Answer laporan_checklist_pembayaran(Book& book, std::string_view query) {
  const QueryOptions o = query_options(query);
  const std::string pt = query_value(o, "ptId").value_or("");
  if (pt.empty()) return bad("ptId wajib diisi");
  const std::string tahun = query_value(o, "tahun").value_or("");
  // Four digits exactly, so the text can be compared with the start of a date and std::stoi cannot
  // fail on it.
  if (tahun.size() != 4 || !std::all_of(tahun.begin(), tahun.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return bad("tahun harus berupa tahun 4 digit");
  const auto from = query_value(o, "tanggalFrom"), to = query_value(o, "tanggalTo");
  const MillLedger l = load_ledger(book);
  const auto paid = paid_parts(l);
  // An ordered map, so the months come out from January to December. Months without a BA do not
  // appear.
  std::map<int, std::vector<const json*>> per_month;
  for (const auto& [id, ba] : l.bas) {
    const std::string awal = reflas_day(ba, "periodeAwal");
    // A BA belongs to the year and month of its first day: a period from 28 December to 5 January
    // is listed under December.
    if (text(ba, "ptId") != pt || awal.substr(0, 4) != tahun) continue;
    if ((from && awal < *from) || (to && awal > *to)) continue;
    // Characters 5 and 6 of yyyy-MM-dd: "2025-03-01" gives 3. The stored periodeAwal must have
    // this form, because the month is also the index into the month names below.
    per_month[std::stoi(awal.substr(5, 2))].push_back(&ba);
  }
  json months = json::array();
  for (auto& [month, bas] : per_month) {
    std::sort(bas.begin(), bas.end(), [](const json* a, const json* b) {
      return reflas_day(*a, "periodeAwal") < reflas_day(*b, "periodeAwal");
    });
    json rows = json::array();
    // Monthly totals. They are added up from the rows, so each column matches its sum.
    long long t_dpp = 0, t_ppn = 0, t_pph = 0, t_jumlah = 0, t_selisih = 0;
    std::size_t t_sudah = 0, t_total = 0;
    int no = 0;
    for (const json* ba : bas) {
      long long dpp = 0, ppn = 0, pph = 0, received = 0;
      std::size_t sudah = 0, total = 0;
      // The figures come from the reflas and their present state, not from the amounts stored on
      // the BA.
      for (const json* r : reflas_of_ba(l, text(*ba, "id"))) {
        const ReflasState st = state_of(l, paid, *r);
        dpp += st.bill.dpp;
        ppn += st.bill.ppn;
        pph += st.bill.pph;
        received += st.paid_total();
        sudah += st.closed ? 1 : 0;
        ++total;
      }
      // PPh is withheld by the payer, so it is subtracted. For the two demo deliveries: 3,051,050
      // + 335,616 - 7,628 = 3,379,038.
      const long long jumlah = dpp + ppn - pph;
      // selisih is what is still missing from the bill. It falls as soon as one part of a reflas
      // is paid, while ceklisSudah waits until the reflas is closed.
      rows.push_back(
          {{"no", ++no},
           {"beritaAcaraId", text(*ba, "id")},
           {"periode", fmt::format("{} s/d {}", reflas_day(*ba, "periodeAwal"), reflas_day(*ba, "periodeAkhir"))},
           {"dpp", dpp},
           {"dppBayangan", dpp},
           {"ppn", ppn},
           {"pph", pph},
           {"jumlah", jumlah},
           {"penyesuaian", 0},
           {"ceklisSudah", sudah},
           {"ceklisTotal", total},
           {"selisih", jumlah - received}});
      t_dpp += dpp;
      t_ppn += ppn;
      t_pph += pph;
      t_jumlah += jumlah;
      t_selisih += jumlah - received;
      t_sudah += sudah;
      t_total += total;
    }
    months.push_back({{"bulan", month},
                      {"bulanNama", kBulan[month - 1]},
                      {"rows", std::move(rows)},
                      {"totalDpp", t_dpp},
                      {"totalDppBayangan", t_dpp},
                      {"totalPpn", t_ppn},
                      {"totalPph", t_pph},
                      {"totalJumlah", t_jumlah},
                      {"totalCeklisSudah", t_sudah},
                      {"totalCeklisReflas", t_total},
                      {"totalSelisih", t_selisih}});
  }
  std::vector<const json*> transfers;
  // Fills `transfers` as well. It runs over the transfers of all years, because the oldest money
  // is drawn first and older transfers must use up their allocations before this year's turn
  // comes.
  auto drawn = reflas_per_transfer(l, pt, transfers);
  auto pt_name = l.pt_names.find(pt);
  const json pt_nama = pt_name == l.pt_names.end() ? json() : json(pt_name->second);
  json history = json::array();
  for (const json* t : transfers) {
    // The year is filtered here, after the drawing.
    if (reflas_day(*t, "tanggal").substr(0, 4) != tahun) continue;
    json numbers = json::array(), detail = json::array();
    // A transfer from which nothing was drawn gets an empty list from operator[].
    for (const json* r : drawn[text(*t, "id")]) {
      numbers.push_back(text(*r, "noReflas"));
      const json named = mill_named(l, text(*r, "millId"));
      // jumlahTagihan is the full bill of the reflas, not the share drawn from this transfer; a
      // reflas paid from two transfers shows the same sum under both.
      detail.push_back({{"noReflas", text(*r, "noReflas")},
                        {"beritaAcaraId", r->value("beritaAcaraId", json())},
                        {"tanggalReflas", reflas_day(*r)},
                        {"millNama", named["nama"]},
                        {"ptNama", pt_nama},
                        {"supplierNama", r->value("supplierNama", json())},
                        {"netto", number(*r, "netto")},
                        {"hargaKontrakMill", number(*r, "hargaKontrakMill")},
                        {"jumlahTagihan", bill(l, *r).total()}});
    }
    history.push_back({{"id", text(*t, "id")},
                       {"tanggal", reflas_day(*t, "tanggal")},
                       {"jumlah", std::llround(number(*t, "jumlah"))},
                       {"buktiFile", t->value("buktiPath", json())},
                       {"reflasNoReflas", std::move(numbers)},
                       {"reflasDetail", std::move(detail)}});
  }
  json report{{"tahun", std::stoi(tahun)},
              {"ptNama", pt_nama},
              {"months", std::move(months)},
              {"historyPembayaran", std::move(history)}};
  // Receives the report by reference, so it has to run before the report is moved into the answer.
  add_manual_checklist(book, report, pt, std::stoll(tahun), from, to);
  return {200, ok_envelope(std::move(report))};
}

// Without a ptId the transfers of all companies are returned; an unknown one gives an empty list,
// not an error.
Answer list_mill_payments(Book& book, std::string_view query) {
  const QueryOptions o = query_options(query);
  const auto pt = query_value(o, "ptId");
  json rows = json::array();
  for (auto& t : book.all(kTransfers))
    if (!pt || text(t, "ptId") == *pt) rows.push_back(std::move(t));
  return {200, ok_envelope(std::move(rows))};
}

// Records a transfer into the company's pool. It allocates nothing: the money just raises what is
// left until an allocation uses it.
Answer create_mill_payment(Book& book, const std::string& body_text, const Actor& who, const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  const std::string pt = text(*body, "ptId");
  if (pt.empty()) return bad("ptId wajib diisi");
  if (!book.load("perusahaan", pt)) return missing("PT tidak ditemukan");
  if (!valid_date(text(*body, "tanggal"))) return bad("tanggal harus berformat yyyy-MM-dd");
  auto jumlah = whole_amount(*body, "jumlah");
  if (!jumlah || *jumlah <= 0) return bad("Jumlah harus bilangan bulat lebih dari 0");
  const std::string bukti = text(*body, "buktiPath");
  if (bukti.empty() || bukti.starts_with("pending://")) return bad("Bukti transfer wajib diupload");
  if (!null_or_text(*body, "keterangan")) return bad("keterangan harus berupa teks");
  // millId stays null because the money belongs to the company's pool and may pay for BA of
  // several mills.
  json rec = created({{"id", new_uuid()},
                      {"ptId", pt},
                      {"millId", nullptr},
                      {"tanggal", text(*body, "tanggal")},
                      {"jumlah", *jumlah},
                      {"keterangan", body->value("keterangan", json())},
                      {"buktiPath", bukti}},
                     who, now);
  book.save(kTransfers, rec);
  return {201, ok_envelope(std::move(rec))};
}

// Removes a transfer and, if the pool no longer covers its allocations, releases the newest ones
// until it does.
Answer delete_mill_payment(Book& book, json transfer, const Actor& who, const std::string& now) {
  const std::string pt = text(transfer, "ptId");
  transfer["deletedAt"] = now;
  stamp(transfer, who, now);
  // Saved before the ledger is loaded, so that the pool figures below are already without this
  // transfer.
  book.save(kTransfers, transfer);
  const MillLedger l = load_ledger(book);
  PoolFigures f = pool_of(l, pt);
  std::vector<json> mine;
  for (const auto& a : l.allocations)
    if (text(a, "ptId") == pt) mine.push_back(a);
  // Newest first, so the payments made longest ago stay in place. Allocations of one run share
  // their time and keep their loaded order.
  std::stable_sort(mine.begin(), mine.end(),
                   [](const json& a, const json& b) { return newest_first_key(a) > newest_first_key(b); });
  std::vector<json> gone;
  for (const auto& a : mine) {
    // Example: transfers of 100 and 50, allocations of 90 and then 40. Without the 50 the pool
    // stands at 100 - 130 = -30; releasing the 40 brings it to 10, and the 90 stays. An allocation
    // is released whole, and a reflas may lose just one of its two parts.
    if (f.sisa() >= 0) break;
    f.terpakai -= std::llround(number(a, "jumlah"));
    gone.push_back(a);
  }
  // With nothing to release, no reflas or BA is written.
  if (!gone.empty()) release(book, gone, who, now);
  return {200, ok_envelope({{"id", text(transfer, "id")}, {"alokasiDilepas", gone.size()}})};
}

// The state of a company's pool: the balance, what each BA has received from it and the transfers
// that filled it.
Answer mill_payment_pool(Book& book, const std::string& pt, std::string_view query) {
  const QueryOptions o = query_options(query);
  const auto mill = query_value(o, "millId");
  const MillLedger l = load_ledger(book);
  const PoolFigures f = pool_of(l, pt);
  const auto paid = paid_parts(l);
  // Sums per BA, in total and by part. They count the allocations of this company alone.
  std::map<std::string, long long> committed, committed_tbs, committed_ppn;
  for (const auto& a : l.allocations) {
    if (text(a, "ptId") != pt) continue;
    const std::string ba = text(a, "beritaAcaraId");
    const long long v = std::llround(number(a, "jumlah"));
    committed[ba] += v;
    (text(a, "komponen") == "tbs" ? committed_tbs : committed_ppn)[ba] += v;
  }
  json alokasi = json::array();
  for (const auto& [ba_id, amount] : committed) {
    auto it = l.bas.find(ba_id);
    // A BA that is not in the ledger is not listed, but its allocations still count as used in the
    // pool's figures.
    if (it == l.bas.end()) continue;
    const json& ba = it->second;
    // The mill narrows the list of BA. Balance and transfers stay those of the whole company,
    // since the pool is not divided by mill.
    if (mill && text(ba, "millId") != *mill) continue;
    long long tagihan = 0, tbs = 0, ppn = 0;
    std::size_t closed = 0, total = 0;
    for (const json* r : reflas_of_ba(l, ba_id)) {
      const ReflasState st = state_of(l, paid, *r);
      tagihan += st.bill.total();
      tbs += st.bill.tbs();
      ppn += st.bill.ppn;
      closed += st.closed ? 1 : 0;
      ++total;
    }
    const json named = mill_named(l, text(ba, "millId"));
    // The open parts are cut at 0, for a bill that has become smaller than what was already
    // committed to it.
    alokasi.push_back({{"beritaAcaraId", ba_id},
                       {"periodeAwal", reflas_day(ba, "periodeAwal")},
                       {"periodeAkhir", reflas_day(ba, "periodeAkhir")},
                       {"millKode", named["kode"]},
                       {"millNama", named["nama"]},
                       {"statusPembayaran", ba.value("statusPembayaran", json("belum"))},
                       {"reflasClosed", closed},
                       {"reflasTotal", total},
                       {"committed", amount},
                       {"totalTagihan", tagihan},
                       {"committedTbs", committed_tbs[ba_id]},
                       {"tagihanTbs", tbs},
                       {"sisaTbs", std::max(0LL, tbs - committed_tbs[ba_id])},
                       {"committedPpn", committed_ppn[ba_id]},
                       {"tagihanPpn", ppn},
                       {"sisaPpn", std::max(0LL, ppn - committed_ppn[ba_id])}});
  }
  std::vector<const json*> transfers;
  for (const auto& t : l.transfers)
    if (text(t, "ptId") == pt) transfers.push_back(&t);
  // Newest first for display, the reverse of the order in which the money is drawn.
  std::stable_sort(transfers.begin(), transfers.end(),
                   [](const json* a, const json* b) { return reflas_day(*a, "tanggal") > reflas_day(*b, "tanggal"); });
  json top_ups = json::array();
  for (const json* t : transfers)
    top_ups.push_back({{"id", text(*t, "id")},
                       {"tanggal", reflas_day(*t, "tanggal")},
                       {"jumlah", std::llround(number(*t, "jumlah"))},
                       {"keterangan", t->value("keterangan", json())},
                       {"buktiPath", t->value("buktiPath", json())}});
  // One decimal: 1,000 used of 3,000 gives 333.33, rounded to 333 and divided by 10 to 33.3. An
  // empty pool gives 0 and avoids the division by zero.
  const double used =
      f.masuk > 0 ? std::round(static_cast<double>(f.terpakai) * 1000.0 / static_cast<double>(f.masuk)) / 10.0 : 0.0;
  return {200, ok_envelope({{"ptId", pt},
                            {"poolMasuk", f.masuk},
                            {"poolTerpakai", f.terpakai},
                            {"poolSisa", f.sisa()},
                            {"poolUsedPercent", used},
                            {"alokasiPerBa", std::move(alokasi)},
                            {"topUps", std::move(top_ups)}})};
}

namespace {

// The checked request of a preview or an allocation.
struct SnapAsk {
  std::string ba, komponen;
  long long jumlah = 0;
};

// Shared by preview and allocation, so both refuse the same requests. `ask` is complete only when
// nothing is returned; after a refusal it may be partly filled.
std::optional<Answer> read_snap_ask(const std::string& body_text, SnapAsk& ask) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  ask.ba = text(*body, "beritaAcaraId");
  if (ask.ba.empty()) return bad("beritaAcaraId wajib diisi");
  ask.komponen = komponen_of(*body);
  if (!known_komponen(ask.komponen)) return bad("komponen harus keduanya, tbs atau ppn");
  auto jumlah = whole_amount(*body, "jumlah");
  if (!jumlah || *jumlah <= 0) return bad("Jumlah harus bilangan bulat lebih dari 0");
  ask.jumlah = *jumlah;
  return std::nullopt;
}

}  // namespace

// Shows what an allocation would take, without writing. It does not compare the amount with the
// pool, which allocate_pool does.
Answer preview_pool_snap(Book& book, const std::string& pt, const std::string& body_text) {
  SnapAsk ask;
  if (auto fault = read_snap_ask(body_text, ask)) return *fault;
  const MillLedger l = load_ledger(book);
  if (auto fault = ba_fault(l, pt, ask.ba)) return *fault;
  const Snap s = snap(l, ask.ba, ask.jumlah, ask.komponen);
  // Whole parts seldom match the amount offered; the rest is reported as returnedToPool and was
  // not taken out at all.
  json out{{"delta", s.delta}, {"reflasCount", s.reflas}, {"returnedToPool", ask.jumlah - s.delta}};
  // Present just when a reflas was left out, so its absence tells that more money would not reach
  // a further one.
  if (s.next_min) out["nextReflasMinTagihan"] = *s.next_min;
  return {200, ok_envelope(std::move(out))};
}

Answer allocate_pool(Book& book, const std::string& pt, const std::string& body_text, const Actor& who,
                     const std::string& now) {
  SnapAsk ask;
  if (auto fault = read_snap_ask(body_text, ask)) return *fault;
  const MillLedger l = load_ledger(book);
  if (auto fault = ba_fault(l, pt, ask.ba)) return *fault;
  const PoolFigures f = pool_of(l, pt);
  // Checks the amount offered, not the amount that will be used. An offer above the balance is
  // refused even if the reflas would need less.
  if (ask.jumlah > f.sisa())
    return bad(fmt::format("Nominal melebihi sisa pool ({})", rupiah(static_cast<double>(f.sisa()))));
  const Snap s = snap(l, ask.ba, ask.jumlah, ask.komponen);
  // A plan that costs nothing may still be valid: with PPN at 0 percent the "ppn" part is 0
  // rupiah, yet it needs an allocation so that the reflas can close. That is why the takes are
  // tested as well.
  if (s.delta <= 0 && s.takes.empty()) return bad("Nominal belum cukup nutup 1 reflas penuh");
  write_takes(book, pt, ask.ba, s, who, now);
  return {200, ok_envelope({{"delta", s.delta}, {"reflasCount", s.reflas}, {"returnedToPool", ask.jumlah - s.delta}})};
}

// Gives back what this company's pool has paid for the BA. Its reflas open again through release,
// which also lowers the status of the BA.
Answer release_ba_from_pool(Book& book, const std::string& pt, const std::string& ba, const Actor& who,
                            const std::string& now) {
  const MillLedger l = load_ledger(book);
  if (!l.bas.count(ba)) return missing("Berita acara tidak ditemukan");
  std::vector<json> gone;
  long long amount = 0;
  for (const auto& a : l.allocations)
    if (text(a, "ptId") == pt && text(a, "beritaAcaraId") == ba) {
      amount += std::llround(number(a, "jumlah"));
      gone.push_back(a);
    }
  // A BA without allocations is answered as missing, so a second release of the same BA does not
  // report success.
  if (gone.empty()) return missing("BA ini tidak punya alokasi dari pool");
  release(book, gone, who, now);
  return {200, ok_envelope({{"beritaAcaraId", ba}, {"released", amount}})};
}

// Spends the balance on the company's unpaid BA, oldest period first. The plan is made in full
// before anything is written, and with `write` false it is just returned.
Answer auto_allocate_pool(Book& book, const std::string& pt, std::string_view query, bool write, const Actor& who,
                          const std::string& now) {
  const QueryOptions o = query_options(query);
  const std::string komponen = query_value(o, "komponen").value_or("keduanya");
  if (!known_komponen(komponen)) return bad("komponen harus keduanya, tbs atau ppn");
  const auto mill = query_value(o, "millId");
  const MillLedger l = load_ledger(book);
  const long long before = pool_of(l, pt).sisa();
  std::vector<const json*> bas;
  // Candidates are reconciled BA that are not fully paid, of one mill if the query names it. This
  // is the same status that ba_fault asks for in an allocation by hand.
  for (const auto& [id, ba] : l.bas)
    if (text(ba, "ptId") == pt && text(ba, "statusRekonsiliasi") == "selesai" &&
        text(ba, "statusPembayaran") != "lunas" && (!mill || text(ba, "millId") == *mill))
      bas.push_back(&ba);
  std::stable_sort(bas.begin(), bas.end(), [](const json* a, const json* b) {
    return reflas_day(*a, "periodeAwal") < reflas_day(*b, "periodeAwal");
  });
  long long left = before, total = 0;
  int reflas = 0;
  json items = json::array();
  std::vector<std::pair<std::string, Snap>> planned;
  for (const json* ba : bas) {
    if (left <= 0) break;
    // Each BA is planned against the money the earlier ones left. The ledger need not be loaded
    // again in between, because a reflas names one BA and so cannot appear in two plans.
    Snap s = snap(l, text(*ba, "id"), left, komponen);
    // Goes on to the next BA when not even the first open reflas fits here. Within a BA, snap
    // stops at that point; between BA, later ones still get their turn.
    if (s.delta <= 0) continue;
    left -= s.delta;
    total += s.delta;
    reflas += s.reflas;
    const json named = mill_named(l, text(*ba, "millId"));
    items.push_back({{"beritaAcaraId", text(*ba, "id")},
                     {"periodeAwal", reflas_day(*ba, "periodeAwal")},
                     {"periodeAkhir", reflas_day(*ba, "periodeAkhir")},
                     {"millKode", named["kode"]},
                     {"millNama", named["nama"]},
                     {"reflasCount", s.reflas},
                     {"delta", s.delta}});
    planned.emplace_back(text(*ba, "id"), std::move(s));
  }
  // `left` began as the pool's balance, so the plans together cannot exceed it and need no further
  // check. Each write_takes settles its own BA.
  if (write)
    for (const auto& [ba, s] : planned) write_takes(book, pt, ba, s, who, now);
  // poolSisaAfter is worked out from the plan, so the preview and the real run report it in the
  // same way.
  return {200, ok_envelope({{"poolSisaBefore", before},
                            {"totalDelta", total},
                            {"poolSisaAfter", before - total},
                            {"baCount", planned.size()},
                            {"reflasCount", reflas},
                            {"items", std::move(items)}})};
}

// Takes the BA list from list_berita_acaras and sets the bill and the money received on each row.
Answer list_ba_with_bills(Book& book, std::string_view query) {
  Answer a = list_berita_acaras(book, query);
  // A refusal is passed on unchanged, as there are no rows to fill.
  if (a.status != 200) return a;
  const MillLedger l = load_ledger(book);
  const auto paid = paid_parts(l);
  auto decorate = [&](json& rows) {
    if (!rows.is_array()) return;
    for (auto& ba : rows) {
      long long dpp = 0, ppn = 0, pph = 0, received = 0;
      for (const json* r : reflas_of_ba(l, text(ba, "id"))) {
        const ReflasState st = state_of(l, paid, *r);
        dpp += st.bill.dpp;
        ppn += st.bill.ppn;
        pph += st.bill.pph;
        received += st.paid_total();
      }
      // Overwrites what the record holds with the figures of its reflas. Payments recorded on the
      // reflas thus show even if the amount stored on the BA is older.
      ba["dpp"] = dpp;
      ba["ppn"] = ppn;
      ba["pph"] = pph;
      ba["totalTagihan"] = dpp + ppn - pph;
      ba["pembayaranDiterima"] = received;
      if (!ba.contains("statusPembayaran")) ba["statusPembayaran"] = "belum";
    }
  };
  // The rows are either the data itself or, in an answer with further fields beside them, a "data"
  // array inside it. Other shapes stay as they are.
  json& data = a.body["data"];
  if (data.is_array()) decorate(data);
  else if (data.is_object()) decorate(data["data"]);
  return a;
}

// Seeds a small example: one reconciled BA with two deliveries, one delivery without a BA, two tax
// rates and two transfers. Nothing is allocated yet, so the pool is full and the BA unpaid.
void seed_demo_mill_payments(Records& records) {
  const std::string pt = "5b0c2f9e-1d3a-4c7e-9a41-0f6d2e8b7a01", mill = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";
  const std::string supplier = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21";
  // Fills the fields that name who wrote a record, for rows that no user created.
  auto system = [](json rec) {
    rec["createdBy"] = rec["updatedBy"] = "system";
    rec["createdByNama"] = rec["updatedByNama"] = "System";
    return rec;
  };
  const std::string today = today_local();
  // The first eight characters keep "yyyy-MM-", so the result is the first day of this month.
  const std::string first = today.substr(0, 8) + "01";
  // Two months back, as "yyyy-MM-": last month's bookkeeping reports keep the figures the demo
  // gives them without a reconciled BA of their own.
  int y = std::stoi(today.substr(0, 4)), m = std::stoi(today.substr(5, 2)) - 2;
  // January gives 1 - 2 = -1, which becomes 11 of the previous year; February gives 0 and becomes
  // 12.
  if (m <= 0) {
    m += 12;
    --y;
  }
  const std::string earlier = fmt::format("{:04}-{:02}-", y, m);
  // The second rate starts this month, so the rows show a change of rate: the delivery dated today
  // is billed at 12 and 0 percent. The two on the BA keep 11 and 0.25, which the BA itself
  // carries.
  records.seed("mill-pajak-rates", {system({{"id", "a1b2c3d4-0001-4a5b-8c6d-7e8f9a0b1c01"},
                                            {"millId", mill},
                                            {"tanggal", "2025-01-01"},
                                            {"ppnPercent", 11},
                                            {"pphPercent", 0.25},
                                            {"createdAt", "2025-01-01T08:00:00.000Z"}}),
                                    system({{"id", "a1b2c3d4-0001-4a5b-8c6d-7e8f9a0b1c02"},
                                            {"millId", mill},
                                            {"tanggal", first},
                                            {"ppnPercent", 12},
                                            {"pphPercent", 0},
                                            {"createdAt", first + "T08:00:00.000Z"}})});
  const std::string ba = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d50";
  // Builds one delivery record. The purchase price is the contract price less 150, and nilaiReflas
  // is netto times that purchase price, while the mill's bill uses the contract price.
  auto delivery = [&](const char* id, const char* no, const std::string& day, double netto, int kontrak, bool on_ba) {
    json r{{"id", id},
           {"noReflas", no},
           {"tanggalReflas", day},
           {"supplierId", supplier},
           {"supplierNama", "Budi Santoso"},
           {"millId", mill},
           {"millKode", "PKS-SMS"},
           {"millNama", "PKS Sungai Mandau"},
           {"ptId", pt},
           {"ptNama", "PT Sawit Makmur Sejahtera"},
           {"jenis", "TBS"},
           {"supir", "Joko"},
           {"noPolisi", "BM 8123 KA"},
           {"bruto", netto},
           {"gradingPersen", 0},
           {"netto", netto},
           {"hargaTbs", kontrak - 150},
           {"hargaKontrakMill", kontrak},
           {"nilaiReflas", netto * (kontrak - 150)},
           {"status", "dalam_nota"},
           {"isRekonsiliasi", on_ba},
           {"paidByMill", false},
           {"createdAt", day + "T03:00:00.000Z"}};
    // The BA id on the reflas is what ties it to the bill; without it reflas_of_ba does not find
    // the delivery.
    if (on_ba) {
      r["beritaAcaraId"] = ba;
      r["tanggalRekonsiliasi"] = earlier + "28";
    }
    return system(std::move(r));
  };
  records.seed("reflas",
               {delivery("9d1e2f3a-4b5c-4d6e-8f70-91a2b3c4d650", "RF-MP-001", earlier + "05", 1000, 2000, true),
                delivery("9d1e2f3a-4b5c-4d6e-8f70-91a2b3c4d651", "RF-MP-002", earlier + "12", 500.5, 2100, true),
                delivery("9d1e2f3a-4b5c-4d6e-8f70-91a2b3c4d652", "RF-MP-003", today, 800, 2050, false)});
  // The items carry no dpp, so share_ba_bills passes over them and the two deliveries are billed
  // from netto and price.
  auto item = [&](int n, const char* reflas, const char* no, const std::string& day, double netto) {
    // The whole BA id: the other demo BA share their first 28 characters.
    return system({{"id", fmt::format("{}-{:02}", ba, n)},
                   {"beritaAcaraId", ba},
                   {"urutan", n},
                   {"millId", mill},
                   {"noReflas", no},
                   {"tanggalTimbang", day},
                   {"netto", netto},
                   {"statusMatch", "matched"},
                   {"reflasId", reflas}});
  };
  records.seed("berita-acara-items",
               {item(1, "9d1e2f3a-4b5c-4d6e-8f70-91a2b3c4d650", "RF-MP-001", earlier + "05", 1000),
                item(2, "9d1e2f3a-4b5c-4d6e-8f70-91a2b3c4d651", "RF-MP-002", earlier + "12", 500.5)});
  // json::array is spelled out because a braced list with a single element may be read as that
  // element itself instead of an array of one.
  records.seed("berita-acaras", json::array({system({{"id", ba},
                                                     {"ptId", pt},
                                                     {"millId", mill},
                                                     {"periodeAwal", earlier + "01"},
                                                     {"periodeAkhir", earlier + "15"},
                                                     {"tanggalTerima", earlier + "20"},
                                                     {"statusRekonsiliasi", "selesai"},
                                                     {"statusPembayaran", "belum"},
                                                     {"invoiceId", nullptr},
                                                     {"totalReflas", 2},
                                                     {"totalNetto", 1500.5},
                                                     {"ppnPercent", 11},
                                                     {"pphPercent", 0.25},
                                                     {"createdAt", earlier + "20T09:00:00.000Z"}})}));
  // Together 3,500,000 against a BA bill of 3,379,038, so the BA can be paid in full with 120,962
  // left. The first delivery bills 2,215,000, more than the first transfer, so paying it draws on
  // both.
  records.seed(std::string(kTransfers), {system({{"id", "e5f6a7b8-0001-4c2d-9e3f-4a5b6c7d8e01"},
                                                 {"ptId", pt},
                                                 {"millId", nullptr},
                                                 {"tanggal", earlier + "25"},
                                                 {"jumlah", 2000000},
                                                 {"keterangan", "Transfer PKS-SMS tahap 1"},
                                                 {"buktiPath", "/uploads/demo-transfer-1.png"},
                                                 {"createdAt", earlier + "25T04:00:00.000Z"}}),
                                         system({{"id", "e5f6a7b8-0001-4c2d-9e3f-4a5b6c7d8e02"},
                                                 {"ptId", pt},
                                                 {"millId", nullptr},
                                                 {"tanggal", first},
                                                 {"jumlah", 1500000},
                                                 {"keterangan", "Transfer PKS-SMS tahap 2"},
                                                 {"buktiPath", "/uploads/demo-transfer-2.png"},
                                                 {"createdAt", first + "T04:00:00.000Z"}})});
}

}  // namespace standin
