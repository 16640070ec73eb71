/*
 * Carries out the three actions on a wrong-payment case and seeds two demo cases. Confirming books
 * a receivable on the supplier and links the case to it through utangPiutangId; resolving and
 * deleting follow that link and void the receivable, unless something has been paid on it. Each
 * action works on its own copy of the case, finishes its checks before writing, and passes the
 * changed records to a single Book::commit call. One `now` serves all stamps of an action, so the
 * case and its receivable carry the same time.
 */
#include "salah_bayar_actions.hpp"

#include "body.hpp"
#include "salah_bayar_rules.hpp"

#include <cmath>

namespace standin {

using nlohmann::json;

namespace {

constexpr std::string_view kCaseLedger = "buku-kas/utang-piutang";
// Counted in code points, not bytes, so accented letters do not use up the limit faster.
constexpr std::size_t kMaxCaseNote = 2000;

// Returns the refusal, or nothing once `out` is set. An empty note becomes JSON null, and the
// callers store `out` whatever it is, so confirming or resolving replaces the note the case had.
std::optional<Answer> read_catatan(const std::string& body_text, json& out) {
  auto body = object_body(body_text);
  if (!body) return bad("Data harus berupa objek");
  if (!null_or_text(*body, "catatan")) return bad("catatan harus berupa teks");
  const std::string t = text(*body, "catatan");
  if (code_points(t) > kMaxCaseNote) return bad("catatan terlalu panjang");
  out = t.empty() ? json() : json(t);
  return std::nullopt;
}

// The receivable a confirmed case booked, when it still stands.
std::optional<json> case_receivable(Book& book, const json& c) {
  return book.load(kCaseLedger, text(c, "utangPiutangId"));
}

// Either sign of payment is enough: an entry in pembayaran, or a balance below the starting
// amount. With nominalAwal 250000 and nominalSisa 200000 the receivable counts as paid on even if
// the list is empty.
bool paid_on(const json& e) {
  auto p = e.find("pembayaran");
  return (p != e.end() && p->is_array() && !p->empty()) || number(e, "nominalSisa") < number(e, "nominalAwal");
}

}  // namespace

// All refusals come before the commit, so a refused confirmation leaves both the case and the
// ledger as they were.
Answer confirm_salah_bayar(Book& book, json c, const std::string& body_text, const Actor& who, const std::string& now) {
  json catatan;
  if (auto fault = read_catatan(body_text, catatan)) return *fault;
  // Only an open case passes, so confirming the same case again cannot book a second receivable.
  if (text(c, "status") != "open") return conflict("Hanya salah bayar berstatus open yang bisa dikonfirmasi");
  const std::string supplier_id = text(c, "supplierId");
  if (supplier_id.empty()) return bad("Salah bayar tanpa supplier tidak bisa dikonfirmasi");
  // Rounded before the test, so the booked amount is whole rupiah: 0.4 becomes 0 and is refused,
  // 0.5 becomes 1 and passes. Written as !(nominal > 0), the test refuses NaN as well.
  const double nominal = std::round(number(c, "nominal"));
  if (!(nominal > 0)) return bad("Nominal salah bayar harus lebih dari 0");
  auto supplier = book.load("suppliers", supplier_id);
  if (!supplier) return bad("Supplier tidak ditemukan");
  // Starts with nominalSisa equal to nominalAwal and no payments, the state paid_on reads as
  // unpaid. The name comes from the supplier's record, not from the case, and tanggalTerjadi is
  // the date part of `now`: 2025-01-31T08:15:42.123Z gives 2025-01-31.
  json e = created({{"id", new_uuid()},
                    {"jenis", "piutang"},
                    {"pihakType", "supplier"},
                    {"pihakId", supplier_id},
                    {"pihakNama", text(*supplier, "nama")},
                    {"nominalAwal", nominal},
                    {"nominalSisa", nominal},
                    {"status", "aktif"},
                    {"sumber", "salah_bayar"},
                    {"tanggalTerjadi", now.substr(0, 10)},
                    {"jatuhTempo", nullptr},
                    {"keterangan", "Salah bayar " + text(c, "noReflas")},
                    {"referensiId", text(c, "id")},
                    {"pembayaran", json::array()}},
                   who, now);
  c["status"] = "confirmed";
  c["catatan"] = catatan;
  // The link case_receivable follows later; without it, resolving or deleting the case would leave
  // the receivable standing.
  c["utangPiutangId"] = e["id"];
  c["confirmedAt"] = now;
  c["confirmedBy"] = who.id;
  c["confirmedByNama"] = who.nama;
  stamp(c, who, now);
  // Both records go in one commit because each names the other, through referensiId and
  // utangPiutangId. The case is copied here since the answer below still needs it.
  book.commit({{std::string(kCaseLedger), e}, {std::string(kSalahBayar), c}});
  return {200, ok_envelope(std::move(c))};
}

Answer resolve_salah_bayar(Book& book, json c, const std::string& body_text, const Actor& who, const std::string& now) {
  json catatan;
  if (auto fault = read_catatan(body_text, catatan)) return *fault;
  // Open and confirmed cases both pass; a second resolve is refused, which keeps the first
  // resolvedAt and resolvedBy.
  if (text(c, "status") == "resolved") return conflict("Salah bayar sudah resolved");
  std::vector<std::pair<std::string, json>> writes;
  // When no receivable is found there is nothing to void, and only the case is written.
  if (auto e = case_receivable(book, c)) {
    // Voiding a receivable with payments would leave that money without a standing entry, so the
    // whole action stops here with nothing changed.
    if (paid_on(*e)) return conflict("Piutang salah bayar ini sudah ada pembayaran; tidak bisa dibatalkan");
    (*e)["status"] = "batal";
    (*e)["deletedAt"] = now;
    stamp(*e, who, now);
    writes.emplace_back(std::string(kCaseLedger), std::move(*e));
  }
  c["status"] = "resolved";
  c["catatan"] = catatan;
  c["resolvedAt"] = now;
  c["resolvedBy"] = who.id;
  c["resolvedByNama"] = who.nama;
  stamp(c, who, now);
  // Copied, not moved: the answer returns the resolved case.
  writes.emplace_back(std::string(kSalahBayar), c);
  book.commit(writes);
  return {200, ok_envelope(std::move(c))};
}

// The status is not asked, so an open, confirmed or resolved case can go, subject to the same
// payment check as resolving. The case is kept as a record with deletedAt set and its status
// unchanged.
Answer delete_salah_bayar(Book& book, json c, const Actor& who, const std::string& now) {
  std::vector<std::pair<std::string, json>> writes;
  if (auto e = case_receivable(book, c)) {
    if (paid_on(*e)) return conflict("Piutang salah bayar ini sudah ada pembayaran; tidak bisa dihapus");
    (*e)["status"] = "batal";
    (*e)["deletedAt"] = now;
    stamp(*e, who, now);
    writes.emplace_back(std::string(kCaseLedger), std::move(*e));
  }
  c["deletedAt"] = now;
  stamp(c, who, now);
  writes.emplace_back(std::string(kSalahBayar), std::move(c));
  book.commit(writes);
  return {200, ok_envelope(nullptr)};
}

void seed_demo_salah_bayar(Records& records) {
  const std::string ba = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d50";
  // Fixed stamps and a "system" author, where a case made by a user would carry that actor's id
  // and name.
  auto system = [](json rec) {
    rec["createdBy"] = rec["updatedBy"] = "system";
    rec["createdByNama"] = rec["updatedByNama"] = "System";
    rec["createdAt"] = rec["updatedAt"] = "2026-01-01T08:00:00.000Z";
    return rec;
  };
  const std::string today = today_local();
  // The demo BA's period: the first half of the month two months back.
  int y = std::stoi(today.substr(0, 4)), m = std::stoi(today.substr(5, 2)) - 2;
  // January and February fall back into the year before: for 2026-01, m is 1 - 2 = -1, which
  // becomes 11 with y 2025.
  if (m <= 0) {
    m += 12;
    --y;
  }
  // Ends in a dash so that a day can be appended; "-0" pads single-digit months, so March 2026
  // gives "2026-03-".
  const std::string month = std::to_string(y) + (m < 10 ? "-0" : "-") + std::to_string(m) + "-";
  // The two objects form a JSON array, since an nlohmann initializer list becomes an object only
  // when every element is a pair led by a text. The "manual" case has a supplier and 250000, as
  // confirming needs; the "missing" one has nominal 0 and would be refused.
  records.seed(std::string(kSalahBayar), {system({{"id", "f7e6d5c4-0001-4b3a-9c8d-7e6f5a4b3c01"},
                                                  {"jenisKesalahan", "manual"},
                                                  {"status", "open"},
                                                  {"tanggalReflas", today},
                                                  {"noReflas", "RF-MP-003"},
                                                  {"reflasId", "9d1e2f3a-4b5c-4d6e-8f70-91a2b3c4d652"},
                                                  {"beritaAcaraId", nullptr},
                                                  {"ptNama", "PT Sawit Makmur Sejahtera"},
                                                  {"millNama", "PKS Sungai Mandau"},
                                                  {"supplierId", "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21"},
                                                  {"supplierNama", "Budi Santoso"},
                                                  {"noNota", nullptr},
                                                  {"notaId", nullptr},
                                                  {"nominal", 250000},
                                                  {"catatan", "Transfer ganda dari mill"},
                                                  {"resolvedAt", nullptr},
                                                  {"resolvedByNama", nullptr}}),
                                          system({{"id", "f7e6d5c4-0001-4b3a-9c8d-7e6f5a4b3c02"},
                                                  {"jenisKesalahan", "missing"},
                                                  {"status", "open"},
                                                  {"tanggalReflas", today},
                                                  {"noReflas", "RF-MP-009"},
                                                  {"reflasId", nullptr},
                                                  {"beritaAcaraId", ba},
                                                  {"baPeriodeAwal", month + "01"},
                                                  {"baPeriodeAkhir", month + "15"},
                                                  {"ptNama", "PT Sawit Makmur Sejahtera"},
                                                  {"millNama", "PKS Sungai Mandau"},
                                                  {"supplierId", nullptr},
                                                  {"supplierNama", nullptr},
                                                  {"noNota", nullptr},
                                                  {"notaId", nullptr},
                                                  {"nominal", 0},
                                                  {"catatan", nullptr},
                                                  {"resolvedAt", nullptr},
                                                  {"resolvedByNama", nullptr}})});
}

}  // namespace standin
