// 50 callers meet an expired access token at once: how long until all 50 hold the renewed
// token, and how many renewal requests reached the server (one is expected).
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "interface/commands/auth.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using namespace cvv;

namespace {

// Fifty threads call the same client after its access token has been overwritten with a bad one.
// That setup is repeated off the clock before each round, and the timed part runs from starting
// the first thread to joining the last. Afterwards the server's own count of refresh calls and the
// callers that got no answer are added to the totals.
void BM_FiftyCallersOneRefresh(benchmark::State& state) {
  log::set_sink([](log::Stream, std::string_view) {});
  auto& server = test::Standin::shared();
  if (server.url().empty()) {
    state.SkipWithError("stand-in did not start");
    return;
  }
  test::TestServices svc({.url = server.url(), .session = std::make_shared<token_manager::InMemorySessionStore>()});
  auto network = svc.s.network;
  auto client = svc.s.api;
  network->check_and_update();
  if (!interface::auth::login(svc.s, "owner", test::Standin::kPassword)) {
    state.SkipWithError("login failed");
    return;
  }
  constexpr int kCallers = 50;
  long refreshes = 0;
  long failures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    client->set_token("expired");
    server.control({{"action", "reset"}});
    network->check_and_update();
    std::atomic<int> ok{0};
    state.ResumeTiming();
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
      callers.emplace_back([&] {
        if (client->get("/auth/me")) ++ok;
      });
    // The threads hold references to ok and client, so all must be joined before the count is read
    // and the iteration's locals go away.
    for (auto& t : callers) t.join();
    state.PauseTiming();
    refreshes += server.count("/auth/refresh");
    failures += kCallers - ok;
    state.ResumeTiming();
  }
  // kAvgIterations divides the total by the iterations: 20 refreshes over 20 rounds show as 1. The
  // failed callers below stay a plain sum.
  state.counters["refresh_requests_per_run"] =
      benchmark::Counter(static_cast<double>(refreshes), benchmark::Counter::kAvgIterations);
  state.counters["failed_callers"] = static_cast<double>(failures);
  log::set_sink({});
}
BENCHMARK(BM_FiftyCallersOneRefresh)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
