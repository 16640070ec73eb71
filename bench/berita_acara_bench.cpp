// The background copy of one listed page of berita acara (500 rows) against plain prepared
// INSERTs of the same rows in one transaction, and the two date orders over 10,000 rows.
#include "application/berita_acara/berita_acara.hpp"
#include "domain/calculations/rows.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace cvv;
using json::Json;

namespace {

// Compares application code with plain baselines in two pairs. The first pair writes the same 500
// rows into an offline store, through the page copy and through a hand-written INSERT. The ids
// repeat from one iteration to the next, so after the first pass the rows are being replaced, not
// added. The second pair sorts the same 10,000 dated rows in both directions, through the domain
// functions and through std::stable_sort.
constexpr int kPage = 500;

// A store with the berita acara table as the server's manifest declares it.
struct Store {
  test::TestServices svc{{.online = false}};
  Store() {
    log::set_sink([](log::Stream, std::string_view) {});
    Json columns = Json::array();
    for (const char* c : {"id", "pt_id", "mill_id", "periode_awal", "periode_akhir", "status_rekonsiliasi",
                          "total_netto", "total_reflas", "invoice_id", "created_by", "created_by_nama", "updated_by",
                          "updated_by_nama", "created_at", "updated_at", "deleted_at"})
      columns.push_back({{"name", c}, {"type", "TEXT"}, {"primaryKey", std::string(c) == "id"}});
    db::apply_manifest_tables(svc.store(), {Json{{"table", "berita_acaras"}, {"columns", columns}}});
  }
  ~Store() { log::set_sink(nullptr); }
};

// Builds rows in the shape of a server answer: camelCase keys where the table has snake_case
// columns, mixed value types, a null invoice and an _embed object for which the table has no
// column. Row 41, for example, is BA-0041 of mill M2 with totalNetto 1041.5 and totalReflas 1.
db::Rows page() {
  db::Rows rows;
  for (int i = 0; i < kPage; ++i)
    rows.push_back({{"id", fmt::format("BA-{:04}", i)},
                    {"ptId", "PT1"},
                    {"millId", fmt::format("M{}", i % 3)},
                    {"periodeAwal", "2025-03-01"},
                    {"periodeAkhir", "2025-03-07"},
                    {"statusRekonsiliasi", "belum"},
                    {"totalNetto", 1000.5 + i},
                    {"totalReflas", i % 40},
                    {"invoiceId", nullptr},
                    {"_embed", {{"mill", {{"kode", "PKS"}}}}}});
  return rows;
}

void BM_BeritaAcaraPageCopy(benchmark::State& state) {
  Store s;
  const db::Rows rows = page();
  for (auto _ : state) application::berita_acara::cache_berita_acara_page(s.svc.store(), rows);
  // The loop looks at no result of the copy, so this count is the proof that the rows arrived. It
  // is 500 after any number of iterations, because the same ids are written again.
  auto n = db::db_select_helper(s.svc.store(), "SELECT COUNT(*) AS n FROM berita_acaras", {});
  if (!n || (*n)[0]["n"] != kPage) state.SkipWithError("page not stored");
  state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_BeritaAcaraPageCopy)->Unit(benchmark::kMillisecond);

void BM_BeritaAcaraRawPreparedInserts(benchmark::State& state) {
  Store s;
  const db::Rows rows = page();
  for (auto _ : state) {
    // One transaction around the whole page, so the 500 rows share a single commit. A commit for
    // each row would dominate the time and spoil the comparison.
    auto done = db::with_transaction(s.svc.store(), [&](db::Connection& c) -> Result<void> {
      // OR REPLACE is needed because the store outlives the iteration: from the second one on, the
      // ids are already there and a plain INSERT would run into the primary key.
      for (const auto& r : rows)
        (void)c.execute(
            "INSERT OR REPLACE INTO berita_acaras (id, pt_id, mill_id, periode_awal, periode_akhir, "
            "status_rekonsiliasi, total_netto, total_reflas, invoice_id, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '2025-03-08', '2025-03-08')",
            {r["id"], r["ptId"], r["millId"], r["periodeAwal"], r["periodeAkhir"], r["statusRekonsiliasi"],
             r["totalNetto"], r["totalReflas"], r["invoiceId"]});
      return {};
    });
    if (!done) state.SkipWithError(done.error().text.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_BeritaAcaraRawPreparedInserts)->Unit(benchmark::kMillisecond);

void BM_RowOrderings(benchmark::State& state) {
  std::vector<Json> rows;
  // Month and day both depend on i % 12 alone, as (i * 7) % 28 takes just the values 0, 7, 14 and
  // 21. The rows thus fall on 12 different dates (i = 1 gives 2025-02-08, and so does i = 13),
  // about 833 rows to a date, and the sorts meet many ties.
  for (int i = 0; i < 10000; ++i)
    rows.push_back({{"tanggal", fmt::format("2025-{:02}-{:02}", 1 + i % 12, 1 + (i * 7) % 28)}, {"n", i}});
  // Declared outside the loop so that the previous sorted rows are freed by the assignments below,
  // while the clock is stopped.
  std::vector<Json> a, b;
  for (auto _ : state) {
    // The copies and the freeing of the last ones stay out of the timing.
    state.PauseTiming();
    // The sorts work in place. Without new copies, the second iteration would be given rows that
    // are already in order.
    a = rows;
    b = rows;
    state.ResumeTiming();
    domain::sort_newest_first(a);
    domain::sort_oldest_first(b);
    benchmark::DoNotOptimize(a.front());
    benchmark::DoNotOptimize(b.front());
  }
  // Two sorts of 10,000 rows each make 20,000 rows an iteration.
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_RowOrderings)->Unit(benchmark::kMillisecond);

// Baseline of the one above: the same rows, each way, by std::stable_sort on the day alone.
void BM_RowOrderingsStableSortByDay(benchmark::State& state) {
  std::vector<Json> rows;
  for (int i = 0; i < 10000; ++i)
    rows.push_back({{"tanggal", fmt::format("2025-{:02}-{:02}", 1 + i % 12, 1 + (i * 7) % 28)}, {"n", i}});
  std::vector<Json> a, b;
  // Returns a reference into the row, so a comparison copies no string. The key must be present
  // and hold a string, which the rows above guarantee. The dates are zero-padded, year first, so
  // comparing them as text orders them by day.
  auto day = [](const Json& r) -> const std::string& { return r["tanggal"].get_ref<const std::string&>(); };
  for (auto _ : state) {
    state.PauseTiming();
    a = rows;
    b = rows;
    state.ResumeTiming();
    // Turning the comparison round, instead of reversing an ascending result, keeps rows of the
    // same day in their original order: n = 1 stays ahead of n = 13 in both directions.
    std::stable_sort(a.begin(), a.end(), [&](const Json& x, const Json& y) { return day(x) > day(y); });
    std::stable_sort(b.begin(), b.end(), [&](const Json& x, const Json& y) { return day(x) < day(y); });
    benchmark::DoNotOptimize(a.front());
    benchmark::DoNotOptimize(b.front());
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_RowOrderingsStableSortByDay)->Unit(benchmark::kMillisecond);

}  // namespace
