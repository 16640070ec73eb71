// The daily return's read of the history while offline (yesterday's open allocations among
// 10,000 local rows), against a bare prepared SELECT of the same rows, and the caching of one
// page of 1,000 rows from the server.
#include "application/kas/kas.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

using namespace cvv;
using json::Json;

namespace {

// Compares an offline history query with a hand-written SELECT that uses the same filters on the
// same 10,000 rows, and separately times the storing of 1,000 server rows. Each benchmark first
// signs in online, since the schema comes from the server; the two reads then fill the table, and
// the first of them goes offline last. The caching benchmark leaves the fill out, so that its
// final count covers its own page alone.
constexpr int kHistoryRows = 10000;
constexpr const char* kDay = "2026-12-15";

struct KasWorld {
  test::Standin& server = test::Standin::shared();
  test::TestServices svc{{.url = server.url()}};
  std::string error = svc.error;

  KasWorld() {
    log::set_sink([](log::Stream, std::string_view) {});
    if (server.url().empty()) {
      error = "stand-in did not start";
      return;
    }
    if (!error.empty()) return;
    server.control({{"action", "wipe"}});
    svc.s.network->check_and_update();
    if (auto ready = svc.sign_in_with_server_schema("owner", test::Standin::kPassword); !ready) error = ready.error();
  }
  ~KasWorld() { log::set_sink(nullptr); }

  // Puts a new service, built on a fixed health answer of false, in the place of the one used for
  // sign-in, then runs a check so that it takes up that state. Call it after everything that needs
  // the server.
  void go_offline() {
    svc.s.network =
        std::make_shared<network_service::NetworkService>(server.url(), std::make_shared<test::FixedHealth>(false));
    svc.s.network->check_and_update();
  }
  // Ten days of movements, a third of them allocations, half of each day's rows still open.
  bool fill() {
    auto filled = db::with_transaction(svc.store(), [&](db::Connection& c) -> Result<void> {
      // For kDay the last digit of i must be 9, which leaves 1,000 rows. i = 9 is an open
      // allocation and matches the return's filters; i = 39 is an allocation with sisa 0 and does
      // not. In all, i = 9, 69, 129 and so on match, 167 rows.
      for (int i = 0; i < kHistoryRows; ++i)
        (void)c.execute(
            "INSERT INTO transaksi_history (id, tanggal, kategori_alokasi_modal_id, jenis, jumlah, sisa, created_at, "
            "updated_at) VALUES (?, ?, 'k-peron', ?, 1000000, ?, ?, ?)",
            {Json(fmt::format("H{:05}", i)), Json(fmt::format("2026-12-{:02}", 6 + i % 10)),
             Json(i % 3 == 0 ? "alokasi" : "transfer"), Json((i / 10) % 2 == 0 ? 500000.0 : 0.0),
             Json(fmt::format("2026-12-15T08:{:05}", i)), Json("2026-12-15")});
      return {};
    });
    return filled.has_value();
  }
};

// Both ends are the same day, so one day is read. "Greater than 0" leaves out allocations that are
// used up.
const Json kReturnFilters{{"tanggalFrom", kDay}, {"tanggalTo", kDay}, {"jenis", "alokasi"}, {"sisaGreaterThan", 0}};

void BM_HistoryOfflineWithTheReturnsFilters(benchmark::State& state) {
  KasWorld w;
  // fill() runs only when the set-up succeeded, because || stops at the first true. An empty error
  // inside the branch therefore means that the fill failed.
  if (!w.error.empty() || !w.fill()) {
    state.SkipWithError(w.error.empty() ? "fill failed" : w.error.c_str());
    return;
  }
  w.go_offline();
  for (auto _ : state) {
    auto rows = application::kas::GetTransaksiHistoryQuery{w.svc.s, std::nullopt, kReturnFilters}.execute();
    // An empty list counts as a failure: the fill guarantees matches, so a read that finds none
    // would be timing the wrong work.
    if (!rows || (*rows)["data"].empty()) {
      state.SkipWithError(rows ? "no rows" : rows.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(rows->size());
  }
}
BENCHMARK(BM_HistoryOfflineWithTheReturnsFilters)->Unit(benchmark::kMillisecond)->Iterations(20);

// Needs no go_offline(), as the SELECT goes straight to the connection and the network service
// plays no part in it.
void BM_HistoryBarePreparedSelect(benchmark::State& state) {
  KasWorld w;
  if (!w.error.empty() || !w.fill()) {
    state.SkipWithError(w.error.empty() ? "fill failed" : w.error.c_str());
    return;
  }
  for (auto _ : state) {
    // substr() cuts tanggal to its date part, so a value with a time of day would match its day
    // too. The bound values repeat kReturnFilters; change the two together or the comparison loses
    // its meaning.
    auto rows = db::with_connection(w.svc.store(), [](db::Connection& c) {
      return c.select(
          "SELECT * FROM transaksi_history WHERE deleted_at IS NULL AND substr(tanggal, 1, 10) >= ? AND "
          "substr(tanggal, 1, 10) <= ? AND jenis = ? AND sisa > ? ORDER BY created_at DESC",
          {Json(kDay), Json(kDay), Json("alokasi"), Json(0.0)});
    });
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_HistoryBarePreparedSelect)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HistoryCachingAPageOf1000(benchmark::State& state) {
  KasWorld w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  // Shaped like a server answer: camelCase keys, a null category id and the category itself as a
  // nested object.
  db::Rows page;
  for (int i = 0; i < 1000; ++i)
    page.push_back({{"id", fmt::format("P{:04}", i)},
                    {"tanggal", kDay},
                    {"kategoriAlokasiModalId", nullptr},
                    {"jenis", "alokasi"},
                    {"jumlah", 1000000},
                    {"sisa", 250000},
                    {"kategoriAlokasiModal", {{"kode", "KAM-0003"}, {"nama", "PERON"}}}});
  for (auto _ : state) db::cache_server_rows(w.svc.store(), w.svc.server(), "transaksi_history", page);
  // Ten iterations write the same ids, P0000 to P0999, so the count must still be 1,000: fewer
  // means rows were lost, more means they were stored twice.
  auto n = db::db_select_helper(w.svc.store(), "SELECT COUNT(*) AS n FROM transaksi_history", {});
  if (!n || (*n)[0]["n"] != 1000) state.SkipWithError("page not cached");
}
BENCHMARK(BM_HistoryCachingAPageOf1000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
