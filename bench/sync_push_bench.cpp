// Pushing 1,000 queued changes to the stand-in over loopback: changes per second, and the share
// of the time spent on the local side (the status writes, their count events and the reads
// around each request).
#include "helpers/standin.hpp"
#include "helpers/sync_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/sync/push.hpp"
#include "infrastructure/sync/queue.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace cvv;

namespace {

constexpr int kPushChanges = 1000;

void queue_changes(db::Pool& store) {
  for (int i = 0; i < kPushChanges; ++i) {
    const std::string id = "bench-" + std::to_string(i);
    (void)db::add_to_sync_queue_internal(store, "mills", "INSERT", id, json::Json{{"id", id}, {"nama", "Mill"}});
  }
}

void BM_PushThousandChanges(benchmark::State& state) {
  test::Standin server;
  double total_s = 0, local_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    server.control({{"action", "wipe"}});
    test::TempDir dir;
    test::SyncClient client(dir.path(), server.url());
    client.login();
    queue_changes(client.store());
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    while (client.push().selected > 0) {
    }
    total_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The same local work alone, batch by batch as the push does it: the batch "syncing" in one
    // write, each row read again with the version it is based on, then the outcomes and the
    // server's versions in one write; each write with its count event.
    state.PauseTiming();
    (void)db::db_execute_helper(client.store(), "UPDATE sync_queue SET status = 'pending'", {});
    auto local_start = std::chrono::steady_clock::now();
    for (int first = 1; first <= kPushChanges; first += sync::kBatchLimit) {
      std::vector<sync::StatusChange> taken, settled;
      for (int id = first; id < first + sync::kBatchLimit && id <= kPushChanges; ++id) {
        taken.push_back({id, "syncing", std::nullopt, false});
        settled.push_back({id, "completed", std::nullopt, false});
      }
      (void)sync::update_statuses(client.store(), &client.host(), taken);
      for (const auto& t : taken) {
        (void)db::db_select_helper(client.store(), "SELECT * FROM sync_queue WHERE id = ?", {json::Json(t.id)});
        (void)db::with_connection(client.store(), [&](db::Connection& c) -> Result<std::optional<std::string>> {
          return db::seen_version(c, "mills", "bench-" + std::to_string(t.id - 1));
        });
      }
      (void)db::with_transaction(client.store(), [&](db::Connection& c) -> Result<void> {
        for (const auto& t : settled)
          db::note_own_version(c, "mills", "bench-" + std::to_string(t.id - 1), "2026-12-15T08:00:00.000Z");
        return sync::write_statuses(c, settled);
      });
      sync::emit_queue_changed(client.store(), &client.host());
    }
    local_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - local_start).count();
    state.ResumeTiming();
  }
  state.counters["changes_per_s"] = benchmark::Counter(kPushChanges * state.iterations() / total_s);
  state.counters["local_share_pct"] = benchmark::Counter(100.0 * local_s / total_s);
}
BENCHMARK(BM_PushThousandChanges)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
