// A server's list answer read by the REST client: 8 MB and 60 MB of empty records (the costliest
// shape per byte, refused once its tree would pass its budget) and 8 MB of ordinary mill records
// (read whole). Counters: the peak resident memory growth while reading, in MB and as a multiple
// of the answer's size, and whether the answer was read.
#include "infrastructure/api/client.hpp"
#include "support/json.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>
#include <string>

using namespace cvv;

namespace {

std::string empty_objects(std::size_t bytes) {
  std::string out = R"({"success":true,"data":[)";
  while (out.size() + 6 < bytes) out += "{},";
  out += "{}]}";
  return out;
}

std::string mills(std::size_t bytes) {
  std::string out = R"({"success":true,"data":[)";
  for (int i = 0; out.size() + 400 < bytes; ++i)
    out += fmt::format(
        R"({{"id":"mill-{:06}","kode":"PKS-{:04}","nama":"PKS Sawit Jaya {}","alamat":"Jl. Lintas Timur km {}",)"
        R"("ptId":"pt-{:03}","isActive":true,"hargaKontrak":{},"createdAt":"2025-03-01T00:00:00.000Z",)"
        R"("updatedAt":"2025-03-02T10:11:12.000Z"}},)",
        i, i % 10000, i, i % 300, i % 50, 3000 + i % 400);
  out.back() = ']';
  return out + "}";
}

// Peak resident memory since the last reset, in bytes; writing 5 to clear_refs resets it.
long peak_rss() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  return 0;
}
long current_rss() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void read_answer(benchmark::State& state, const std::string& body) {
  api::HttpResponse response{200, body, std::nullopt};
  double growth = 0;
  bool read = false;
  for (auto _ : state) {
    reset_peak();
    const long before = current_rss();
    auto r = api::ApiClient::parse_response(response, true);
    read = r.has_value();
    benchmark::DoNotOptimize(r);
    growth = static_cast<double>(peak_rss() - before);
  }
  state.counters["peak_growth_MB"] = growth / (1 << 20);
  state.counters["growth_per_answer_byte"] = growth / static_cast<double>(body.size());
  state.counters["read"] = read ? 1 : 0;
}

void BM_EmptyRecords8MB(benchmark::State& state) { read_answer(state, empty_objects(8u << 20)); }
void BM_EmptyRecords60MB(benchmark::State& state) { read_answer(state, empty_objects(60u << 20)); }
void BM_MillRecords8MB(benchmark::State& state) { read_answer(state, mills(8u << 20)); }

}  // namespace

BENCHMARK(BM_EmptyRecords8MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmptyRecords60MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MillRecords8MB)->Unit(benchmark::kMillisecond)->Iterations(3);
