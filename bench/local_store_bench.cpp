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
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

using namespace cvv;
using json::Json;

namespace {

constexpr int kLocalNotas = 10000;

// A signed-in client against the stand-in, with the business tables of the server's schema.
struct StoreWorld {
  test::Standin& server = test::Standin::shared();
  test::TestServices svc{{.url = server.url()}};
  std::string error = svc.error;

  StoreWorld() {
    log::set_sink([](log::Stream, std::string_view) {});
    if (server.url().empty()) {
      error = "stand-in did not start";
      return;
    }
    if (!error.empty()) return;
    server.control({{"action", "wipe"}});
    svc.s.network->check_and_update();
    if (auto ready = svc.sign_in_with_server_schema("owner", test::Standin::kPassword); !ready) error = ready.error();
  }
  ~StoreWorld() { log::set_sink(nullptr); }
};

Result<void> fill_notas(db::Pool& app) {
  return db::with_transaction(app, [&](db::Connection& c) -> Result<void> {
    for (int s = 0; s < 50; ++s)
      if (auto r = c.execute(
              "INSERT INTO suppliers (id, nama, created_at, updated_at) VALUES (?, ?, '2026-12-01', '2026-12-01')",
              {Json(fmt::format("S{}", s)), Json(fmt::format("Supplier {}", s))});
          !r)
        return std::unexpected(r.error());
    for (int i = 0; i < kLocalNotas; ++i) {
      const std::string id = fmt::format("N{:05}", i);
      if (auto r = c.execute("INSERT INTO notas (id, no_nota, supplier_id, status, created_at, updated_at) "
                             "VALUES (?, ?, ?, 'pending', ?, ?)",
                             {Json(id), Json("NT-" + id), Json(fmt::format("S{}", i % 50)),
                              Json(fmt::format("2026-12-15T08:{:05}", i)), Json("2026-12-15")});
          !r)
        return std::unexpected(r.error());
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

// state.range(0): the page size asked for (0: the whole list).
void BM_LocalNotaListWithEnrichment(benchmark::State& state) {
  StoreWorld w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  auto& app = w.svc.store();
  if (auto filled = fill_notas(app); !filled) {
    state.SkipWithError(filled.error().text.c_str());
    return;
  }
  const auto limit = state.range(0);
  const std::string endpoint = limit ? fmt::format("notas?page=7&limit={}", limit) : std::string("notas");
  const size_t expected = limit ? static_cast<size_t>(limit) : static_cast<size_t>(kLocalNotas);
  for (auto _ : state) {
    auto rows = db::local_list_read(app, "notas", endpoint, std::nullopt);
    if (!rows || rows->size() != expected) {
      state.SkipWithError(rows ? "wrong row count" : rows.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(rows->back());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(expected));
}
BENCHMARK(BM_LocalNotaListWithEnrichment)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(10);

// A nota as the server sends it in a list.
Json server_nota(int n) {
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
  int k = 1;
  auto text = [&](const char* key) {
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
  int round = 0;
  for (auto _ : state) {
    std::vector<Json> records;
    records.reserve(kLocalNotas);
    for (int i = 0; i < kLocalNotas; ++i) records.push_back(server_nota(round * kLocalNotas + i));
    ++round;
    auto done = db::with_transaction(app, [&](db::Connection& c) -> Result<void> {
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
  sqlite3_prepare_v2(db, plain_insert_sql().c_str(), -1, &stmt, nullptr);
  int round = 0;
  for (auto _ : state) {
    std::vector<Json> records;
    records.reserve(kLocalNotas);
    for (int i = 0; i < kLocalNotas; ++i) records.push_back(server_nota(round * kLocalNotas + i));
    ++round;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& r : records) {
      bind_plain(stmt, r);
      if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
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
    auto saved = db::db_save_to_table_internal(app, "notas", server_nota(n++), false);
    if (!saved) {
      state.SkipWithError(saved.error().text.c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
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
  int n = 0;
  for (auto _ : state) {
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
