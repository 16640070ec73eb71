// The upsert path against plain prepared INSERTs of the same rows, and the start-up bootstrap on
// a database that already holds many business rows.
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using cvv::json::Json;
namespace fs = std::filesystem;

// Compares saving a row through the store's helper with a bare sqlite3 statement, and times a
// bootstrap that is repeated on a filled database. Every benchmark owns a Scratch with a temporary
// directory and pool of its own, so no rows carry over from one to the next. table_sql() and
// record() have to agree: odd-numbered data columns hold integers, even ones text, and the
// record's camelCase keys stand for the snake_case columns.
struct Scratch {
  Scratch() {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/cvv-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    cvv::log::set_sink([](cvv::log::Stream, std::string_view) {});
    pool = *cvv::db::Pool::open(cvv::db::database_path(dir));
  }
  ~Scratch() {
    // Members are destroyed only after this body, so the pool is released by hand before its files
    // are removed.
    pool.reset();
    cvv::log::set_sink({});
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::shared_ptr<cvv::db::Pool> pool;
};

constexpr int kDataColumns = 24;  // with id and the six audit columns: 31 columns, 30 set by the record

std::string table_sql() {
  std::string sql = "CREATE TABLE IF NOT EXISTS notas (id TEXT PRIMARY KEY";
  for (int i = 0; i < kDataColumns; ++i) sql += ", c" + std::to_string(i) + (i % 2 ? " INTEGER" : " TEXT");
  sql +=
      ", created_by TEXT, created_by_nama TEXT, updated_by TEXT, updated_by_nama TEXT, created_at TEXT, "
      "updated_at TEXT, deleted_at TEXT)";
  return sql;
}

// Each n gives a distinct id and values: record(5) has c0 = "value 5 0" and c1 = 6. It carries no
// createdAt or updatedAt.
Json record(long n) {
  Json r = {{"id", "id-" + std::to_string(n)}, {"deletedAt", nullptr}};
  for (int i = 0; i < kDataColumns; ++i) {
    if (i % 2) r["c" + std::to_string(i)] = n + i;
    else r["c" + std::to_string(i)] = "value " + std::to_string(n) + " " + std::to_string(i);
  }
  r["createdBy"] = "u1";
  r["createdByNama"] = "budi";
  r["updatedBy"] = "u1";
  r["updatedByNama"] = "budi";
  return r;  // 30 keys
}

void BM_UpsertPath(benchmark::State& state) {
  Scratch s;
  auto& app = *s.pool;
  (void)cvv::db::run_bootstrap(app);
  (void)cvv::db::db_execute_helper(app, table_sql(), {});
  long n = 0;
  for (auto _ : state) {
    // n grows with each iteration, so every save meets a new id and none updates an existing row.
    // Building the record is timed, as it is in the plain benchmark.
    auto r = cvv::db::db_save_to_table_internal(app, "notas", record(n++), true);
    if (!r) state.SkipWithError(r.error().text.c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpsertPath)->Unit(benchmark::kMicrosecond);

void BM_PlainPreparedInsertInOneTransaction(benchmark::State& state) {
  Scratch s;
  sqlite3* db = nullptr;
  sqlite3_open((s.dir / "plain.db").c_str(), &db);
  sqlite3_exec(db, table_sql().c_str(), nullptr, nullptr, nullptr);
  std::string sql = "INSERT INTO notas (id";
  for (int i = 0; i < kDataColumns; ++i) sql += ", c" + std::to_string(i);
  sql += ", created_by, created_by_nama, updated_by, updated_by_nama, created_at, updated_at) VALUES (?";
  // One placeholder for id, then 24 data columns and 6 audit columns, 31 in all, matching the
  // column list above. deleted_at is left out and stays NULL.
  for (int i = 0; i < kDataColumns + 6; ++i) sql += ", ?";
  sql += ")";
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  // The transaction spans the whole loop and is committed after it, so the time per row contains
  // no commit.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  long n = 0;
  for (auto _ : state) {
    Json r = record(n++);  // the same rows, built the same way
    // Parameters count from 1 and follow the column list: id is 1, c0 to c23 are 2 to 25, and the
    // audit values are 26 to 31.
    int k = 1;
    std::string id = r["id"];
    sqlite3_bind_text(stmt, k++, id.c_str(), -1, SQLITE_TRANSIENT);
    for (int i = 0; i < kDataColumns; ++i) {
      const auto& v = r["c" + std::to_string(i)];
      if (v.is_string()) sqlite3_bind_text(stmt, k++, v.get_ref<const std::string&>().c_str(), -1, SQLITE_TRANSIENT);
      else sqlite3_bind_int64(stmt, k++, v.get<long long>());
    }
    // These literals live as long as the program, so SQLITE_STATIC spares the copy that
    // SQLITE_TRANSIENT makes of the strings above.
    for (const char* v : {"u1", "budi", "u1", "budi", "2025-01-01T00:00:00+00:00", "2025-01-01T00:00:00+00:00"})
      sqlite3_bind_text(stmt, k++, v, -1, SQLITE_STATIC);
    if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    // A stepped statement must be reset before it can be bound again for the next row.
    sqlite3_reset(stmt);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  // The statement goes first, since sqlite3_close refuses a connection that still has one open.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainPreparedInsertInOneTransaction)->Unit(benchmark::kMicrosecond);

void BM_BootstrapWith100kBusinessRows(benchmark::State& state) {
  Scratch s;
  auto& app = *s.pool;
  (void)cvv::db::run_bootstrap(app);
  (void)cvv::db::db_execute_helper(app, table_sql(), {});
  (void)cvv::db::with_transaction(app, [](cvv::db::Connection& c) -> cvv::Result<void> {
    // Only four columns are filled, the rest stay NULL. The first failed insert ends the loop and
    // hands its error to the transaction.
    for (long n = 0; n < 100'000; ++n) {
      auto r = c.execute("INSERT INTO notas (id, c0, c1, created_at) VALUES (?, ?, ?, ?)",
                         {Json("id-" + std::to_string(n)), Json("v"), Json(n), Json("2025-01-01T00:00:00+00:00")});
      if (!r) return std::unexpected(r.error());
    }
    return {};
  });
  (void)cvv::db::run_bootstrap(app);  // the first run after the rows builds the indexes
  // The index build is already behind, so these iterations time a bootstrap over 100,000 rows that
  // repeats finished work.
  for (auto _ : state) {
    auto r = cvv::db::run_bootstrap(app);
    if (!r) state.SkipWithError(r.error().text.c_str());
  }
}
BENCHMARK(BM_BootstrapWith100kBusinessRows)->Unit(benchmark::kMillisecond);

}  // namespace
