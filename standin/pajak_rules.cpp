/*
 * Turns finished BA into tax paperwork and reports on the result. buat_efaktur puts BA under a new
 * invoice and faktur pajak and writes the invoice's id into each BA; the billing rows, the CSV and
 * the monthly report follow that id from a faktur pajak back to its BA. patch_faktur_pajak later
 * stores the e-Faktur total those rows compare with the BA's bill, and create_pembayaran_pajak
 * adds the deposits the monthly report sets against the PPN. The rules take no lock themselves, so
 * a caller must hold one across the whole call.
 */
#include "pajak_rules.hpp"

#include "berita_acara_rules.hpp"
#include "body.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace standin {

using nlohmann::json;

namespace {

// Counted on the list as sent, before repeated ids are dropped.
constexpr std::size_t kMaxBaPerEfaktur = 500;
// This limit and those for the path and the note count code points, so an accented letter that
// takes two bytes counts once.
constexpr std::size_t kMaxDjpChars = 50;
constexpr std::size_t kMaxPathChars = 1024;
constexpr std::size_t kMaxNoteChars = 500;
// Compared with the string's size, so in bytes, not code points.
constexpr std::size_t kMaxUrlChars = 2048;
// Serves as the page size when no limit is given and as the ceiling for one that is: a limit of
// 900 gives 500 rows at most.
constexpr std::uint64_t kMaxTagihanLimit = 500;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
long long pajak_round(double v) { return std::llround(v); }

// A whole rupiah amount from 0 up: a finite number, or a text of digits.
std::optional<double> pajak_amount(const json& v) {
  if (v.is_number()) {
    const double d = v.get<double>();
    // Up to 9e15 a double still holds every whole number exactly (the edge is 2^53, about
    // 9.007e15), and a later rounding to long long cannot overflow.
    if (!std::isfinite(d) || d < 0 || d > 9e15) return std::nullopt;
    return d;
  }
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    // Fifteen digits stay below the numeric ceiling above. Signs, spaces and separators are
    // refused, so "1500000" passes while "1.500.000" and "-5" do not, and std::stod gets only text
    // it can read.
    if (s.empty() || s.size() > 15 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    return std::stod(s);
  }
  return std::nullopt;
}

// The BA an invoice bills: every live BA pointing at it.
std::vector<json> pajak_bas_of_invoice(Book& book, const std::string& invoice_id) {
  std::vector<json> out;
  // A BA without an invoice reads as an empty invoiceId too, so an empty id would otherwise match
  // every BA not yet billed.
  if (invoice_id.empty()) return out;
  for (auto& ba : book.all("berita-acaras"))
    if (text(ba, "invoiceId") == invoice_id) out.push_back(std::move(ba));
  return out;
}

// One faktur pajak with what its billing row was worked out from. The sources stay beside the row
// because callers still need them: the list filters on the BA's ptId, the sort reads createdAt
// from fp, and the CSV takes millNama from the invoice.
struct TagihanRow {
  json fp, invoice;
  std::vector<json> bas;
  json row;  // the billing row as answered
};

// Joins a faktur pajak to its invoice and the BA on that invoice, then sums the BA's totals and
// spans their periods. With no BA the total is 0 and both period ends are null.
TagihanRow pajak_tagihan_row(Book& book, json fp) {
  TagihanRow t;
  const std::string invoice_id = text(fp, "invoiceId");
  // An unknown invoice becomes an empty object, not null, because json::value throws on anything
  // but an object. The invoice's columns then come out null.
  t.invoice = book.load("invoices", invoice_id).value_or(json::object());
  t.bas = pajak_bas_of_invoice(book, invoice_id);
  long long ba_total = 0;
  std::string awal, akhir;
  for (const auto& ba : t.bas) {
    ba_total += pajak_ba_totals(book, ba).total;
    // Cut to yyyy-MM-dd, so a stamp with a time compares as its day and plain string order is date
    // order.
    const std::string a = text(ba, "periodeAwal").substr(0, 10), b = text(ba, "periodeAkhir").substr(0, 10);
    // An empty start must not win as the smallest string, hence the test on `a`. The end needs no
    // such test, since an empty string is never greater than akhir.
    if (!a.empty() && (awal.empty() || a < awal)) awal = a;
    if (b > akhir) akhir = b;
  }
  const json efaktur = fp.value("totalTagihanEfaktur", json());
  // Without an e-Faktur total the difference below is the whole BA bill. With BA of 11,100,000 and
  // an e-Faktur of 11,000,000, selisih is 100,000; it turns negative when the e-Faktur is the
  // higher one.
  const double efaktur_total = efaktur.is_number() ? efaktur.get<double>() : 0;
  t.row = {{"id", text(fp, "id")},
           {"noFakturPajak", fp.value("noFakturPajak", json())},
           {"noFakturPajakDjp", fp.value("noFakturPajakDjp", json())},
           {"millId", t.invoice.value("millId", json())},
           {"noInvoice", t.invoice.value("noInvoice", json())},
           {"eFakturTanggal", fp.value("eFakturTanggal", json())},
           {"eFakturPath", fp.value("eFakturPath", json())},
           {"periodeAwal", awal.empty() ? json() : json(awal)},
           {"periodeAkhir", akhir.empty() ? json() : json(akhir)},
           {"totalTagihanBa", ba_total},
           {"totalTagihanEfaktur", efaktur},
           {"selisih", static_cast<double>(ba_total) - efaktur_total}};
  // Moved only now, because the row above still reads fp.
  t.fp = std::move(fp);
  return t;
}

// Tells whether a row's period touches from..to, both ends included; an empty bound is open. Dates
// compare as yyyy-MM-dd text. A row lacking the date a given bound is compared with does not
// match: January 10 to February 5 overlaps a filter starting February 1, a row without BA does
// not.
bool pajak_overlaps(const json& row, const std::string& from, const std::string& to) {
  const std::string a = text(row, "periodeAwal"), b = text(row, "periodeAkhir");
  if (!from.empty() && (b.empty() || b < from)) return false;
  if (!to.empty() && (a.empty() || a > to)) return false;
  return true;
}

// The rows of all faktur pajak, newest createdAt first; records with equal stamps keep the order
// the book gave. Building each row goes through the BA list again, so the work grows with faktur
// pajak times BA.
std::vector<TagihanRow> pajak_all_rows(Book& book) {
  std::vector<TagihanRow> rows;
  for (auto& fp : book.all(kFakturPajaks)) rows.push_back(pajak_tagihan_row(book, std::move(fp)));
  std::stable_sort(rows.begin(), rows.end(), [](const TagihanRow& a, const TagihanRow& b) {
    return text(a.fp, "createdAt") > text(b.fp, "createdAt");
  });
  return rows;
}

// Reads a whole number from the query. An absent key gives nothing and leaves bad_value alone; a
// malformed one sets bad_value, and the returned number must then not be used. The flag is only
// ever raised, so one flag can serve several keys and be tested once.
std::optional<std::uint64_t> pajak_count(const QueryOptions& o, const char* key, bool& bad_value) {
  auto it = o.find(key);
  if (it == o.end()) return std::nullopt;
  std::uint64_t n = 0;
  const auto& v = it->second;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // At most nine characters, and the parse must end at the last one: "12x", "-1" and an empty
  // value are all bad.
  if (v.empty() || v.size() > 9 || ec != std::errc() || p != v.data() + v.size()) bad_value = true;
  return n;
}

// A year of four digits from the query, or nothing.
std::optional<int> pajak_year(const QueryOptions& o) {
  auto it = o.find("tahun");
  if (it == o.end() || it->second.size() != 4) return std::nullopt;
  int y = 0;
  auto [p, ec] = std::from_chars(it->second.data(), it->second.data() + 4, y);
  // The end test refuses "20a5", and the lower bound refuses "0999" as well as a signed text such
  // as "-123".
  if (ec != std::errc() || p != it->second.data() + 4 || y < 1900) return std::nullopt;
  return y;
}

// A month 1..12 from the query: nothing when absent, 0 when it is no month.
std::optional<int> pajak_month(const QueryOptions& o) {
  auto it = o.find("bulan");
  // An empty "bulan=" counts as absent, so callers fall back to the whole year instead of
  // refusing.
  if (it == o.end() || it->second.empty()) return std::nullopt;
  int m = 0;
  const auto& v = it->second;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), m);
  // Both "3" and "03" give 3; "13", "003" and "3x" give 0, which callers must test for before
  // using the month.
  if (ec != std::errc() || p != v.data() + v.size() || m < 1 || m > 12 || v.size() > 2) return 0;
  return m;
}

// The month must be 1 to 12, as it indexes the table unchecked. February follows the Gregorian
// rule: 29 days in 2024 and 2000, 28 in 1900.
std::string pajak_last_day(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int d = kDays[month - 1];
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) d = 29;
  return fmt::format("{:04}-{:02}-{:02}", year, month, d);
}

// A CSV cell: quoted when it holds a separator, a quote or a line break; a text a spreadsheet
// would run as a formula starts with an apostrophe.
std::string pajak_csv_cell(const json& v) {
  std::string s;
  // Null matches none of these branches and leaves the cell empty. Numbers with a fraction are
  // rounded to whole rupiah.
  if (v.is_string()) s = v.get<std::string>();
  else if (v.is_number_integer()) s = std::to_string(v.get<long long>());
  else if (v.is_number()) s = fmt::format("{}", pajak_round(v.get<double>()));
  // Numbers are exempt, so a negative selisih stays a number in the sheet. The apostrophe goes in
  // before the quoting test and so ends up inside the quotes: the text =A1,B1 becomes "'=A1,B1".
  if (!s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@') && !v.is_number()) s = "'" + s;
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    // A quote inside a quoted cell is doubled: a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// One month's sums. nFaktur and ppnFaktur cover the part of nBa and ppn whose invoice has a faktur
// pajak; disetor is what was deposited for the month.
struct PpnMonth {
  int nBa = 0, nFaktur = 0;
  long long dpp = 0, ppn = 0, pph = 0, ppnFaktur = 0;
  double disetor = 0;
};

// Per month of the year: the BA finished in it (by their period's end) and the deposits made
// for it.
std::map<int, PpnMonth> pajak_months(Book& book, int year) {
  std::map<int, PpnMonth> months;
  // All twelve months exist from the start, so a report shows quiet months as zeros, and the map
  // keeps them in calendar order.
  for (int m = 1; m <= 12; ++m) months[m] = {};
  std::set<std::string> with_faktur;
  for (const auto& fp : book.all(kFakturPajaks)) with_faktur.insert(text(fp, "invoiceId"));
  // The dash keeps the match on a full year: "2025-" matches "2025-03-31".
  const std::string prefix = fmt::format("{:04}-", year);
  for (const auto& ba : book.all("berita-acaras")) {
    if (text(ba, "statusRekonsiliasi") != "selesai") continue;
    const std::string end = text(ba, "periodeAkhir");
    if (end.size() < 7 || !end.starts_with(prefix)) continue;
    // Takes the month out of yyyy-MM-dd: "2025-03-31" gives "03", then 3. The length test above
    // makes sure both characters are there, and text that is no number gives 0 and is skipped
    // below.
    const int m = std::atoi(end.substr(5, 2).c_str());
    if (m < 1 || m > 12) continue;
    const BaTotals t = pajak_ba_totals(book, ba);
    PpnMonth& pm = months[m];
    pm.nBa += 1;
    pm.dpp += t.dpp;
    pm.ppn += t.ppn;
    pm.pph += t.pph;
    const std::string inv = text(ba, "invoiceId");
    // A faktur pajak without an invoiceId puts an empty string in the set, so a BA without an
    // invoice has to be ruled out first.
    if (!inv.empty() && with_faktur.contains(inv)) {
      // Counts BA, not documents: two BA sharing one faktur pajak add 2.
      pm.nFaktur += 1;
      pm.ppnFaktur += t.ppn;
    }
  }
  for (const auto& p : book.all(kPembayaranPajak)) {
    const std::string masa = text(p, "masaPajak");
    if (masa.size() < 7 || !masa.starts_with(prefix)) continue;
    const int m = std::atoi(masa.substr(5, 2).c_str());
    // A deposit belongs to the month its masaPajak names, whatever day it was paid.
    if (m >= 1 && m <= 12) months[m].disetor += number(p, "jumlahBayar");
  }
  return months;
}

// Compares the month's PPN with its deposits. With 1,100,000 owed, no deposit is belum_setor,
// 1,000,000 kurang_setor, 1,100,000 lunas and 1,200,000 lebih_setor. A deposit in a month that
// owes nothing is lebih_setor as well. The order matters: the zero cases must come before the
// comparisons.
std::string pajak_status(const PpnMonth& m) {
  const double owed = static_cast<double>(m.ppn);
  if (owed == 0 && m.disetor == 0) return "kosong";
  if (m.disetor == 0) return "belum_setor";
  if (m.disetor < owed) return "kurang_setor";
  if (m.disetor == owed) return "lunas";
  return "lebih_setor";
}

}  // namespace

Answer faktur_pajak_missing() { return missing("Faktur pajak tidak ditemukan"); }

// What a BA bills: its own figures, else its invoice's, else worked out from its deliveries.
BaTotals pajak_ba_totals(Book& book, const json& ba) {
  // Nothing when the key is absent or holds something other than a number, so a figure kept as
  // text counts as not there.
  auto whole = [](const json& o, const char* key) -> std::optional<double> {
    auto it = o.find(key);
    return it != o.end() && it->is_number() ? std::optional<double>(it->get<double>()) : std::nullopt;
  };
  // The invoice is asked only when the BA lacks dpp or totalTagihan, and used only when it has
  // both itself; its missing ppn or pph then count as 0. Otherwise ba_totals decides.
  if (!whole(ba, "dpp") || !whole(ba, "totalTagihan"))
    if (auto inv = book.load("invoices", text(ba, "invoiceId"));
        inv && whole(*inv, "dpp") && whole(*inv, "totalTagihan"))
      return {std::llround(*whole(*inv, "dpp")), std::llround(whole(*inv, "ppn").value_or(0)),
              std::llround(whole(*inv, "pph").value_or(0)), std::llround(*whole(*inv, "totalTagihan"))};
  return ba_totals(book, ba);
}

// Checks everything first and writes last: the body, then each BA, then the summed DPP. A refusal
// on the way therefore leaves the book as it was. The 201 answer carries the ids and numbers of
// the two new records.
Answer buat_efaktur(Book& book, const std::string& body_text, const Actor& who, const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  auto ids_in = body->find("baIds");
  if (ids_in == body->end() || !ids_in->is_array() || ids_in->empty()) return bad("baIds wajib berisi minimal satu BA");
  if (ids_in->size() > kMaxBaPerEfaktur) return bad(fmt::format("Maksimal {} BA per e-Faktur", kMaxBaPerEfaktur));
  std::optional<double> given[4];
  const char* kGiven[] = {"totalTagihan", "dpp", "ppn", "pph"};
  for (int i = 0; i < 4; ++i) {
    auto it = body->find(kGiven[i]);
    if (it == body->end() || it->is_null()) continue;
    given[i] = pajak_amount(*it);
    if (!given[i]) return bad(fmt::format("{} harus angka tidak negatif", kGiven[i]));
  }
  std::vector<json> bas;
  std::set<std::string> seen;
  for (const auto& id : *ids_in) {
    if (!id.is_string() || id.get_ref<const std::string&>().empty()) return bad("baIds harus berisi id BA");
    // A repeated id is skipped, not refused, so a BA sent twice is billed once.
    if (!seen.insert(id.get<std::string>()).second) continue;
    auto ba = book.load("berita-acaras", id.get<std::string>());
    if (!ba) return ba_missing();
    bas.push_back(std::move(*ba));
  }
  // The first BA sets the mill the others must match. The list cannot be empty here, since baIds
  // had at least one entry and an unknown id has already returned.
  const std::string mill_id = text(bas.front(), "millId");
  BaTotals sum;
  for (const auto& ba : bas) {
    const std::string id = text(ba, "id");
    // Keeps a BA on one invoice at most; a second e-Faktur over the same BA ends here with a
    // conflict.
    if (!text(ba, "invoiceId").empty()) return conflict(fmt::format("BA {} already has an invoice", id));
    if (text(ba, "statusRekonsiliasi") != "selesai")
      return conflict(
          fmt::format("Only BAs without invoice and with reconciliation 'selesai' can be combined (BA {})", id));
    if (text(ba, "millId") != mill_id) return conflict("Semua BA dalam satu e-Faktur harus dari mill yang sama");
    const BaTotals t = pajak_ba_totals(book, ba);
    sum.dpp += t.dpp;
    sum.ppn += t.ppn;
    sum.pph += t.pph;
    sum.total += t.total;
  }
  // The e-Faktur bills what its BAs bill: the figures a screen sent are not taken over them.
  if (sum.dpp <= 0) return bad("Total DPP harus > 0. Pastikan reflas punya harga_kontrak_mill.");
  const long long total = sum.total, dpp = sum.dpp, ppn = sum.ppn, pph = sum.pph;

  auto mill = book.load("mills", mill_id);
  // An unknown mill does not stop the e-Faktur: its code becomes "MILL" in both numbers, and
  // millKode and millNama stay null.
  const std::string kode = mill ? text(*mill, "kode") : std::string("MILL");
  const std::string day = today_local();
  const std::string invoice_id = new_uuid(), fp_id = new_uuid();
  // The running numbers are the records held plus one, padded to four digits: with 41 invoices and
  // the code ABC the next is INV-ABC-0042. The faktur pajak number also carries the year.
  const auto invoices = book.all("invoices").size() + 1, fakturs = book.all(kFakturPajaks).size() + 1;
  std::string awal, akhir;
  double netto = 0;
  for (const auto& ba : bas) {
    const std::string a = text(ba, "periodeAwal"), b = text(ba, "periodeAkhir");
    // The invoice spans its BA: the earliest start that is not empty and the latest end.
    if (!a.empty() && (awal.empty() || a < awal)) awal = a;
    if (b > akhir) akhir = b;
    netto += number(ba, "totalNetto");
  }
  json inv = created(json::object(), who, now);
  inv["id"] = invoice_id;
  inv["noInvoice"] = fmt::format("INV-{}-{:04}", kode, invoices);
  inv["tanggalInvoice"] = day;
  inv["status"] = "draft";
  inv["tanggalKirim"] = nullptr;
  // An invoice has room for one BA id, so it names the first. The link to the others is the
  // invoiceId written into each BA below.
  inv["beritaAcaraId"] = text(bas.front(), "id");
  inv["millId"] = mill_id;
  inv["millKode"] = mill ? mill->value("kode", json()) : json();
  inv["millNama"] = mill ? mill->value("nama", json()) : json();
  inv["periodeAwal"] = awal;
  inv["periodeAkhir"] = akhir;
  // Kept to two decimals: 1234.567 becomes 1234.57.
  inv["totalNetto"] = std::round(netto * 100) / 100;
  inv["dpp"] = dpp;
  inv["ppn"] = ppn;
  inv["pph"] = pph;
  inv["totalTagihan"] = total;
  json fp = created(json::object(), who, now);
  fp["id"] = fp_id;
  fp["invoiceId"] = invoice_id;
  fp["noFakturPajak"] = fmt::format("FP-{}-{}-{:04}", kode, day.substr(0, 4), fakturs);
  fp["tanggalFaktur"] = day;
  fp["status"] = "draft";
  fp["tanggalKirim"] = nullptr;
  fp["fileFakturPajak"] = nullptr;
  // The e-Faktur data starts out null and is filled in by patch_faktur_pajak.
  fp["noFakturPajakDjp"] = nullptr;
  fp["eFakturTanggal"] = nullptr;
  fp["eFakturPath"] = nullptr;
  fp["totalTagihanEfaktur"] = nullptr;
  // Holds copies of inv and fp, so both can still be read for the answer after the commit. The BA
  // are moved in below and must not be used afterwards.
  std::vector<std::pair<std::string, json>> writes{{"invoices", inv}, {kFakturPajaks, fp}};
  for (auto& ba : bas) {
    ba["invoiceId"] = invoice_id;
    ba["statusFakturPajak"] = "dibuat";
    stamp(ba, who, now);
    writes.emplace_back("berita-acaras", std::move(ba));
  }
  // Invoice, faktur pajak and BA go in one commit call, as they point at each other.
  book.commit(writes);
  return {201, ok_envelope({{"noFakturPajak", fp["noFakturPajak"]},
                            {"noInvoice", inv["noInvoice"]},
                            {"fakturPajakId", fp_id},
                            {"invoiceId", invoice_id},
                            {"totalTagihan", total}})};
}

// Changes its own copy of the record and commits at the end, so a bad key refuses the whole
// request even when earlier keys were fine. A key left out keeps its value, and an explicit null
// clears it.
Answer patch_faktur_pajak(Book& book, json fp, const std::string& body_text, const Actor& who, const std::string& now) {
  auto body = object_body(body_text);
  if (!body) return bad("Data harus berupa objek");
  // Checks one text key and copies it into fp. Nothing returned means go on; an Answer is the
  // refusal the caller must pass back.
  auto text_key = [&](const char* key, std::size_t max_chars) -> std::optional<Answer> {
    auto it = body->find(key);
    if (it == body->end()) return std::nullopt;
    if (!it->is_null() && !it->is_string()) return bad(fmt::format("{} harus teks", key));
    if (it->is_string() && code_points(it->get<std::string>()) > max_chars)
      return bad(fmt::format("{} maksimal {} karakter", key, max_chars));
    fp[key] = *it;
    return std::nullopt;
  };
  if (auto r = text_key("noFakturPajakDjp", kMaxDjpChars)) return *r;
  if (auto r = text_key("eFakturPath", kMaxPathChars)) return *r;
  if (auto it = body->find("eFakturTanggal"); it != body->end()) {
    if (!it->is_null() && !(it->is_string() && valid_date(it->get<std::string>())))
      return bad("eFakturTanggal harus tanggal yyyy-MM-dd");
    fp["eFakturTanggal"] = *it;
  }
  if (auto it = body->find("totalTagihanEfaktur"); it != body->end()) {
    if (it->is_null()) {
      fp["totalTagihanEfaktur"] = nullptr;
    } else {
      auto amount = pajak_amount(*it);
      if (!amount) return bad("totalTagihanEfaktur harus angka tidak negatif");
      // A JSON number may carry a fraction, so it is stored rounded: 1500.5 becomes 1501.
      fp["totalTagihanEfaktur"] = pajak_round(*amount);
    }
  }
  stamp(fp, who, now);
  book.commit({{kFakturPajaks, fp}});
  // Dropped after the commit, so only the answer goes without it.
  fp.erase("_embed");
  return {200, ok_envelope(fp)};
}

// Filters the rows, then pages them. The filters combine, and an absent or empty one lets every
// row through.
Answer faktur_pajak_tagihan(Book& book, std::string_view query) {
  const QueryOptions o = query_options(query);
  bool bad_value = false;
  const auto limit = pajak_count(o, "limit", bad_value), offset = pajak_count(o, "offset", bad_value);
  if (bad_value) return bad("limit dan offset harus bilangan bulat tidak negatif");
  auto opt = [&](const char* key) {
    auto it = o.find(key);
    return it == o.end() ? std::string() : it->second;
  };
  const std::string pt = opt("ptId"), mill = opt("millId"), from = opt("periodeAwal"), to = opt("periodeAkhir");
  json rows = json::array();
  std::uint64_t total = 0;
  const std::uint64_t skip = offset.value_or(0), take = std::min(limit.value_or(kMaxTagihanLimit), kMaxTagihanLimit);
  for (auto& t : pajak_all_rows(book)) {
    if (!mill.empty() && text(t.row, "millId") != mill) continue;
    // One BA of that ptId is enough for the row to stay.
    if (!pt.empty() && std::none_of(t.bas.begin(), t.bas.end(), [&](const json& ba) { return text(ba, "ptId") == pt; }))
      continue;
    if (!pajak_overlaps(t.row, from, to)) continue;
    // The total goes on counting past the page, so a client can work out how many pages there are:
    // 30 matches with offset 10 and limit 5 give the 11th to 15th row and a total of 30. A limit
    // of 0 gives the total alone.
    if (total >= skip && rows.size() < take) rows.push_back(std::move(t.row));
    ++total;
  }
  return {200, ok_envelope({{"data", std::move(rows)}, {"total", total}})};
}

Answer faktur_pajak_tagihan_detail(Book& book, const json& fp) {
  TagihanRow t = pajak_tagihan_row(book, fp);
  json ba = nullptr;
  // The BA the invoice names first, else any of its BA.
  auto first = std::find_if(t.bas.begin(), t.bas.end(),
                            [&](const json& b) { return text(b, "id") == text(t.invoice, "beritaAcaraId"); });
  // Falls back to the first BA found. Without any BA this is still end(), and beritaAcara is
  // answered as null.
  if (first == t.bas.end()) first = t.bas.begin();
  if (first != t.bas.end())
    ba = {{"id", text(*first, "id")}, {"periodeAwal", t.row["periodeAwal"]}, {"periodeAkhir", t.row["periodeAkhir"]}};
  return {200, ok_envelope({{"fakturPajak",
                             {{"id", text(t.fp, "id")},
                              {"noFakturPajak", t.fp.value("noFakturPajak", json())},
                              {"status", t.fp.value("status", json())}}},
                            {"tagihan",
                             {{"noFakturPajakDjp", t.row["noFakturPajakDjp"]},
                              {"eFakturTanggal", t.row["eFakturTanggal"]},
                              {"eFakturPath", t.row["eFakturPath"]},
                              {"totalTagihanEfaktur", t.row["totalTagihanEfaktur"]},
                              {"totalTagihanBa", t.row["totalTagihanBa"]},
                              {"selisih", t.row["selisih"]}}},
                            {"beritaAcara", std::move(ba)}})};
}

// Records one PPN deposit. tanggalBayar is the day it was paid and masaPajak the month it is for;
// the two need not be related, and pajak_months goes by the second.
Answer create_pembayaran_pajak(Book& book, const std::string& body_text, const Actor& who, const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  const std::string tanggal = text(*body, "tanggalBayar");
  if (!valid_date(tanggal)) return bad("tanggalBayar harus tanggal yyyy-MM-dd");
  const std::string masa = text(*body, "masaPajak");
  // The month is given as its first day: "2025-03-01" passes, "2025-03" and "2025-03-15" do not.
  // pajak_months later reads the year and month from the front of this text.
  if (masa.size() != 10 || !masa.ends_with("-01") || !valid_date(masa))
    return bad("masaPajak harus hari pertama bulan masa pajak (yyyy-MM-01)");
  auto jumlah_in = body->find("jumlahBayar");
  std::optional<double> jumlah;
  if (jumlah_in != body->end()) jumlah = pajak_amount(*jumlah_in);
  // Stricter than pajak_amount, which lets 0 through.
  if (!jumlah || *jumlah <= 0) return bad("jumlahBayar harus angka di atas 0");
  if (!null_or_text(*body, "keterangan") || !null_or_text(*body, "buktiPembayaranUrl"))
    return bad("keterangan dan buktiPembayaranUrl harus teks");
  if (code_points(text(*body, "keterangan")) > kMaxNoteChars)
    return bad(fmt::format("keterangan maksimal {} karakter", kMaxNoteChars));
  if (text(*body, "buktiPembayaranUrl").size() > kMaxUrlChars) return bad("buktiPembayaranUrl terlalu panjang");
  json rec = created(json::object(), who, now);
  rec["id"] = new_uuid();
  rec["jenisPajak"] = "PPN";
  rec["tanggalBayar"] = tanggal;
  rec["masaPajak"] = masa;
  rec["jumlahBayar"] = *jumlah;
  rec["keterangan"] = body->value("keterangan", json());
  rec["buktiPembayaranUrl"] = body->value("buktiPembayaranUrl", json());
  book.commit({{kPembayaranPajak, rec}});
  return {201, ok_envelope(rec)};
}

// Twelve months of PPN owed against PPN deposited, the year's sums, and the year before for
// comparison. The sums are built from the same months the list shows, so they agree with it.
Answer laporan_ppn_masa(Book& book, std::string_view query) {
  const auto year = pajak_year(query_options(query));
  if (!year) return bad("tahun harus tahun empat angka");
  json masa = json::array();
  double keluaran = 0, faktur = 0, disetor = 0, pph = 0;
  for (const auto& [m, pm] : pajak_months(book, *year)) {
    // Due on the last day of the following month: January 2025 falls due on 2025-02-28, and
    // December 2025 rolls over to 2026-01-31.
    const int due_year = m == 12 ? *year + 1 : *year, due_month = m == 12 ? 1 : m + 1;
    masa.push_back({{"masa", fmt::format("{:04}-{:02}", *year, m)},
                    {"bulan", m},
                    {"nBa", pm.nBa},
                    {"nFaktur", pm.nFaktur},
                    {"dpp", pm.dpp},
                    {"ppnKeluaran", pm.ppn},
                    {"ppnDisetor", pm.disetor},
                    {"ppnSisa", static_cast<double>(pm.ppn) - pm.disetor},
                    {"jatuhTempo", pajak_last_day(due_year, due_month)},
                    {"status", pajak_status(pm)}});
    keluaran += static_cast<double>(pm.ppn);
    faktur += static_cast<double>(pm.ppnFaktur);
    disetor += pm.disetor;
    pph += static_cast<double>(pm.pph);
  }
  double last_keluaran = 0, last_disetor = 0;
  // Reads the book a second time for the previous year, of which only two sums are kept.
  for (const auto& [m, pm] : pajak_months(book, *year - 1)) {
    last_keluaran += static_cast<double>(pm.ppn);
    last_disetor += pm.disetor;
  }
  return {200,
          ok_envelope({{"tahun", *year},
                       {"ringkasan",
                        {{"totalPpnKeluaran", keluaran},
                         {"totalPpnSudahFaktur", faktur},
                         {"totalPpnDisetor", disetor},
                         {"totalPpnSisa", keluaran - disetor},
                         {"totalPphDipotong", pph}}},
                       {"ringkasanTahunLalu", {{"totalPpnKeluaran", last_keluaran}, {"totalPpnDisetor", last_disetor}}},
                       {"masa", std::move(masa)}})};
}

Answer export_faktur_pajak_csv(Book& book, std::string_view query) {
  const QueryOptions o = query_options(query);
  const auto year = pajak_year(o);
  if (!year) return bad("tahun harus tahun empat angka");
  const auto month = pajak_month(o);
  if (month && *month == 0) return bad("bulan harus 1 sampai 12");
  // Without a month the whole year is exported: 2025 gives 2025-01-01 to 2025-12-31, and February
  // 2024 gives 2024-02-01 to 2024-02-29.
  const std::string from = month ? fmt::format("{:04}-{:02}-01", *year, *month) : fmt::format("{:04}-01-01", *year);
  const std::string to = month ? pajak_last_day(*year, *month) : fmt::format("{:04}-12-31", *year);
  std::string csv =
      "No Faktur Pajak,No e-Faktur DJP,Tanggal e-Faktur,No Invoice,Mill,Periode Awal,Periode Akhir,Tagihan BA,"
      "Total e-Faktur,Selisih\r\n";
  for (auto& t : pajak_all_rows(book)) {
    // Both bounds are set here, so a faktur pajak whose BA give no period never reaches the file.
    // One that spans two months appears in the export of each.
    if (!pajak_overlaps(t.row, from, to)) continue;
    // The order must match the header line above.
    const json cells[] = {t.row["noFakturPajak"],
                          t.row["noFakturPajakDjp"],
                          t.row["eFakturTanggal"],
                          t.row["noInvoice"],
                          t.invoice.value("millNama", json()),
                          t.row["periodeAwal"],
                          t.row["periodeAkhir"],
                          t.row["totalTagihanBa"],
                          t.row["totalTagihanEfaktur"],
                          t.row["selisih"]};
    bool first = true;
    for (const auto& c : cells) {
      if (!first) csv += ',';
      csv += pajak_csv_cell(c);
      first = false;
    }
    csv += "\r\n";
  }
  return {200, json(), std::make_pair(std::move(csv), std::string("text/csv; charset=utf-8"))};
}

// Groups the year's or month's cash spending by category, largest first. Nota payments form one
// group of their own, whatever category they carry.
Answer laporan_pajak_operasional(Book& book, std::string_view query) {
  const QueryOptions o = query_options(query);
  const auto year = pajak_year(o);
  if (!year) return bad("tahun harus tahun empat angka");
  const auto month = pajak_month(o);
  if (month && *month == 0) return bad("bulan harus 1 sampai 12");
  // Dates are matched by their beginning: "2025-03" takes every day of March, "2025" the whole
  // year.
  const std::string prefix = month ? fmt::format("{:04}-{:02}", *year, *month) : fmt::format("{:04}", *year);
  // Remembers failed lookups as well, so an unknown category is loaded once and not again. A map's
  // entries do not move, so the references handed out below stay valid.
  std::map<std::string, std::optional<json>> kategori;
  auto kategori_of = [&](const std::string& id) -> const std::optional<json>& {
    auto it = kategori.find(id);
    if (it == kategori.end()) it = kategori.emplace(id, book.load("kategori-transaksi", id)).first;
    return it->second;
  };
  struct Group {
    json row;
    double total = 0;
    long long count = 0;
  };
  std::vector<Group> groups;
  std::map<std::string, std::size_t> index;
  for (const auto& h : book.all("kas/transaksi-history")) {
    const std::string jenis = text(h, "jenis");
    if (jenis != "pengeluaran_operasional" && jenis != "pembayaran_nota") continue;
    if (!text(h, "tanggal").starts_with(prefix)) continue;
    const bool nota = jenis == "pembayaran_nota" || text(h, "referensiType") == "nota";
    const std::string kid = text(h, "kategoriTransaksiId");
    const std::string key = nota ? "__nota__" : (kid.empty() ? "__lainnya__" : kid);
    // The index holds positions, not pointers, because groups may move its elements as it grows.
    // For a new key, groups.size() is the place the push below will fill.
    auto [it, fresh] = index.try_emplace(key, groups.size());
    if (fresh) {
      json row{{"kategoriId", nota || kid.empty() ? std::string() : kid},
               {"kategori", nota ? "Pembayaran Nota" : "Lainnya"},
               {"kodeKategori", nullptr},
               {"referensiType", nota ? "nota" : "operasional"}};
      // A category that cannot be loaded keeps its own row and id but is shown as "Lainnya".
      if (!nota && !kid.empty())
        if (const auto& k = kategori_of(kid)) {
          row["kategori"] = k->value("nama", json("Lainnya"));
          row["kodeKategori"] = k->value("kode", json());
        }
      groups.push_back({std::move(row), 0, 0});
    }
    Group& g = groups[it->second];
    // Sums sizes without the sign: entries of -50,000 and 50,000 add up to 100,000.
    g.total += std::fabs(number(h, "jumlah"));
    g.count += 1;
  }
  // A period without matching entries answers null data, not an empty report.
  if (groups.empty()) return {200, ok_envelope(nullptr)};
  // This puts the positions in index out of date, so nothing may look groups up by key from here
  // on.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.total > b.total; });
  json rows = json::array();
  double total = 0;
  for (auto& g : groups) {
    g.row["jumlahTransaksi"] = g.count;
    g.row["total"] = g.total;
    total += g.total;
    rows.push_back(std::move(g.row));
  }
  return {200, ok_envelope({{"periode",
                             {{"tahun", fmt::format("{:04}", *year)},
                              {"bulan", month ? json(fmt::format("{:04}-{:02}", *year, *month)) : json()}}},
                            {"rekapPerKategori", std::move(rows)},
                            {"totalPengeluaranOperasional", total}})};
}

}  // namespace standin
