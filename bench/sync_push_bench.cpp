// Pushing 1,000 queued changes to the stand-in over loopback: changes per second, and the share
// of the time spent on the local side (the status writes and their count events).
#include "helpers/standin.hpp"
#include "helpers/sync_client.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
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

    // The same local work alone: three status changes, each with its count event, per change.
    state.PauseTiming();
    (void)db::db_execute_helper(client.store(), "UPDATE sync_queue SET status = 'pending'", {});
    auto local_start = std::chrono::steady_clock::now();
    for (int id = 1; id <= kPushChanges; ++id)
      for (const char* s : {"syncing", "completed"})
        (void)sync::update_status(client.store(), &client.host(), id, s, {});
    local_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - local_start).count();
    state.ResumeTiming();
  }
  state.counters["changes_per_s"] = benchmark::Counter(kPushChanges * state.iterations() / total_s);
  state.counters["local_share_pct"] = benchmark::Counter(100.0 * local_s / total_s);
}
BENCHMARK(BM_PushThousandChanges)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
