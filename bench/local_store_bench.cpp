// The local store at office scale, on the business tables of the server's schema: the offline
// nota list with its suppliers and approvals, caching a long list through the upsert path beside
// plain prepared INSERTs of the same rows, and one durable save beside a bare BEGIN; INSERT;
// COMMIT of the same row (the disk's floor).
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/local_fallback.hpp"
#include "infrastructure/database_helpers/save_batch.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/database_helpers/table_read.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>

using namespace cvv;
using json::Json;

namespace {

// The size of the ordinary list case and of one round of caching; the largest list case stores ten
// times as many.
constexpr int kLocalNotas = 10000;

// A signed-in client against the stand-in, with the business tables of the server's schema.
struct StoreWorld {
  // Declared first because the services below take its address while they are being built, and
  // error in turn copies their start-up result.
  test::Standin& server = test::Standin::shared();
  test::TestServices svc{{.url = server.url()}};
  std::string error = svc.error;

  // Each benchmark builds a world of its own before its timed loop. Any step that fails sets error
  // and ends the set-up, and the benchmark then skips itself with that text.
  StoreWorld() {
    log::set_sink([](log::Stream, std::string_view) {});
    if (server.url().empty()) {
      error = "stand-in did not start";
      return;
    }
    if (!error.empty()) return;
    server.control({{"action", "wipe"}});
    svc.s.network->check_and_update();
    // Creates the tables that every benchmark below writes to or reads from, so nothing may be
    // inserted before it succeeds.
    if (auto ready = svc.sign_in_with_server_schema("owner", test::Standin::kPassword); !ready) error = ready.error();
  }
  // Also runs after a set-up that stopped early, so the silent sink does not outlive the world
  // that installed it.
  ~StoreWorld() { log::set_sink(nullptr); }
};

// Stores 50 suppliers, the notas spread evenly over them, and zero to two approvals for each nota,
// all in one transaction. The first failed insert ends it with that error.
Result<void> fill_notas(db::Pool& app, int notas) {
  return db::with_transaction(app, [&](db::Connection& c) -> Result<void> {
    for (int s = 0; s < 50; ++s)
      if (auto r = c.execute(
              "INSERT INTO suppliers (id, nama, created_at, updated_at) VALUES (?, ?, '2026-12-01', '2026-12-01')",
              {Json(fmt::format("S{}", s)), Json(fmt::format("Supplier {}", s))});
          !r)
        return std::unexpected(r.error());
    for (int i = 0; i < notas; ++i) {
      // The number is padded to six digits here and in created_at, so text order equals insertion
      // order up to the 100,000 notas of the largest case.
      const std::string id = fmt::format("N{:06}", i);
      if (auto r = c.execute("INSERT INTO notas (id, no_nota, supplier_id, status, created_at, updated_at) "
                             "VALUES (?, ?, ?, 'pending', ?, ?)",
                             {Json(id), Json("NT-" + id), Json(fmt::format("S{}", i % 50)),
                              Json(fmt::format("2026-12-15T08:{:06}", i)), Json("2026-12-15")});
          !r)
        return std::unexpected(r.error());
      // Nota i gets i % 3 approvals, 9,999 in all for 10,000 notas. They go in with the higher
      // urutan first: i = 2 stores urutan 2 and then 1, so reading them by urutan needs a real
      // sort.
      for (int step = 1; step <= (i % 3); ++step)
        if (auto r = c.execute("INSERT INTO nota_approvals (id, nota_id, urutan, status, created_at, updated_at) "
                               "VALUES (?, ?, ?, 'approved', '2026-12-15', '2026-12-15')",
                               {Json(fmt::format("A{}-{}", id, step)), Json(id), Json(3 - step)});
            !r)
          return std::unexpected(r.error());
    }
    return {};
  });
}

// Steps a statement to its end reading every column of every row, as any reader must; answers
// the text of column `key` of each row (empty when not asked for).
std::vector<std::string> step_all(sqlite3* db, const std::string& sql, const std::vector<std::string>& binds,
                                  int key = -1) {
  std::vector<std::string> keys;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  // SQLITE_STATIC makes SQLite use the strings in place, so binds must stay unchanged until the
  // statement is finalized below.
  for (std::size_t i = 0; i < binds.size(); ++i)
    sqlite3_bind_text(stmt, static_cast<int>(i + 1), binds[i].data(), static_cast<int>(binds[i].size()), SQLITE_STATIC);
  // Every value read feeds this sum, which is handed to DoNotOptimize at the end, so the compiler
  // cannot drop the reads. Nulls and blobs add nothing.
  std::size_t bytes = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const int n = sqlite3_column_count(stmt);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: bytes += static_cast<std::size_t>(sqlite3_column_int64(stmt, c) & 1); break;
        case SQLITE_FLOAT: bytes += sqlite3_column_double(stmt, c) > 0; break;
        case SQLITE_TEXT:
          // The text is fetched before its length, so that the length belongs to the form just
          // fetched.
          benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
          bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
          break;
        default: break;
      }
    }
    // The column asked for must not hold a null, since a string is built straight from the
    // pointer. With the default of -1 nothing is collected and the answer is empty.
    if (key >= 0) keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, key)));
  }
  benchmark::DoNotOptimize(bytes);
  sqlite3_finalize(stmt);
  return keys;
}

// The floor: the same statements the list read runs (its page of notas, then their suppliers and
// approvals by key, 500 keys a statement) stepped bare, every value read, nothing built.
void bare_select(db::Pool& app, const db::TableRead& read) {
  // Holds one connection until the end, so the page and both key lookups run on the same one.
  auto lease = app.acquire();
  sqlite3* db = (*lease)->raw();
  std::vector<std::string> binds;
  // Filled completely before anything is bound, because the bindings point into these strings.
  // Integers get an entry too, which keeps the indexes in step with read.params although those
  // entries are not used.
  for (const auto& p : read.params) binds.push_back(p.is_string() ? p.get<std::string>() : p.dump());
  // The page's own statement: columns 0 and 3 are id and supplier_id in the notas of the schema.
  sqlite3_stmt* probe = nullptr;
  // Prepared only to ask for the column names and never stepped, so it reads no rows.
  sqlite3_prepare_v2(db, read.sql.c_str(), -1, &probe, nullptr);
  int id_col = 0, supplier_col = 0;
  // Positions are found by name, so they follow whatever column order the statement has. A name
  // that is not found leaves its position at 0.
  for (int c = 0; c < sqlite3_column_count(probe); ++c) {
    const std::string name = sqlite3_column_name(probe, c);
    if (name == "id") id_col = c;
    if (name == "supplier_id") supplier_col = c;
  }
  sqlite3_finalize(probe);
  // Limits bind as numbers in the read; the bare run binds them the same way.
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, read.sql.c_str(), -1, &stmt, nullptr);
  for (std::size_t i = 0; i < read.params.size(); ++i) {
    const auto& p = read.params[i];
    if (p.is_number_integer()) sqlite3_bind_int64(stmt, static_cast<int>(i + 1), p.get<std::int64_t>());
    else sqlite3_bind_text(stmt, static_cast<int>(i + 1), binds[i].c_str(), -1, SQLITE_STATIC);
  }
  std::vector<std::string> ids, suppliers;
  std::size_t bytes = 0;
  // Reads every column as text, so numbers are converted as well, unlike in step_all, which reads
  // each value by its own type.
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
    }
    // Copied into strings because SQLite's pointers are good only until the next step.
    ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, id_col)));
    suppliers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, supplier_col)));
  }
  sqlite3_finalize(stmt);
  benchmark::DoNotOptimize(bytes);
  // unique() removes only neighbours that are equal, hence the sort first. The whole list of
  // 10,000 notas shrinks to 50 supplier keys; the nota ids need no such pass.
  std::sort(suppliers.begin(), suppliers.end());
  suppliers.erase(std::unique(suppliers.begin(), suppliers.end()), suppliers.end());
  // Runs one statement for each block of at most 500 keys: 10,000 ids take 20 statements, 50
  // suppliers take one, and no keys take none.
  auto by_keys = [&](const std::string& head, const std::string& tail, const std::vector<std::string>& keys) {
    for (std::size_t first = 0; first < keys.size(); first += 500) {
      const std::size_t n = std::min<std::size_t>(500, keys.size() - first);
      std::string marks;
      // Writes one placeholder for each key, so three keys give "?, ?, ?". The count must equal
      // the number of strings bound in the next call.
      for (std::size_t i = 0; i < n; ++i) marks += i ? ", ?" : "?";
      // The copied block lives until this call returns, which is as long as step_all needs its
      // strings.
      step_all(db, head + marks + tail, std::vector<std::string>(keys.begin() + first, keys.begin() + first + n));
    }
  };
  by_keys("SELECT * FROM \"suppliers\" WHERE \"id\" IN (", ") AND deleted_at IS NULL", suppliers);
  by_keys("SELECT * FROM \"nota_approvals\" WHERE \"nota_id\" IN (", ") AND deleted_at IS NULL ORDER BY urutan ASC",
          ids);
}

// The steady clock never runs backwards, so a change of the system time cannot spoil a
// measurement.
double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The offline nota list with its suppliers and approvals, three ways in the same run: the row
// form (a JSON object per row) and its dump, the answer written straight from the statements, and
// the bare statements. state.range(0): the notas stored; state.range(1): the page size (0: all).
void BM_LocalNotaListWithEnrichment(benchmark::State& state) {
  StoreWorld w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  auto& app = w.svc.store();
  const auto notas = state.range(0);
  if (auto filled = fill_notas(app, static_cast<int>(notas)); !filled) {
    state.SkipWithError(filled.error().text.c_str());
    return;
  }
  const auto limit = state.range(1);
  // Page 7 lies deep enough that rows have to be skipped, which a first page would not show.
  const std::string endpoint = limit ? fmt::format("notas?page=7&limit={}", limit) : std::string("notas");
  const size_t expected = limit ? static_cast<size_t>(limit) : static_cast<size_t>(notas);
  // Describes the same page to the bare read: a limit of 10 gives an offset of 60, which is six
  // full pages before page 7. If the endpoint above changes, these numbers must change with it.
  db::ReadBounds bounds;
  if (limit) {
    bounds.limit = static_cast<std::uint64_t>(limit);
    bounds.offset = 6 * static_cast<std::uint64_t>(limit);
  }
  // Builds the statement and its parameters once, ahead of the loop, so the bare figure does not
  // include composing SQL.
  auto read = db::with_connection(
      app, [&](db::Connection& c) { return db::table_read(c, "notas", std::nullopt, std::nullopt, bounds); });
  if (!read) {
    state.SkipWithError(read.error().text.c_str());
    return;
  }
  double rows_ms = 0, dump_ms = 0, text_ms = 0, bare_ms = 0;
  // Each iteration runs all three forms, so the benchmark's own time is their sum plus the checks.
  // The separate figures come from the four totals, and the checks sit outside those.
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto rows = db::local_list_read(app, "notas", endpoint, std::nullopt);
    rows_ms += ms_since(t0);
    if (!rows || rows->size() != expected) {
      state.SkipWithError(rows ? "wrong row count" : rows.error().text.c_str());
      return;
    }
    auto t1 = std::chrono::steady_clock::now();
    // Moves the rows away, so their count has to be checked before this. Turning them into one
    // Json value counts as part of the dump.
    const std::string dumped = json::to_text(Json(std::move(*rows)));
    dump_ms += ms_since(t1);

    auto t2 = std::chrono::steady_clock::now();
    auto text = db::local_list_read_text(app, "notas", endpoint, std::nullopt);
    text_ms += ms_since(t2);
    // The directly written text must equal the dump byte for byte; otherwise the two timings would
    // not be for the same answer.
    if (!text || *text != dumped) {
      state.SkipWithError(text ? "the written answer differs from the dump" : text.error().text.c_str());
      return;
    }

    auto t3 = std::chrono::steady_clock::now();
    bare_select(app, *read);
    bare_ms += ms_since(t3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["row_form_ms"] = rows_ms / n;
  // The row form produces text only after its dump, so this sum is the figure to hold against
  // written_ms.
  state.counters["row_form_and_dump_ms"] = (rows_ms + dump_ms) / n;
  state.counters["written_ms"] = text_ms / n;
  state.counters["bare_select_ms"] = bare_ms / n;
  // A ratio of totals; the number of iterations cancels out.
  state.counters["written_over_bare"] = text_ms / bare_ms;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(expected));
}
// The three cases are the whole list, one page of 10 from 10,000 notas, and the same page from
// 100,000. The last two differ only in the size of the table, so they show whether the cost of a
// page grows with it.
BENCHMARK(BM_LocalNotaListWithEnrichment)
    ->Args({kLocalNotas, 0})
    ->Args({kLocalNotas, 10})
    ->Args({10 * kLocalNotas, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

// A nota as the server sends it in a list.
Json server_nota(int n) {
  // Depends on n alone, so equal numbers give equal rows and the compared benchmarks store the
  // same data. The keys are in the server's spelling, not that of the local columns.
  return {{"id", fmt::format("C{:06}", n)},
          {"noNota", fmt::format("NT-{:06}", n)},
          {"tanggalNota", "2026-12-15"},
          {"supplierId", fmt::format("S{}", n % 50)},
          {"totalNilaiReflas", 1250000 + n},
          {"totalPotongan", 25000},
          {"totalTerbayar", 0},
          {"status", "pending"},
          {"requiredApprovals", 2},
          {"isOfflinePayment", false},
          {"needsVerification", false},
          {"createdAt", "2026-12-15T08:00:00Z"},
          {"updatedAt", "2026-12-15T08:00:00Z"},
          {"deletedAt", nullptr}};
}

// The order is shared: plain_insert_sql writes the columns in it and bind_plain binds by it, so a
// change here needs the same change there. These are the 13 fields of server_nota that carry a
// value; deletedAt, which is null, is left out.
constexpr const char* kPlainColumns[]{"id",
                                      "no_nota",
                                      "tanggal_nota",
                                      "supplier_id",
                                      "total_nilai_reflas",
                                      "total_potongan",
                                      "total_terbayar",
                                      "status",
                                      "required_approvals",
                                      "is_offline_payment",
                                      "needs_verification",
                                      "created_at",
                                      "updated_at"};

// Binds the nota's values in kPlainColumns order.
void bind_plain(sqlite3_stmt* stmt, const Json& r) {
  // SQLite counts parameters from 1, and each bind moves k on by one, so the order of the calls
  // below is what ties a value to its column.
  int k = 1;
  auto text = [&](const char* key) {
    // SQLITE_TRANSIENT makes SQLite copy the text. BM_BareBeginInsertCommit needs that, because it
    // passes a temporary nota that is gone before the statement is stepped.
    sqlite3_bind_text(stmt, k++, r[key].get_ref<const std::string&>().c_str(), -1, SQLITE_TRANSIENT);
  };
  text("id");
  text("noNota");
  text("tanggalNota");
  text("supplierId");
  sqlite3_bind_int64(stmt, k++, r["totalNilaiReflas"].get<long long>());
  sqlite3_bind_int64(stmt, k++, r["totalPotongan"].get<long long>());
  sqlite3_bind_int64(stmt, k++, r["totalTerbayar"].get<long long>());
  text("status");
  sqlite3_bind_int64(stmt, k++, r["requiredApprovals"].get<long long>());
  sqlite3_bind_int64(stmt, k++, r["isOfflinePayment"].get<bool>() ? 1 : 0);
  sqlite3_bind_int64(stmt, k++, r["needsVerification"].get<bool>() ? 1 : 0);
  text("createdAt");
  text("updatedAt");
}

std::string plain_insert_sql() {
  std::string cols, marks;
  for (const char* c : kPlainColumns) {
    // The separator is decided before the name is added, so the first column gets none. Names and
    // question marks grow together, which keeps their numbers equal.
    cols += cols.empty() ? "" : ", ";
    marks += marks.empty() ? "?" : ", ?";
    cols += c;
  }
  return "INSERT INTO notas (" + cols + ") VALUES (" + marks + ")";
}

// 10,000 server notas cached through the path a list read caches them by, in one transaction.
void BM_CacheNotasThroughUpsert(benchmark::State& state) {
  StoreWorld w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  auto& app = w.svc.store();
  // Shifts the ids each iteration: round 0 stores C000000 to C009999 and round 1 starts at
  // C010000. Every save therefore meets a new row, as in the plain benchmark, where a repeated id
  // would not be the same work.
  int round = 0;
  for (auto _ : state) {
    // Building the records is inside the timed loop here and in the plain benchmark, so both carry
    // the same extra cost.
    std::vector<Json> records;
    records.reserve(kLocalNotas);
    for (int i = 0; i < kLocalNotas; ++i) records.push_back(server_nota(round * kLocalNotas + i));
    ++round;
    auto done = db::with_transaction(app, [&](db::Connection& c) -> Result<void> {
      // One batch serves all 10,000 records and lives inside the transaction whose connection it
      // uses. The first save that fails ends the transaction with its error.
      db::SaveBatch batch(c, "notas");
      for (auto& r : records)
        if (auto saved = batch.save(std::move(r)); !saved) return std::unexpected(saved.error());
      return {};
    });
    if (!done) {
      state.SkipWithError(done.error().text.c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kLocalNotas);
}
BENCHMARK(BM_CacheNotasThroughUpsert)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows by one prepared INSERT reused in one transaction, on the same kind of table.
void BM_CacheNotasPlainPreparedInsert(benchmark::State& state) {
  StoreWorld w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  auto lease = w.svc.store().acquire();
  if (!lease) {
    state.SkipWithError(lease.error().text.c_str());
    return;
  }
  sqlite3* db = (*lease)->raw();
  sqlite3_stmt* stmt = nullptr;
  // Prepared once and reused for every row of every round, so the figure holds no repeated parsing
  // of SQL.
  sqlite3_prepare_v2(db, plain_insert_sql().c_str(), -1, &stmt, nullptr);
  int round = 0;
  for (auto _ : state) {
    std::vector<Json> records;
    records.reserve(kLocalNotas);
    for (int i = 0; i < kLocalNotas; ++i) records.push_back(server_nota(round * kLocalNotas + i));
    ++round;
    // IMMEDIATE takes the write lock at the start rather than at the first insert.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& r : records) {
      bind_plain(stmt, r);
      if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      // A stepped statement must be reset before new values can be bound to it, so this has to
      // come before the next bind_plain.
      sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  // Finalized while the lease still holds the connection, which goes back only when the function
  // ends.
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(state.iterations() * kLocalNotas);
}
BENCHMARK(BM_CacheNotasPlainPreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

// One offline save of a nota: the row and its queue entry, one durable transaction.
void BM_SingleDurableSave(benchmark::State& state) {
  StoreWorld w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  auto& app = w.svc.store();
  int n = 0;
  for (auto _ : state) {
    // The counter gives each save a nota not stored before, so no iteration turns into an update
    // of an earlier row.
    auto saved = db::db_save_to_table_internal(app, "notas", server_nota(n++), false);
    if (!saved) {
      state.SkipWithError(saved.error().text.c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
// The same fixed 300 iterations as the bare version below, so both tables grow by the same number
// of rows.
BENCHMARK(BM_SingleDurableSave)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The disk's floor: BEGIN; INSERT; COMMIT of the same row on the same file.
void BM_BareBeginInsertCommit(benchmark::State& state) {
  StoreWorld w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  auto lease = w.svc.store().acquire();
  if (!lease) {
    state.SkipWithError(lease.error().text.c_str());
    return;
  }
  sqlite3* db = (*lease)->raw();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, plain_insert_sql().c_str(), -1, &stmt, nullptr);
  // Numbers the rows from 0 as BM_SingleDurableSave does, so iteration by iteration both write the
  // same nota.
  int n = 0;
  for (auto _ : state) {
    // The transaction is opened and committed for every single row, since the cost of the commit
    // is what this floor measures.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bind_plain(stmt, server_nota(n++));
    if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareBeginInsertCommit)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
