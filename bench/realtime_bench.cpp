// Decoding and writing back realtime frames against a plain strict parse of the same texts, and
// applying their local effects.
#include "application/realtime/effects.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/realtime/messages.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

// 10,000 frames of mixed kinds, camelCase and snake_case, both orders of "type" and "data".
const std::vector<std::string>& frames() {
  // Built once, on the first call, and constant afterwards, so both benchmarks work on identical
  // texts.
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (int i = 0; i < 10'000; ++i) {
      // The remainder gives 2,000 frames of each of the five kinds, interleaved, so neighbouring
      // frames differ in kind.
      switch (i % 5) {
        case 0:
          // In these fmt patterns a doubled brace prints as one literal brace and a lone {} is a
          // placeholder. A new JSON brace has to be doubled as well, or the pattern no longer fits
          // its arguments.
          out.push_back(fmt::format(
              R"({{"type":"nota:status_changed","data":{{"notaId":"n{}","noNota":"N-{}","oldStatus":"draft","newStatus":"validasi_1","changedBy":"u1","changedAt":"2026-01-02T03:04:05Z","username":"Admin"}}}})",
              i, i));
          break;
        case 1:
          // The type comes last here, so a reader going from left to right meets the payload
          // before it knows the kind. One amount is whole and the other has a fraction.
          out.push_back(fmt::format(
              R"({{"data":{{"nota_id":"n{}","no_nota":"N-{}","jumlah_bayar":1500000,"user_id":"u","username":"x","total_terbayar":2500000.5,"new_status":"sebagian","paid_at":"t"}},"type":"nota:payment_added"}})",
              i, i));
          break;
        case 2:
          // The user list mixes two shapes for an entry, a pair of id and name and an object with
          // named fields.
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
          // currentItem stays below the totalItems of 40, and result is an explicit null rather
          // than a missing key.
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
    // Adding up has_value() gives the parse a result that is used, so the compiler cannot drop the
    // work.
    for (const auto& f : frames()) n += cvv::json::parse(f).has_value();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_RealtimePlainParse)->Unit(benchmark::kMillisecond);

}  // namespace

// Applying 1,000 status messages to a store of 10,000 notas: as one burst (the batch the channel
// applies when the frames arrived together) and one message at a time (frames that arrive apart).
namespace {

constexpr int kStoreNotas = 10'000;
constexpr int kStatusMessages = 1'000;

std::vector<cvv::realtime::WebSocketMessage> status_messages(int round) {
  std::vector<cvv::realtime::WebSocketMessage> out;
  for (int i = 0; i < kStatusMessages; ++i) {
    // With i up to 999, i * 7 reaches 6993 at most, so the 1,000 messages name 1,000 different
    // notas, all in the store. The round changes status and day: round 0 sends validasi_1 on the
    // 1st, round 1 validasi_2 on the 2nd. The day stays within 1 to 9 because the pattern supplies
    // its leading zero.
    auto m = cvv::realtime::decode_message(fmt::format(
        R"({{"type":"nota:status_changed","data":{{"notaId":"n-{}","noNota":"N","oldStatus":"draft","newStatus":"validasi_{}","changedBy":"u","changedAt":"2026-05-0{}T08:00:00.000Z"}}}})",
        (i * 7) % kStoreNotas, round % 2 + 1, round % 9 + 1));
    out.push_back(std::move(*m));
  }
  return out;
}

// Returns nothing when the pool cannot be opened. Otherwise only the store of the Services is set,
// over a notas table with six columns. The database lives in dir, which the caller must keep for
// as long as the services.
std::optional<cvv::Services> status_store(const cvv::test::TempDir& dir) {
  auto store = cvv::db::Pool::open(dir.path() / "bench.db");
  if (!store) return std::nullopt;
  (void)cvv::db::run_bootstrap(**store);
  (void)cvv::db::db_execute_helper(**store,
                                   "CREATE TABLE notas (id TEXT PRIMARY KEY, no_nota TEXT, status TEXT, total_terbayar "
                                   "REAL, updated_at TEXT, deleted_at TEXT)",
                                   {});
  (void)cvv::db::with_transaction(**store, [](cvv::db::Connection& c) -> cvv::Result<void> {
    for (int i = 0; i < kStoreNotas; ++i)
      (void)c.execute("INSERT INTO notas (id, no_nota, status, updated_at) VALUES (?, ?, 'draft', 'old')",
                      {cvv::json::Json("n-" + std::to_string(i)), cvv::json::Json("N-" + std::to_string(i))});
    return {};
  });
  cvv::Services s;
  s.store = *store;
  return s;
}

void BM_RealtimeApplyStatusBurst(benchmark::State& state) {
  // Declared before services and so destroyed after it: the store is let go before its directory.
  cvv::test::TempDir dir;
  auto services = status_store(dir);
  if (!services) {
    state.SkipWithError("no store");
    return;
  }
  cvv::log::set_sink([](cvv::log::Stream, std::string_view) {});
  int round = 0;
  for (auto _ : state) {
    // Formatting and decoding the messages is kept off the clock; only applying them is timed.
    state.PauseTiming();
    auto batch = status_messages(round++);
    state.ResumeTiming();
    // Argument 0 applies the whole batch in one call, argument 1 makes 1,000 separate calls on the
    // same kind of batch.
    if (state.range(0) == 0) {
      cvv::application::realtime::process_messages(*services, batch);
    } else {
      for (const auto& m : batch) cvv::application::realtime::process_message(*services, m);
    }
  }
  cvv::log::set_sink({});
}
// Three fixed iterations use rounds 0 to 2, so each one brings a status different from the one
// before and a later day. Wall time is reported, which includes waiting on the disk.
BENCHMARK(BM_RealtimeApplyStatusBurst)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"one_by_one"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
