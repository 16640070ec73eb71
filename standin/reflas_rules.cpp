#include "reflas_rules.hpp"

#include "body.hpp"

#include <cmath>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

// Fields the server works out beside the stamps: never taken from a correction.
const std::set<std::string> kWorkedOut{"status",         "notaId",
                                       "gradingKg",      "netto",
                                       "nilaiReflas",    "isRekonsiliasi",
                                       "beritaAcaraId",  "tanggalRekonsiliasi",
                                       "paidByMill",     "tanggalPaidByMill",
                                       "paidToSupplier", "tanggalPaidToSupplier",
                                       "invoiceId"};

// The numbers a correction may set; anything else under these keys is refused.
const std::set<std::string> kNumbers{"bruto",      "gradingPersen",    "hargaTbs",       "insentifHarga", "beratMentah",
                                     "beratMasak", "hargaBeratMentah", "hargaBrondolan", "beratBrondolan"};

}  // namespace

std::string number_key(std::string_view no) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!no.empty() && blank(no.front())) no.remove_prefix(1);
  while (!no.empty() && blank(no.back())) no.remove_suffix(1);
  std::string out(no);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void revalue(json& r) {
  const double bruto = number(r, "bruto"), grading = number(r, "gradingPersen");
  if (!(bruto > 0) || grading < 0) return;  // an unfinished record keeps what it has
  const double b = std::ceil(bruto);
  const double grading_kg = std::round((grading / 100.0) * b);
  const double netto = b - grading_kg;
  const double harga = number(r, "hargaTbs"), insentif = number(r, "insentifHarga");
  const double mentah = number(r, "beratMentah"), harga_mentah = number(r, "hargaBeratMentah");
  const double netto_tbs = netto - mentah;
  double nilai = (harga > 0 && netto_tbs > 0) ? (harga + insentif) * netto_tbs : 0;
  if (mentah > 0 && harga_mentah > 0) nilai += mentah * harga_mentah;
  r["bruto"] = b;
  r["gradingKg"] = grading_kg;
  r["netto"] = netto;
  r["nilaiReflas"] = std::round(nilai);
}

Answer edit_reflas(Book& book, json stored, const std::string& body_text, const Actor& who, const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  for (const auto& [k, v] : body->items()) {
    if ((server_kept(k) || kWorkedOut.count(k))) continue;
    if (kNumbers.count(k) && !v.is_number() && !v.is_null()) return bad(k + " harus berupa angka");
    stored[k] = v;
  }
  if (stored.contains("noReflas")) {
    if (!stored["noReflas"].is_string() || number_key(stored["noReflas"].get<std::string>()).empty())
      return bad("No reflas wajib diisi");
    const std::string key = number_key(stored["noReflas"].get<std::string>()), id = text(stored, "id");
    for (const auto& other : book.all("reflas"))
      if (text(other, "id") != id && number_key(text(other, "noReflas")) == key)
        return conflict("No reflas sudah terdaftar");
  }
  const double grading = number(stored, "gradingPersen");
  if (grading < 0 || grading > 100) return bad("Grading harus antara 0-100%");
  if (stored.contains("bruto") && !(number(stored, "bruto") > 0)) return bad("Bruto harus lebih dari 0");
  for (const char* price : {"hargaTbs", "insentifHarga", "hargaBeratMentah"})
    if (number(stored, price) < 0) return bad(std::string(price) + " tidak boleh negatif");
  revalue(stored);
  stamp(stored, who, now);
  book.save("reflas", stored);
  return {200, ok_envelope(std::move(stored))};
}

Answer delete_reflas(Book& book, json stored, const Actor& who, const std::string& now) {
  if (text(stored, "status") != "belum_dinota" && stored.contains("status"))
    return conflict("Reflas sudah masuk nota dan tidak dapat dihapus");
  if (!text(stored, "notaId").empty()) return conflict("Reflas sudah masuk nota dan tidak dapat dihapus");
  stored["deletedAt"] = now;
  stamp(stored, who, now);
  const std::string id = text(stored, "id");
  book.save("reflas", std::move(stored));
  return {200, ok_envelope({{"id", id}})};
}

}  // namespace standin
