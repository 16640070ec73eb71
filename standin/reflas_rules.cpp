/*
 * Enters deliveries in bulk, corrects, restores and deletes them, and works out what each one is
 * worth. enter_bulk finds the price rows by mill and day and copies the prices onto the record;
 * value_saved then reads them from the record alone, so a later edit_reflas values with the prices
 * the delivery carries, not with newer rows. Entry, edit and undo compare delivery numbers through
 * number_key, so one number in different case or padding counts as the same. Checks come before
 * saves: a refused edit, undo or delete writes nothing, while a bulk request is judged item by
 * item and keeps its good ones.
 */
#include "reflas_rules.hpp"

#include "body.hpp"
#include "nota_rules.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

// Fields the server works out beside the stamps: never taken from a correction.
const std::set<std::string> kReflasWorkedOut{"status",         "notaId",
                                             "gradingKg",      "netto",
                                             "nilaiReflas",    "isRekonsiliasi",
                                             "beritaAcaraId",  "tanggalRekonsiliasi",
                                             "paidByMill",     "tanggalPaidByMill",
                                             "paidToSupplier", "tanggalPaidToSupplier",
                                             "invoiceId"};

// The numbers a correction may set; anything else under these keys is refused.
const std::set<std::string> kNumbers{"bruto",      "gradingPersen",    "hargaTbs",       "insentifHarga", "beratMentah",
                                     "beratMasak", "hargaBeratMentah", "hargaBrondolan", "beratBrondolan"};

// Fields an entered item may not set: the server works them out or takes them from the group.
const std::set<std::string> kGroupOrWorkedOut{
    "tanggalReflas", "millId",       "supplierId", "ptId",           "ptNama",           "millKode",
    "millNama",      "supplierNama", "hargaTbs",   "hargaBrondolan", "hargaBeratMentah", "hargaKontrakMill"};

// What a number correction overwrote, and where the record keeps the value it had.
constexpr std::pair<const char*, const char*> kCorrected[] = {{"ptId", "ptIdPrevious"},
                                                              {"ptNama", "ptNamaPrevious"},
                                                              {"tanggalReflas", "tanggalReflasPrevious"},
                                                              {"netto", "nettoPrevious"}};

// The fields a delivery's value is worked out from.
const std::set<std::string> kValueInputs{
    "bruto",         "beratNetto",  "gradingPersen", "hargaTbs",         "hargaBrondolan",
    "insentifHarga", "beratMentah", "beratMasak",    "hargaBeratMentah", "jenis"};

// No truck carries more; the bound keeps the integer steps far from overflow.
constexpr double kMaxKg = 1'000'000;

// A hostile figure cannot overflow the integer steps.
long long whole_up(double v) {
  // NaN has to go first: it compares false with both bounds below and would reach the cast, which
  // is undefined for it. Infinities are caught by the bounds.
  if (std::isnan(v)) return 0;
  const double c = std::ceil(v);
  // The cut-off lies just under the largest long long (about 9.22e18), so a double that passes
  // both tests fits the cast.
  if (c >= 9.2e18) return 9'200'000'000'000'000'000LL;
  if (c <= -9.2e18) return -9'200'000'000'000'000'000LL;
  return static_cast<long long>(c);
}

// Reads a price as a whole number; a missing, null or non-numeric one counts as 0, which
// value_saved takes as "no such price".
long long whole_price(const json& r, const char* key) {
  auto it = r.find(key);
  if (it == r.end() || !it->is_number()) return 0;
  // Only signed integers are taken directly. is_number_integer is also true for unsigned values,
  // and those above the long long range would wrap, so they go through whole_up and its bounds. A
  // fraction is rounded up: 2000.1 gives 2001.
  if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<long long>();
  return whole_up(it->get<double>());
}

// The price row in force at the mill on the day: of that day, else the newest before it.
std::optional<json> price_on(Book& book, std::string_view resource, const std::string& mill, const std::string& day) {
  std::optional<json> best;
  for (auto& row : book.all(resource)) {
    // Only the yyyy-MM-dd part is compared, as text, which sorts like the calendar and ignores a
    // time after it. With rows of the 8th, 10th and 12th, the 11th gets the row of the 10th.
    const std::string d = text(row, "tanggal").substr(0, 10);
    if (text(row, "millId") != mill || d > day) continue;
    // The strict comparison means that of two rows for the same day the first one met stays. d was
    // copied out earlier because the row is moved from here.
    if (!best || d > text(*best, "tanggal").substr(0, 10)) best = std::move(row);
  }
  return best;
}

// Gives null both when there is no row and when the row lacks a numeric value under the key, so
// that enter_bulk can tell "no price set" from a price of 0.
json price_of(const std::optional<json>& row, const char* key) {
  if (!row) return nullptr;
  auto it = row->find(key);
  return it != row->end() && it->is_number() ? *it : json();
}

}  // namespace

// Works out the value in place from the record's weights and prices. Bruto 1000.2 becomes 1001;
// grading 2.5% is 25.025, rounded to 25; netto is 976. With 100 beratMentah, 876 is paid at 2000
// plus 50 insentif, 1,795,800, and the 100 at 1000 adds 100,000: nilaiReflas is 1,895,800.
void value_saved(json& r) {
  double x = r.contains("bruto") && r["bruto"].is_number() ? number(r, "bruto") : number(r, "beratNetto");
  // Written as a negated test so that NaN also falls back to the two part weights. The sum is
  // stored as bruto, rounded up, so the record shows the weight it was valued on.
  if (!(x > 0)) {
    const double parts = number(r, "beratMentah") + number(r, "beratMasak");
    if (parts > 0) {
      x = parts;
      r["bruto"] = whole_up(parts);
    }
  }
  const long long b = std::max(whole_up(x), 0LL);
  // Without a positive weight the fields worked out below are left as they were, not set to 0.
  if (b == 0) return;
  const double g = number(r, "gradingPersen");
  const double graded = (static_cast<double>(b) * g) / 100;
  const long long grading = static_cast<long long>(std::round(graded));
  const long long netto = b - grading;
  const long long tbs = whole_price(r, "hargaTbs");
  // The TBS price wins when it is above 0. enter_bulk stores 0 there for a Brondolan delivery,
  // which is what makes this fall through to hargaBrondolan.
  const long long harga = tbs > 0 ? tbs : whole_price(r, "hargaBrondolan");
  const long long mentah = whole_up(number(r, "beratMentah"));
  const long long harga_mentah = whole_price(r, "hargaBeratMentah");
  // beratMentah is taken out of the netto because it is paid at its own price; the floor at 0
  // keeps a part heavier than the netto from making a negative amount.
  const long long paid = std::max(netto - mentah, 0LL);
  const long long unripe = harga_mentah > 0 && mentah > 0 ? harga_mentah * mentah : 0;
  r["bruto"] = b;
  r["gradingKg"] = grading;
  r["netto"] = netto;
  r["nilaiReflas"] = (harga + whole_price(r, "insentifHarga")) * paid + unripe;
}

// Every jenis other than exactly "Brondolan" is looked up among the TBS prices. The result is null
// when no price is in force on the day.
json contract_price(Book& book, const std::string& mill_id, const std::string& day, const std::string& jenis) {
  return price_of(price_on(book, jenis == "Brondolan" ? "harga-brondolan" : "harga-tbs", mill_id, day), "hargaKontrak");
}

// Faults in the group's own fields refuse the whole request; a fault in one item only adds to
// errors, so the answer is 200 even when no item was taken. Callers must match errors to their
// items by index. refused_by_test must hold a callable, since it is called without a check.
Answer enter_bulk(Book& book, const std::string& body_text, const Actor& who, const std::string& now,
                  const std::function<bool(const std::string&)>& refused_by_test) {
  auto read = object_body(body_text, Empty::Refused);
  if (!read || !read->contains("items") || !(*read)["items"].is_array()) return bad("items wajib diisi");
  const json& body = *read;
  const auto& items = body["items"];
  if (items.size() > 500) return bad("Paling banyak 500 baris per permintaan");
  const std::string day = text(body, "tanggalReflas");
  if (!valid_date(day)) return bad("tanggalReflas harus berupa tanggal yyyy-MM-dd");
  auto mill = book.load("mills", text(body, "millId"));
  if (!mill) return bad("Mill tidak ditemukan");
  auto supplier = book.load("suppliers", text(body, "supplierId"));
  if (!supplier) return bad("Supplier tidak ditemukan");
  auto pt = book.load("perusahaan", text(*mill, "ptId"));
  // The items share one mill and day, so the price rows are looked up once. A missing row is no
  // fault yet: only an item whose jenis needs it is rejected, and a missing harga-berat-mentah row
  // just leaves that price null.
  const auto tbs = price_on(book, "harga-tbs", text(*mill, "id"), day);
  const auto brondolan = price_on(book, "harga-brondolan", text(*mill, "id"), day);
  const auto mentah = price_on(book, "harga-berat-mentah", text(*mill, "id"), day);

  // Every live delivery's number, so that no number is entered twice.
  std::map<std::string, json> live;
  for (auto& r : book.all("reflas")) live.emplace(number_key(text(r, "noReflas")), std::move(r));

  json created_records = json::array(), errors = json::array();
  for (std::size_t k = 0; k < items.size(); ++k) {
    const json& item = items[k];
    const std::string no = item.is_object() ? text(item, "noReflas") : std::string();
    auto reject = [&](const std::string& message) {
      json e{{"index", k}, {"message", message}};
      if (!no.empty()) e["noReflas"] = no;
      errors.push_back(std::move(e));
    };
    if (!item.is_object() || number_key(no).empty()) {
      reject("No reflas wajib diisi");
      continue;
    }
    // Asked before the search for a known number, so a number refused here is refused even when it
    // is already stored.
    if (refused_by_test(no)) {
      reject("Ditolak server");
      continue;
    }
    if (auto same = live.find(number_key(no)); same != live.end()) {
      // Delivered before (the answer was lost): taken, not entered twice.
      if (holds_sent(same->second, item)) created_records.push_back(same->second);
      else reject("No reflas sudah terdaftar");
      continue;
    }
    const std::string jenis = item.contains("jenis") ? text(item, "jenis") : "TBS";
    if (jenis != "TBS" && jenis != "Brondolan") {
      reject("Jenis harus TBS atau Brondolan");
      continue;
    }
    bool numbers = true;
    for (const char* key : {"bruto", "gradingPersen", "beratMentah", "beratMasak", "insentifHarga"})
      if (item.contains(key) && !item[key].is_number() && !item[key].is_null()) numbers = false;
    const double grading = number(item, "gradingPersen");
    // The chain reports only the first fault of an item. The type test leads because the later
    // ones compare the figures as numbers.
    if (!numbers) reject("Berat, grading dan insentif harus berupa angka");
    else if (grading < 0 || grading > 100) reject("Grading harus antara 0-100%");
    else if (number(item, "insentifHarga") < 0) reject("Insentif tidak boleh negatif");
    else if (number(item, "bruto") > kMaxKg || number(item, "beratMentah") > kMaxKg ||
             number(item, "beratMasak") > kMaxKg || number(item, "insentifHarga") > kMaxKg)
      reject("Berat atau insentif melebihi batas");
    else if (!(number(item, "bruto") > 0) && !(number(item, "beratMentah") + number(item, "beratMasak") > 0))
      reject("Bruto harus lebih dari 0");
    else if (jenis == "TBS" ? price_of(tbs, "hargaKeSupplier").is_null()
                            : price_of(brondolan, "hargaKeSupplier").is_null())
      reject("Harga belum di-set untuk mill/tanggal ini");
    else {
      json rec = created(json::object(), who, now);
      // The client's fields are copied before the server's are set. status, isRekonsiliasi and
      // notaId are not in kGroupOrWorkedOut, so it is the assignments below that override whatever
      // the item sent for them.
      for (const auto& [key, v] : item.items())
        if (!server_kept(key) && !kGroupOrWorkedOut.count(key)) rec[key] = v;
      rec["id"] = new_uuid();
      rec["jenis"] = jenis;
      rec["tanggalReflas"] = day;
      rec["tanggalInput"] = today_local();
      rec["millId"] = text(*mill, "id");
      rec["millKode"] = mill->value("kode", json());
      rec["millNama"] = mill->value("nama", json());
      rec["ptId"] = mill->value("ptId", json());
      rec["ptNama"] = pt ? pt->value("nama", json()) : json();
      rec["supplierId"] = text(*supplier, "id");
      rec["supplierNama"] = supplier->value("nama", json());
      rec["status"] = "belum_dinota";
      rec["isRekonsiliasi"] = false;
      rec["notaId"] = nullptr;
      rec["hargaTbs"] = jenis == "TBS" ? price_of(tbs, "hargaKeSupplier") : json(0);
      rec["hargaBrondolan"] = price_of(brondolan, "hargaKeSupplier");
      rec["hargaBeratMentah"] = price_of(mentah, "hargaKeSupplier");
      rec["hargaKontrakMill"] = price_of(jenis == "TBS" ? tbs : brondolan, "hargaKontrak");
      if (!rec.contains("insentifHarga") || rec["insentifHarga"].is_null()) rec["insentifHarga"] = 0;
      // Must follow the price fields and the insentif default, which it reads from the record.
      value_saved(rec);
      // Makes the number known to the rest of this request too: a second item with it is compared
      // with this record instead of being entered again.
      live.emplace(number_key(no), rec);
      book.save("reflas", rec);
      created_records.push_back(std::move(rec));
    }
  }
  return {200, ok_envelope({{"created", std::move(created_records)}, {"errors", std::move(errors)}})};
}

Answer undo_number_correction(Book& book, json stored, const Actor& who, const std::string& now) {
  auto previous = stored.find("noReflasPrevious");
  if (previous == stored.end() || !previous->is_string() || previous->get<std::string>().empty())
    return conflict("Reflas ini tidak punya koreksi");
  const std::string before = previous->get<std::string>();
  // Taken back only while no other live delivery holds the old number again.
  for (const auto& other : book.all("reflas"))
    if (text(other, "id") != text(stored, "id") && number_key(text(other, "noReflas")) == number_key(before))
      return conflict("No reflas sebelum koreksi sudah dipakai reflas lain");
  stored["noReflas"] = before;
  // What the correction overwrote, kept beside the number.
  for (const auto& [field, kept] : kCorrected) {
    auto it = stored.find(kept);
    if (it != stored.end() && !it->is_null()) stored[field] = *it;
    stored.erase(std::string(kept));
  }
  // Set to null so that a second undo finds no correction and is refused.
  stored["noReflasPrevious"] = nullptr;
  stamp(stored, who, now);
  book.save("reflas", stored);
  return {200, ok_envelope(std::move(stored))};
}

// Trims blanks at both ends and raises a-z only, leaving other bytes alone: " ab-12 " gives
// "AB-12", but a blank inside stays significant. An empty result means there is no number.
std::string number_key(std::string_view no) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!no.empty() && blank(no.front())) no.remove_prefix(1);
  while (!no.empty() && blank(no.back())) no.remove_suffix(1);
  std::string out(no);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

Answer edit_reflas(Book& book, json stored, const std::string& body_text, const Actor& who, const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  bool moves_value = false;
  for (const auto& [k, v] : body->items()) {
    // Fields the server keeps or works out are skipped without an error, so a client may send back
    // a whole record.
    if ((server_kept(k) || kReflasWorkedOut.count(k))) continue;
    if (kNumbers.count(k) && !v.is_number() && !v.is_null()) return bad(k + " harus berupa angka");
    // Has to compare before the assignment below overwrites the old value. A field sent unchanged
    // does not count, nor does a null for one the record lacks.
    if (kValueInputs.count(k) && stored.value(k, json()) != v) moves_value = true;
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
  // The checks from here on look at the merged record, so a bad figure already stored also stops
  // an edit that does not mention it.
  const double grading = number(stored, "gradingPersen");
  if (grading < 0 || grading > 100) return bad("Grading harus antara 0-100%");
  if (stored.contains("bruto") && !(number(stored, "bruto") > 0)) return bad("Bruto harus lebih dari 0");
  for (const char* price : {"hargaTbs", "insentifHarga", "hargaBeratMentah"})
    if (number(stored, price) < 0) return bad(std::string(price) + " tidak boleh negatif");
  // Any other change keeps the value the delivery has.
  if (!moves_value) {
    stamp(stored, who, now);
    book.save("reflas", stored);
    return {200, ok_envelope(std::move(stored))};
  }
  // The new value must be in place before follow_delivery is given the delivery. If that refuses,
  // the edit ends with nothing written; otherwise nota and delivery go into one commit.
  value_saved(stored);
  stamp(stored, who, now);
  std::vector<std::pair<std::string, json>> writes;
  if (const std::string nota_id = text(stored, "notaId"); !nota_id.empty())
    if (auto nota = book.load("notas", nota_id)) {
      if (auto refused = follow_delivery(book, stored, who, now, *nota)) return *refused;
      writes.emplace_back("notas", std::move(*nota));
    }
  writes.emplace_back("reflas", stored);
  book.commit(writes);
  return {200, ok_envelope(std::move(stored))};
}

// A soft delete: the record stays, marked with deletedAt. A record without a status passes the
// first test, so notaId is checked as well.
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
