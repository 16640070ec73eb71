// The stand-in server with many seeded rows (the tests' and the demo's server, over loopback):
// seeding 10,000 TBS prices, listing them whole and one filtered, sorted page of them, each
// beside the same with 100 rows in the same run, so a list that grew quadratic shows against its
// baseline. Besides the wall time, the stand-in's CPU time per run.
#include "helpers/standin.hpp"
#include "infrastructure/api/transport.hpp"
#include "support/json.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace cvv;
using json::Json;

namespace {

struct StandinRows {
  test::Standin& standin = test::Standin::shared();
  std::shared_ptr<api::Transport> transport = api::make_curl_transport();
  std::string token;

  StandinRows() {
    if (standin.url().empty()) return;
    auto r = send("POST", "/auth/login", Json{{"username", "owner"}, {"password", test::Standin::kPassword}}.dump());
    if (r.status == 200) token = r.body["data"].value("accessToken", "");
  }

  struct Reply {
    int status = 0;
    Json body;
  };
  Reply send(const std::string& method, const std::string& path, std::string body = {}) {
    api::HttpRequest r;
    r.method = method;
    r.url = standin.url() + path;
    if (!token.empty()) r.headers.emplace_back("Authorization", "Bearer " + token);
    if (!body.empty()) r.headers.emplace_back("Content-Type", "application/json");
    r.body = std::move(body);
    auto res = transport->send(r);
    if (!res) return {-1, Json()};
    return {res->status, Json::parse(res->body, nullptr, false)};
  }

  // Wiped, then `n` prices of two mills seeded.
  bool seed(int n) {
    if (standin.control({{"action", "wipe"}}).is_null()) return false;
    Json records = Json::array();
    for (int i = 0; i < n; ++i)
      records.push_back({{"id", "h-" + std::to_string(i)},
                         {"millId", i % 2 ? "m1" : "m2"},
                         {"tanggal", "2025-01-31"},
                         {"hargaKontrak", 3100 + i % 50},
                         {"hargaKeSupplier", 2900},
                         {"keterangan", "harga harian"}});
    return !standin.control({{"action", "seed"}, {"resource", "harga-tbs"}, {"records", records}}).is_null();
  }
};

StandinRows& standin_rows() {
  static StandinRows s;
  return s;
}

enum class StandinStep { Seed, FullList, FilteredPage };

void run_standin_step(benchmark::State& state, StandinStep step) {
  auto& s = standin_rows();
  if (s.token.empty()) {
    state.SkipWithError("the stand-in did not start or refused the sign-in");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  if (step != StandinStep::Seed && !s.seed(n)) {
    state.SkipWithError("seeding failed");
    return;
  }
  long cpu = 0;
  for (auto _ : state) {
    if (step == StandinStep::Seed) {
      const long before = s.standin.cpu_ms();
      if (!s.seed(n)) state.SkipWithError("seeding failed");
      cpu += s.standin.cpu_ms() - before;
      continue;
    }
    const long before = s.standin.cpu_ms();
    auto r = step == StandinStep::FullList
                 ? s.send("GET", "/harga-tbs")
                 : s.send("GET", "/harga-tbs?millId=m1&page=3&limit=100&sortBy=hargaKontrak&sortOrder=desc");
    cpu += s.standin.cpu_ms() - before;
    if (r.status != 200) state.SkipWithError("the list was refused");
    benchmark::DoNotOptimize(r);
  }
  state.counters["standin_cpu_ms"] = benchmark::Counter(static_cast<double>(cpu), benchmark::Counter::kAvgIterations);
}

void BM_StandinSeed(benchmark::State& state) { run_standin_step(state, StandinStep::Seed); }
void BM_StandinFullList(benchmark::State& state) { run_standin_step(state, StandinStep::FullList); }
void BM_StandinFilteredPage(benchmark::State& state) { run_standin_step(state, StandinStep::FilteredPage); }

// 100 rows: the baseline of the same run.
BENCHMARK(BM_StandinSeed)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StandinFullList)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StandinFilteredPage)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
