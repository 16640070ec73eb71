// The dashboard and the local reports over an office's two years: 10,000 notas and 20,000
// deliveries, 20 mills, 300 suppliers, 2,000 credits, 1,000 berita acara, a day's cash rows;
// offline, so the cash accounts answer empty. Each report is timed beside a bare prepared
// aggregate (COUNT and SUM, stepped without JSON) over the same rows.
#include "application/laporan/laporan.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>

using namespace cvv;
using json::Json;
namespace lap = application::laporan;

namespace {

// Steps back in spans of 24 hours and prints the local calendar date, such as 2026-01-31. That
// text is ten characters and a terminator, so the 16-byte buffer has room. The stored rows and the
// report ranges both take their dates from here, which keeps them on one calendar.
std::string day_before(int days) {
  const auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(24 * days));
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// One filled client shared by every benchmark here. A failed step leaves its reason in error
// instead of throwing, and the timing helpers check error before they touch the services.
struct ReportWorld {
  test::Standin& server = test::Standin::shared();
  // Members are built in the order they are declared: the server first, because its address goes
  // into the options, then the services, whose own start-up error is copied into error below.
  test::TestServices svc{{.url = server.url()}};
  std::string error = svc.error;

  ReportWorld() {
    // Drops every log line, so that writing logs is not part of the measured time.
    log::set_sink([](log::Stream, std::string_view) {});
    if (server.url().empty()) {
      error = "stand-in did not start";
      return;
    }
    if (!error.empty()) return;
    server.control({{"action", "wipe"}});
    svc.s.network->check_and_update();
    // Must come before fill(), which inserts into the tables of the server's schema.
    if (auto ready = svc.sign_in_with_server_schema("owner", test::Standin::kPassword); !ready) {
      error = ready.error();
      return;
    }
    if (!fill()) error = "fill failed";
    // Swapped in only now, because the sign-in above needs the server. The fixed false answer
    // replaces the real health check, and the call below runs the check once on the new service
    // before any report reads from it.
    svc.s.network =
        std::make_shared<network_service::NetworkService>(server.url(), std::make_shared<test::FixedHealth>(false));
    svc.s.network->check_and_update();
  }

  // Fills all tables in one transaction, parents before the rows that name them. Since &= does not
  // short-circuit, a failed insert does not stop the later ones; it clears ok, and the transaction
  // body then ends in an error.
  bool fill() {
    auto filled = db::with_transaction(svc.store(), [&](db::Connection& c) -> Result<void> {
      auto run = [&](const char* sql, const db::Params& p) { return c.execute(sql, p).has_value(); };
      bool ok = true;
      // Ids are padded to a fixed width, and the later loops must build them with the same width:
      // delivery 23 writes 23 % 20 as mill-03, which has to match the id made here.
      for (int m = 0; m < 20; ++m)
        ok &= run("INSERT INTO mills (id, kode, nama) VALUES (?, ?, ?)",
                  {fmt::format("mill-{:02}", m), fmt::format("PKS-{:02}", m), fmt::format("Mill {}", m)});
      for (int s = 0; s < 300; ++s)
        ok &= run("INSERT INTO suppliers (id, nama) VALUES (?, ?)",
                  {fmt::format("sup-{:03}", s), fmt::format("Supplier {}", s)});
      // Integer division spreads the notas over 730 days, 13 or 14 a day: n = 0 to 13 give day 0,
      // n = 14 gives 10220 / 10000 = 1, and n = 9999 gives 729. Every sixth nota is lunas and
      // carries its value less the deduction as paid: n = 5 has 3600005 - 50000 = 3550005.
      for (int n = 0; n < 10000; ++n) {
        static const char* kStatus[] = {"draft", "validasi_1", "validasi_2", "siap_bayar", "sebagian", "lunas"};
        ok &= run(
            "INSERT INTO notas (id, no_nota, tanggal_nota, supplier_id, status, total_nilai_reflas, total_potongan, "
            "total_terbayar, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {fmt::format("nota-{:05}", n), fmt::format("NT-{:05}", n), day_before(n * 730 / 10000),
             fmt::format("sup-{:03}", n % 300), kStatus[n % 6], 3600000 + n, 50000, n % 6 == 5 ? 3550000 + n : 0,
             "2026-01-01T00:00:00Z"});
        // One payment for each nota whatever its status, on the nota's own date. The time of day
        // is there so that the daily report meets full timestamps; DATE() cuts them back to the
        // day.
        ok &= run("INSERT INTO pembayarans (id, nota_id, tanggal_bayar, jumlah_bayar) VALUES (?, ?, ?, ?)",
                  {fmt::format("bayar-{:05}", n), fmt::format("nota-{:05}", n),
                   day_before(n * 730 / 10000) + "T09:30:00Z", 1000000});
      }
      // Deliveries 2n and 2n + 1 belong to nota n and fall on its date or at most a day earlier.
      // The mill is r % 20, which also settles r % 5 and r % 4, so the two flags are the same for
      // all deliveries of a mill: 12 mills have both set and 8 never do. The value uses 1900 a
      // unit against a contract price of 2000 or 2100, so a profit remains: r = 1 gives 1801 *
      // 1900 = 3421900 against 1801 * 2100 = 3782100.
      for (int r = 0; r < 20000; ++r)
        ok &= run(
            "INSERT INTO reflas (id, no_reflas, tanggal_reflas, mill_id, supplier_id, netto, harga_kontrak_mill, "
            "nilai_reflas, status, nota_id, is_rekonsiliasi, paid_by_mill) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {fmt::format("reflas-{:05}", r), fmt::format("RF-{:05}", r), day_before(r * 730 / 20000),
             fmt::format("mill-{:02}", r % 20), fmt::format("sup-{:03}", r % 300), 1800 + r % 400, r % 3 ? 2100 : 2000,
             (1800 + r % 400) * 1900, "selesai", fmt::format("nota-{:05}", r / 2), r % 5 ? 1 : 0, r % 4 ? 1 : 0});
      // The deducted part and the remainder add up to 5000000 in each row: k = 2 gives 2000000 and
      // 3000000. Status goes by k % 4 alone, which leaves 1,500 of the 2,000 credits aktif.
      for (int k = 0; k < 2000; ++k)
        ok &= run(
            "INSERT INTO kredits (id, supplier_id, tanggal_kredit, jenis_kredit, nilai_awal, total_terpotong, sisa, "
            "status) VALUES (?, ?, ?, 'pinjaman', 5000000, ?, ?, ?)",
            {fmt::format("kredit-{:04}", k), fmt::format("sup-{:03}", k % 300), day_before(k % 730), k % 3 * 1000000,
             5000000 - k % 3 * 1000000, k % 4 ? "aktif" : "lunas"});
      // Each period covers the 15 days up to the date of receipt. Every third row is unpaid, and
      // an empty Json takes the place of its amount and payment date, so that the report also
      // meets missing payments.
      for (int b = 0; b < 1000; ++b)
        ok &=
            run("INSERT INTO berita_acaras (id, mill_id, periode_awal, periode_akhir, tanggal_terima, total_tagihan, "
                "status_pembayaran, pembayaran_diterima, tanggal_pembayaran) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {fmt::format("ba-{:04}", b), fmt::format("mill-{:02}", b % 20), day_before(b * 730 / 1000 + 15),
                 day_before(b * 730 / 1000), day_before(b * 730 / 1000), 150000000, b % 3 ? "lunas" : "belum",
                 b % 3 ? Json(149000000) : Json(), b % 3 ? Json(day_before(b * 730 / 1000)) : Json()});
      for (int k = 0; k < 20; ++k)
        ok &= run("INSERT INTO kategori_alokasi_modal (id, nama) VALUES (?, ?)",
                  {fmt::format("kam-{:02}", k), fmt::format("KAS {:02}", k)});
      // 3,000 rows over 730 days give five rows on each of the latest 80 days and four on each
      // earlier one. Because 730 is even, all rows of one day share a jenis: the day a week back
      // has h = 7, 737, 1467 and so on, all odd, so all alokasi.
      for (int h = 0; h < 3000; ++h)
        ok &= run(
            "INSERT INTO transaksi_history (id, tanggal, jenis, jumlah, sisa, kategori_alokasi_modal_id, created_at) "
            "VALUES (?, ?, ?, 1000000, 250000, ?, ?)",
            {fmt::format("th-{:04}", h), day_before(h % 730), h % 2 ? "alokasi" : "pengeluaran_operasional",
             fmt::format("kam-{:02}", h % 20), day_before(h % 730) + "T08:00:00Z"});
      // Success is decided only here, after the last insert, so a single failed row makes fill()
      // answer false.
      return ok ? Result<void>{} : fail(Error::internal("insert failed"));
    });
    return filled.has_value();
  }
};

// Built on the first call and then kept, so the fill runs once for the whole program. The timing
// helpers call this ahead of their loops, which keeps that cost out of the results.
ReportWorld& world() {
  static ReportWorld w;
  return w;
}

// Steps a prepared statement to its end without building any value, as the baseline.
bool step_bare(db::Pool& store, const char* sql, const std::vector<std::string>& params) {
  auto r = db::with_connection(store, [&](db::Connection& c) -> Result<bool> {
    sqlite3_stmt* st = nullptr;
    // A failed prepare leaves st null, so there is nothing to finalize on this way out.
    if (sqlite3_prepare_v2(c.raw(), sql, -1, &st, nullptr) != SQLITE_OK) return false;
    // Binds every parameter to every statement. For a statement with fewer placeholders SQLite
    // refuses the extra index and the result is ignored, which lets one parameter list serve a
    // group where some statements take none.
    for (std::size_t i = 0; i < params.size(); ++i)
      sqlite3_bind_text(st, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    // Kept outside the loop because its last value tells a normal end, SQLITE_DONE, from an error
    // halfway. Column 1 holds a sum in each of the statements passed in, and reading it makes
    // SQLite hand over the value.
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
  });
  // False stands both for a connection that could not be had and for a statement that failed.
  return r && *r;
}

// Times any callable that takes the services and answers a result whose value has a size(). The
// first error ends the benchmark with that error's text, so a failing report is never shown as a
// fast one.
template <class F>
void time_report(benchmark::State& state, F&& run) {
  // Taken before the loop, so that a first call, which builds and fills the store, is not timed.
  ReportWorld& w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  for (auto _ : state) {
    auto r = run(w.svc.s);
    if (!r) {
      state.SkipWithError(r.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(r->size());
  }
}

// One iteration runs all the statements in turn, so the figure is their sum and stands against one
// whole report. Preparing each statement is part of the time.
void time_bare(benchmark::State& state, std::vector<const char*> sqls, std::vector<std::string> params) {
  ReportWorld& w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  for (auto _ : state)
    for (const char* sql : sqls)
      if (!step_bare(w.svc.store(), sql, params)) {
        // Returns from the function, leaving both loops at once.
        state.SkipWithError("bare statement failed");
        return;
      }
}

// These dates are fixed once, when the program's static objects are initialised.
const std::string kToday = day_before(0);
// Used alone it names a single day; as the start of a range ending today it covers eight dates,
// since both ends count.
const std::string kWeek = day_before(7);
// Both ends of a range count, so 29 days back up to today makes 30 days, and 364 below makes 365.
const std::string kMonth = day_before(29);
const std::string kYear = day_before(364);

void BM_Dashboard(benchmark::State& s) {
  time_report(s, [](Services& svc) { return lap::get_dashboard(svc); });
}
// The two dates reach only the first two statements; the last two have no placeholders. Wrapping
// the column in DATE() means an ordinary index on it cannot narrow the scan, so the whole table is
// read.
void BM_DashboardBare(benchmark::State& s) {
  time_bare(s,
            {"SELECT COUNT(*), SUM(nilai_reflas) FROM reflas WHERE DATE(tanggal_reflas) >= ?1 AND "
             "DATE(tanggal_reflas) <= ?2",
             "SELECT COUNT(*), SUM(total_nilai_reflas) FROM notas WHERE DATE(tanggal_nota) >= ?1 AND "
             "DATE(tanggal_nota) <= ?2",
             "SELECT COUNT(*), SUM(total_nilai_reflas) FROM notas WHERE deleted_at IS NULL",
             "SELECT COUNT(*), SUM(sisa) FROM kredits WHERE status = 'aktif'"},
            {kWeek, kToday});
}

void BM_Harian(benchmark::State& s) {
  time_report(s, [](Services& svc) { return lap::get_laporan_harian(svc, {kWeek}); });
}
// With this fill the chosen day has 14 payments and 5 cash rows. The third statement reads back
// over all history up to that day, 2,965 of the 3,000 rows, and is the one that grows with the age
// of the store.
void BM_HarianBare(benchmark::State& s) {
  time_bare(s,
            {"SELECT COUNT(*), SUM(jumlah_bayar) FROM pembayarans WHERE DATE(tanggal_bayar) = ?1",
             "SELECT COUNT(*), SUM(jumlah) FROM transaksi_history WHERE DATE(tanggal) = ?1",
             "SELECT COUNT(*), SUM(sisa) FROM transaksi_history WHERE DATE(tanggal) <= ?1"},
            {kWeek});
}

// Only the two dates are given and the other three arguments stay empty. The range holds 822
// deliveries and 411 notas.
void BM_ReflasNota30Days(benchmark::State& s) {
  time_report(s, [](Services& svc) {
    return lap::get_laporan_reflas_nota(svc, lap::GetLaporanReflasNotaArgs{kMonth, kToday, {}, {}, {}});
  });
}
void BM_ReflasNota30DaysBare(benchmark::State& s) {
  time_bare(s,
            {"SELECT COUNT(*), SUM(netto) FROM reflas WHERE DATE(tanggal_reflas) >= ?1 AND DATE(tanggal_reflas) <= ?2",
             "SELECT COUNT(*), SUM(total_nilai_reflas) FROM notas WHERE DATE(tanggal_nota) >= ?1 AND "
             "DATE(tanggal_nota) <= ?2"},
            {kMonth, kToday});
}
// Passing no arguments at all asks for every row, so the matching bare statements have no WHERE
// and no parameters.
void BM_ReflasNotaWholeStore(benchmark::State& s) {
  time_report(s, [](Services& svc) { return lap::get_laporan_reflas_nota(svc, std::nullopt); });
}
void BM_ReflasNotaWholeStoreBare(benchmark::State& s) {
  time_bare(s, {"SELECT COUNT(*), SUM(netto) FROM reflas", "SELECT COUNT(*), SUM(total_nilai_reflas) FROM notas"}, {});
}

// The dates are the second and third fields here, behind one left empty, unlike the other dated
// reports.
void BM_LabaOneYear(benchmark::State& s) {
  time_report(s, [](Services& svc) { return lap::get_laporan_laba(svc, lap::GetLaporanLabaArgs{{}, kYear, kToday}); });
}
// About 10,000 deliveries fall within the year and 6,000 of them have both flags set. They form 12
// groups by mill in the first statement and 24 in the second, because each mill has deliveries at
// two contract prices.
void BM_LabaOneYearBare(benchmark::State& s) {
  time_bare(s,
            {"SELECT r.mill_id, SUM(r.netto), SUM(r.netto * r.harga_kontrak_mill), SUM(r.nilai_reflas), COUNT(*) "
             "FROM reflas r LEFT JOIN mills m ON r.mill_id = m.id WHERE r.is_rekonsiliasi = 1 AND r.paid_by_mill = 1 "
             "AND DATE(r.tanggal_reflas) >= ?1 AND DATE(r.tanggal_reflas) <= ?2 GROUP BY r.mill_id",
             "SELECT r.mill_id, SUM(r.netto), SUM(r.nilai_reflas), COUNT(*) FROM reflas r WHERE r.is_rekonsiliasi = 1 "
             "AND r.paid_by_mill = 1 AND DATE(r.tanggal_reflas) >= ?1 AND DATE(r.tanggal_reflas) <= ?2 GROUP BY "
             "r.mill_id, r.harga_kontrak_mill"},
            {kYear, kToday});
}

void BM_KreditAll(benchmark::State& s) {
  time_report(s, [](Services& svc) { return lap::get_laporan_kredit(svc, std::nullopt); });
}
// The LEFT JOIN starts from suppliers, so one without credits would still give a row, with a count
// of 0. Here each of the 300 has six or seven credits.
void BM_KreditAllBare(benchmark::State& s) {
  time_bare(s,
            {"SELECT s.id, SUM(k.sisa), COUNT(k.id) FROM suppliers s LEFT JOIN kredits k ON s.id = k.supplier_id "
             "GROUP BY s.id"},
            {});
}

// The year, taken by date of receipt, covers the first 500 of the 1,000 rows: b = 499 lies 364
// days back and b = 500 lies 365.
void BM_PembayaranMillOneYear(benchmark::State& s) {
  time_report(s, [](Services& svc) {
    return lap::get_laporan_pembayaran_mill(svc, lap::GetLaporanPembayaranMillArgs{kYear, kToday, {}, {}});
  });
}
void BM_PembayaranMillOneYearBare(benchmark::State& s) {
  time_bare(s,
            {"SELECT COUNT(*), SUM(total_tagihan) FROM berita_acaras ba LEFT JOIN mills m ON ba.mill_id = m.id WHERE "
             "DATE(ba.tanggal_terima) >= ?1 AND DATE(ba.tanggal_terima) <= ?2"},
            {kYear, kToday});
}

// Runs each benchmark for at least half a second and reports in milliseconds, so a report and its
// baseline can be read against each other directly.
#define CVV_REPORT_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->MinTime(0.5)
CVV_REPORT_BENCH(BM_Dashboard);
CVV_REPORT_BENCH(BM_DashboardBare);
CVV_REPORT_BENCH(BM_Harian);
CVV_REPORT_BENCH(BM_HarianBare);
CVV_REPORT_BENCH(BM_ReflasNota30Days);
CVV_REPORT_BENCH(BM_ReflasNota30DaysBare);
CVV_REPORT_BENCH(BM_ReflasNotaWholeStore);
CVV_REPORT_BENCH(BM_ReflasNotaWholeStoreBare);
CVV_REPORT_BENCH(BM_LabaOneYear);
CVV_REPORT_BENCH(BM_LabaOneYearBare);
CVV_REPORT_BENCH(BM_KreditAll);
CVV_REPORT_BENCH(BM_KreditAllBare);
CVV_REPORT_BENCH(BM_PembayaranMillOneYear);
CVV_REPORT_BENCH(BM_PembayaranMillOneYearBare);

}  // namespace
