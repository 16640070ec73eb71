// The reconciliation screen's read of one BA offline: the record from the local copy alone, and
// with the status map of 2,000 items worked out on it.
#include "application/berita_acara/berita_acara.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

using namespace cvv;
using json::Json;

namespace {

// Times an offline lookup of one stored BA, then the same lookup followed by the status
// computation over a large item list; the difference is the cost of the computation. The store is
// made before the loop from a manifest-shaped column list and one INSERT. The items never go into
// the database: they are built in memory and attached to the record between the two timed steps.
constexpr int kStatusItems = 2000;

struct OneBaStore {
  test::TestServices svc{{.online = false}};
  OneBaStore() {
    log::set_sink([](log::Stream, std::string_view) {});
    Json columns = Json::array();
    // Each column is declared as TEXT. The std::string around c makes the comparison with "id" one
    // of characters; comparing the two pointers would not be reliable.
    for (const char* c : {"id", "pt_id", "mill_id", "periode_awal", "periode_akhir", "status_rekonsiliasi",
                          "total_netto", "total_reflas", "invoice_id", "created_at", "updated_at", "deleted_at"})
      columns.push_back({{"name", c}, {"type", "TEXT"}, {"primaryKey", std::string(c) == "id"}});
    // The table has to be in place before the INSERT below can name it.
    db::apply_manifest_tables(svc.store(), {Json{{"table", "berita_acaras"}, {"columns", columns}}});
    (void)db::db_execute_helper(svc.store(),
                                "INSERT INTO berita_acaras (id, pt_id, mill_id, periode_awal, periode_akhir, "
                                "status_rekonsiliasi, total_reflas) VALUES ('BA-1', 'PT1', 'M1', '2025-04-01', "
                                "'2025-04-30', 'ada_selisih', 2000)",
                                {});
  }
  ~OneBaStore() { log::set_sink(nullptr); }
};

// The items as the server embeds them: every status, each with its delivery.
Json reconciled_items() {
  // Handed out by i % 6, not by comparing weights: item 7 is "similar" although its own netto and
  // its delivery's are both 5007. As 2000 = 333 * 6 + 2, the first two statuses get 334 items and
  // the other four 333.
  static const char* kStatuses[] = {"matched", "similar", "not_right", "wrong_date", "not_found", "not_match"};
  Json items = Json::array();
  for (int i = 0; i < kStatusItems; ++i)
    items.push_back({{"id", fmt::format("item-{:04}", i)},
                     {"noReflas", fmt::format("RK-2504-{:04}", i)},
                     {"netto", 5000 + i},
                     {"tanggalTimbang", "2025-04-03"},
                     {"statusMatch", kStatuses[i % 6]},
                     {"reflasId", fmt::format("r-{:04}", i)},
                     {"reflas",
                      {{"netto", 5000 + i},
                       {"supplier", {{"nama", "Budi"}}},
                       {"tanggalReflas", "2025-04-03"},
                       {"noReflas", fmt::format("RK-2504-{:04}", i)},
                       {"ptId", "PT1"},
                       {"ptNama", "PT Sawit Makmur"},
                       {"millId", "M1"},
                       {"millKode", "PKS-KDS"},
                       {"millNama", "PKS Kandis Jaya"},
                       {"noReflasPrevious", nullptr}}}});
  return items;
}

// Baseline for the benchmark below, which repeats this read and adds the items.
void BM_BaReadByIdOffline(benchmark::State& state) {
  OneBaStore s;
  for (auto _ : state) {
    auto one = application::berita_acara::get_berita_acaras(s.svc.s, std::string("BA-1"), std::nullopt);
    if (!one) state.SkipWithError(one.error().text.c_str());
    benchmark::DoNotOptimize(one);
  }
}
BENCHMARK(BM_BaReadByIdOffline)->Unit(benchmark::kMillisecond);

void BM_BaReadByIdOfflineWithStatusMapOf2000Items(benchmark::State& state) {
  OneBaStore s;
  // Built once, ahead of the loop, and const, so the iterations all start from the same items.
  const Json items = reconciled_items();
  for (auto _ : state) {
    auto one = application::berita_acara::get_berita_acaras(s.svc.s, std::string("BA-1"), std::nullopt);
    if (!one) state.SkipWithError(one.error().text.c_str());
    // The items stand in for the read's own: copying the fixture in is not the command's work.
    state.PauseTiming();
    // ba is a new object in each iteration, so nothing the computation wrote into the last one
    // carries over. It goes out of scope after the clock has been started again, so freeing the
    // 2,000 items does count in the time.
    Json ba = (*one)[0];
    ba["items"] = items;
    state.ResumeTiming();
    application::berita_acara::compute_ba_items_status(ba);
    benchmark::DoNotOptimize(ba);
  }
}
BENCHMARK(BM_BaReadByIdOfflineWithStatusMapOf2000Items)->Unit(benchmark::kMillisecond);

}  // namespace
