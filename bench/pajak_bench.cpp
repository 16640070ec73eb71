// The tax reports over a busy year, offline: the operational report of one month from the local
// fallback over 20,000 cash rows, beside a plain SELECT of the same rows; and one page of the
// faktur pajak list with its four joins over 10,000 faktur pajak.
#include "application/berita_acara/pajak.hpp"
#include "application/laporan/pajak_operasional.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

using namespace cvv;
using json::Json;

namespace {

// Three benchmarks share one filled store through pajak_world(). Its construction signs in while
// the server can be reached, fills the tables in one transaction, and then swaps the network
// service for one that reports no connection. That order matters, since the sign-in needs the
// server and the reports are meant to work from local rows. A failure at any step is kept in
// `error`, which each benchmark reads before its loop.
struct PajakWorld {
  test::Standin& server = test::Standin::shared();
  test::TestServices svc{{.url = server.url()}};
  std::string error = svc.error;

  PajakWorld() {
    log::set_sink([](log::Stream, std::string_view) {});
    if (server.url().empty()) {
      error = "stand-in did not start";
      return;
    }
    if (!error.empty()) return;
    server.control({{"action", "wipe"}});
    svc.s.network->check_and_update();
    if (auto ready = svc.sign_in_with_server_schema("owner", test::Standin::kPassword); !ready) {
      error = ready.error();
      return;
    }
    if (!fill()) error = "fill failed";
    svc.s.network =
        std::make_shared<network_service::NetworkService>(server.url(), std::make_shared<test::FixedHealth>(false));
    svc.s.network->check_and_update();
  }

  bool fill() {
    auto filled = db::with_transaction(svc.store(), [&](db::Connection& c) -> Result<void> {
      // Reduces each insert to a bool. As `ok &=` does not short-circuit, the loops run on after a
      // failure and the one flag decides the result at the end.
      auto run = [&](const char* sql, const db::Params& p) { return c.execute(sql, p).has_value(); };
      bool ok = true;
      for (int k = 0; k < 6; ++k)
        ok &= run("INSERT INTO kategori_transaksis (id, kode, nama) VALUES (?, ?, ?)",
                  {fmt::format("kat-{}", k), fmt::format("BIAYA-{}", k), fmt::format("Biaya {}", k)});
      // Month, kind and category all derive from h and are therefore tied together. May has h % 12
      // == 4, so its rows are all pengeluaran_operasional in kat-4, while January, April, July and
      // October hold only pembayaran_nota. Days stop at 28, which exists in every month.
      for (int h = 0; h < 20000; ++h)
        ok &= run(
            "INSERT INTO transaksi_history (id, tanggal, jenis, jumlah, kategori_transaksi_id) VALUES (?, ?, ?, ?, ?)",
            {fmt::format("th-{:05}", h), fmt::format("2025-{:02}-{:02}T08:00:00+07:00", 1 + h % 12, 1 + h % 28),
             h % 3 == 0 ? "pembayaran_nota" : "pengeluaran_operasional", 10000 + h,
             h % 3 == 0 ? Json() : Json(fmt::format("kat-{}", h % 6))});
      for (int m = 0; m < 20; ++m)
        ok &= run("INSERT INTO mills (id, kode, nama) VALUES (?, ?, ?)",
                  {fmt::format("mill-{:02}", m), fmt::format("PKS-{:02}", m), fmt::format("Mill {}", m)});
      for (int p = 0; p < 4; ++p)
        ok &=
            run("INSERT INTO perusahaan (id, nama) VALUES (?, ?)", {fmt::format("pt-{}", p), fmt::format("PT {}", p)});
      // Parents go in before children: berita acara, invoice, then faktur pajak, linked one to one
      // by the same f. For f = 5 the company is pt-1 and the mill mill-05.
      for (int f = 0; f < 10000; ++f) {
        ok &= run("INSERT INTO berita_acaras (id, pt_id) VALUES (?, ?)",
                  {fmt::format("ba-{:05}", f), fmt::format("pt-{}", f % 4)});
        ok &= run(
            "INSERT INTO invoices (id, berita_acara_id, mill_id, no_invoice, tanggal_invoice) VALUES (?, ?, ?, ?, ?)",
            {fmt::format("inv-{:05}", f), fmt::format("ba-{:05}", f), fmt::format("mill-{:02}", f % 20),
             fmt::format("INV-{:05}", f), "2025-03-01"});
        // Several rows share a created_at: f = 0, 60 and 120 all get 00:00, and f = 9999 gets
        // 16:39. Sorting by that column alone leaves ties.
        ok &=
            run("INSERT INTO faktur_pajaks (id, invoice_id, no_faktur_pajak, tanggal_faktur, status, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {fmt::format("fp-{:05}", f), fmt::format("inv-{:05}", f), fmt::format("FP-{:05}", f), "2025-03-02",
                 f % 2 ? "draft" : "sent", fmt::format("2025-03-02T{:02}:{:02}:00Z", f / 600 % 24, f % 60)});
      }
      return ok ? Result<void>{} : fail(Error::internal("insert failed"));
    });
    return filled.has_value();
  }
};

PajakWorld& pajak_world() {
  // Built on the first call, which each benchmark makes before its loop, so the filling is not
  // timed.
  static PajakWorld w;
  return w;
}

void BM_PajakOperasionalOfflineMonth(benchmark::State& state) {
  auto& w = pajak_world();
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  // May selects 1,667 of the 20,000 rows, h = 4, 16 and so on up to 19996. Their 08:00 at +07:00
  // is 01:00 UTC on the same day, so the month is the same in either zone.
  const application::laporan::GetLaporanPajakOperasionalArgs args{std::string("2025-05"), std::nullopt};
  for (auto _ : state) {
    auto r = application::laporan::get_laporan_pajak_operasional(w.svc.s, args);
    if (!r) return state.SkipWithError(r.error().text.c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PajakOperasionalOfflineMonth)->Unit(benchmark::kMillisecond);

void BM_PajakPlainSelectOfTheCashRows(benchmark::State& state) {
  auto& w = pajak_world();
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  for (auto _ : state) {
    // No month filter here: all 20,000 rows are fetched with every column, without any report work
    // on top.
    auto r = db::db_select_helper(w.svc.store(), "SELECT * FROM transaksi_history", {});
    if (!r) return state.SkipWithError(r.error().text.c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PajakPlainSelectOfTheCashRows)->Unit(benchmark::kMillisecond);

void BM_FakturPajaksPage(benchmark::State& state) {
  auto& w = pajak_world();
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  // pt-1 owns the 2,500 fakturs with f % 4 == 1, so page 3 has its full 10 rows, as the check in
  // the loop demands.
  const Json filters{{"ptId", "pt-1"}, {"limit", 10}, {"page", 3}};
  for (auto _ : state) {
    auto r = application::berita_acara::get_faktur_pajaks(w.svc.s, std::nullopt, filters);
    if (!r || r->size() != 10) return state.SkipWithError("page not read");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FakturPajaksPage)->Unit(benchmark::kMillisecond);

}  // namespace
