// Decoding and writing back realtime frames against a plain strict parse of the same texts.
#include "infrastructure/realtime/messages.hpp"
#include "support/json.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

// 10,000 frames of mixed kinds, camelCase and snake_case, both orders of "type" and "data".
const std::vector<std::string>& frames() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (int i = 0; i < 10'000; ++i) {
      switch (i % 5) {
        case 0:
          out.push_back(fmt::format(
              R"({{"type":"nota:status_changed","data":{{"notaId":"n{}","noNota":"N-{}","oldStatus":"draft","newStatus":"validasi_1","changedBy":"u1","changedAt":"2026-01-02T03:04:05Z","username":"Admin"}}}})",
              i, i));
          break;
        case 1:
          out.push_back(fmt::format(
              R"({{"data":{{"nota_id":"n{}","no_nota":"N-{}","jumlah_bayar":1500000,"user_id":"u","username":"x","total_terbayar":2500000.5,"new_status":"sebagian","paid_at":"t"}},"type":"nota:payment_added"}})",
              i, i));
          break;
        case 2:
          out.push_back(fmt::format(
              R"({{"type":"user:presence_list","data":{{"users":[["u1","a"],{{"userId":"u{}","username":"b","nama":"B"}}]}}}})",
              i));
          break;
        case 3:
          out.push_back(fmt::format(
              R"({{"type":"reflas:updated","data":{{"reflasId":"r{}","noReflas":"R","changes":{{"bruto":1200,"catatan":"ok","list":[1,2,3]}},"userId":"u","username":"x"}}}})",
              i));
          break;
        default:
          out.push_back(fmt::format(
              R"({{"type":"ba:rekonsiliasi_progress","data":{{"baId":"b{}","status":"running","totalItems":40,"currentItem":{},"message":"m","item":{{"id":"i"}},"result":null}}}})",
              i, i % 40));
      }
    }
    return out;
  }();
  return all;
}

void BM_RealtimeDecodeEncode(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const auto& f : frames()) {
      auto m = cvv::realtime::decode_message(f);
      if (!m) state.SkipWithError("a frame did not decode");
      bytes += cvv::realtime::encode_message(*m).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_RealtimeDecodeEncode)->Unit(benchmark::kMillisecond);

void BM_RealtimePlainParse(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t n = 0;
    for (const auto& f : frames()) n += cvv::json::parse(f).has_value();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_RealtimePlainParse)->Unit(benchmark::kMillisecond);

}  // namespace
