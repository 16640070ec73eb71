/*
 * Works out the monthly cash, profit and balance reports and the debt-age and write-off lists,
 * checks asset writes, and fills in demo records. A cash report gets its month from query_period
 * and its rows through the caller's Book; movement_of gives each history row a kind, and a Flow
 * adds the amounts up for the JSON answer. No figure is kept between calls, so a changed row shows
 * in the next report. Asset writes pass asset_fields before the generic handler stores them under
 * the caller's rights, while the demo gathers its records and commits them together.
 */
#include "buku_kas_rules.hpp"

#include "berita_acara_rules.hpp"
#include "body.hpp"
#include "payment_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

// Cash figures come from the history alone; the ledger and the assets feed the balance sheet and
// the summary, and the closed days are written only by the demo.
constexpr const char* kHistoryPath = "kas/transaksi-history";
constexpr const char* kLedgerPath = "buku-kas/utang-piutang";
constexpr const char* kAset = "buku-kas/aset-non-kas";
constexpr const char* kClosedPath = "kas/tutup-buku";

// Shared by the asset writes and the list's status filter. Of these states only "aktif" counts
// towards the value of the assets.
const std::set<std::string> kAsetStatus{"aktif", "dijual", "rusak", "dihapus"};

// Cuts a time stamp to its day, so "2024-05-03T08:15" gives "2024-05-03". Shorter text comes back
// unchanged, which is why callers that need a real date still run valid_date on the result.
std::string day_part(const std::string& t) { return t.size() >= 10 ? t.substr(0, 10) : t; }

// Days since 1970 of a "yyyy-MM-dd" day.
long days_of(const std::string& day) {
  // The day must be well formed before it gets here: std::stoi throws on text without digits, and
  // substr throws past the end. Dates from records and queries are checked by the callers first.
  std::tm tm{};
  tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(day.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(day.substr(8, 2));
  // Noon keeps the time half a day away from either day border, and timegm reads it as UTC, so no
  // local clock change can shift the result. For 1970-01-02 the 129600 seconds divide down to 1.
  tm.tm_hour = 12;
  return static_cast<long>(timegm(&tm) / 86400);
}

// The inverse of days_of, going through noon UTC as well: 1 gives "1970-01-02". Together they
// allow day arithmetic across month and year ends without a table of month lengths.
std::string day_from(long days) {
  const std::time_t t = static_cast<std::time_t>(days) * 86400 + 12 * 3600;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// ---- the period ----------------------------------------------------------------------------------

// A month: its first day, the first day of the next, and the day its snapshot is taken (the last
// day, or today while the month is not over).
struct Period {
  // All three are zero-padded yyyy-MM-dd texts, so comparing them as strings compares them as
  // dates. `next` itself is no longer part of the month.
  std::string first, next, as_of;

  // The half-open range needs no month length: with 2024-02-01 and 2024-03-01 it takes 2024-02-29
  // and leaves 2024-03-01 to the next month. An empty day sorts before `first` and belongs to no
  // month.
  bool holds(const std::string& day) const { return day >= first && day < next; }
};

// `first` must be a checked first day of a month. The month is raised by one and wraps after
// December, so 2024-12-01 gets 2025-01-01 as its next.
Period period_of(const std::string& first) {
  int y = std::stoi(first.substr(0, 4)), m = std::stoi(first.substr(5, 2)) + 1;
  if (m > 12) m = 1, ++y;
  Period p{first, fmt::format("{:04}-{:02}-01", y, m), {}};
  // The last day is found by stepping back one day from the next month. On 2024-05-10 the period
  // 2024-05-01 has the last day 2024-05-31, which is later than today, so as_of becomes
  // 2024-05-10.
  const std::string last = day_from(days_of(p.next) - 1), today = today_local();
  p.as_of = last > today ? today : last;
  return p;
}

// `periode` ("yyyy-MM-01"; any day of the month, or "yyyy-MM", names its month); without one the
// current month. Empty when given and unreadable.
std::optional<Period> query_period(const KasCall& c, bool& given) {
  const auto q = query_options(c.query);
  auto it = q.find("periode");
  // An empty value counts as not given. The flag is set before the value is checked, and
  // report_anggap_lunas relies on it to tell "no period" from the current month that is filled in
  // here.
  given = it != q.end() && !it->second.empty();
  std::string v = given ? it->second : today_local();
  if (v.size() == 7) v += "-01";
  // Ten characters must form a real date, and anything after them must begin with T. So
  // "2024-05-17T08:00" passes and names May, while "2024-05-17 08:00" is refused.
  if (!valid_date(v.substr(0, std::min<std::size_t>(v.size(), 10))) || (v.size() != 10 && v[10] != 'T'))
    return std::nullopt;
  return period_of(v.substr(0, 8) + "01");
}

Answer bad_period() { return bad("periode harus berformat yyyy-MM-01"); }

// ---- the cash movements ----------------------------------------------------------------------------

enum class Kind { None, Modal, Nota, Opex, LainMasuk, LainKeluar };

// The kind carries the direction, so a shortage is stored as a positive LainKeluar amount and not
// as a negative one.
struct Movement {
  Kind kind = Kind::None;
  double amount = 0;
};

// What a history row is to the reports. Allocations, transfers between categories and returned
// remainders move money inside the books and are none of them; a realisation's difference is a
// correction, unless it is marked to be ignored.
Movement movement_of(const json& h) {
  const std::string jenis = text(h, "jenis");
  const double jumlah = number(h, "jumlah");
  if (jenis == "ambil_modal") return {Kind::Modal, jumlah};
  if (jenis == "pembayaran_nota") return {Kind::Nota, jumlah};
  if (jenis == "pengeluaran_operasional") return {Kind::Opex, jumlah};
  // Despite its name this row takes money out of the cash. It lowers the month's cash as another
  // outflow, but it is neither nota nor operating cost and so leaves the profit alone.
  if (jenis == "transfer_internal") return {Kind::LainKeluar, jumlah};
  if (jenis == "realisasi" && !truth(h, "ignoreKoreksi")) {
    // Only the gap counts, not the realised amount: a selisih of 50000 is an inflow of 50000, one
    // of -20000 an outflow of 20000, and zero falls through to None.
    const double selisih = number(h, "selisih");
    if (selisih > 0) return {Kind::LainMasuk, selisih};
    if (selisih < 0) return {Kind::LainKeluar, -selisih};
  }
  // A jenis not named above ends here too, so a new type of history row stays out of the reports
  // until it gets a branch of its own.
  return {};
}

// The sums of one set of rows. The totals are derived on demand from the separate amounts, so they
// can't drift apart from them.
struct Flow {
  double modal = 0, mill_manual = 0, mill_ba = 0, nota = 0, opex = 0, lain_masuk = 0, lain_keluar = 0;
  int count = 0;

  void add(const Movement& m) {
    switch (m.kind) {
      case Kind::Modal: modal += m.amount; break;
      case Kind::Nota: nota += m.amount; break;
      case Kind::Opex: opex += m.amount; break;
      case Kind::LainMasuk: lain_masuk += m.amount; break;
      case Kind::LainKeluar: lain_keluar += m.amount; break;
      case Kind::None: return;
    }
    // Reached only by rows that had an effect, since None returns earlier. The summary's
    // countTransaksi is therefore the number of counted movements, not the number of history rows.
    ++count;
  }
  double masuk() const { return modal + mill_manual + mill_ba + lain_masuk; }
  double keluar() const { return nota + opex + lain_keluar; }
  double bersih() const { return masuk() - keluar(); }
  double pendapatan() const { return mill_manual + mill_ba; }
  // Capital and the other inflows and outflows move cash without being profit. With modal 100,
  // nota 60, opex 10, lain_keluar 5 and no mill income, bersih is 25 while laba_bersih is -70.
  double laba_bersih() const { return pendapatan() - nota - opex; }
};

// The history's rows of the days `keep` takes, oldest first.
template <class Keep>
std::vector<json> rows_where(Book& book, Keep keep) {
  // Reads the whole history and filters it here, so each call costs a full listing. Book::all
  // gives nothing when the listing is not answered with 200, and the reports then show zeros.
  std::vector<json> out;
  // The listing is this call's own copy and the loop keeps it alive, so a kept row can be moved
  // out instead of copied.
  for (auto& h : book.all(kHistoryPath))
    if (keep(day_part(text(h, "tanggal")))) out.push_back(std::move(h));
  std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
    const std::string da = day_part(text(a, "tanggal")), db = day_part(text(b, "tanggal"));
    // Rows of the same day follow their creation stamp, compared as text. Equal stamps keep the
    // order of the listing because the sort is stable, which keeps the detail reports in a steady
    // order.
    return da != db ? da < db : text(a, "createdAt") < text(b, "createdAt");
  });
  return out;
}

Flow flow_of(const std::vector<json>& rows) {
  Flow f;
  for (const auto& h : rows) f.add(movement_of(h));
  return f;
}

Flow flow_in(Book& book, const Period& p) {
  return flow_of(rows_where(book, [&](const std::string& d) { return p.holds(d); }));
}

// The cash the month opens with: every movement before it.
double opening_cash(Book& book, const Period& p) {
  // No stored balance is used. Changing an old row changes the opening cash of the later months at
  // once, and there is no saved figure that would have to be corrected with it.
  return flow_of(rows_where(book, [&](const std::string& d) { return d < p.first; })).bersih();
}

json section(double masuk, double keluar) { return {{"masuk", masuk}, {"keluar", keluar}, {"bersih", masuk - keluar}}; }

json totals(const Flow& f) { return section(f.masuk(), f.keluar()); }

// Works on cash alone: with income 100, nota 60 and opex 10 the gross profit is 40 and the net
// profit 30. Capital and the other flows do not appear here.
json statement(const Flow& f) {
  return {{"pendapatan", f.pendapatan()},
          {"hpp", f.nota},
          {"labaKotor", f.pendapatan() - f.nota},
          {"opex", f.opex},
          {"labaBersih", f.laba_bersih()}};
}

// ---- the records the reports name ------------------------------------------------------------------

struct NotaOf {
  std::string no_nota, supplier, tanggal;
};

NotaOf nota_of(Book& book, const json& h) {
  // Starts from the copies in the history row, which remain when the nota can't be loaded. The
  // demo's rows have no referensiId, and load gives nothing for an empty id, so their supplier
  // name comes from here.
  NotaOf out{text(h, "noNota"), text(h, "supplierNama"), {}};
  if (auto nota = book.load("notas", text(h, "referensiId"))) {
    out.no_nota = text(*nota, "noNota");
    out.tanggal = day_part(text(*nota, "tanggalNota"));
    // The supplier's current name replaces the copied one only when that record loads; otherwise
    // the name from the history row stays.
    if (auto s = book.load("suppliers", text(*nota, "supplierId"))) out.supplier = text(*s, "nama");
  }
  return out;
}

// Lets a reader of the answer test for null alone instead of both null and an empty text.
json text_or_null(const std::string& s) { return s.empty() ? json() : json(s); }

// The dash appears only between two parts: "Gaji" and "Mei" give "Gaji — Mei", while one part
// alone stands without it. Two empty parts give an empty text, which the reports turn into null.
std::string joined(const json& h) {
  const std::string a = text(h, "kategoriNama"), b = text(h, "keterangan");
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " — " + b;
}

// The berita acara whose reconciliation is finished and whose period ends in the month.
std::vector<json> finished_ba(Book& book, const Period& p) {
  // The end day alone picks the month, so a period from 2024-04-28 to 2024-05-04 counts fully in
  // May and not at all in April. A record without an end day is in no month.
  std::vector<json> out;
  for (auto& ba : book.all("berita-acaras"))
    if (text(ba, "statusRekonsiliasi") == "selesai" && p.holds(day_part(text(ba, "periodeAkhir"))))
      out.push_back(std::move(ba));
  return out;
}

// Prefers the mill's current name and falls back on the copy in the berita acara when the mill
// can't be loaded.
std::string mill_name(Book& book, const json& ba) {
  auto mill = book.load("mills", text(ba, "millId"));
  return mill ? text(*mill, "nama") : text(ba, "millNama");
}

// Both tests are needed: an entry still marked "aktif" with nothing left to pay is not open, and
// so adds neither to the outstanding sums nor to the counts of active entries.
bool open_entry(const json& e) { return text(e, "status") == "aktif" && number(e, "nominalSisa") > 0; }

// Does not filter by status. Callers that value the assets test for "aktif" themselves, while
// list_aset needs the sold and broken ones too.
std::vector<json> live_assets(Book& book) { return book.all(kAset); }

double active_assets(const std::vector<json>& assets) {
  double s = 0;
  for (const auto& a : assets)
    if (text(a, "status") == "aktif") s += number(a, "nominal");
  return s;
}

Answer answered(json data) { return {200, ok_envelope(std::move(data))}; }

}  // namespace

// ---- the reports -------------------------------------------------------------------------------------

Answer report_arus_kas(KasCall& c) {
  bool given = false;
  auto p = query_period(c, given);
  if (!p) return bad_period();
  const Flow f = flow_in(c.book, *p);
  // The net amounts of the sections add up to the total's net. With modal 300, nota 200, opex 20
  // and lain_keluar 5, the operations give -220, the funding 300 and the rest -5, which makes 75,
  // the same as 300 - 225. A new kind of movement needs a place both here and in Flow's totals.
  return answered({{"periode", p->first},
                   {"operasi",
                    {{"masuk", {{"uangMillManual", f.mill_manual}, {"uangMillBa", f.mill_ba}}},
                     {"keluar", {{"pembayaranNota", f.nota}, {"pengeluaranOperasional", f.opex}}},
                     {"bersih", f.mill_manual + f.mill_ba - f.nota - f.opex}}},
                   {"investasi", section(0, 0)},
                   {"pendanaan", {{"masuk", {{"modalMasuk", f.modal}}}, {"bersih", f.modal}}},
                   {"lainnya", section(f.lain_masuk, f.lain_keluar)},
                   {"total", totals(f)}});
}

Answer report_arus_kas_rincian(KasCall& c) {
  bool given = false;
  auto p = query_period(c, given);
  if (!p) return bad_period();
  json modal = json::array(), keluar = json::array();
  double modal_total = 0, keluar_total = 0;
  for (const auto& h : rows_where(c.book, [&](const std::string& d) { return p->holds(d); })) {
    const Movement m = movement_of(h);
    const std::string day = day_part(text(h, "tanggal"));
    if (m.kind == Kind::Modal) {
      modal.push_back({{"tanggal", day}, {"keterangan", h.value("keterangan", json())}, {"jumlah", m.amount}});
      modal_total += m.amount;
    } else if (m.kind == Kind::LainMasuk) {
      // A counted surplus comes in without being capital: it stays in the totals only.
    } else if (m.kind != Kind::None) {
      // Nota, Opex and LainKeluar are what is left here, so keluar_total matches the total outflow
      // of report_arus_kas for the same month. A realisation's shortage is listed too, as a
      // positive amount.
      const std::string jenis = text(h, "jenis");
      std::string keterangan = joined(h);
      if (m.kind == Kind::Nota) {
        const NotaOf n = nota_of(c.book, h);
        // Only a known supplier replaces the text, for example with "NT-202404-001 — Budi
        // Santoso". Without a nota number the joined text takes its place before the supplier.
        if (!n.supplier.empty())
          keterangan = fmt::format("{} — {}", n.no_nota.empty() ? keterangan : n.no_nota, n.supplier);
      } else if (jenis == "transfer_internal" && !text(h, "namaRelasi").empty()) {
        // Puts the receiver first, as in "Toko Tani Sejahtera — Titip beli pupuk", and leaves out
        // the dash when there is no note.
        keterangan = keterangan.empty() ? text(h, "namaRelasi") : text(h, "namaRelasi") + " — " + keterangan;
      }
      keluar.push_back({{"tanggal", day},
                        // Money sent out of the books is named as the server's transfer.
                        {"jenis", jenis == "transfer_internal" ? std::string("transfer") : jenis},
                        {"keterangan", text_or_null(keterangan)},
                        {"metode", text_or_null(text(h, "metodeBayar"))},
                        {"jumlah", m.amount}});
      keluar_total += m.amount;
    }
  }
  // Taken before the array is moved into the answer, after which its size could no longer be
  // relied on.
  const auto count = static_cast<long>(modal.size());
  return answered({{"periode", p->first},
                   {"masuk",
                    {{"modal", {{"total", modal_total}, {"count", count}, {"items", std::move(modal)}}},
                     {"mill", {{"total", 0}, {"count", 0}, {"items", json::array()}}}}},
                   {"keluar", {{"total", keluar_total}, {"items", std::move(keluar)}}}});
}

Answer report_laba_rugi(KasCall& c) {
  bool given = false;
  auto p = query_period(c, given);
  if (!p) return bad_period();
  const Flow f = flow_in(c.book, *p);
  const auto done = finished_ba(c.book, *p);
  json out{{"periode", p->first}, {"cash", statement(f)}, {"rincian", {{"countBaSelesai", done.size()}}}};
  // The accrual part is left out entirely when no berita acara was finished for the month, so a
  // reader must test for the member and not for a zero.
  if (!done.empty()) {
    double dpp = 0, tagihan = 0;
    for (const auto& ba : done) {
      const BaTotals t = ba_totals(c.book, ba);
      // Only dpp counts as accrual income; the full billed total is shown beside it and stays out
      // of the profit. The costs are still the cash ones: dpp 100, nota 60 and opex 10 give a net
      // profit of 30.
      dpp += static_cast<double>(t.dpp);
      tagihan += static_cast<double>(t.total);
    }
    out["akrual"] = {{"pendapatan", dpp},
                     {"hpp", f.nota},
                     {"labaKotor", dpp - f.nota},
                     {"opex", f.opex},
                     {"labaBersih", dpp - f.nota - f.opex}};
    out["rincian"]["pendapatanAkrualTotalTagihan"] = tagihan;
  }
  return answered(std::move(out));
}

Answer report_laba_rugi_rincian(KasCall& c) {
  bool given = false;
  auto p = query_period(c, given);
  if (!p) return bad_period();
  json hpp = json::array(), opex = json::array(), akrual = json::array();
  double hpp_total = 0, opex_total = 0, dpp_total = 0;
  // Uses the same rows and kinds as report_laba_rugi, so the two totals here equal its hpp and
  // opex. Capital, corrections and transfers are passed over because they are not part of the
  // profit.
  for (const auto& h : rows_where(c.book, [&](const std::string& d) { return p->holds(d); })) {
    const Movement m = movement_of(h);
    const std::string day = day_part(text(h, "tanggal"));
    if (m.kind == Kind::Nota) {
      const NotaOf n = nota_of(c.book, h);
      hpp.push_back({{"tanggal", day},
                     {"noNota", text_or_null(n.no_nota)},
                     {"supplier", text_or_null(n.supplier)},
                     {"metode", text_or_null(text(h, "metodeBayar"))},
                     {"jumlah", m.amount}});
      hpp_total += m.amount;
    } else if (m.kind == Kind::Opex) {
      opex.push_back({{"tanggal", day},
                      {"keterangan", text_or_null(joined(h))},
                      {"metode", text_or_null(text(h, "metodeBayar"))},
                      {"jumlah", m.amount}});
      opex_total += m.amount;
    }
  }
  for (const auto& ba : finished_ba(c.book, *p)) {
    const BaTotals t = ba_totals(c.book, ba);
    akrual.push_back({{"beritaAcaraId", text(ba, "id")},
                      {"periodeAwal", ba.value("periodeAwal", json())},
                      {"periodeAkhir", ba.value("periodeAkhir", json())},
                      {"mill", text_or_null(mill_name(c.book, ba))},
                      {"dpp", t.dpp},
                      {"totalTagihan", t.total}});
    // Sums the same records as the accrual income of report_laba_rugi, so both reports show the
    // same figure for a month.
    dpp_total += static_cast<double>(t.dpp);
  }
  const auto n_hpp = static_cast<long>(hpp.size()), n_opex = static_cast<long>(opex.size()),
             n_ba = static_cast<long>(akrual.size());
  return answered({{"periode", p->first},
                   {"hpp", {{"total", hpp_total}, {"count", n_hpp}, {"items", std::move(hpp)}}},
                   {"opex", {{"total", opex_total}, {"count", n_opex}, {"items", std::move(opex)}}},
                   {"pendapatanAkrual", {{"totalDpp", dpp_total}, {"count", n_ba}, {"items", std::move(akrual)}}}});
}

Answer report_neraca(KasCall& c) {
  bool given = false;
  auto p = query_period(c, given);
  if (!p) return bad_period();
  const Flow f = flow_in(c.book, *p);
  // Closing cash is the opening cash plus the month's net flow, so it equals the opening cash of
  // the next month as long as the history does not change.
  const double kas_awal = opening_cash(c.book, *p), kas = kas_awal + f.bersih();
  const auto assets = live_assets(c.book);
  json aset_list = json::array();
  for (const auto& a : assets)
    if (text(a, "status") == "aktif")
      aset_list.push_back({{"nama", text(a, "nama")}, {"nominal", number(a, "nominal")}});
  // The same asset value goes into the assets and into the opening capital below, so it cancels
  // out in selisih.
  const double lainnya = active_assets(assets);
  double utang = 0, piutang = 0;
  for (const auto& e : c.book.all(kLedgerPath))
    if (open_entry(e)) (text(e, "jenis") == "utang" ? utang : piutang) += number(e, "nominalSisa");
  // The month opens with what its cash and its assets are worth; what the month adds is the
  // capital drawn and the profit. Earlier months' retained profit is not worked out, and the
  // ledger is not cut at the snapshot day, so a difference may remain.
  const double modal_awal = kas_awal + lainnya, laba = f.laba_bersih();
  // What selisih keeps is lain_masuk - lain_keluar + piutang - utang. Take opening cash 50, assets
  // 100, modal 300, nota 200, opex 20, lain_keluar 5, piutang 10 and utang 25: cash is 125, total
  // assets 235, profit -220 and capital 230, so selisih is 235 - 25 - 230 = -20.
  const double aset_total = kas + lainnya + piutang, modal_total = modal_awal + f.modal + laba;
  return answered(
      {{"periode", p->first},
       {"asOf", p->as_of},
       {"selisih", aset_total - utang - modal_total},
       {"aset", {{"kas", kas}, {"bank", 0}, {"asetLainnya", lainnya}, {"piutang", piutang}, {"total", aset_total}}},
       {"kewajiban", {{"utang", utang}, {"total", utang}}},
       {"modal", {{"modalAwal", modal_awal}, {"setoranModal", f.modal}, {"labaPeriode", laba}, {"total", modal_total}}},
       {"rincian",
        {{"kasTunaiAwal", kas_awal},
         {"arusBersih", f.bersih()},
         {"bank", json::array()},
         {"asetLainnya", std::move(aset_list)}}}});
}

Answer report_ringkasan(KasCall& c) {
  bool given = false;
  auto p = query_period(c, given);
  if (!p) return bad_period();
  const Flow f = flow_in(c.book, *p);
  const auto assets = live_assets(c.book);
  json aktif = json::array();
  for (const auto& a : assets)
    if (text(a, "status") == "aktif") aktif.push_back(a);
  // Both sides are filled with zeros first, so the answer has the same shape when the ledger is
  // empty and the loop can add to members that exist.
  json sides = json::object();
  for (const char* jenis : {"utang", "piutang"})
    sides[jenis] = {{"totalOutstanding", 0}, {"countAktif", 0}, {"countLunas", 0}};
  std::vector<json> due;
  // Counted from today and not from the asked period, as are the ledger sums below. There is no
  // lower limit, so entries already overdue are listed as well.
  const std::string soon = day_from(days_of(today_local()) + 30);
  for (const auto& e : c.book.all(kLedgerPath)) {
    const std::string jenis = text(e, "jenis");
    // Must come before sides[jenis], because the index operator would add a new member to the
    // answer for an unknown jenis.
    if (jenis != "utang" && jenis != "piutang") continue;
    json& s = sides[jenis];
    if (open_entry(e)) {
      s["totalOutstanding"] = number(s, "totalOutstanding") + number(e, "nominalSisa");
      s["countAktif"] = s["countAktif"].get<int>() + 1;
      const std::string jt = day_part(text(e, "jatuhTempo"));
      if (valid_date(jt) && jt <= soon)
        due.push_back({{"id", text(e, "id")},
                       {"pihakNama", e.value("pihakNama", json())},
                       {"jenis", jenis},
                       {"nominalSisa", number(e, "nominalSisa")},
                       {"jatuhTempo", jt}});
    } else if (text(e, "status") == "lunas") {
      s["countLunas"] = s["countLunas"].get<int>() + 1;
    }
  }
  // The earliest due day comes first, which puts the longest overdue entry at the top.
  std::stable_sort(due.begin(), due.end(),
                   [](const json& a, const json& b) { return text(a, "jatuhTempo") < text(b, "jatuhTempo"); });
  json sheet = std::move(sides);
  sheet["jatuhTempoSegera"] = due;
  return answered(
      {{"periode", p->first},
       {"modalPeriode", {{"totalAsetNonKas", active_assets(assets)}, {"asetNonKas", std::move(aktif)}}},
       {"arusKas",
        {{"countTransaksi", f.count}, {"totalMasuk", f.masuk()}, {"totalKeluar", f.keluar()}, {"bersih", f.bersih()}}},
       {"utangPiutang", std::move(sheet)},
       // No documents are kept yet.
       {"dokumen", {{"perKategori", json::object()}, {"recent", json::array()}}}});
}

Answer report_aging(KasCall& c) {
  const auto q = query_options(c.query);
  std::string as_of = today_local();
  if (auto it = q.find("as_of"); it != q.end() && !it->second.empty()) {
    if (!valid_date(it->second)) return bad("as_of harus berformat yyyy-MM-dd");
    as_of = it->second;
  }
  struct Bucket {
    const char* key;
    long upto;
  };
  // Must stay in rising order, since the search below stops at the first limit that fits. The last
  // limit is beyond any real age in days and catches the rest.
  constexpr Bucket kBuckets[] = {{"0_30", 30}, {"31_60", 60}, {"61_90", 90}, {"90_plus", 1L << 30}};
  json out{{"asOf", as_of}};
  for (const char* jenis : {"utang", "piutang"}) {
    json side{{"totalOutstanding", 0}, {"countAktif", 0}};
    for (const auto& b : kBuckets) side[b.key] = {{"count", 0}, {"total", 0}};
    out[jenis] = std::move(side);
  }
  std::vector<json> items;
  const long snapshot = days_of(as_of);
  for (const auto& e : c.book.all(kLedgerPath)) {
    const std::string jenis = text(e, "jenis"), terjadi = day_part(text(e, "tanggalTerjadi"));
    // Entries that began after the snapshot day are left out, so the age below is never negative.
    // The date check has to come before days_of, which would throw on an unreadable day.
    if (!open_entry(e) || (jenis != "utang" && jenis != "piutang") || !valid_date(terjadi) || terjadi > as_of) continue;
    // From 2024-04-20 to 2024-05-31 is 41 days, which is over 30 and within 60 and so lands in
    // "31_60". An age of exactly 30 still belongs to "0_30".
    const long umur = snapshot - days_of(terjadi);
    const char* bucket = kBuckets[3].key;
    for (const auto& b : kBuckets)
      if (umur <= b.upto) {
        bucket = b.key;
        break;
      }
    const double sisa = number(e, "nominalSisa");
    json& side = out[jenis];
    side["totalOutstanding"] = number(side, "totalOutstanding") + sisa;
    side["countAktif"] = side["countAktif"].get<int>() + 1;
    side[bucket]["count"] = side[bucket]["count"].get<int>() + 1;
    side[bucket]["total"] = number(side[bucket], "total") + sisa;
    items.push_back({{"id", text(e, "id")},
                     {"pihakNama", e.value("pihakNama", json())},
                     {"jenis", jenis},
                     {"pihakType", e.value("pihakType", json())},
                     {"umurHari", umur},
                     {"bucket", bucket},
                     {"nominalSisa", sisa}});
  }
  // Oldest entries first, across both kinds; equal ages keep the order of the ledger.
  std::stable_sort(items.begin(), items.end(),
                   [](const json& a, const json& b) { return a["umurHari"].get<long>() > b["umurHari"].get<long>(); });
  out["items"] = items;
  return answered(std::move(out));
}

// Notas whose last payment left a small remainder written off, in the month of that payment
// (every month without a period).
Answer report_anggap_lunas(KasCall& c) {
  bool given = false;
  auto p = query_period(c, given);
  if (!p) return bad_period();
  json items = json::array();
  double total = 0;
  for (const auto& nota : c.book.all("notas")) {
    if (!nota.contains("pembayaran") || !nota["pembayaran"].is_array()) continue;
    for (const auto& pay : nota["pembayaran"]) {
      // A payment without a verifiedAt stamp is not reported, even when it is marked as settling
      // the nota.
      if (!truth(pay, "anggapLunas") || pay.value("verifiedAt", json()).is_null()) continue;
      if (given && !p->holds(day_part(text(pay, "tanggalBayar")))) continue;
      // The written-off amount is not on the payment itself: it is the sum of the nota's "Anggap
      // Lunas" cuts that carry this payment's id. Other cuts and those of other payments stay out,
      // and a payment without such a cut is skipped.
      double selisih = 0;
      for (const auto& cut : nota.value("potongan", json::array()))
        if (text(cut, "pembayaranId") == text(pay, "id") && text(cut, "jenisPotongan") == "Anggap Lunas")
          selisih += number(cut, "nominal");
      if (selisih <= 0) continue;
      std::string supplier;
      if (auto s = c.book.load("suppliers", text(nota, "supplierId"))) supplier = text(*s, "nama");
      // The bill is rebuilt from its parts: 995000 paid and 5000 written off show a tagihan of
      // 1000000. Other cuts on the nota are not part of it.
      const double dibayar = number(nota, "totalTerbayar");
      items.push_back({{"notaId", text(nota, "id")},
                       {"tanggalNota", text_or_null(day_part(text(nota, "tanggalNota")))},
                       {"noNota", nota.value("noNota", json())},
                       {"supplier", text_or_null(supplier)},
                       {"tagihan", dibayar + selisih},
                       {"dibayar", dibayar},
                       {"selisih", selisih}});
      total += selisih;
    }
  }
  const auto count = static_cast<long>(items.size());
  // The period is null when none was asked for, although query_period filled in the current month.
  // The limit is only reported here and filters nothing.
  return answered({{"periode", given ? json(p->first) : json()},
                   {"count", count},
                   {"totalSelisih", total},
                   {"toleransi", kWriteOffLimit},
                   {"items", std::move(items)}});
}

// The months the books hold movements in, newest first.
Answer report_periode_available(KasCall& c) {
  // The set drops repeated months, and its reversed order puts the newest first, since the texts
  // sort as dates.
  std::set<std::string, std::greater<>> months;
  // Any history row with a readable date counts, even one that movement_of ignores, so a listed
  // month can still have no counted movement in its reports.
  for (const auto& h : c.book.all(kHistoryPath))
    if (const std::string d = day_part(text(h, "tanggal")); valid_date(d)) months.insert(d.substr(0, 8) + "01");
  return answered(json(std::vector<std::string>(months.begin(), months.end())));
}

// ---- the non-cash assets -------------------------------------------------------------------------------

namespace {

// The members a write may set, checked; `partial`: only those given (an update).
std::optional<Answer> asset_fields(const json& b, bool partial, json& out) {
  // Only checked members are copied to `out`, so nothing else in the request body reaches the
  // record. The first failed check returns its answer and the caller must then drop `out`; an
  // empty result means the fields may be written.
  out = json::object();
  if (!partial || b.contains("nama")) {
    if (!b.contains("nama") || !b["nama"].is_string()) return bad("Nama aset wajib diisi");
    std::string nama = b["nama"].get<std::string>();
    // A name made only of blanks is erased whole, as the search gives npos. The next line then
    // gets npos too, and adding one wraps it to 0, which is harmless on an empty text.
    nama.erase(0, nama.find_first_not_of(" \t\r\n"));
    nama.erase(nama.find_last_not_of(" \t\r\n") + 1);
    if (nama.empty()) return bad("Nama aset wajib diisi");
    if (nama.size() > 200) return bad("Nama aset paling panjang 200 karakter");
    out["nama"] = nama;
  }
  if (!partial || b.contains("nominal")) {
    auto it = b.find("nominal");
    if (it == b.end() || !it->is_number() || !std::isfinite(it->get<double>()))
      return bad("Nominal wajib berupa angka");
    // Amounts are kept whole: 1499.5 becomes 1500. The upper limit below lies under 2^53, up to
    // which a double holds each whole number exactly.
    const double v = std::round(it->get<double>());
    if (v < 0) return bad("Nominal harus >= 0");
    if (v > 9e15) return bad("Nominal terlalu besar");
    out["nominal"] = v;
  }
  if (b.contains("tanggalPerolehan")) {
    if (!null_or_text(b, "tanggalPerolehan")) return bad("tanggalPerolehan harus berformat yyyy-MM-dd");
    // Null also reads as an empty text here, so both null and "" clear the date. A stamp such as
    // "2022-03-15T00:00" is accepted and stored as its day alone.
    const std::string t = text(b, "tanggalPerolehan");
    // An empty date is no date.
    if (t.empty()) out["tanggalPerolehan"] = nullptr;
    else if (!valid_date(day_part(t)) || (t.size() > 10 && t[10] != 'T'))
      return bad("tanggalPerolehan harus berformat yyyy-MM-dd");
    else out["tanggalPerolehan"] = day_part(t);
  } else if (!partial) {
    out["tanggalPerolehan"] = nullptr;
  }
  if (b.contains("status") || !partial) {
    // A missing or null status means "aktif", but a value of another type reads as empty text and
    // is refused by the check that follows.
    const std::string s = b.contains("status") && !b["status"].is_null() ? text(b, "status") : "aktif";
    if (!kAsetStatus.count(s)) return bad("Status harus aktif, dijual, rusak atau dihapus");
    out["status"] = s;
  }
  if (b.contains("keterangan") || !partial) {
    if (!null_or_text(b, "keterangan")) return bad("Keterangan harus berupa teks");
    const std::string k = text(b, "keterangan");
    if (k.size() > 2000) return bad("Keterangan paling panjang 2000 karakter");
    out["keterangan"] = k.empty() ? json() : json(k);
  }
  return std::nullopt;
}

Answer from_records(Answer a) {
  // Drops the embedded parts so that a write answers with the same plain record as read_aset. A
  // refusal has its own body and passes through untouched.
  if (a.status < 300 && a.body.contains("data") && a.body["data"].is_object()) a.body["data"].erase("_embed");
  return a;
}

// The id is encoded so that a slash or blank in it can't change the path. The route must supply an
// id, as at(0) throws without one.
std::string one(const KasCall& c) { return "/" + std::string(kAset) + "/" + pct_encode(c.ids.at(0)); }

}  // namespace

Answer list_aset(KasCall& c) {
  // The page writes its query as a form does: a blank is "+".
  std::string query(c.query);
  // Done on an own copy and before the query is split. A plus sent as %2B contains no "+" at this
  // point and is left as it is.
  std::replace(query.begin(), query.end(), '+', ' ');
  const auto q = query_options(query);
  std::string search, status;
  std::uint64_t limit = 100;
  if (auto it = q.find("search"); it != q.end()) search = lower_ascii(it->second);
  // An empty value and "all" both mean no filter; any other unknown state is refused instead of
  // giving an empty list.
  if (auto it = q.find("status"); it != q.end() && !it->second.empty() && it->second != "all") {
    if (!kAsetStatus.count(it->second)) return bad("Status harus aktif, dijual, rusak atau dihapus");
    status = it->second;
  }
  if (auto it = q.find("limit"); it != q.end()) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(it->second.c_str(), &end, 10);
    // The whole value must be read as a number, so "12a" is refused, and so is anything longer
    // than six characters. A larger number that passes is lowered to 500.
    if (it->second.empty() || !end || *end != '\0' || it->second.size() > 6) return bad("limit harus bilangan bulat");
    limit = std::min<std::uint64_t>(n, 500);
  }
  std::vector<json> rows;
  for (auto& a : live_assets(c.book)) {
    if (!status.empty() && text(a, "status") != status) continue;
    // Matches the name or the note, with both sides lowered, so "hilux" finds "Mobil Hilux 2022".
    // Only ASCII letters lose their case.
    if (!search.empty() && lower_ascii(text(a, "nama")).find(search) == std::string::npos &&
        lower_ascii(text(a, "keterangan")).find(search) == std::string::npos)
      continue;
    rows.push_back(std::move(a));
  }
  // Counted before the cut, so the page can tell that more exist: 130 matches with a limit of 100
  // give a total of 130 and 100 rows.
  const std::uint64_t total = rows.size();
  if (rows.size() > limit) rows.resize(limit);
  return answered({{"data", std::move(rows)}, {"meta", {{"total", total}, {"limit", limit}}}});
}

Answer read_aset(KasCall& c) {
  // load gives nothing for any answer but 200, so whatever the reason, the caller is told that the
  // asset was not found.
  auto a = c.book.load(kAset, c.ids.at(0));
  if (!a) return missing("Aset tidak ditemukan");
  return answered(std::move(*a));
}

Answer create_aset(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  json rec;
  // In full mode the name and the amount are required and the rest gets defaults: no date, "aktif"
  // and no note.
  if (auto r = asset_fields(*c.body, false, rec)) return *r;
  return from_records(c.book.rest.handle("POST", "/" + std::string(kAset), "", rec.dump(), c.who));
}

Answer update_aset(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  // Looked up before the fields are checked, so an unknown id is answered as not found even when
  // the body is wrong too.
  if (!c.book.load(kAset, c.ids.at(0))) return missing("Aset tidak ditemukan");
  json rec;
  if (auto r = asset_fields(*c.body, true, rec)) return *r;
  return from_records(c.book.rest.handle("PUT", one(c), "", rec.dump(), c.who));
}

Answer delete_aset(KasCall& c) {
  if (!c.book.load(kAset, c.ids.at(0))) return missing("Aset tidak ditemukan");
  return c.book.rest.handle("DELETE", one(c), "", "", c.who);
}

// ---- the demo ----------------------------------------------------------------------------------------

void seed_demo_reports(Records& records) {
  // The demo has no caller, so its records are stamped with this actor; it must outlive `book`,
  // which holds only a reference to it.
  const Actor system{"system", "System", {}};
  Book book{records, system};
  // Read once so that the records share one creation stamp and the ledger dates count from the
  // same day.
  const std::string now = now_stamp(), today = today_local();
  Writes w;
  const std::string ids[] = {"7d2e4f10-3a5b-4c6d-8e9f-0a1b2c3d4e01", "7d2e4f10-3a5b-4c6d-8e9f-0a1b2c3d4e02",
                             "7d2e4f10-3a5b-4c6d-8e9f-0a1b2c3d4e03"};
  w.emplace_back(kAset, created({{"id", ids[0]},
                                 {"nama", "Mobil Hilux 2022"},
                                 {"nominal", 450000000},
                                 {"tanggalPerolehan", "2022-03-15"},
                                 {"status", "aktif"},
                                 {"keterangan", "BM 8821 KA, operasional lapangan"}},
                                system, now));
  w.emplace_back(kAset, created({{"id", ids[1]},
                                 {"nama", "Timbangan Digital 40 Ton"},
                                 {"nominal", 185000000},
                                 {"tanggalPerolehan", "2023-07-01"},
                                 {"status", "aktif"},
                                 {"keterangan", "Peron Sungai Mandau"}},
                                system, now));
  // Broken, so it is listed but adds nothing to the asset value, which for the demo is 450000000 +
  // 185000000 = 635000000.
  w.emplace_back(kAset, created({{"id", ids[2]},
                                 {"nama", "Komputer Kantor"},
                                 {"nominal", 12500000},
                                 {"tanggalPerolehan", "2021-11-20"},
                                 {"status", "rusak"},
                                 {"keterangan", nullptr}},
                                system, now));

  // Debts and receivables of different ages, one due soon and one overdue.
  const long t = days_of(today);
  // Dates are offsets from today, so the entries keep their age groups whenever the demo is
  // seeded. A negative `due` lies in the past, and none leaves the due day null.
  auto entry = [&](const char* id, const char* jenis, const char* type, const char* pihak_id, const char* nama,
                   double nominal, long age, std::optional<long> due, const char* note) {
    return created({{"id", id},
                    {"jenis", jenis},
                    {"pihakType", type},
                    {"pihakId", pihak_id},
                    {"pihakNama", nama},
                    {"nominalAwal", nominal},
                    {"nominalSisa", nominal},
                    {"status", "aktif"},
                    {"sumber", "manual"},
                    {"tanggalTerjadi", day_from(t - age)},
                    {"jatuhTempo", due ? json(day_from(t + *due)) : json()},
                    {"keterangan", note},
                    {"pembayaran", json::array()}},
                   system, now);
  };
  // The three entries cover different cases: ages 40, 12 and 100 fall in "31_60", "0_30" and
  // "90_plus". The first is due in 5 days and the second 3 days ago, so both show as due soon; the
  // third has no due day.
  w.emplace_back(kLedgerPath,
                 entry("9b3c5d70-1e2f-4a3b-8c4d-5e6f7a8b9c01", "utang", "mill", "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c13",
                       "PKS Duri Raya", 25000000, 40, 5, "Kelebihan transfer mill"));
  w.emplace_back(kLedgerPath,
                 entry("9b3c5d70-1e2f-4a3b-8c4d-5e6f7a8b9c02", "piutang", "supplier",
                       "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b22", "Siti Aminah", 7500000, 12, -3, "Dana talangan pupuk"));
  w.emplace_back(kLedgerPath, entry("9b3c5d70-1e2f-4a3b-8c4d-5e6f7a8b9c03", "piutang", "mill",
                                    "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c12", "PKS Kandis Jaya", 3200000, 100,
                                    std::nullopt, "Selisih timbang lama"));

  // Last month: capital drawn, notas paid, expenses and a transfer out, all spent by the month's
  // end; each day is closed, so the days after it take cash writes as before.
  std::tm tm{};
  const std::time_t tt = std::time(nullptr);
  localtime_r(&tt, &tm);
  // tm_mon counts from 0, so its value is already last month's number counted from 1: in May it is
  // 4, for April. In January it is 0, which the next line turns into December of the year before.
  int y = tm.tm_year + 1900, m = tm.tm_mon;  // m: last month, 1-based
  if (m == 0) m = 12, --y;
  // The days used below go no further than 24, so they exist in each month, February included.
  auto day = [&](int d) { return fmt::format("{:04}-{:02}-{:02}", y, m, d); };
  auto row = [&](int d, const char* jenis, double jumlah, json extra) {
    json r = created({{"id", new_uuid()},
                      {"tanggal", day(d)},
                      {"jenis", jenis},
                      {"kategoriAlokasiModalId", nullptr},
                      {"jumlah", jumlah},
                      {"sisa", 0},
                      {"debit", std::string(jenis) == "ambil_modal" ? jumlah : 0.0},
                      {"kredit", std::string(jenis) == "ambil_modal" ? 0.0 : jumlah}},
                     system, now);
    // Applied last, so a member in `extra` replaces one of the same name set above. It adds what
    // depends on the jenis, such as the payment method or the reference.
    r.update(extra);
    return r;
  };
  // Collects each day that gets a row, so that a day is closed once however many rows it has.
  std::set<std::string> days;
  auto add = [&](int d, const char* jenis, double jumlah, json extra) {
    w.emplace_back(kHistoryPath, row(d, jenis, jumlah, std::move(extra)));
    days.insert(day(d));
  };
  for (const auto& [d, jumlah] :
       std::initializer_list<std::pair<int, double>>{{3, 120000000}, {12, 100000000}, {21, 80000000}}) {
    const std::string id = new_uuid();
    w.emplace_back("kas/modal", created({{"id", id},
                                         {"tanggal", day(d)},
                                         {"jumlah", jumlah},
                                         {"sisa", 0},
                                         {"bankAccountId", nullptr},
                                         {"keterangan", "Modal kerja"},
                                         {"bukti", "/uploads/modal/bukti-demo.jpg"}},
                                        system, now));
    // The history row carries the modal record's id. Both are needed: the cash reports read only
    // the history, and the modal record alone would not show in them.
    add(d, "ambil_modal", jumlah, {{"referensiId", id}, {"referensiType", "modal"}, {"keterangan", "Modal kerja"}});
  }
  int n = 0;
  for (const auto& [d, supplier, jumlah, metode] :
       std::initializer_list<std::tuple<int, const char*, double, const char*>>{
           {4, "Budi Santoso", 48750000, "cash"},
           {8, "Siti Aminah", 36200000, "transfer"},
           {13, "Hendra Gunawan", 52400000, "cash"},
           {17, "Koperasi Tani Maju", 61850000, "transfer"},
           {24, "Budi Santoso", 44300000, "cash"}}) {
    // Numbered by the running count within last month, so the first one of April 2024 is
    // "NT-202404-001".
    const std::string no = fmt::format("NT-{:04}{:02}-{:03}", y, m, ++n);
    add(d, "pembayaran_nota", jumlah,
        {{"metodeBayar", metode},
         {"noNota", no},
         {"supplierNama", supplier},
         {"referensiType", "nota"},
         {"keterangan", "Pembayaran nota " + no}});
  }
  for (const auto& [d, kategori, jumlah, metode] :
       std::initializer_list<std::tuple<int, const char*, double, const char*>>{
           {5, "Gaji", 12500000, "transfer"}, {10, "BBM", 3400000, "cash"}, {20, "Listrik & Air", 1850000, "transfer"}})
    add(d, "pengeluaran_operasional", jumlah,
        {{"metodeBayar", metode},
         {"kategoriNama", kategori},
         {"keterangan", nullptr},
         {"referensiType", "operasional"}});
  // Counts as another outflow and is shown in the cash details as "transfer", with the receiver's
  // name before the note.
  add(15, "transfer_internal", 5000000,
      {{"metodeBayar", "transfer"}, {"namaRelasi", "Toko Tani Sejahtera"}, {"keterangan", "Titip beli pupuk"}});
  for (const auto& d : days)
    w.emplace_back(kClosedPath, created({{"id", d},
                                         {"tanggal", d},
                                         {"saldoAkhir", 0},
                                         {"closedAt", now},
                                         {"closedBy", "system"},
                                         {"closedByNama", "System"},
                                         {"otomatis", true}},
                                        system, now));
  // Nothing is stored before this point: the lambdas and loops above only collect, and the records
  // go in as one transaction.
  book.commit(w);
}

}  // namespace standin
