// Applying 10,000 pulled changes beside raw prepared INSERTs of the same rows in one
// transaction (the share of the raw speed the application keeps), also beside the same INSERTs
// with each row's server version noted as an apply notes it, and a full pull of 10,000 changes
// from the stand-in over loopback.
#include "helpers/standin.hpp"
#include "helpers/sync_client.hpp"
#include "infrastructure/sync/apply.hpp"
#include "infrastructure/sync/pull.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace cvv;
using json::Json;

namespace {

constexpr int kChanges = 10'000;

// Must be run before rows are written: raw_inserts names these columns in its INSERT. There is no
// IF NOT EXISTS, so it belongs in a fresh store, which both benchmarks open in a new temporary
// directory.
constexpr const char* kNotasManifest =
    "CREATE TABLE notas (id TEXT PRIMARY KEY, no_nota TEXT, tanggal_nota TEXT, supplier_id TEXT, "
    "total_nilai_reflas REAL, total_potongan REAL, status TEXT, is_offline_payment INTEGER, created_by TEXT, "
    "created_by_nama TEXT, updated_by TEXT, updated_by_nama TEXT, created_at TEXT, updated_at TEXT, deleted_at TEXT)";

// The index keeps id and noNota unique while the suppliers repeat in a cycle of 50: i = 123 gives
// "n-123", "NT-123", supplier "s-23" and a total of 1250123.0. There are no updatedBy keys, so
// raw_inserts supplies those two columns itself.
Json record(int i) {
  return Json{{"id", "n-" + std::to_string(i)},
              {"noNota", "NT-" + std::to_string(i)},
              {"tanggalNota", "2026-05-01"},
              {"supplierId", "s-" + std::to_string(i % 50)},
              {"totalNilaiReflas", 1'250'000.0 + i},
              {"totalPotongan", 25'000.0},
              {"status", "draft"},
              {"isOfflinePayment", false},
              {"createdBy", "u-1"},
              {"createdByNama", "Admin Kantor"},
              {"createdAt", "2026-05-01T08:00:00.000Z"},
              {"updatedAt", "2026-05-01T08:00:00.000Z"}};
}

// The per-change log lines are formatted but not written, in both runs.
struct QuietLog {
  // The silence lasts as long as the object lives, so it has to be created before the timed work
  // and outlive it.
  QuietLog() {
    log::set_sink([](log::Stream, std::string_view) {});
  }
  ~QuietLog() { log::set_sink({}); }
};

// with_notes: each row's server version noted too, as one more prepared INSERT (the floor of
// what an applied change writes).
void raw_inserts(db::Pool& store, const std::vector<Json>& records, bool with_notes = false) {
  // The lease is held to the end of the function, because the transaction and both prepared
  // statements belong to this one connection.
  auto lease = store.acquire();
  sqlite3* db = (*lease)->raw();
  // One transaction around all the rows means one commit in total, not one for each row; IMMEDIATE
  // takes the write lock here and not at the first insert.
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  // Prepared once and rebound for each row. deleted_at is not listed and so stays NULL.
  sqlite3_prepare_v2(db,
                     "INSERT INTO notas (id, no_nota, tanggal_nota, supplier_id, total_nilai_reflas, total_potongan, "
                     "status, is_offline_payment, created_by, created_by_nama, updated_by, updated_by_nama, "
                     "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &s, nullptr);
  sqlite3_stmt* note = nullptr;
  // Prepared in both modes, so the preparation cost does not tell the two raw runs apart. The
  // sync_records table must exist by now, with a unique key over table_name and record_id for the
  // ON CONFLICT clause.
  sqlite3_prepare_v2(db,
                     "INSERT INTO sync_records (table_name, record_id, server_updated_at, refetch) VALUES "
                     "('notas', ?, ?, 0) ON CONFLICT(table_name, record_id) DO UPDATE SET server_updated_at = "
                     "excluded.server_updated_at, refetch = 0",
                     -1, &note, nullptr);
  // Binds to the notas statement only and needs the value to be a JSON string. SQLITE_TRANSIENT
  // makes SQLite take its own copy of the bytes.
  auto text = [&](int i, const Json& v) {
    const auto& t = v.get_ref<const std::string&>();
    sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  };
  for (const auto& r : records) {
    text(1, r["id"]);
    text(2, r["noNota"]);
    text(3, r["tanggalNota"]);
    text(4, r["supplierId"]);
    sqlite3_bind_double(s, 5, r["totalNilaiReflas"].get<double>());
    sqlite3_bind_double(s, 6, r["totalPotongan"].get<double>());
    text(7, r["status"]);
    sqlite3_bind_int(s, 8, r["isOfflinePayment"].get<bool>() ? 1 : 0);
    text(9, r["createdBy"]);
    text(10, r["createdByNama"]);
    // The records carry no updater, so fixed values fill these columns; SQLITE_STATIC avoids a
    // copy, since string literals outlive the statement.
    sqlite3_bind_text(s, 11, "system", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 12, "System", -1, SQLITE_STATIC);
    text(13, r["createdAt"]);
    text(14, r["updatedAt"]);
    sqlite3_step(s);
    // A stepped statement must be reset before it can be bound again for the next row. The old
    // bindings survive the reset and are overwritten.
    sqlite3_reset(s);
    if (!with_notes) continue;
    const auto& id = r["id"].get_ref<const std::string&>();
    const auto& at = r["updatedAt"].get_ref<const std::string&>();
    sqlite3_bind_text(note, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(note, 2, at.data(), static_cast<int>(at.size()), SQLITE_TRANSIENT);
    sqlite3_step(note);
    sqlite3_reset(note);
  }
  sqlite3_finalize(s);
  sqlite3_finalize(note);
  // The commit falls inside the caller's timed span, so the raw figures include its cost.
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_ApplyTenThousandPulledChanges(benchmark::State& state) {
  test::TempDir dir;
  auto store = db::Pool::open(dir.path() / "bench.db");
  if (!store) {
    state.SkipWithError("no store");
    return;
  }
  (void)db::run_bootstrap(**store);
  (void)db::db_execute_helper(**store, kNotasManifest, {});
  std::vector<Json> records, changes;
  for (int i = 0; i < kChanges; ++i) {
    records.push_back(record(i));
    // The change wraps the very record the raw runs insert, and serverId repeats the id in data,
    // so the three runs write the same rows.
    changes.push_back(Json{
        {"table", "notas"}, {"operation", "create"}, {"serverId", "n-" + std::to_string(i)}, {"data", records.back()}});
  }
  QuietLog quiet;
  double apply_s = 0, raw_s = 0, noted_s = 0;
  for (auto _ : state) {
    // Clearing the cache in each iteration keeps a later apply from starting with what an earlier
    // one left there.
    db::clear_local_column_cache();
    // The apply consumes its argument, so each iteration needs its own copy; making it before t0
    // keeps the copying out of apply_s.
    std::vector<Json> answer = changes;  // the parsed answer the pull hands over
    auto t0 = std::chrono::steady_clock::now();
    auto counts = sync::apply_pulled_changes(**store, std::move(answer), true);
    apply_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A partly failed apply would do less work and look faster, so the full count is required.
    if (counts.succeeded != kChanges) state.SkipWithError("changes failed");
    // The raw INSERT has no conflict clause and id is the primary key, so rows left from the apply
    // would make the next run's inserts fail. The emptying lies outside the three sums and the
    // framework's clock.
    state.PauseTiming();
    (void)db::db_execute_helper(**store, "DELETE FROM notas", {});
    (void)db::db_execute_helper(**store, "DELETE FROM sync_records", {});
    state.ResumeTiming();

    auto t1 = std::chrono::steady_clock::now();
    raw_inserts(**store, records);
    raw_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    state.PauseTiming();
    (void)db::db_execute_helper(**store, "DELETE FROM notas", {});
    (void)db::db_execute_helper(**store, "DELETE FROM sync_records", {});
    state.ResumeTiming();

    auto t2 = std::chrono::steady_clock::now();
    raw_inserts(**store, records, true);
    noted_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t2).count();
    state.PauseTiming();
    (void)db::db_execute_helper(**store, "DELETE FROM notas", {});
    (void)db::db_execute_helper(**store, "DELETE FROM sync_records", {});
    state.ResumeTiming();
  }
  // The rows of all iterations together: 3 iterations give 30,000, matching sums that also run
  // over all iterations.
  const double n = static_cast<double>(kChanges) * static_cast<double>(state.iterations());
  state.counters["apply_rows_per_s"] = benchmark::Counter(n / apply_s);
  state.counters["raw_rows_per_s"] = benchmark::Counter(n / raw_s);
  // The row counts are equal, so the share of the speed is the inverse ratio of the times: 0.05 s
  // raw against 0.10 s applied gives 50 percent.
  state.counters["share_of_raw_pct"] = benchmark::Counter(100.0 * raw_s / apply_s);
  state.counters["share_of_raw_with_notes_pct"] = benchmark::Counter(100.0 * noted_s / apply_s);
}
BENCHMARK(BM_ApplyTenThousandPulledChanges)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FullPullOfTenThousandChanges(benchmark::State& state) {
  test::Standin server;
  std::vector<Json> records;
  for (int i = 0; i < kChanges; ++i) records.push_back(record(i));
  double total_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    server.control({{"action", "wipe"}});
    server.control({{"action", "seed"}, {"resource", "notas"}, {"records", records}});
    // A new directory for each iteration gives the pull an empty store. It is declared before the
    // client so that the client is destroyed first, while its directory still exists.
    test::TempDir dir;
    test::SyncClient client(dir.path(), server.url());
    client.login();
    (void)db::db_execute_helper(client.store(), kNotasManifest, {});
    QuietLog quiet;
    auto ctx = client.context();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    auto sum = sync::pull_phase_inner(ctx);
    // The sum is closed here, so the client's teardown at the end of the loop body does not count
    // towards pull_s, though the framework's clock is running by then.
    total_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sum.succeeded != kChanges) state.SkipWithError("pull incomplete");
  }
  state.counters["pull_s"] = benchmark::Counter(total_s / static_cast<double>(state.iterations()));
  state.counters["changes_per_s"] = benchmark::Counter(kChanges * static_cast<double>(state.iterations()) / total_s);
}
BENCHMARK(BM_FullPullOfTenThousandChanges)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
