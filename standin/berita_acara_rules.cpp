/*
 * Keeps the mills' reports and the invoices made from them as JSON records in a Book. A save lays
 * the permitted body members over the stored record, replaces the items when a list is sent and
 * works out the totals. Once statusRekonsiliasi is "selesai", save_invoice or commit_invoice can
 * make one invoice and write its id into the BA's invoiceId, after which both the BA's save and a
 * second invoice are refused. Billing figures come from matched_reflas and totals_of, shared by
 * ba_totals and commit_invoice, so what is shown and what is checked follow one calculation. Each
 * writing function finishes its refusals before its first write, so a refused request leaves the
 * records as they were.
 */
#include "berita_acara_rules.hpp"

#include "body.hpp"
#include "reflas_rules.hpp"
#include "resources.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

constexpr std::string_view kItems = "berita-acara-items";
// A list of exactly 2000 items is still accepted; one more is refused as a bad request.
constexpr std::size_t kMaxItems = 2000;

// Header fields the server keeps beside the stamps: never taken from a save.
const std::set<std::string> kBaWorkedOut{
    "items",   "totalReflas", "totalNetto", "statusRekonsiliasi", "statusPembayaran", "invoiceId",
    "invoice", "mill",        "ptNama"};

// Goes through the whole item collection and picks by beritaAcaraId, so each call costs a full
// pass. The sort is stable: items with the same urutan keep the order the book gave them.
std::vector<json> items_of(Book& book, const std::string& ba_id) {
  std::vector<json> out;
  for (auto& it : book.all(kItems))
    if (text(it, "beritaAcaraId") == ba_id) out.push_back(std::move(it));
  std::stable_sort(out.begin(), out.end(),
                   [](const json& a, const json& b) { return number(a, "urutan") < number(b, "urutan"); });
  return out;
}

// The mill and the company named, as the screens read them.
void name_parties(Book& book, json& ba) {
  // The key is set to null when the mill is not found, so a reader can count on "mill" being
  // there. A mill without kode or nama gives null for that member.
  if (auto mill = book.load("mills", text(ba, "millId")))
    ba["mill"] = {
        {"id", text(*mill, "id")}, {"kode", mill->value("kode", json())}, {"nama", mill->value("nama", json())}};
  else ba["mill"] = nullptr;
  auto pt = book.load("perusahaan", text(ba, "ptId"));
  ba["ptNama"] = pt ? pt->value("nama", json()) : json();
}

// Reads a non-negative whole number, or nothing when the key is absent. At most nine digits are
// taken, which keeps a later (page - 1) * limit below 10^18 and so inside 64 bits. bad_value is
// set but not cleared here, so one flag serves several calls; the caller has to look at it before
// using the number, because a number comes back even for bad text.
std::optional<std::uint64_t> count_of(const QueryOptions& o, const char* key, bool& bad_value) {
  auto it = o.find(key);
  if (it == o.end()) return std::nullopt;
  std::uint64_t n = 0;
  const auto& v = it->second;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || v.size() > 9 || ec != std::errc() || p != v.data() + v.size()) bad_value = true;
  return n;
}

}  // namespace

Answer ba_missing() { return missing("Berita acara tidak ditemukan"); }
Answer invoice_missing() { return missing("Invoice tidak ditemukan"); }

// Filters first, then sorts, then cuts out the page, and only then looks up names and items. That
// order makes the total count the filtered rows and keeps the extra loads to the rows that are
// sent.
Answer list_berita_acaras(Book& book, std::string_view query) {
  const QueryOptions o = query_options(query);
  bool bad_value = false;
  const auto page = count_of(o, "page", bad_value), limit = count_of(o, "limit", bad_value);
  if (bad_value) return bad("page dan limit harus bilangan bulat tidak negatif");
  // Keeps an absent filter apart from one given with an empty value: the first is not applied,
  // while the second keeps just the records where that field is empty.
  auto opt = [&](const char* key) -> std::optional<std::string> {
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    return it->second;
  };
  std::vector<json> rows;
  for (auto& ba : book.all("berita-acaras")) {
    bool keep = true;
    for (const char* key : {"millId", "ptId", "statusRekonsiliasi", "statusFakturPajak"})
      if (auto want = opt(key); want && text(ba, key) != *want) keep = false;
    // The first ten characters are the yyyy-MM-dd part, and dates in that form sort correctly as
    // text. Both bounds are inclusive. A BA without periodeAwal fails a From bound but passes a To
    // bound.
    const std::string awal = text(ba, "periodeAwal").substr(0, 10);
    if (auto from = opt("periodeAwalFrom"); from && awal < *from) keep = false;
    if (auto to = opt("periodeAwalTo"); to && awal > *to) keep = false;
    // Whatever value other than "true" is given asks for the BA without an invoice.
    if (auto inv = opt("hasInvoice"); inv && (*inv == "true") != !text(ba, "invoiceId").empty()) keep = false;
    if (keep) rows.push_back(std::move(ba));
  }
  const std::string sort_by = opt("sortBy").value_or("");
  const bool asc = opt("sortOrder").value_or("") == "asc";
  if (!sort_by.empty())
    std::stable_sort(rows.begin(), rows.end(), [&](const json& a, const json& b) {
      // A missing field compares as null, which the JSON library orders before the other types, so
      // such rows come first ascending and last descending. Descending swaps the operands instead
      // of negating the result, since the sort needs equal rows to compare false both ways.
      const json x = a.value(sort_by, json()), y = b.value(sort_by, json());
      return asc ? x < y : y < x;
    });
  else if (asc) std::reverse(rows.begin(), rows.end());  // the store lists newest first

  const std::uint64_t total = rows.size();
  // With 45 rows, page 3 and limit 20, from is 40 and the rows 40 to 44 remain. Page 0 or no page
  // counts as the first. A limit of 0 or a page past the end gives an empty list, not an error,
  // and the test on from also keeps the iterators inside the vector.
  if (limit) {
    const std::uint64_t p = page && *page > 0 ? *page : 1, from = (p - 1) * *limit;
    if (*limit == 0 || from >= total) rows.clear();
    else
      rows = std::vector<json>(rows.begin() + static_cast<long>(from),
                               rows.begin() + static_cast<long>(std::min(total, from + *limit)));
  }
  const bool with_items = opt("withItems").value_or("") == "true";
  for (auto& ba : rows) {
    name_parties(book, ba);
    if (with_items) ba["items"] = items_of(book, text(ba, "id"));
  }
  // The shape of the answer depends on whether page or limit was named, not on how many rows there
  // are.
  if (!page && !limit) return {200, ok_envelope(json(std::move(rows)))};
  // A page without a limit is not cut: the limit is reported as the total and the asked page
  // number is echoed. totalPages rounds up, so 45 rows at 20 give (45 + 19) / 20 = 3, and a limit
  // of 0 is kept out of the division.
  const std::uint64_t l = limit ? *limit : total, p = page && *page > 0 ? *page : 1;
  json meta{{"page", p}, {"limit", l}, {"total", total}, {"totalPages", l == 0 ? 0 : (total + l - 1) / l}};
  return {200, ok_envelope({{"data", std::move(rows)}, {"meta", std::move(meta)}})};
}

// Works on a copy, so the names and deliveries added for the screen do not reach the stored
// record.
Answer read_berita_acara(Book& book, const json& stored) {
  json ba = stored;
  name_parties(book, ba);
  json items = json::array();
  for (auto& it : items_of(book, text(ba, "id"))) {
    const std::string rid = text(it, "reflasId");
    // Set before the lookup, so an item that is not linked, or whose delivery cannot be loaded,
    // still carries the member as null.
    it["reflas"] = nullptr;
    if (!rid.empty())
      if (auto r = book.load("reflas", rid)) {
        // The status map of the screen reads the supplier as an object.
        (*r)["supplier"] = {{"id", r->value("supplierId", json())}, {"nama", r->value("supplierNama", json())}};
        it["reflas"] = std::move(*r);
      }
    items.push_back(std::move(it));
  }
  ba["items"] = std::move(items);
  return {200, ok_envelope(std::move(ba))};
}

// The checks look at the merged record, not at the body alone, so a change may send just the
// members it alters and still has to leave a valid mill and period behind.
Answer save_berita_acara(Book& book, const json* stored, const std::string& body_text, const Actor& who,
                         const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  json ba = stored ? *stored : json::object();
  // Members the server keeps are skipped without an error, which lets a client send back a whole
  // record it has read.
  for (const auto& [k, v] : body->items())
    if (!(server_kept(k) || kBaWorkedOut.count(k))) ba[k] = v;
  if (text(ba, "millId").empty()) return bad("millId wajib diisi");
  if (!valid_date(text(ba, "periodeAwal")) || !valid_date(text(ba, "periodeAkhir")))
    return bad("Periode harus berupa tanggal yyyy-MM-dd");
  // Both dates have passed valid_date, so comparing them as text compares them as days. A period
  // of a single day is allowed.
  if (text(ba, "periodeAwal") > text(ba, "periodeAkhir")) return bad("Periode awal tidak boleh setelah periode akhir");
  if (stored && !text(*stored, "invoiceId").empty()) return conflict("Berita acara sudah memiliki invoice");

  auto items = body->find("items");
  // Absent or null items leave the existing ones and the totals alone, while an empty list removes
  // the items and brings the totals to 0.
  const bool new_items = items != body->end() && !items->is_null();
  if (new_items) {
    // Items may come without a delivery number: a BA matched by netto carries none.
    if (!items->is_array() || items->size() > kMaxItems ||
        !std::all_of(items->begin(), items->end(), [](const json& e) { return e.is_object(); }))
      return bad("items harus berupa daftar objek");
  }
  if (!stored) {
    std::string id = text(*body, "id");
    // A client may choose the id of a new BA; an id already in use is a conflict and does not turn
    // the save into a change.
    if (id.empty()) id = new_uuid();
    if (book.load("berita-acaras", id)) return conflict("Data sudah ada");
    ba["id"] = id;
    ba = created(std::move(ba), who, now);
    // These members are skipped when the body is merged, so a new BA gets its starting values
    // here.
    ba["statusRekonsiliasi"] = "belum";
    ba["statusPembayaran"] = "belum";
    ba["invoiceId"] = nullptr;
  } else {
    stamp(ba, who, now);
  }
  const std::string id = text(ba, "id");
  if (new_items) {
    // The items are the BA's list: the earlier ones go, and the reconciliation starts over.
    for (auto& old : items_of(book, id)) {
      // Earlier items are marked as deleted and saved again, so the records themselves stay in the
      // book.
      old["deletedAt"] = now;
      stamp(old, who, now);
      book.save(kItems, std::move(old));
    }
    double netto = 0;
    int urutan = 0;
    for (const auto& e : *items) {
      // The id and the members after it are set once the sent item has been copied in, so a
      // client's own values for them are overwritten. The order of the sent list becomes urutan,
      // counted from 1.
      json item = created(e, who, now);
      item.erase("_embed");
      item["id"] = new_uuid();
      item["beritaAcaraId"] = id;
      item["urutan"] = ++urutan;
      item["statusMatch"] = "pending";
      item["reflasId"] = nullptr;
      // An item whose netto is missing or not a number is still saved, but adds nothing to the
      // total.
      if (e.contains("netto") && e["netto"].is_number()) netto += e["netto"].get<double>();
      book.save(kItems, std::move(item));
    }
    ba["totalReflas"] = items->size();
    // Rounds to two decimals: 1234.567 becomes 123456.7, then 123457, then 1234.57.
    ba["totalNetto"] = std::round(netto * 100) / 100;
    if (stored) ba["statusRekonsiliasi"] = "belum";
  } else if (!stored) {
    ba["totalReflas"] = 0;
    ba["totalNetto"] = 0;
  }
  book.save("berita-acaras", ba);
  return {stored ? 200 : 201, ok_envelope(std::move(ba))};
}

// An empty millId is not a wildcard here: it matches just the BA that have no mill. The period has
// to agree on both ends, so overlapping periods do not count as duplicates.
Answer check_duplicate_ba(Book& book, std::string_view query) {
  const QueryOptions o = query_options(query);
  auto opt = [&](const char* key) {
    auto it = o.find(key);
    return it == o.end() ? std::string() : it->second;
  };
  const std::string pt = opt("ptId"), mill = opt("millId"), awal = opt("periodeAwal"), akhir = opt("periodeAkhir");
  if (pt.empty()) return bad("ptId wajib diisi");
  if (!valid_date(awal) || !valid_date(akhir)) return bad("Periode harus berupa tanggal yyyy-MM-dd");
  std::optional<json> newest;
  for (auto& ba : book.all("berita-acaras")) {
    if (ba.contains("deletedAt") && !ba["deletedAt"].is_null()) continue;
    if (text(ba, "ptId") != pt || text(ba, "millId") != mill) continue;
    if (text(ba, "periodeAwal").substr(0, 10) != awal || text(ba, "periodeAkhir").substr(0, 10) != akhir) continue;
    // createdAt is compared as text, and the strict comparison keeps the first one met when two
    // are equal.
    if (!newest || text(ba, "createdAt") > text(*newest, "createdAt")) newest = std::move(ba);
  }
  if (!newest) return {200, ok_envelope({{"isDuplicate", false}, {"existingBA", nullptr}})};
  json existing{{"id", text(*newest, "id")},
                {"createdByNama", newest->value("createdByNama", json())},
                {"createdAt", newest->value("createdAt", json())},
                {"totalReflas", newest->value("totalReflas", json(0))}};
  return {200, ok_envelope({{"isDuplicate", true}, {"existingBA", std::move(existing)}})};
}

// A change ends after its own save and leaves the BA alone; a new invoice goes on to check the BA
// and link it. The body's id and beritaAcaraId are kept out of the merge, so a change cannot move
// an invoice to another BA.
Answer save_invoice(Book& book, const json* stored, const std::string& body_text, const Actor& who,
                    const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  json inv = stored ? *stored : json::object();
  for (const auto& [k, v] : body->items())
    if (k != "id" && k != "beritaAcaraId" && !(server_kept(k) || kBaWorkedOut.count(k))) inv[k] = v;
  // The status is taken after the merge, so a change that does not send one keeps the stored
  // status.
  const std::string status = inv.contains("status") ? text(inv, "status") : "draft";
  if (status != "draft" && status != "sent" && status != "paid") return bad("Status invoice tidak dikenal");
  inv["status"] = status;
  for (const char* day : {"tanggalInvoice", "tanggalKirim"})
    if (inv.contains(day) && !inv[day].is_null() && !valid_date(text(inv, day).substr(0, 10)))
      return bad(std::string(day) + " harus berupa tanggal yyyy-MM-dd");
  if (stored) {
    stamp(inv, who, now);
    book.save("invoices", inv);
    return {200, ok_envelope(std::move(inv))};
  }
  // A new invoice bills one reconciled BA, once.
  auto ba = book.load("berita-acaras", text(*body, "beritaAcaraId"));
  if (!ba) return bad("beritaAcaraId tidak ditemukan");
  if (text(*ba, "statusRekonsiliasi") != "selesai") return conflict("Berita acara belum selesai direkonsiliasi");
  if (!text(*ba, "invoiceId").empty()) return conflict("Berita acara sudah memiliki invoice");
  std::string id = text(*body, "id");
  if (id.empty()) id = new_uuid();
  if (book.load("invoices", id)) return conflict("Data sudah ada");
  inv["id"] = id;
  // The BA's id and mill are copied from the loaded BA and replace whatever millId the body
  // carried.
  inv["beritaAcaraId"] = text(*ba, "id");
  inv["millId"] = text(*ba, "millId");
  inv = created(std::move(inv), who, now);
  // Saved before the BA is changed, so the invoiceId written next names an invoice the book has
  // already been given.
  book.save("invoices", inv);
  (*ba)["invoiceId"] = id;
  stamp(*ba, who, now);
  book.save("berita-acaras", std::move(*ba));
  return {201, ok_envelope(std::move(inv))};
}

}  // namespace standin

namespace standin {

namespace {

// Gives the deliveries a BA bills, in item order. An item without a link, with another status than
// "matched", or whose delivery cannot be loaded is left out and so adds nothing to the bill.
std::vector<json> matched_reflas(Book& book, const std::string& ba_id) {
  std::vector<json> out;
  for (const auto& it : items_of(book, ba_id)) {
    const std::string rid = text(it, "reflasId");
    if (rid.empty() || text(it, "statusMatch") != "matched") continue;
    if (auto r = book.load("reflas", rid)) out.push_back(std::move(*r));
  }
  return out;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The cast needs a value that fits, which
// is why callers bound their sums first.
long long round_half_away(double v) { return static_cast<long long>(std::round(v)); }

// A JSON integer equal to `want`.
bool same_whole(const json& body, const char* key, long long want) {
  // A value written with a fraction, such as 110000.0, is a float to the JSON library and is
  // refused even though it is equal.
  auto it = body.find(key);
  return it != body.end() && it->is_number_integer() && it->get<long long>() == want;
}

// The invoice's tax rule: fixed rates, in percent.
constexpr double kInvoicePpnPercent = 11, kInvoicePphPercent = 0.25;

// DPP = Σ netto × contract price rounded once, PPN and PPh at the invoice's rates, each rounded.
BaTotals totals_of(double value) {
  // The taxes are taken from the rounded DPP and the total from the rounded parts, so the figures
  // add up exactly. A value of 1234567.4 gives DPP 1234567, PPN 135802 (from 135802.37), PPh 3086
  // (from 3086.4175) and a total of 1367283.
  BaTotals t;
  t.dpp = round_half_away(value);
  t.ppn = round_half_away(kInvoicePpnPercent / 100 * static_cast<double>(t.dpp));
  t.pph = round_half_away(kInvoicePphPercent / 100 * static_cast<double>(t.dpp));
  t.total = t.dpp + t.ppn - t.pph;
  return t;
}

}  // namespace

BaTotals ba_totals(Book& book, const json& ba) {
  // These are the members commit_invoice writes on the BA. Reading them back keeps billed figures
  // as they were, even if a delivery's netto or price changes later.
  if (ba.contains("dpp") && ba["dpp"].is_number() && ba.contains("totalTagihan") && ba["totalTagihan"].is_number())
    return {round_half_away(number(ba, "dpp")), round_half_away(number(ba, "ppn")), round_half_away(number(ba, "pph")),
            round_half_away(number(ba, "totalTagihan"))};
  double value = 0;
  for (const auto& r : matched_reflas(book, text(ba, "id")))
    value += number(r, "netto") * number(r, "hargaKontrakMill");
  // Written as a negated comparison so that NaN is caught too. The bound lies just under 2^53, up
  // to which a double holds whole numbers exactly.
  if (!(value < 9e15)) value = 0;
  return totals_of(value);
}

// Lists the same deliveries commit_invoice sums, so a client can work out the figures it has to
// send there.
Answer invoice_raw(Book& book, const json& ba) {
  json rows = json::array();
  for (auto& r : matched_reflas(book, text(ba, "id")))
    rows.push_back({{"id", text(r, "id")},
                    {"noReflas", r.value("noReflas", json())},
                    {"tanggalReflas", r.value("tanggalReflas", json())},
                    {"netto", r.value("netto", json())},
                    {"hargaKontrakMill", r.value("hargaKontrakMill", json())}});
  return {200, ok_envelope({{"beritaAcaraId", text(ba, "id")}, {"reflas", std::move(rows)}})};
}

// The body supplies no figures to store: its four amounts are just compared with the server's own.
// That way a client that worked from older deliveries or another rounding is refused and bills
// nothing.
Answer commit_invoice(Book& book, json ba, const std::string& body_text, const Actor& who, const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  if (text(ba, "statusRekonsiliasi") != "selesai") return conflict("Berita acara belum selesai direkonsiliasi");
  if (!text(ba, "invoiceId").empty()) return conflict("Berita acara sudah memiliki invoice");
  const auto rows = matched_reflas(book, text(ba, "id"));
  double value = 0, netto = 0;
  for (const auto& r : rows) {
    value += number(r, "netto") * number(r, "hargaKontrakMill");
    netto += number(r, "netto");
  }
  if (!(value < 9e15)) return bad("Nilai invoice tidak masuk akal");
  const auto [dpp, ppn, pph, total] = totals_of(value);
  // Also catches a BA without matched deliveries, whose sum is 0.
  if (dpp <= 0) return bad("Total DPP harus > 0");
  if (!same_whole(*body, "dpp", dpp) || !same_whole(*body, "ppn", ppn) || !same_whole(*body, "pph", pph) ||
      !same_whole(*body, "totalTagihan", total))
    return bad(fmt::format("Nilai invoice tidak sesuai perhitungan server (DPP {})", rupiah(static_cast<double>(dpp))));

  const std::string id = new_uuid();
  auto mill = book.load("mills", text(ba, "millId"));
  // The running number counts the invoices of all mills together. With 41 in the book and a mill
  // code ABC, the next is INV-ABC-0042; four digits are a minimum width, not a limit.
  const long long count = static_cast<long long>(book.all("invoices").size()) + 1;
  json inv = created(json::object(), who, now);
  inv["id"] = id;
  inv["noInvoice"] = fmt::format("INV-{}-{:04}", mill ? text(*mill, "kode") : std::string("MILL"), count);
  inv["tanggalInvoice"] = today_local();
  inv["status"] = "draft";
  inv["tanggalKirim"] = nullptr;
  inv["beritaAcaraId"] = text(ba, "id");
  inv["millId"] = text(ba, "millId");
  inv["millKode"] = mill ? mill->value("kode", json()) : json();
  inv["millNama"] = mill ? mill->value("nama", json()) : json();
  inv["periodeAwal"] = ba.value("periodeAwal", json());
  inv["periodeAkhir"] = ba.value("periodeAkhir", json());
  inv["totalNetto"] = std::round(netto * 100) / 100;
  inv["dpp"] = dpp;
  inv["ppn"] = ppn;
  inv["pph"] = pph;
  inv["totalTagihan"] = total;
  // The BA shows the rates its figures were worked out at.
  for (json* rec : {&inv, &ba}) {
    (*rec)["ppnPercent"] = kInvoicePpnPercent;
    (*rec)["pphPercent"] = kInvoicePphPercent;
  }
  // The figures are copied onto the BA as well, where ba_totals finds them without loading the
  // invoice.
  ba["invoiceId"] = id;
  ba["dpp"] = dpp;
  ba["ppn"] = ppn;
  ba["pph"] = pph;
  ba["totalTagihan"] = total;
  stamp(ba, who, now);
  // Both records go to the book in one call, as the invoice and the BA's pointer to it belong
  // together.
  book.commit({{"invoices", inv}, {"berita-acaras", ba}});
  return {201, ok_envelope({{"invoiceId", id}, {"noInvoice", inv["noInvoice"]}, {"invoice", inv}})};
}

}  // namespace standin
