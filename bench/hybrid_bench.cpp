// Reads of 10,000 rows: the local fallback of a list (notas, each given its supplier and its
// approvals) and an online list read that refreshes the local copy (mills).
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/local_fallback.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

using namespace cvv;
using json::Json;

namespace {

constexpr int kRows = 10000;

// A signed-in client against the stand-in, with the business tables of the server's manifest.
struct World {
  test::Standin& server = test::Standin::shared();
  test::TestServices svc{{.url = server.url()}};
  // Shares ownership of the service object that svc uses, so a check made through this pointer is
  // seen there too.
  std::shared_ptr<network_service::NetworkService> network = svc.s.network;
  std::string error = svc.error;

  World() {
    log::set_sink([](log::Stream, std::string_view) {});
    if (server.url().empty()) {
      error = "stand-in did not start";
      return;
    }
    if (!error.empty()) return;
    server.control({{"action", "wipe"}});
    // The services are not created with online = true here, so the network state is brought up to
    // date before the sign-in, which needs the server.
    network->check_and_update();
    if (auto ready = svc.sign_in_with_server_schema("owner", test::Standin::kPassword); !ready) error = ready.error();
  }
  // Also runs after an early return from the constructor, as the object counts as built by then;
  // the silent sink is therefore taken out on the error paths too.
  ~World() { log::set_sink(nullptr); }
};

// state.range(0): the page size asked for (0: the whole list).
void BM_LocalFallbackNotasWithEnrichment(benchmark::State& state) {
  World w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  auto& app = w.svc.store();
  // Filling in one transaction spares a commit for each of the 12,550 rows: 50 suppliers, 10,000
  // notas and 2,500 approvals.
  auto filled = db::with_transaction(app, [&](db::Connection& c) -> Result<void> {
    for (int s = 0; s < 50; ++s)
      (void)c.execute(
          "INSERT INTO suppliers (id, nama, created_at, updated_at) VALUES (?, ?, '2026-12-01', '2026-12-01')",
          {Json(fmt::format("S{}", s)), Json(fmt::format("Supplier {}", s))});
    for (int i = 0; i < kRows; ++i) {
      // Five digits keep the ids the same width. The created_at below ends in the same kind of
      // counter, not in minutes and seconds: row 42 gets 2026-12-15T08:00042, so text order
      // follows insertion order.
      const std::string id = fmt::format("N{:05}", i);
      (void)c.execute(
          "INSERT INTO notas (id, no_nota, supplier_id, status, created_at, updated_at) VALUES (?, ?, ?, 'pending', ?, ?)",
          {Json(id), Json("NT-" + id), Json(fmt::format("S{}", i % 50)), Json(fmt::format("2026-12-15T08:{:05}", i)),
           Json("2026-12-15")});
      // A quarter of the notas (N00000, N00004 and so on) get one approval and the rest none, so
      // the enrichment meets both cases.
      if (i % 4 == 0)
        (void)c.execute(
            "INSERT INTO nota_approvals (id, nota_id, urutan, status, created_at, updated_at) "
            "VALUES (?, ?, 1, 'approved', '2026-12-15', '2026-12-15')",
            {Json("A" + id), Json(id)});
    }
    return {};
  });
  if (!filled) {
    state.SkipWithError(filled.error().text.c_str());
    return;
  }
  const auto limit = state.range(0);
  // A limit of 0 asks for the plain list and expects all 10,000 rows. A limit of 10 asks for page
  // 3, which lies well inside the table, so a full page of 10 is expected.
  const std::string endpoint = limit ? fmt::format("notas?page=3&limit={}", limit) : std::string("notas");
  const size_t expected = limit ? static_cast<size_t>(limit) : static_cast<size_t>(kRows);
  for (auto _ : state) {
    auto rows = db::local_list_read(app, "notas", endpoint, std::nullopt);
    if (!rows || rows->size() != expected) {
      state.SkipWithError(rows ? "wrong row count" : rows.error().text.c_str());
      return;
    }
    // back() needs a list that is not empty; the size check above ensures it, as expected is 10 or
    // 10,000.
    benchmark::DoNotOptimize(rows->back());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(expected));
}
// The fixed count keeps the library from calling the function again and again to find one, which
// would repeat the sign-in and the fill each time.
BENCHMARK(BM_LocalFallbackNotasWithEnrichment)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OnlineListRefreshingTheLocalCopy(benchmark::State& state) {
  World w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  Json mills = Json::array();
  // Every seventh mill, from M00000 on, is inactive. The read below still expects all 10,000, so
  // inactive mills must come back as well.
  for (int i = 0; i < kRows; ++i)
    mills.push_back({{"id", fmt::format("M{:05}", i)},
                     {"kode", fmt::format("K{:05}", i)},
                     {"nama", fmt::format("PKS {}", i)},
                     {"isActive", i % 7 != 0},
                     {"alamat", "Jl. Lintas Timur"}});
  w.server.control({{"action", "seed"}, {"resource", "mills"}, {"records", mills}});
  auto& app = w.svc.store();
  for (auto _ : state) {
    // The network check is repeated before each read and is part of the measured time.
    w.network->check_and_update();
    auto rows = db::api_first_get(app, w.svc.server(), "mills", "mills", std::nullopt);
    if (!rows || rows->size() != static_cast<size_t>(kRows)) {
      state.SkipWithError(rows ? "wrong row count" : rows.error().text.c_str());
      return;
    }
  }
  // The reads above prove the answer, not the copy. The count stays at 10,000 over the three
  // iterations because the same ids come back each time.
  auto stored = db::db_select_helper(app, "SELECT COUNT(*) AS n FROM mills", {});
  if (!stored || (*stored)[0]["n"] != kRows) state.SkipWithError("local copy incomplete");
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OnlineListRefreshingTheLocalCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
