/*
 * Records payments on notas, books the deductions and cash they bring, and keeps the credits and
 * the utang/piutang ledger those deductions draw on. A payment request is checked, then changes a
 * private copy of the nota; a payment that need not wait also runs through book_deductions and
 * book_cash, which collect changed records in one list of writes. settle then derives the nota's
 * status and a single commit stores the lot. A waiting payment leaves deductions and cash unbooked
 * until verify_payment takes it through the same steps. The credit and ledger handlers change the
 * same records directly, so they consult reserved_elsewhere before shrinking or deleting what an
 * unpaid nota counts on.
 */
#include "payment_rules.hpp"

#include "body.hpp"
#include "kas_rules.hpp"
#include "nota_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <optional>

namespace standin {

using nlohmann::json;

namespace {

// The ledger handlers and book_deductions share this name, so a nota's deduction lands on the same
// entries that the instalment handlers read and change.
constexpr std::string_view kLedgerResource = "buku-kas/utang-piutang";

// ---- payments ----------------------------------------------------------------------------------

const std::vector<std::string> kPayable{"siap_bayar", "sebagian"};

// A partly paid nota still qualifies, so further payments are taken until settle turns the status
// to lunas. Both recording and verifying a payment ask this first.
bool payable(const json& nota) {
  return std::find(kPayable.begin(), kPayable.end(), text(nota, "status")) != kPayable.end();
}

// What may still be paid: the amount due less every payment recorded, verified or not.
double room(const json& nota) {
  // Waiting payments take up room as well, so several unverified ones cannot together exceed the
  // bill. With 1,000,000 due, 400,000 verified and 300,000 waiting, the room is 300,000.
  double recorded = 0;
  for (const auto& p : nota["pembayaran"]) recorded += number(p, "jumlahBayar");
  return number(nota, "totalHarusBayar") - recorded;
}

// The status the payments now give the nota.
void settle(json& nota) {
  // The totals read below must be fresh, so recompute comes first. With 0 left the nota is lunas;
  // with 400 left and 600 paid it is sebagian; with 1,000 left and nothing paid neither branch
  // applies and the status stays as it was.
  recompute(nota);
  const double left = number(nota, "sisaBelumBayar");
  if (left <= 0) nota["status"] = "lunas";
  else if (number(nota, "totalTerbayar") > 0) nota["status"] = "sebagian";
  // Derived anew from the whole payment list, so verifying one of two waiting payments leaves the
  // nota's flag set. A verifiedAt that is absent counts as waiting, the same as one that is null.
  bool waiting = false;
  for (const auto& p : nota["pembayaran"]) waiting = waiting || p.value("verifiedAt", json()).is_null();
  nota["needsVerification"] = waiting;
}

// The deductions a payment brings, checked: objects with a whole, non-negative amount.
std::optional<Answer> read_cuts(const json& body, const std::string& nota_id, const std::string& pembayaran_id,
                                json& out, double& total) {
  // Both outputs are reset before the early return, so a body without potongan, or with a null
  // one, gives the caller an empty list and a total of 0.
  out = json::array();
  total = 0;
  auto it = body.find("potongan");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_array() || it->size() > 200) return bad("potongan harus berupa daftar");
  for (const auto& c : *it) {
    if (!c.is_object()) return bad("potongan harus berupa daftar objek");
    // The fallback of -1 turns a missing nominal into a refusal by the check below instead of a
    // silent zero. An explicit 0 passes, and fractions go to the nearest whole amount, so 1500.5
    // counts as 1501.
    const double nominal = std::round(number(c, "nominal", -1));
    if (nominal < 0) return bad("Nominal potongan tidak boleh negatif");
    if (!valid_amount(nominal)) return bad(too_much());
    if (!null_or_text(c, "kreditId") || !null_or_text(c, "utangPiutangId"))
      return bad("kreditId dan utangPiutangId harus berupa teks");
    total += nominal;
    // The pembayaranId ties the deduction to its payment: record_payment later picks a payment's
    // own deductions out of the nota's list by it. Links the client left out are stored as null.
    out.push_back({{"id", new_uuid()},
                   {"notaId", nota_id},
                   {"pembayaranId", pembayaran_id},
                   {"jenisPotongan", text(c, "jenisPotongan")},
                   {"keterangan", text(c, "keterangan")},
                   {"nominal", nominal},
                   {"kreditId", c.value("kreditId", json())},
                   {"utangPiutangId", c.value("utangPiutangId", json())}});
  }
  return std::nullopt;
}

// Books the nota's deductions against the credits and ledger entries they name, once each. What
// the nota held since it was made is there; a deduction above it is refused and nothing is booked.
std::optional<Answer> book_deductions(Book& book, json& nota, const Actor& who, const std::string& now,
                                      std::vector<std::pair<std::string, json>>& writes) {
  // Each credit or entry is loaded once and then changed in these maps, so a second deduction on
  // the same record sees what the first one took. With 100 left on a credit, deductions of 60 and
  // 50 fail at the second, since only 40 remains.
  std::map<std::string, json> kredits, entries;
  for (auto& cut : nota["potongan"]) {
    // The loop runs over the whole nota, not just the current payment's deductions, so those it
    // has carried since it was made are booked along with the first payment that books.
    if (deduction_booked(cut)) continue;
    const double nominal = number(cut, "nominal");
    if (const std::string kid = text(cut, "kreditId"); !kid.empty()) {
      if (!kredits.count(kid)) {
        auto k = book.load("kredits", kid);
        if (!k) return bad("Kredit " + kid + " tidak ditemukan");
        kredits[kid] = std::move(*k);
      }
      json& k = kredits[kid];
      const double sisa = number(k, "sisa");
      // What is free is the credit's remainder less what reserved_elsewhere reports for it. With
      // sisa 500 and 200 reserved, a deduction of 300 passes and one of 301 is refused, although
      // the credit itself would cover it.
      const double left = sisa - reserved_elsewhere(book, "kreditId", kid, text(nota, "id"));
      if (nominal > left)
        return bad(fmt::format("Potongan kredit melebihi sisa kredit ({})", rupiah(std::max(0.0, left))));
      // totalTerpotong rises by exactly what sisa falls, so the two keep adding up to nilaiAwal,
      // the relation apply_kredit sets up. A deduction that empties the credit makes it lunas.
      k["totalTerpotong"] = number(k, "totalTerpotong") + nominal;
      k["sisa"] = sisa - nominal;
      k["status"] = sisa - nominal <= 0 ? "lunas" : "aktif";
      if (!k["pelunasan"].is_array()) k["pelunasan"] = json::array();
      k["pelunasan"].push_back(created({{"id", new_uuid()},
                                        {"kreditId", kid},
                                        {"notaId", text(nota, "id")},
                                        {"noNota", text(nota, "noNota")},
                                        {"tanggal", today_local()},
                                        {"nominal", nominal}},
                                       who, now));
      stamp(k, who, now);
    }
    // Not an alternative to the credit branch: a deduction that names both a credit and a ledger
    // entry is charged in full to each.
    if (const std::string uid = text(cut, "utangPiutangId"); !uid.empty()) {
      if (!entries.count(uid)) {
        auto e = book.load(kLedgerResource, uid);
        if (!e) return bad("Utang piutang " + uid + " tidak ditemukan");
        entries[uid] = std::move(*e);
      }
      json& e = entries[uid];
      // Only a piutang, money the other party owes, can be set off against what the nota pays out;
      // an utang runs the other way and is refused.
      if (text(e, "jenis") != "piutang")
        return bad("Utang piutang " + uid + " adalah utang kepada relasi, tidak dapat dipotong dari nota");
      const double sisa = number(e, "nominalSisa");
      const double left = sisa - reserved_elsewhere(book, "utangPiutangId", uid, text(nota, "id"));
      if (nominal > left)
        return bad(fmt::format("Potongan melebihi sisa piutang yang belum dipotong nota lain ({})",
                               rupiah(std::max(0.0, left))));
      const double taken = nominal;
      if (!e["pembayaran"].is_array()) e["pembayaran"] = json::array();
      // A zero deduction adds no instalment row, though the entry is still stamped. The notaId
      // stored in the row is what makes remove_installment refuse to delete it later.
      if (taken > 0)
        e["pembayaran"].push_back({{"id", new_uuid()},
                                   {"tanggal", today_local()},
                                   {"nominal", taken},
                                   {"catatan", "Potongan nota " + text(nota, "noNota")},
                                   {"notaId", text(nota, "id")},
                                   {"noNota", text(nota, "noNota")}});
      e["nominalSisa"] = sisa - taken;
      e["status"] = sisa - taken <= 0 ? "lunas" : "aktif";
      stamp(e, who, now);
    }
    cut["bookedAt"] = now;
  }
  // Reached only when every deduction passed, so a refusal halfway hands no record to the caller's
  // writes. Each touched record is added once, with the sum of its deductions already applied.
  for (auto& [id, k] : kredits) writes.emplace_back("kredits", std::move(k));
  for (auto& [id, e] : entries) writes.emplace_back(std::string(kLedgerResource), std::move(e));
  return std::nullopt;
}

// The deductions a payment brings name what the nota's own deductions may: checked with the
// nota's unbooked ones.
std::optional<Answer> check_new_links(Book& book, const json& nota, const json& cuts) {
  // Must run before the new deductions are appended to the nota, or they would be counted twice in
  // the combined list. For an offline verification `cuts` is null, and looping over null adds
  // nothing.
  json all = json::array();
  for (const auto& c : nota["potongan"])
    if (!deduction_booked(c)) all.push_back(c);
  for (const auto& c : cuts) all.push_back(c);
  return check_links(book, text(nota, "supplierId"), text(nota, "id"), all);
}

// The money leaving for a booked payment, as the cash history keeps it: paid in cash it is spent
// from the nota category (`kategori`), by transfer it is recorded only.
json cash_entry(const json& nota, const json& pay, const std::string& kategori, const Actor& who,
                const std::string& now) {
  // The amount goes on the kredit side with debit 0, and the date is cut to its first ten
  // characters, so a payment time such as 2024-05-01T08:30 is kept as 2024-05-01. An empty
  // category is stored as null.
  const double amount = number(pay, "jumlahBayar");
  return created({{"id", new_uuid()},
                  {"tanggal", text(pay, "tanggalBayar").substr(0, 10)},
                  {"jenis", "pembayaran_nota"},
                  {"kategoriAlokasiModalId", kategori.empty() ? json() : json(kategori)},
                  {"jumlah", amount},
                  {"sisa", 0},
                  {"debit", 0},
                  {"kredit", amount},
                  {"keterangan", "Pembayaran nota " + text(nota, "noNota")},
                  {"referensiId", text(nota, "id")},
                  {"referensiType", "nota"},
                  {"metodeBayar", text(pay, "metodeBayar")}},
                 who, now);
}

// The money of a booked payment. In cash it needs a day that takes cash writes and a nota
// category whose balance covers it; the spend joins the booking's writes.
std::optional<Answer> book_cash(Book& book, const json& nota, const json& pay, const Actor& who, const std::string& now,
                                Writes& writes, json& cash) {
  std::string kategori;
  // A transfer skips this whole block: no day or balance is checked and no category is charged,
  // yet it still gets its history row below.
  if (text(pay, "metodeBayar") == "cash") {
    if (auto r = day_fault(book, text(pay, "tanggalBayar"))) return r;
    kategori = nota_category(book);
    if (kategori.empty()) return bad("Kategori kas pembayaran nota belum diatur");
    if (auto r = category_day_fault(book, kategori, text(pay, "tanggalBayar"))) return r;
    // spend receives the shared writes list rather than saving on its own, so the change in
    // balance is committed together with the nota and payment or not at all.
    if (auto r = spend(book, kategori, number(pay, "jumlahBayar"), now, writes)) return r;
  }
  cash = cash_entry(nota, pay, kategori, who, now);
  writes.emplace_back("kas/transaksi-history", cash);
  return std::nullopt;
}

// Works on its own copy of the nota, so the added supplier and the removed _koreksi shape the
// answer without touching the record being stored. When the supplier cannot be loaded, no supplier
// field is added here.
json presented(Book& book, json nota) {
  if (auto s = book.load("suppliers", text(nota, "supplierId")))
    nota["supplier"] = {{"id", text(*s, "id")}, {"nama", text(*s, "nama")}, {"alamat", text(*s, "alamat")}};
  nota.erase("_koreksi");
  return nota;
}

}  // namespace

// One payment on the nota: recorded, and booked when it needs no later verification. Every check
// comes before the first write, so a refusal changes nothing.
Answer record_payment(Book& book, json nota, const json& body, const Actor& who, const std::string& now, Booking how) {
  if (!payable(nota)) return bad("Pembayaran hanya untuk nota berstatus siap bayar atau sebagian terbayar");
  // Rounding comes before the minimum check, so 0.5 becomes 1 and is accepted while 0.4 becomes 0
  // and is refused. The negated comparison below would turn away a NaN too.
  const double amount = std::round(number(body, "jumlahBayar", 0));
  if (!valid_amount(amount)) return bad(too_much());
  if (!(amount >= 1)) return bad("Jumlah bayar minimal Rp 1");
  const std::string metode = text(body, "metodeBayar");
  if (metode != "cash" && metode != "transfer") return bad("metodeBayar harus cash atau transfer");
  const std::string tanggal = text(body, "tanggalBayar");
  // Only the first ten characters must form a date, so a time may follow. The length test also
  // keeps shorter text from reaching valid_date.
  if (tanggal.size() < 10 || !valid_date(tanggal.substr(0, 10))) return bad("tanggalBayar harus diawali yyyy-MM-dd");
  if (!null_or_text(body, "keterangan") || !null_or_text(body, "buktiTransfer")) return bad("Data tidak valid");
  const std::string proof = text(body, "buktiTransfer");
  if (how.proof_required && proof.empty()) return bad("Bukti pembayaran wajib diupload");
  // verify_now overrides both client flags. Otherwise either flag is enough to leave the payment
  // waiting, which skips the booking of deductions and cash further down.
  const bool waits = !how.verify_now && (truth(body, "needsVerification") || truth(body, "isOffline"));
  // The id is made before the payment itself because its deductions must already carry it when
  // read_cuts builds them.
  const std::string pid = new_uuid();
  json cuts;
  double cut_total = 0;
  if (auto r = read_cuts(body, text(nota, "id"), pid, cuts, cut_total)) return *r;
  if (auto r = check_new_links(book, nota, cuts)) return *r;
  const double left = room(nota);
  // Money and new deductions together must fit in the room. With 1,000 left, paying 900 with a
  // deduction of 150 is refused, as the sum is 1,050.
  if (amount + cut_total > left)
    return bad(fmt::format("Jumlah bayar melebihi sisa tagihan ({})", rupiah(std::max(0.0, left))));
  // What stays open after this payment. With 100,500 left and 100,000 paid, the remainder is 500;
  // anggapLunas turns that into a deduction if kWriteOffLimit allows it. With nothing left over
  // the flag has no effect and the payment is stored with anggapLunas false.
  const double remainder = left - amount - cut_total;
  const bool write_off = truth(body, "anggapLunas") && remainder > 0;
  if (write_off && remainder > kWriteOffLimit)
    return bad(fmt::format("Anggap lunas hanya untuk sisa paling banyak {}", rupiah(kWriteOffLimit)));

  // From here on the nota is altered, but it is this function's own copy, so the refusals that
  // booking can still give simply drop it. `cuts` is emptied by the moves and must not be read
  // again.
  for (auto& c : cuts) nota["potongan"].push_back(std::move(c));
  if (write_off)
    nota["potongan"].push_back({{"id", new_uuid()},
                                {"notaId", text(nota, "id")},
                                {"pembayaranId", pid},
                                {"jenisPotongan", "Anggap Lunas"},
                                {"keterangan", "Sisa kecil dianggap lunas"},
                                {"nominal", remainder}});
  // urutan is taken from the list before the payment joins it, so the first payment gets 1.
  // verifiedAt is null for a waiting payment, and settle and verify_payment both tell waiting
  // payments by that null.
  json pay = created({{"id", pid},
                      {"notaId", text(nota, "id")},
                      {"urutan", nota["pembayaran"].size() + 1},
                      {"tanggalBayar", tanggal},
                      {"jumlahBayar", amount},
                      {"metodeBayar", metode},
                      {"keterangan", body.value("keterangan", json())},
                      {"buktiTransfer", proof.empty() ? json() : json(proof)},
                      {"bankAccountId", body.value("bankAccountId", json())},
                      {"jenisTransfer", body.value("jenisTransfer", json())},
                      {"companyBankAccountId", body.value("companyBankAccountId", json())},
                      {"isOffline", truth(body, "isOffline")},
                      {"needsVerification", waits},
                      {"verifiedAt", waits ? json() : json(now)},
                      {"anggapLunas", write_off},
                      {"paidBy", who.id},
                      {"paidByUser", {{"id", who.id}, {"nama", who.nama}}},
                      {"potongan", json::array()}},
                     who, now);
  // Runs after the new deductions and any write-off have joined the nota, so the payment record
  // lists both. Deductions from other payments, or from the nota itself, have a different
  // pembayaranId or none and are left out.
  for (const auto& c : nota["potongan"])
    if (text(c, "pembayaranId") == pid) pay["potongan"].push_back(c);
  nota["pembayaran"].push_back(pay);
  if (waits) {
    nota["isOfflinePayment"] = true;
    nota["offlinePaymentAt"] = now;
  }
  std::vector<std::pair<std::string, json>> writes;
  json cash;
  // Booking comes before the commit because either step may still refuse. For a waiting payment
  // both are skipped, so its transaksiHistory in the answer is null.
  if (!waits) {
    if (auto r = book_deductions(book, nota, who, now, writes)) return *r;
    if (auto r = book_cash(book, nota, pay, who, now, writes, cash)) return *r;
  }
  // Needs the new payment and deductions already on the nota, since the status is worked out from
  // them, and must precede the write so that the stored nota carries the new totals.
  settle(nota);
  stamp(nota, who, now);
  writes.emplace_back("pembayarans", pay);
  writes.emplace_back("notas", nota);
  book.commit(writes);
  return {201, ok_envelope({{"nota", presented(book, nota)},
                            {"pembayaran", pay},
                            {"transaksiHistory", cash},
                            {"pembayaranId", pid},
                            {"verifiedAt", pay["verifiedAt"]},
                            {"newTotalTerbayar", nota["totalTerbayar"]},
                            {"newTotalPotongan", nota["totalPotongan"]},
                            {"newSisaBelumBayar", nota["sisaBelumBayar"]},
                            {"newStatus", nota["status"]}})};
}

// The verification of a recorded payment: once, with its proof.
Answer verify_payment(Book& book, json nota, const std::string& pid, const json& body, const Actor& who,
                      const std::string& now, bool offline) {
  auto& pays = nota["pembayaran"];
  auto it = std::find_if(pays.begin(), pays.end(), [&](const json& p) { return text(p, "id") == pid; });
  if (pid.empty() || it == pays.end()) return missing("Pembayaran tidak ditemukan");
  // A set verifiedAt marks a payment whose money has been booked, so this check keeps a repeated
  // request from spending the cash a second time.
  if (!it->value("verifiedAt", json()).is_null()) return conflict("Pembayaran sudah diverifikasi");
  if (!payable(nota)) return bad("Pembayaran hanya untuk nota berstatus siap bayar atau sebagian terbayar");
  // An offline payment is verified with the proof stored when it was recorded. In the other case
  // the proof must come with this request, even if the payment already holds one, and it replaces
  // the old one.
  const std::string proof = offline ? text(*it, "buktiTransfer") : text(body, "buktiTransfer");
  if (proof.empty()) return bad("Bukti pembayaran wajib diupload");
  json cuts;
  double cut_total = 0;
  if (!offline)
    if (auto r = read_cuts(body, text(nota, "id"), pid, cuts, cut_total)) return *r;
  if (auto r = check_new_links(book, nota, cuts)) return *r;
  // This payment is already among the recorded ones, so its amount has been taken off the room and
  // only the new deductions have to fit. With 1,000 due and this payment of 900 alone on the nota,
  // deductions may add up to 100.
  const double left = room(nota);
  if (cut_total > left) return bad(fmt::format("Potongan melebihi sisa tagihan ({})", rupiah(std::max(0.0, left))));
  // Each deduction is copied to the payment first and then moved into the nota; the other way
  // round the payment would receive an emptied value. `it` stays valid because the payment list
  // itself neither grows nor shrinks here.
  for (auto& c : cuts) {
    (*it)["potongan"].push_back(c);
    nota["potongan"].push_back(std::move(c));
  }
  (*it)["verifiedAt"] = now;
  (*it)["needsVerification"] = false;
  (*it)["buktiTransfer"] = proof;
  (*it)["verifiedBy"] = who.id;
  // A missing, null or non-text keterangan leaves the note given at recording as it was.
  if (!offline && body.contains("keterangan") && body["keterangan"].is_string())
    (*it)["keterangan"] = body["keterangan"];
  stamp(*it, who, now);
  // The copy is taken once the verification fields and stamp are set, so the separate payment
  // record and the one inside the nota agree on them.
  json pay = *it;
  std::vector<std::pair<std::string, json>> writes;
  // Both bookings may refuse, and both come before the commit, so a refusal leaves the stored
  // payment still waiting and the request can be made again.
  if (auto r = book_deductions(book, nota, who, now, writes)) return *r;
  json cash;
  if (auto r = book_cash(book, nota, pay, who, now, writes, cash)) return *r;
  if (offline) {
    nota["verifiedAfterOffline"] = true;
    nota["verifiedAt"] = now;
  }
  settle(nota);
  stamp(nota, who, now);
  writes.emplace_back("pembayarans", pay);
  writes.emplace_back("notas", nota);
  book.commit(writes);
  if (offline) return {200, ok_envelope(presented(book, nota))};
  return {200, ok_envelope({{"pembayaranId", pid},
                            {"verifiedAt", now},
                            {"pembayaran", pay},
                            {"transaksiHistory", cash},
                            {"newTotalTerbayar", nota["totalTerbayar"]},
                            {"newSisaBelumBayar", nota["sisaBelumBayar"]},
                            {"newStatus", nota["status"]}})};
}

// ---- credit ------------------------------------------------------------------------------------

namespace {

// Used to dress answers, on a copy of the credit, so the supplier's name is looked up afresh and
// not saved with the credit. pelunasan is made a list here so that clients get one even when the
// record has none.
json with_supplier(Book& book, json k) {
  if (auto s = book.load("suppliers", text(k, "supplierId")))
    k["supplier"] = {{"id", text(*s, "id")}, {"nama", text(*s, "nama")}};
  if (!k["pelunasan"].is_array()) k["pelunasan"] = json::array();
  return k;
}

// The fields of a credit a client may set; the deducted total, remainder and status are the
// server's.
std::optional<Answer> apply_kredit(Book& book, json& k, const json& body) {
  // Fields are merged first and the result is checked, so an edit may send just what changes and
  // the stored values fill the rest. A refusal can leave `k` partly changed; callers must then
  // discard it, as both do.
  if (body.contains("supplierId")) k["supplierId"] = body["supplierId"];
  if (!book.load("suppliers", text(k, "supplierId"))) return bad("Relasi tidak ditemukan");
  for (const char* key : {"tanggalKredit", "jenisKredit", "keterangan", "nilaiAwal"})
    if (body.contains(key)) k[key] = body[key];
  if (!valid_date(text(k, "tanggalKredit"))) return bad("tanggalKredit harus berformat yyyy-MM-dd");
  if (text(k, "jenisKredit").empty()) return bad("Jenis kredit wajib diisi");
  if (!null_or_text(k, "keterangan")) return bad("keterangan harus berupa teks");
  const double awal = std::round(number(k, "nilaiAwal", 0));
  if (!valid_amount(awal)) return bad(too_much());
  if (!(awal >= 1)) return bad("Nilai awal kredit minimal Rp 1");
  // Read from the record, not from the body, so a client that sends totalTerpotong has no
  // influence on it.
  const double terpotong = number(k, "totalTerpotong");
  if (awal < terpotong) return bad("Nilai awal tidak boleh kurang dari total terpotong");
  // Amounts held by unpaid notas must stay covered too. With 200 deducted and 150 held, the
  // initial value may not drop below 350, although the check above would accept 200.
  if (const double held = reserved_elsewhere(book, "kreditId", text(k, "id"), ""); awal < terpotong + held)
    return bad(
        fmt::format("Nilai awal tidak boleh kurang dari total terpotong dan potongan nota yang belum dibayar ({})",
                    rupiah(terpotong + held)));
  k["nilaiAwal"] = awal;
  k["totalTerpotong"] = terpotong;
  k["sisa"] = awal - terpotong;
  // Recomputed at every edit, so a used-up credit can come back to life: with 200 deducted,
  // raising nilaiAwal from 200 to 500 leaves 300 and turns lunas into aktif.
  k["status"] = awal - terpotong <= 0 ? "lunas" : "aktif";
  if (!k["pelunasan"].is_array()) k["pelunasan"] = json::array();
  return std::nullopt;
}

}  // namespace

Answer list_kredits(Call& c) {
  Answer a = c.book.list("kredits", c.query);
  // A failed listing is passed on untouched; just a successful one with a list of rows gets
  // supplier names added.
  if (a.status == 200 && a.body["data"].is_array())
    for (auto& k : a.body["data"]) k = with_supplier(c.book, std::move(k));
  return a;
}

Answer create_kredit(Call& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& body = *c.body;
  // The client may choose the id, so sending the same creation again with that id gives a conflict
  // rather than a second credit.
  std::string id = text(body, "id");
  if (id.empty()) id = new_uuid();
  if (c.book.load("kredits", id)) return conflict("Data sudah ada");
  json k{{"id", id}, {"totalTerpotong", 0}};
  if (auto r = apply_kredit(c.book, k, body)) return *r;
  k = created(std::move(k), c.who, c.now);
  c.book.save("kredits", k);
  return {201, ok_envelope(with_supplier(c.book, k))};
}

Answer read_kredit(Call& c, json k) { return {200, ok_envelope(with_supplier(c.book, std::move(k)))}; }

Answer edit_kredit(Call& c, json k) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& body = *c.body;
  // `k` is this call's own copy, so whatever was merged before a refusal is dropped and the stored
  // credit stays unchanged.
  if (auto r = apply_kredit(c.book, k, body)) return *r;
  stamp(k, c.who, c.now);
  c.book.save("kredits", k);
  return {200, ok_envelope(with_supplier(c.book, std::move(k)))};
}

Answer delete_kredit(Call& c, json k) {
  // Two separate bars: deductions already booked on the credit, and those unpaid notas still hold.
  // The second matters because book_deductions would no longer find the credit when such a nota is
  // paid. The record is kept and marked with deletedAt.
  if (number(k, "totalTerpotong") > 0) return conflict("Kredit yang sudah dipotong tidak dapat dihapus");
  if (reserved_elsewhere(c.book, "kreditId", text(k, "id"), "") > 0)
    return conflict("Kredit yang dipotong nota yang belum dibayar tidak dapat dihapus");
  k["deletedAt"] = c.now;
  stamp(k, c.who, c.now);
  c.book.save("kredits", k);
  return {200, ok_envelope({{"id", text(k, "id")}})};
}

// ---- debts and receivables ---------------------------------------------------------------------

Answer list_ledger(Call& c) {
  // The screens read the rows under `data` of the answer's data.
  Answer a = c.book.list(kLedgerResource, c.query);
  if (a.status != 200) return a;
  // The rows and their meta are nested one level deeper before the envelope goes round them; a
  // listing without meta simply gets none.
  json page{{"data", std::move(a.body["data"])}};
  if (a.body.contains("meta")) page["meta"] = std::move(a.body["meta"]);
  return {200, ok_envelope(std::move(page))};
}

Answer create_ledger_entry(Call& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& body = *c.body;
  const std::string jenis = text(body, "jenis"), pihak = text(body, "pihakType");
  if (jenis != "utang" && jenis != "piutang") return bad("jenis harus utang atau piutang");
  if (pihak != "supplier" && pihak != "mill") return bad("pihakType harus supplier atau mill");
  // pihakType picks the collection in which pihakId is looked up, so the entry cannot name a party
  // that does not exist.
  auto party = c.book.load(pihak == "supplier" ? "suppliers" : "mills", text(body, "pihakId"));
  if (!party) return bad("Pihak tidak ditemukan");
  const double nominal = std::round(number(body, "nominalAwal", 0));
  if (!valid_amount(nominal)) return bad(too_much());
  if (!(nominal >= 1)) return bad("Nominal minimal Rp 1");
  const std::string terjadi = text(body, "tanggalTerjadi");
  if (!valid_date(terjadi)) return bad("tanggalTerjadi harus berformat yyyy-MM-dd");
  const json due = body.value("jatuhTempo", json());
  // A due date is optional, but if given it must be a text with a valid date. The is_string test
  // comes first because get<std::string> throws on other types.
  if (!due.is_null() && !(due.is_string() && valid_date(due.get<std::string>())))
    return bad("jatuhTempo harus berformat yyyy-MM-dd");
  if (!null_or_text(body, "keterangan")) return bad("keterangan harus berupa teks");
  std::string nama = text(body, "pihakNama");
  if (nama.empty()) nama = text(*party, "nama");
  // nominalSisa starts equal to nominalAwal and status at aktif, whatever the body says about
  // them; from here instalments and nota deductions lower the remainder.
  json e = created({{"id", new_uuid()},
                    {"jenis", jenis},
                    {"pihakType", pihak},
                    {"pihakId", text(*party, "id")},
                    {"pihakNama", nama},
                    {"nominalAwal", nominal},
                    {"nominalSisa", nominal},
                    {"status", "aktif"},
                    {"sumber", "manual"},
                    {"tanggalTerjadi", terjadi},
                    {"jatuhTempo", due},
                    {"keterangan", body.value("keterangan", json())},
                    {"pembayaran", json::array()}},
                   c.who, c.now);
  c.book.save(kLedgerResource, e);
  return {201, ok_envelope(std::move(e))};
}

std::optional<json> load_ledger_entry(Book& book, const std::string& id) {
  auto e = book.load(kLedgerResource, id);
  // The instalment handlers use pembayaran as a list without checking, so an entry loaded here is
  // given an empty one if it lacks it. An entry that was not found stays an empty optional.
  if (e && !(*e)["pembayaran"].is_array()) (*e)["pembayaran"] = json::array();
  return e;
}

namespace {

Answer keep_entry(Book& book, json& e, const Actor& who, const std::string& now) {
  // The status follows from the remainder, so callers must set nominalSisa first. That is how
  // removing an instalment from a settled entry makes it aktif again.
  const double sisa = number(e, "nominalSisa");
  e["status"] = sisa <= 0 ? "lunas" : "aktif";
  stamp(e, who, now);
  book.save(kLedgerResource, e);
  return {200, ok_envelope(e)};
}

}  // namespace

Answer read_ledger_entry(Call&, json e) { return {200, ok_envelope(std::move(e))}; }

Answer delete_ledger_entry(Call& c, json e) {
  // An entry that an unpaid nota is going to deduct must survive until that nota is booked, as
  // book_deductions loads it then. Deleting sets deletedAt and keeps the record.
  if (reserved_elsewhere(c.book, "utangPiutangId", text(e, "id"), "") > 0)
    return conflict("Utang piutang yang dipotong nota yang belum dibayar tidak dapat dihapus");
  e["deletedAt"] = c.now;
  stamp(e, c.who, c.now);
  c.book.save(kLedgerResource, e);
  return {200, ok_envelope({{"id", text(e, "id")}})};
}

Answer add_installment(Call& c, json e) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& body = *c.body;
  if (text(e, "status") == "lunas") return bad("Utang piutang sudah lunas");
  const double nominal = std::round(number(body, "nominal", 0));
  if (!valid_amount(nominal)) return bad(too_much());
  if (!(nominal >= 1)) return bad("Nominal minimal Rp 1");
  const double sisa = number(e, "nominalSisa");
  // Checked against the full remainder first, then against the part not held for notas, so the
  // message names the limit that applies. With 1,000 left and 300 held, 1,200 fails here, 800
  // fails below and 700 passes.
  if (nominal > sisa) return bad(fmt::format("Nominal melebihi sisa ({})", rupiah(sisa)));
  // What a nota deducts and has not yet booked is held for it.
  if (const double left = sisa - reserved_elsewhere(c.book, "utangPiutangId", text(e, "id"), ""); nominal > left)
    return bad(fmt::format("Nominal melebihi sisa yang belum dipotong nota ({})", rupiah(std::max(0.0, left))));
  const std::string tanggal = text(body, "tanggal");
  if (!valid_date(tanggal)) return bad("tanggal harus berformat yyyy-MM-dd");
  if (!null_or_text(body, "catatan")) return bad("catatan harus berupa teks");
  e["pembayaran"].push_back(created(
      {{"id", new_uuid()}, {"tanggal", tanggal}, {"nominal", nominal}, {"catatan", body.value("catatan", json())}},
      c.who, c.now));
  e["nominalSisa"] = sisa - nominal;
  return keep_entry(c.book, e, c.who, c.now);
}

Answer remove_installment(Call& c, json e) {
  // The second id of the route names the instalment, the first being the entry's. at() throws if
  // the route supplied fewer than two. The lambda below has its own `c`, which hides the call.
  const std::string& cicilan_id = c.ids.at(1);
  auto& cicilan = e["pembayaran"];
  auto it = std::find_if(cicilan.begin(), cicilan.end(), [&](const json& c) { return text(c, "id") == cicilan_id; });
  if (it == cicilan.end()) return missing("Cicilan tidak ditemukan");
  // The nota still deducts it: removing it here would put the debt back a second time.
  if (!text(*it, "notaId").empty())
    return conflict("Cicilan dari potongan nota " + text(*it, "noNota") + " tidak dapat dihapus dari sini");
  // The amount must be given back before the erase, which invalidates `it`. With 400 left,
  // removing an instalment of 100 brings the remainder to 500.
  e["nominalSisa"] = number(e, "nominalSisa") + number(*it, "nominal");
  cicilan.erase(it);
  return keep_entry(c.book, e, c.who, c.now);
}

// ---- payment records ---------------------------------------------------------------------------

// Payments are recorded through their nota; the record itself only takes a new note.
Answer read_payment(Call&, json pay) { return {200, ok_envelope(std::move(pay))}; }

Answer note_payment(Call& c, json pay) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& body = *c.body;
  if (!null_or_text(body, "keterangan")) return bad("keterangan harus berupa teks");
  // The nota is loaded before anything is saved, because the payment is stored twice, as its own
  // record and inside the nota, and both have to take the note.
  auto nota = c.book.load("notas", text(pay, "notaId"));
  if (!nota) return missing("Nota tidak ditemukan");
  // An explicit null clears the note, while a body without the field leaves it and only renews the
  // stamp.
  if (body.contains("keterangan")) pay["keterangan"] = body["keterangan"];
  stamp(pay, c.who, c.now);
  // The whole embedded payment is replaced after stamping, so both copies carry the same note and
  // stamp.
  for (auto& p : (*nota)["pembayaran"])
    if (text(p, "id") == text(pay, "id")) p = pay;
  c.book.save("pembayarans", pay);
  c.book.save("notas", *nota);
  return {200, ok_envelope(std::move(pay))};
}

}  // namespace standin
