/*
 * Carries a nota from its creation through approval, revision and correction, and keeps its
 * deliveries and totals in step with it. A request on an existing nota loads it into a NotaCase;
 * the rule checks the status, changes that copy and saves it at the end, so an early refusal
 * leaves the stored nota as it was. Whatever alters items must run recompute before the totals are
 * used again. Approvals count by round: a revision request or changed items start a new one.
 * Deliveries are marked when they join a nota and freed when they leave it.
 */
#include "nota_rules.hpp"

#include "body.hpp"
#include "kas_rules.hpp"
#include "reflas_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

// A turned-down nota ("ditolak") is in neither set, so it can be neither decided on nor corrected
// any more.
const std::set<std::string> kWaiting{"draft", "validasi_1", "validasi_2"};
const std::set<std::string> kApproved{"siap_bayar", "sebagian", "lunas"};

// A nota's `updatedAt` names the version an approver saw, so two changes within one millisecond
// must not share it: the later one gets the next millisecond.
std::string later_stamp(const std::string& now, const std::string& before) {
  // Stamps of this fixed form sort as text in time order, so a string comparison is enough. An
  // empty earlier stamp also ends here, since any text is greater than it.
  if (now > before) return now;
  std::tm tm{};
  int ms = 0;
  // Seven fields must be read; an earlier stamp of another form cannot be counted on from, so the
  // plain time is used.
  if (std::sscanf(before.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &ms) != 7)
    return now;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // Adding to a time point carries over by itself: with both stamps at 10:00:59.999 the result is
  // 10:01:00.000. The step starts from the earlier stamp, not from now, so the result is later
  // even when the clock has gone back.
  const auto t = std::chrono::system_clock::from_time_t(timegm(&tm)) + std::chrono::milliseconds(ms + 1);
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  const long millis =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000);
  std::tm out{};
  gmtime_r(&secs, &out);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &out);
  return fmt::format("{}.{:03}Z", buf, millis);
}

}  // namespace

// Rebuilds every total from the three lists, so it can be run at any time and must be run after a
// list changes. With items of 1,000,000 and 500,000, a deduction of 200,000, a verified payment of
// 800,000 and an unverified one of 100,000, the nota owes 1,300,000 and 500,000 is left. The
// unverified payment shows only as pending and does not lower what is left.
void recompute(json& nota) {
  double nilai = 0, potongan = 0, terbayar = 0, pending = 0;
  for (const auto& it : nota["items"]) nilai += number(it, "jumlah");
  for (const auto& p : nota["potongan"]) potongan += number(p, "nominal");
  for (const auto& p : nota["pembayaran"]) {
    if (p.contains("verifiedAt") && !p["verifiedAt"].is_null()) terbayar += number(p, "jumlahBayar");
    else pending += number(p, "jumlahBayar");
  }
  nota["totalNilaiReflas"] = nilai;
  nota["totalPotongan"] = potongan;
  nota["totalHarusBayar"] = nilai - potongan;
  nota["totalTerbayar"] = terbayar;
  nota["sisaBelumBayar"] = nilai - potongan - terbayar;
  nota["totalPendingPayments"] = pending;
  nota["jumlahReflas"] = nota["items"].size();
}

// A missing `bookedAt` and a null one both mean not booked.
bool deduction_booked(const json& cut) { return !cut.value("bookedAt", json()).is_null(); }

// A nota holds its deductions from the moment it is made until it is turned down or deleted;
// a booked deduction has already lowered the remainder it names.
double reserved_elsewhere(Book& book, std::string_view link, const std::string& id, const std::string& except_nota) {
  // Sums the unbooked deductions that other notas hold against one record. `link` is the field
  // that names the record, so the same sum serves credits and debts. The nota under check is left
  // out, because its own deductions are added up by the caller.
  double held = 0;
  for (const auto& n : book.all("notas")) {
    if (text(n, "id") == except_nota || text(n, "status") == "ditolak") continue;
    const auto cuts = n.find("potongan");
    if (cuts == n.end() || !cuts->is_array()) continue;
    for (const auto& p : *cuts)
      if (!deduction_booked(p) && text(p, std::string(link).c_str()) == id) held += number(p, "nominal");
  }
  return held;
}

// Checks that each unbooked deduction names a record of this supplier and fits in what that record
// has left. A deduction with both links must pass both checks; one with neither passes untested.
std::optional<Answer> check_links(Book& book, const std::string& supplier_id, const std::string& nota_id,
                                  const json& potongan) {
  // Running sums per record, because several deductions of one nota may name the same one. If a
  // credit has 1,000,000 left and other notas hold 400,000, then 600,000 is free; deductions of
  // 350,000 and 300,000 each fit alone, but the second brings the sum to 650,000 and is refused.
  std::map<std::string, double> per_kredit, per_entry;
  for (const auto& p : potongan) {
    if (deduction_booked(p)) continue;
    if (const std::string kid = text(p, "kreditId"); !kid.empty()) {
      auto k = book.load("kredits", kid);
      if (!k) return bad("Kredit " + kid + " tidak ditemukan");
      if (text(*k, "supplierId") != supplier_id) return bad("Kredit " + kid + " bukan milik relasi nota ini");
      per_kredit[kid] += number(p, "nominal");
      // Never below zero, so a record that is already held in full reports 0 left and not a
      // negative amount.
      const double left = std::max(0.0, number(*k, "sisa") - reserved_elsewhere(book, "kreditId", kid, nota_id));
      if (per_kredit[kid] > left) return bad(fmt::format("Potongan kredit melebihi sisa kredit ({})", rupiah(left)));
    }
    if (const std::string uid = text(p, "utangPiutangId"); !uid.empty()) {
      auto e = book.load("buku-kas/utang-piutang", uid);
      if (!e) return bad("Utang piutang " + uid + " tidak ditemukan");
      if (text(*e, "pihakType") != "supplier" || text(*e, "pihakId") != supplier_id)
        return bad("Utang piutang " + uid + " bukan milik relasi nota ini");
      // What the business owes the supplier is paid to him, never taken from his money.
      if (text(*e, "jenis") != "piutang")
        return bad("Utang piutang " + uid + " adalah utang kepada relasi, tidak dapat dipotong dari nota");
      if (text(*e, "status") == "lunas") return bad("Utang piutang " + uid + " sudah lunas");
      per_entry[uid] += number(p, "nominal");
      const double left =
          std::max(0.0, number(*e, "nominalSisa") - reserved_elsewhere(book, "utangPiutangId", uid, nota_id));
      if (per_entry[uid] > left)
        return bad(fmt::format("Potongan melebihi sisa piutang yang belum dipotong nota lain ({})", rupiah(left)));
    }
  }
  return std::nullopt;
}

namespace {

// An item from a delivery, with the weight, price and value the server works out: the value by
// the delivery's own rule, whatever value was sent.
json item_of(const json& row, const std::string& nota_id, const std::string& reflas_id, const json& mill) {
  // The derived figures are dropped before the delivery rule runs, so it works from weights and
  // prices and not from a value that came with the row.
  json valued = row;
  for (const char* key : {"nilaiReflas", "gradingKg", "netto"}) valued.erase(key);
  value_saved(valued);
  const double bruto = number(valued, "bruto");
  const double grading = number(row, "gradingPersen");
  double netto = number(valued, "netto");
  const double harga_tbs = number(row, "hargaTbs"), insentif = number(row, "insentifHarga");
  // The bunch price counts when it is above 0, otherwise the loose fruit price; the incentive is
  // added to either. This shown price stays unrounded, while the value below is worked out from
  // whole prices.
  const double harga = (harga_tbs > 0 ? harga_tbs : number(row, "hargaBrondolan")) + insentif;
  double jumlah = number(valued, "nilaiReflas");
  if (row.contains("netto") && row["netto"].is_number()) {
    // A netto already weighed (the delivery's, or the one the form worked out) is kept; the
    // value follows it by the same rule: whole prices, the raw weight at its own price.
    netto = row["netto"].get<double>();
    // Raw weight is paid at its own price and taken out of the netto first. With netto 950, raw
    // weight 50 at 1,500, price 2,500.4 and incentive 100, the whole price is 2,501 + 100 = 2,601,
    // and the value is 900 × 2,601 + 75,000 = 2,415,900.
    const double mentah = std::ceil(number(row, "beratMentah")),
                 harga_mentah = std::ceil(number(row, "hargaBeratMentah"));
    const double whole_harga =
        std::ceil(harga_tbs > 0 ? harga_tbs : number(row, "hargaBrondolan")) + std::ceil(insentif);
    // A raw weight above the netto leaves 0 kg at the main price, never a negative amount. Raw
    // weight without a price is still taken out of the netto and adds nothing.
    jumlah = std::round(whole_harga * std::max(netto - mentah, 0.0) +
                        (mentah > 0 && harga_mentah > 0 ? mentah * harga_mentah : 0));
  }
  return {{"id", new_uuid()},
          {"notaId", nota_id},
          {"reflasId", reflas_id},
          {"noReflas", text(row, "noReflas")},
          {"tanggalReflas", text(row, "tanggalReflas")},
          {"millId", text(row, "millId")},
          {"millKode", text(mill, "kode")},
          {"supir", text(row, "supir")},
          {"bruto", bruto},
          {"gradingPersen", grading},
          {"gradingKg", bruto - netto},
          {"netto", netto},
          {"harga", harga},
          {"hargaStandar", harga_tbs},
          {"insentifHarga", insentif},
          {"jumlah", jumlah},
          {"beratMasak", row.value("beratMasak", json())},
          {"beratMentah", row.value("beratMentah", json())},
          {"hargaBeratMentah", row.value("hargaBeratMentah", json())},
          {"fotoReflas", row.value("fotoReflas", json())}};
}

// Approvals given since the last revision request: the current round.
std::vector<json> current_round(const json& nota) {
  // A revision step empties the list, so with the steps approved, revision, approved only the last
  // one counts. A rejected step neither counts nor ends the round.
  std::vector<json> out;
  auto steps = nota.find("approvals");  // a record seeded without steps has none
  if (steps == nota.end() || !steps->is_array()) return out;
  for (const auto& a : *steps) {
    if (text(a, "status") == "revision") out.clear();
    else if (text(a, "status") == "approved") out.push_back(a);
  }
  return out;
}
// The approvals of the round no longer count: they leave the steps (whose statuses are the
// approval value set's) for the history of cancelled approvals.
void clear_round(json& nota, const std::string& now) {
  // A copy taken before the steps are moved about; the loop below compares against it. An empty
  // round returns early, so no empty history is added to the nota.
  const auto round = current_round(nota);
  if (round.empty()) return;
  if (!nota["cancelledApprovals"].is_array()) nota["cancelledApprovals"] = json::array();
  json kept = json::array();
  for (auto& a : nota["approvals"]) {
    // Steps are matched by their whole content, which includes the id each was given. Revision
    // steps and approvals from before the last revision match nothing and stay, which matters
    // because a rejection looks for an earlier revision step.
    const bool cancelled = std::any_of(round.begin(), round.end(), [&](const json& r) { return r == a; });
    if (!cancelled) {
      kept.push_back(std::move(a));
      continue;
    }
    a["cancelledAt"] = now;
    nota["cancelledApprovals"].push_back(std::move(a));
  }
  nota["approvals"] = std::move(kept);
}
// Looks at the current round only, so someone who approved before a revision may approve again
// after it.
bool approved_by(const json& nota, const std::string& user) {
  for (const auto& a : current_round(nota))
    if (text(a, "userId") == user) return true;
  return false;
}
std::string creator(const json& nota) { return text(nota, "createdBy"); }
bool open_revision(const json& nota) { return truth(nota, "hasPendingRevision"); }
// The status after items changed under a correction: what the payments now cover.
std::string paid_status(const json& nota) {
  // Needs fresh totals. A nota of 1,000,000 paid in full that gains an item of 400,000 owes
  // 1,400,000 and falls back to "sebagian"; only verified payments count as paid.
  const double due = number(nota, "totalHarusBayar"), paid = number(nota, "totalTerbayar");
  if (paid > 0 && paid >= due) return "lunas";
  if (paid > 0) return "sebagian";
  return "siap_bayar";
}

// Tells three cases apart: true, false and no filter. A value other than the two exact words
// counts as no filter and is not refused.
std::optional<bool> flag(const std::map<std::string, std::string>& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || (it->second != "true" && it->second != "false")) return std::nullopt;
  return it->second == "true";
}
// At most seven digits, so the conversion cannot overflow; signs, spaces and empty text are
// refused.
std::optional<long> count_of(const std::string& v) {
  if (v.empty() || v.size() > 7 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(v);
}

// The list: the filters the client sends, newest first unless sorted otherwise, one page.
// `needsVerification` selects the notas that wait for someone: an approval or a payment check.
}  // namespace

Answer nota_missing() { return missing("Nota tidak ditemukan"); }

// Works on its own copy, so dropping the correction log here does not drop it from the stored
// nota. The log is read through correction_history instead. The approval count is that of the
// current round, and a supplier that is not found just leaves the `supplier` field as it was.
json present_nota(Book& book, json nota) {
  nota.erase("_koreksi");
  if (auto s = book.load("suppliers", text(nota, "supplierId")))
    nota["supplier"] = {{"id", text(*s, "id")}, {"nama", text(*s, "nama")}, {"alamat", text(*s, "alamat")}};
  nota["approvalCount"] = current_round(nota).size();
  return nota;
}

Answer list_notas(Book& book, std::string_view query, const Actor& who) {
  const auto o = query_options(query);
  std::optional<long> page, limit;
  // Unlike the true/false filters, a malformed page or limit is refused, and so is an empty one.
  for (const char* key : {"page", "limit"})
    if (auto it = o.find(key); it != o.end()) {
      auto n = count_of(it->second);
      if (!n) return bad(std::string(key) + " harus bilangan bulat tidak negatif");
      (std::string(key) == "page" ? page : limit) = n;
    }
  auto value = [&](const char* key) -> std::optional<std::string> {
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    return it->second;
  };
  const auto supplier = value("supplierId"), status = value("status"), from = value("tanggalFrom"),
             to = value("tanggalTo");
  const std::string search = lower_ascii(value("search").value_or(""));
  const auto offline = flag(o, "isOfflinePayment"), verification = flag(o, "needsVerification"),
             mine = flag(o, "needMyApproval"), printed = flag(o, "printed");
  std::vector<json> hits;
  for (auto& n : book.all("notas")) {
    const std::string st = text(n, "status"), day = text(n, "tanggalNota");
    if (supplier && text(n, "supplierId") != *supplier) continue;
    if (status && !status->empty() && st != *status) continue;
    // Dates written yyyy-MM-dd sort as text in date order. Both ends of the range are included.
    if (from && !from->empty() && day < *from) continue;
    if (to && !to->empty() && day > *to) continue;
    if (!search.empty() && lower_ascii(text(n, "noNota")).find(search) == std::string::npos) continue;
    if (offline && truth(n, "isOfflinePayment") != *offline) continue;
    if (verification) {
      // Asking for false selects the opposite set: the notas that wait for neither an approval nor
      // a payment check.
      const bool waits = kWaiting.count(st) > 0 || truth(n, "needsVerification");
      if (waits != *verification) continue;
    }
    // Only true narrows the list. It leaves the notas this user could approve now: still waiting,
    // made by someone else, not under revision and not yet approved by the user in this round.
    if (mine && *mine) {
      if (!kWaiting.count(st) || creator(n) == who.id || open_revision(n) || approved_by(n, who.id)) continue;
    }
    // The comparison reads the wrong way round but holds: for printed=true a null `printedAt`
    // gives true == true and the nota is skipped; for printed=false the same nota gives true ==
    // false and stays.
    if (printed && n.value("printedAt", json()).is_null() == *printed) continue;
    hits.push_back(std::move(n));
  }
  const std::string sort_by = value("sortBy").value_or("createdAt");
  const bool asc = lower_ascii(value("sortOrder").value_or("desc")) == "asc";
  // The sort is stable and its test is strict both ways, so notas with equal keys keep the order
  // in which the book gave them. A nota without the field compares as null, which comes before
  // other values: first when ascending, last when descending.
  std::stable_sort(hits.begin(), hits.end(), [&](const json& a, const json& b) {
    const json x = a.value(sort_by, json()), y = b.value(sort_by, json());
    return asc ? x < y : y < x;
  });
  // Counted before the page is cut out, so the client can work out the number of pages.
  const long total = static_cast<long>(hits.size());
  if (limit) {
    // Without a limit the page has no effect and the whole list is returned. Of 45 notas with
    // limit 20, page 3 runs from 40 to 45; a page past the end has both bounds at 45 and comes
    // back empty.
    const long p = page && *page > 0 ? *page : 1;
    const long start = std::min(total, (p - 1) * *limit), end = std::min(total, start + *limit);
    hits = std::vector<json>(hits.begin() + start, hits.begin() + end);
  }
  json data = json::array();
  for (auto& n : hits) data.push_back(present_nota(book, std::move(n)));
  json body = ok_envelope(std::move(data));
  if (limit) body["meta"] = {{"page", page.value_or(1)}, {"limit", *limit}, {"total", total}};
  return {200, std::move(body)};
}

namespace {

// The deductions of a nota never exceed what its deliveries are worth, and its links pass
// `check_links`.
std::optional<Answer> check_deductions(Book& book, const std::string& supplier_id, const std::string& nota_id,
                                       const json& items, const json& potongan) {
  double worth = 0, cut = 0;
  for (const auto& it : items) worth += number(it, "jumlah");
  for (const auto& p : potongan) cut += number(p, "nominal");
  // Deductions equal to the worth are allowed, which leaves nothing to pay.
  if (cut > worth)
    return bad(fmt::format("Total potongan ({}) melebihi total nilai reflas ({})", rupiah(cut), rupiah(worth)));
  return check_links(book, supplier_id, nota_id, potongan);
}

// A new nota: every delivery checked first (an existing one must wait for a nota and belong to
// the supplier), then the deliveries marked and the nota stored, so a refusal changes nothing.
}  // namespace

// `configured` is the approval count chosen by the caller, and anything below 1 counts as 1.
// `sequence` is the caller's running number and is raised here, so the caller must hold its lock
// during the call.
Answer create_nota(Book& book, const json& b, const Actor& who, const std::string& now, int configured,
                   long& sequence) {
  const std::string tanggal = text(b, "tanggalNota"), supplier_id = text(b, "supplierId");
  if (!valid_date(tanggal)) return bad("tanggalNota harus berformat yyyy-MM-dd");
  auto supplier = book.load("suppliers", supplier_id);
  if (!supplier) return bad("Relasi tidak ditemukan");
  const json rows = b.value("reflasBaru", json());
  if (!rows.is_array()) return bad("reflasBaru harus berupa daftar");
  if (rows.empty()) return bad("Nota harus memiliki minimal 1 reflas");
  if (rows.size() > 500) return bad("reflasBaru terlalu banyak");
  const json cuts = b.value("potongan", json::array());
  if (!cuts.is_array() || cuts.size() > 200) return bad("potongan harus berupa daftar");
  if (b.contains("fotoNota") && !b["fotoNota"].is_null() && !b["fotoNota"].is_string())
    return bad("fotoNota harus berupa teks");

  json items = json::array();
  // The marked deliveries are collected here and saved only once the whole nota has passed its
  // checks.
  std::vector<json> deliveries;
  std::set<std::string> seen;
  std::map<std::string, json> mills;
  // Made before the loop because items, deliveries and deductions all carry it.
  const std::string nota_id = new_uuid();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json& row = rows[i];
    const std::string at = fmt::format("reflasBaru[{}]", i);
    if (!row.is_object()) return bad(at + " harus berupa objek");
    if (!valid_date(text(row, "tanggalReflas"))) return bad(at + ".tanggalReflas harus berformat yyyy-MM-dd");
    const std::string mill_id = text(row, "millId");
    // Each mill is loaded once, however many rows name it.
    if (!mills.count(mill_id)) {
      auto mill = book.load("mills", mill_id);
      if (!mill) return bad(at + ": mill tidak ditemukan");
      mills[mill_id] = std::move(*mill);
    }
    if (!(number(row, "bruto") > 0)) return bad(at + ": bruto harus lebih dari 0");
    const double grading = number(row, "gradingPersen");
    if (grading < 0 || grading > 100) return bad(at + ": grading harus antara 0-100%");
    if (!(number(row, "hargaTbs") > 0)) return bad(at + ": harga TBS harus lebih dari 0");
    std::string reflas_id = text(row, "id");
    json delivery;
    json priced = row;  // the figures the item is worked out from
    // A row with an id names a delivery already on record; one without an id creates it. `priced`
    // feeds the item, while `delivery` is the record to be saved, and the two differ for a known
    // delivery: prices sent with the nota go into the item and not into the record.
    if (!reflas_id.empty()) {
      auto known = book.load("reflas", reflas_id);
      if (!known) return bad(at + ": reflas tidak ditemukan");
      if (text(*known, "status") != "belum_dinota")
        return bad("Reflas " + text(*known, "noReflas") + " sudah masuk nota");
      if (text(*known, "supplierId") != supplier_id)
        return bad("Reflas " + text(*known, "noReflas") + " bukan milik relasi nota ini");
      // A recorded delivery keeps its own weights: the nota prices them, it does not weigh again.
      for (const char* key : {"bruto", "gradingPersen", "netto", "beratMasak", "beratMentah"}) {
        // A weight the record lacks is also removed from the row, so the client cannot supply one
        // for a delivery already recorded.
        if (known->contains(key)) priced[key] = (*known)[key];
        else priced.erase(key);
      }
      priced.erase("nilaiReflas");
      // The prices the nota does not set are the delivery's own.
      for (const char* key : {"hargaBeratMentah", "hargaBrondolan"})
        if (priced.value(key, json()).is_null() && known->contains(key)) priced[key] = (*known)[key];
      // The record is moved away here, so whatever is needed from it has to be read above.
      delivery = std::move(*known);
    } else {
      reflas_id = new_uuid();
      delivery = row;
      delivery.erase("id");
      delivery["id"] = reflas_id;
      delivery["supplierId"] = supplier_id;
      delivery["createdAt"] = now;
      delivery["createdBy"] = who.id;
      delivery["createdByNama"] = who.nama;
      // What the mill pays for it, as for a delivery entered on its own.
      if (delivery.value("hargaKontrakMill", json()).is_null())
        delivery["hargaKontrakMill"] = contract_price(book, mill_id, text(row, "tanggalReflas"),
                                                      row.contains("jenis") ? text(row, "jenis") : "TBS");
    }
    // The status test above cannot catch a repeated delivery, because nothing is saved yet and the
    // second load still shows it waiting. New deliveries have fresh ids and do not collide.
    if (!seen.insert(reflas_id).second) return bad("Reflas " + reflas_id + " disebut dua kali");
    items.push_back(item_of(priced, nota_id, reflas_id, mills[mill_id]));
    // A new delivery takes over the netto and value worked out for its item, so the two agree from
    // the start. A known one keeps its recorded figures.
    if (text(row, "id").empty()) {
      delivery["netto"] = items.back()["netto"];
      delivery["nilaiReflas"] = items.back()["jumlah"];
    }
    delivery["status"] = "dalam_nota";
    delivery["notaId"] = nota_id;
    deliveries.push_back(std::move(delivery));
  }
  json potongan = json::array();
  for (const auto& c : cuts) {
    if (!c.is_object()) return bad("potongan harus berupa daftar objek");
    // A missing amount reads as -1 and is refused with the negative ones, while an explicit 0 is
    // accepted.
    const double nominal = number(c, "nominal", -1);
    if (nominal < 0) return bad("Nominal potongan tidak boleh negatif");
    if (!valid_amount(nominal)) return bad(too_much());
    potongan.push_back({{"id", new_uuid()},
                        {"notaId", nota_id},
                        {"jenisPotongan", text(c, "jenisPotongan")},
                        {"keterangan", text(c, "keterangan")},
                        {"nominal", nominal},
                        {"kreditId", c.value("kreditId", json())},
                        {"utangPiutangId", c.value("utangPiutangId", json())}});
  }
  if (auto refused = check_deductions(book, supplier_id, nota_id, items, potongan)) return *refused;
  // The server's own count; whatever the body says is not the client's to choose.
  const int required = std::max(configured, 1);
  // 2024-05-07 becomes 20240507, and the twelfth nota gets NT-20240507-0012. The number is raised
  // after the last refusal, so a refused nota uses none up, and it does not start again with a new
  // date.
  const std::string compact = tanggal.substr(0, 4) + tanggal.substr(5, 2) + tanggal.substr(8, 2);
  json nota{{"id", nota_id},
            {"noNota", fmt::format("NT-{}-{:04}", compact, ++sequence)},
            {"tanggalNota", tanggal},
            {"supplierId", supplier_id},
            {"status", "draft"},
            {"requiredApprovals", required},
            {"fotoNota", b.value("fotoNota", json())},
            {"printedAt", nullptr},
            {"hasKoreksi", false},
            {"isOfflinePayment", false},
            {"needsVerification", false},
            {"hasPendingRevision", false},
            {"revisionCount", 0},
            {"items", std::move(items)},
            {"potongan", std::move(potongan)},
            {"pembayaran", json::array()},
            {"approvals", json::array()},
            {"revisions", json::array()},
            {"createdAt", now},
            {"createdBy", who.id},
            {"createdByNama", who.nama}};
  // The nota was built without totals, and this adds them before it is stored.
  recompute(nota);
  stamp(nota, who, now);
  for (auto& d : deliveries) {
    stamp(d, who, now);
    book.save("reflas", std::move(d));
  }
  book.save("notas", nota);
  return {201, ok_envelope(present_nota(book, std::move(nota)))};
}
// Carries a changed delivery over into the nota that holds it; an empty result means the change
// may go on. The nota is changed in place but not saved here, so saving it is the caller's part.
// After a refusal for too large deductions the item is already replaced, and that copy must be
// dropped.
std::optional<Answer> follow_delivery(Book& book, const json& delivery, const Actor& who, const std::string& now,
                                      json& nota) {
  const std::string status = text(nota, "status");
  if (!kWaiting.count(status))
    return conflict("Reflas sudah masuk nota yang disetujui; nilainya hanya dapat diubah lewat koreksi nota");
  auto& items = nota["items"];
  if (!items.is_array()) return std::nullopt;
  auto it = std::find_if(items.begin(), items.end(),
                         [&](const json& i) { return text(i, "reflasId") == text(delivery, "id"); });
  if (it == items.end()) return std::nullopt;
  auto mill = book.load("mills", text(delivery, "millId"));
  json item = item_of(delivery, text(nota, "id"), text(delivery, "id"), mill.value_or(json::object()));
  // The rebuilt item keeps its old id, so requests that name the item still find it.
  item["id"] = (*it)["id"];
  *it = std::move(item);
  double worth = 0;
  for (const auto& i : items) worth += number(i, "jumlah");
  // Checked against the new item values, because a delivery that lost weight or price may no
  // longer cover the deductions.
  if (number(nota, "totalPotongan") > worth)
    return bad(fmt::format("Total potongan ({}) melebihi total nilai reflas ({})",
                           rupiah(number(nota, "totalPotongan")), rupiah(worth)));
  recompute(nota);
  // The approvals were given to the old figures: the round starts again.
  if (!current_round(nota).empty()) {
    // Both steps belong together: a status of "validasi_1" without a counting approval would claim
    // one that no longer holds.
    clear_round(nota, now);
    nota["status"] = "draft";
  }
  stamp(nota, who, later_stamp(now, text(nota, "updatedAt")));
  return std::nullopt;
}

// ---- one nota ----------------------------------------------------------------------------------

namespace {

Answer answer(NotaCase& c) { return {200, ok_envelope(present_nota(c.book, c.nota))}; }

void keep(NotaCase& c) {
  // The new stamp is later than the stored one, which lets decide_nota notice that an approver
  // looked at an older version.
  stamp(c.nota, c.who, later_stamp(c.now, text(c.nota, "updatedAt")));
  c.book.save("notas", c.nota);
}

// The delivery waits for a nota again.
void release_delivery(NotaCase& c, const std::string& reflas_id) {
  // A delivery that cannot be loaded is passed over, so it does not block the removal or rejection
  // of its nota.
  if (auto r = c.book.load("reflas", reflas_id)) {
    (*r)["status"] = "belum_dinota";
    (*r)["notaId"] = nullptr;
    stamp(*r, c.who, c.now);
    c.book.save("reflas", std::move(*r));
  }
}
void release(NotaCase& c) {
  // The items stay in the nota as a record of what it held; only the deliveries are freed.
  for (const auto& item : c.nota["items"]) release_delivery(c, text(item, "reflasId"));
}

void note_correction(json& nota, json entry) {
  // The log is created with the first correction and grows at its end, oldest first.
  if (!nota["_koreksi"].is_array()) nota["_koreksi"] = json::array();
  nota["_koreksi"].push_back(std::move(entry));
  nota["hasKoreksi"] = true;
}

}  // namespace

// Gives the rules a copy of the nota to work on, with the request's time and body. `status` is the
// status at opening: rules test it even after they have written a new one into the nota. A body
// that is not an object is no failure here, since reading a nota needs none; rules that use the
// body test it themselves.
std::optional<NotaCase> open_nota(Book& book, const Actor& who, const std::string& id, const std::string& body_text) {
  auto stored = book.load("notas", id);
  if (!stored || id.empty()) return std::nullopt;
  NotaCase c{book, who, now_stamp(), std::move(*stored), id, {}, object_body(body_text)};
  c.status = text(c.nota, "status");
  // Lists that are missing or null become empty ones, so the rules can loop over them and append
  // without asking first.
  for (const char* list : {"items", "potongan", "pembayaran", "approvals", "revisions"})
    if (!c.nota[list].is_array()) c.nota[list] = json::array();
  return c;
}

Answer read_nota(NotaCase& c) { return answer(c); }

Answer edit_nota(NotaCase& c) {
  if (!c.body) return bad("Data harus berupa objek");
  // Date and photo are the only fields changed here. The nota number is not rebuilt, so it keeps
  // the date the nota was made with.
  if (c.status != "draft") return bad("Nota hanya dapat diubah saat berstatus draft");
  const json& body = *c.body;
  if (body.contains("tanggalNota")) {
    const std::string d = text(body, "tanggalNota");
    if (!valid_date(d)) return bad("tanggalNota harus berformat yyyy-MM-dd");
    c.nota["tanggalNota"] = d;
  }
  if (body.contains("fotoNota")) {
    const json& f = body["fotoNota"];
    if (!f.is_null() && !f.is_string()) return bad("fotoNota harus berupa teks");
    c.nota["fotoNota"] = f;
  }
  keep(c);
  return answer(c);
}

Answer delete_nota(NotaCase& c) {
  if (c.status != "draft") return bad("Nota hanya dapat dihapus saat berstatus draft");
  // The deliveries are freed along with the nota; otherwise they would stay marked as taken and no
  // other nota could accept them. The nota itself stays stored with a `deletedAt`.
  release(c);
  c.nota["deletedAt"] = c.now;
  keep(c);
  return {200, ok_envelope({{"id", c.id}})};
}

// One entry for four decisions. Approving and marking complete need no note; rejecting and asking
// for a revision do. A name other than the first three falls through to the revision request, so a
// new action needs its own branch.
Answer decide_nota(NotaCase& c, std::string_view action) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& body = *c.body;
  json& nota = c.nota;
  if (!kWaiting.count(c.status)) return bad("Nota tidak dalam status menunggu approval");
  if (creator(nota) == c.who.id) return refuse(403, "FORBIDDEN", "Admin tidak bisa approve nota yang dibuat sendiri");
  const json catatan = body.contains("catatan") && body["catatan"].is_string() ? body["catatan"] : json();
  // A nota stored without its own count needs 2 approvals.
  const int required = static_cast<int>(number(nota, "requiredApprovals", 2));
  // Appends one step to the trail, numbered by its place in the list. The status is set by each
  // branch itself.
  auto step = [&](const char* kind) {
    json a{{"id", new_uuid()},    {"urutan", nota["approvals"].size() + 1},
           {"userId", c.who.id},  {"user", {{"id", c.who.id}, {"nama", c.who.nama}}},
           {"status", kind},      {"catatan", catatan},
           {"approvedAt", c.now}, {"createdBy", c.who.id}};
    if (std::string(kind) == "revision") a["revisionNote"] = catatan;
    nota["approvals"].push_back(std::move(a));
  };
  if (action == "approve") {
    // The approval is of the nota the approver saw; one changed since is read again first.
    if (body.contains("updatedAt")) {
      // Sending the version is optional; without it the approval applies to the nota as it now
      // stands.
      const json& seen = body["updatedAt"];
      if (!seen.is_string()) return bad("updatedAt harus berupa teks");
      if (seen.get<std::string>() != text(nota, "updatedAt"))
        return conflict("Nota sudah berubah sejak Anda membukanya. Muat ulang nota sebelum approve.");
    }
    if (open_revision(nota)) return bad("Nota sedang dalam revisi");
    if (approved_by(nota, c.who.id)) return bad("Admin tidak bisa approve 2x di nota yang sama");
    // Counted before the new step is added, which is why one is added to it below.
    const int count = static_cast<int>(current_round(nota).size());
    if (count >= required) return bad("Nota sudah mendapat semua approval");
    step("approved");
    const int now_count = count + 1;
    // With 3 required the status runs validasi_1, validasi_2, siap_bayar. With 1 the first
    // approval goes straight to siap_bayar, and with 5 the second to fourth all show validasi_2.
    nota["status"] = now_count >= required ? "siap_bayar" : now_count == 1 ? "validasi_1" : "validasi_2";
  } else if (action == "mark-approval-complete") {
    // Adds no step of its own: it moves the nota on only when the current round already holds
    // enough approvals.
    if (open_revision(nota)) return bad("Nota sedang dalam revisi");
    if (static_cast<int>(current_round(nota).size()) < required)
      return bad(
          fmt::format("Nota membutuhkan {} approval dari approver yang berbeda sebelum ditandai selesai", required));
    nota["status"] = "siap_bayar";
  } else {
    if (!catatan.is_string() || catatan.get<std::string>().empty()) return bad("Catatan wajib diisi");
    if (action == "reject") {
      // A nota is turned down only after its maker was given the chance to mend it.
      const auto& steps = nota["approvals"];
      // Looks through all the steps, not only the current round, so one revision at any earlier
      // time is enough.
      if (std::none_of(steps.begin(), steps.end(), [](const json& a) { return text(a, "status") == "revision"; }))
        return bad("Tolak nota hanya bisa dilakukan jika sudah ada revisi terlebih dahulu.");
      step("rejected");
      nota["status"] = "ditolak";
      nota["hasPendingRevision"] = false;
      // A rejected nota never comes back to waiting, so its deliveries are freed for another one.
      release(c);
    } else {
      if (open_revision(nota)) return bad("Nota sudah dalam revisi");
      // This step alone ends the round. Earlier approvals stay in the trail but no longer count,
      // so clear_round is not needed here.
      step("revision");
      nota["revisions"].push_back({{"id", new_uuid()},
                                   {"note", catatan},
                                   {"requestedBy", c.who.id},
                                   {"requestedByNama", c.who.nama},
                                   {"requestedAt", c.now},
                                   {"submittedAt", nullptr},
                                   {"resolvedAt", nullptr}});
      // Back to draft so that the maker can edit it; the pending flag blocks approvals until the
      // revision is submitted.
      nota["status"] = "draft";
      nota["hasPendingRevision"] = true;
      nota["pendingRevisionByName"] = c.who.nama;
    }
  }
  keep(c);
  return answer(c);
}

Answer submit_revision(NotaCase& c) {
  json& nota = c.nota;
  if (creator(nota) != c.who.id) return refuse(403, "FORBIDDEN", "Hanya pembuat nota yang dapat mengajukan revisi");
  if (!open_revision(nota)) return bad("Tidak ada permintaan revisi yang terbuka");
  auto& rounds = nota["revisions"];
  // The last entry is the open one, since a second request is refused while one is open.
  if (!rounds.empty()) rounds.back()["submittedAt"] = c.now;
  // The status stays draft, from which a new round of approvals can start.
  nota["hasPendingRevision"] = false;
  nota["pendingRevisionByName"] = nullptr;
  nota["revisionCount"] = number(nota, "revisionCount") + 1;
  nota["lastRevisionSubmittedAt"] = c.now;
  keep(c);
  return answer(c);
}

Answer mark_printed(NotaCase& c) {
  // Only the first printing is recorded. It gives the nota a new version, so an approver who
  // opened it earlier must reload; later printings save nothing and leave the version alone.
  if (c.nota.value("printedAt", json()).is_null()) {
    c.nota["printedAt"] = c.now;
    keep(c);
  }
  return answer(c);
}

// Serves four routes: adding or removing, each as an ordinary change before approval or as a
// correction after it. An ordinary change restarts the approvals, while a correction is logged
// with the totals before and after.
Answer change_items(NotaCase& c, ItemChange change, bool correction, const std::string& path_item) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& body = *c.body;
  json& nota = c.nota;
  const std::string& status = c.status;
  if (correction && !kApproved.count(status)) return bad("Koreksi hanya untuk nota yang sudah disetujui");
  if (!correction && status != "draft" && status != "validasi_1")
    return bad("Item hanya dapat diubah saat nota berstatus draft atau validasi_1");
  // Read before the items change, since recompute overwrites it.
  const double before = number(nota, "totalHarusBayar");
  json entry{{"id", new_uuid()}, {"createdAt", c.now}, {"createdBy", c.who.id}, {"createdByNama", c.who.nama}};
  if (body.contains("catatan") && body["catatan"].is_string()) entry["catatan"] = body["catatan"];
  if (change == ItemChange::Add) {
    // A missing list reads as null and is refused by the array test on the next line.
    const json& ids = body.contains("reflasIds") ? body["reflasIds"] : json();
    if (!ids.is_array() || !std::all_of(ids.begin(), ids.end(), [](const json& e) { return e.is_string(); }))
      return bad("reflasIds harus berupa daftar teks");
    if (ids.empty()) return bad("reflasIds tidak boleh kosong");
    std::set<std::string> seen;
    // Every delivery is checked before the first is marked, so a bad id at the end of the list
    // leaves the earlier ones untouched.
    std::vector<json> picked;
    for (const auto& rid : ids) {
      const std::string r = rid.get<std::string>();
      if (!seen.insert(r).second) return bad("Reflas " + r + " disebut dua kali");
      auto reflas = c.book.load("reflas", r);
      if (!reflas) return bad("Reflas " + r + " tidak ditemukan");
      if (text(*reflas, "status") != "belum_dinota")
        return bad("Reflas " + text(*reflas, "noReflas") + " sudah masuk nota");
      if (text(*reflas, "supplierId") != text(nota, "supplierId"))
        return bad("Reflas " + text(*reflas, "noReflas") + " bukan milik relasi nota ini");
      picked.push_back(std::move(*reflas));
    }
    for (auto& reflas : picked) {
      auto mill = c.book.load("mills", text(reflas, "millId"));
      // The item is priced from the delivery's own record; the body brings only ids here. A mill
      // that is not found leaves the mill code without a source but does not stop the change.
      nota["items"].push_back(item_of(reflas, c.id, text(reflas, "id"), mill.value_or(json::object())));
      reflas["status"] = "dalam_nota";
      reflas["notaId"] = c.id;
      stamp(reflas, c.who, c.now);
      c.book.save("reflas", reflas);
    }
    entry["action"] = "add_items";
    entry["reflasIds"] = ids;
  } else {
    // A correction names the item in the body, an ordinary removal names it in the path.
    const std::string item_id = correction ? text(body, "itemId") : path_item;
    auto& items = nota["items"];
    auto it = std::find_if(items.begin(), items.end(), [&](const json& i) { return text(i, "id") == item_id; });
    if (item_id.empty() || it == items.end()) return missing("Item nota tidak ditemukan");
    if (items.size() <= 1) return bad("Nota harus memiliki minimal 1 reflas");
    // What would remain, tested before anything is freed. With a total of 1,500,000 and deductions
    // of 1,000,000, removing an item of 600,000 leaves 900,000 and is refused.
    const double worth = number(nota, "totalNilaiReflas") - number(*it, "jumlah");
    if (number(nota, "totalPotongan") > worth)
      return bad(fmt::format("Total potongan ({}) melebihi total nilai reflas ({})",
                             rupiah(number(nota, "totalPotongan")), rupiah(worth)));
    // Must come before the erase, which makes the iterator invalid.
    release_delivery(c, text(*it, "reflasId"));
    items.erase(it);
    entry["action"] = "remove_item";
    entry["itemId"] = item_id;
  }
  // The status below depends on these totals, so they are brought up to date first.
  recompute(nota);
  if (!correction && !current_round(nota).empty()) {
    // Approvals were given to other items and totals: the round starts again.
    clear_round(nota, c.now);
    nota["status"] = "draft";
  }
  if (correction) {
    // A nota at "siap_bayar" keeps its status; one with payments may move between part paid and
    // fully paid as the amount owed changes.
    if (status != "siap_bayar") nota["status"] = paid_status(nota);
    entry["totalTagihanBefore"] = before;
    entry["totalTagihanAfter"] = nota["totalHarusBayar"];
    // Only corrections are logged; for an ordinary change the entry is dropped.
    note_correction(nota, std::move(entry));
  }
  keep(c);
  return answer(c);
}

Answer correction_history(NotaCase& c) {
  json history = c.nota["_koreksi"].is_array() ? c.nota["_koreksi"] : json::array();
  // Newest first for the reader. This is a copy, so the stored log keeps its order.
  std::reverse(history.begin(), history.end());
  return {200, ok_envelope(std::move(history))};
}

// Switches one payment between cash and transfer without touching its amount, so the nota's totals
// stay as they are. For a verified payment the money is moved too, by a pair of cash book rows.
Answer correct_payment_method(NotaCase& c, const std::string& pembayaran_id) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& body = *c.body;
  json& nota = c.nota;
  if (!kApproved.count(c.status)) return bad("Koreksi hanya untuk nota yang sudah disetujui");
  const std::string metode = text(body, "metodeBayarBaru");
  if (metode != "cash" && metode != "transfer") return bad("metodeBayarBaru harus cash atau transfer");
  if (text(body, "catatan").empty()) return bad("Catatan wajib diisi");
  auto& pays = nota["pembayaran"];
  auto it = std::find_if(pays.begin(), pays.end(), [&](const json& p) { return text(p, "id") == pembayaran_id; });
  if (it == pays.end()) return missing("Pembayaran tidak ditemukan");
  if (text(*it, "metodeBayar") == metode) return bad("Metode pembayaran sudah sama");
  // Copied out before the field is overwritten; the log and the returning row below need the old
  // method.
  const std::string from = text(*it, "metodeBayar");
  (*it)["metodeBayar"] = metode;
  (*it)["bankAccountId"] = metode == "transfer" ? body.value("bankAccountId", json()) : json();
  const double due = number(nota, "totalHarusBayar");
  // The copy is changed before the cash checks below, which may still refuse. That is sound only
  // because nothing is written until the commit at the end.
  note_correction(nota, {{"id", new_uuid()},
                         {"createdAt", c.now},
                         {"createdBy", c.who.id},
                         {"createdByNama", c.who.nama},
                         {"action", "koreksi_metode_pembayaran"},
                         {"pembayaranId", pembayaran_id},
                         {"metodeLama", from},
                         {"metodeBaru", metode},
                         {"catatan", body["catatan"]},
                         {"totalTagihanBefore", due},
                         {"totalTagihanAfter", due}});
  json paid = *it;
  // A booked payment moves between the field cash and the bank: the old method's money comes
  // back, the new method's leaves. Cash comes back to the nota category and leaves it again.
  Writes writes;
  // An unverified payment has moved no money yet, so only its method changes and no rows are made.
  if (!paid.value("verifiedAt", json()).is_null()) {
    const double amount = number(paid, "jumlahBayar");
    // The rows are dated today, not on the day of the payment, so today is the day that is
    // checked.
    const std::string day = c.now.substr(0, 10);
    const std::string kas = nota_category(c.book);
    if (kas.empty()) return bad("Kategori kas pembayaran nota belum diatur");
    if (auto r = day_fault(c.book, day)) return *r;
    if (auto r = category_day_fault(c.book, kas, day)) return *r;
    // Needed only when the new method is cash, since only then does money leave the category; if
    // spend refuses, the whole correction stops.
    if (metode == "cash")
      if (auto r = spend(c.book, kas, amount, c.now, writes)) return *r;
    // For 500,000 moved from cash to transfer, the first row is "masuk" with debit 500,000, the
    // cash category and a `sisa` of 500,000; the second is "keluar" with credit 500,000, no
    // category and `sisa` 0. The `metode` parameter hides the outer one, because the returning row
    // carries the old method.
    auto entry = [&](const char* jenis, const std::string& metode, const char* words) {
      const bool in_cash = metode == "cash", back = std::string(jenis) == "masuk";
      json e{{"id", new_uuid()},
             {"tanggal", day},
             {"jenis", jenis},
             {"kategoriAlokasiModalId", in_cash ? json(kas) : json()},
             {"jumlah", amount},
             {"sisa", in_cash && back ? amount : 0.0},
             {"debit", back ? amount : 0.0},
             {"kredit", back ? 0.0 : amount},
             {"keterangan", fmt::format("Koreksi metode pembayaran nota {}: {}", text(nota, "noNota"), words)},
             {"referensiId", c.id},
             {"referensiType", "koreksi_nota"},
             {"metodeBayar", metode}};
      writes.emplace_back("kas/transaksi-history", created(std::move(e), c.who, c.now));
    };
    entry("masuk", from, from == "cash" ? "uang tunai dikembalikan" : "transfer dibatalkan");
    entry("keluar", metode, metode == "cash" ? "dibayar tunai" : "dibayar transfer");
  }
  // The payment is kept twice, as its own record and inside the nota, and both must show the new
  // method.
  writes.emplace_back("pembayarans", paid);
  // Stamped before it joins the writes, so that the stored nota carries the new version.
  stamp(c.nota, c.who, later_stamp(c.now, text(c.nota, "updatedAt")));
  writes.emplace_back("notas", c.nota);
  // Cash rows, payment and nota go in through one commit, after the last point at which the
  // request can be refused.
  c.book.commit(writes);
  return {200, ok_envelope(std::move(paid))};
}

}  // namespace standin
