// Offline master-data reads over a large local copy: the supplier list (5,000 suppliers, each
// with bank accounts and default incentives), a first page and the whole of it, and the day's
// TBS price of one mill over a two-year history of three mills.
#include "application/master_data/queries.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <ctime>

using namespace cvv;
using json::Json;
namespace md = application::master_data;

namespace {

constexpr int kSuppliers = 5000;
// Two years from 2024-01-01, a leap year, so the last stored day is 2025-12-30. The day asked for
// in BM_OfflineDayPrice must lie within this span.
constexpr int kDays = 730;

// A signed-in client with the server's tables, filled locally, then cut off from the server.
struct OfflineWorld {
  test::Standin& server = test::Standin::shared();
  test::TestServices svc{{.url = server.url(), .online = true}};
  std::string error = svc.error;

  // Runs in a fixed order: sign in while online to get the tables, fill them, then go offline. A
  // failed sign-in ends the set-up, since there would be no tables to fill.
  OfflineWorld() {
    log::set_sink([](log::Stream, std::string_view) {});
    if (server.url().empty()) error = "stand-in did not start";
    if (!error.empty()) return;
    server.control({{"action", "wipe"}});
    if (auto ready = svc.sign_in_with_server_schema("owner", test::Standin::kPassword); !ready) {
      error = ready.error();
      return;
    }
    if (auto filled = fill(); !filled) error = filled.error().text;
    // Comes last because the sign-in above needs the server; from here on the reads have only the
    // local rows.
    svc.set_online(false);
  }
  ~OfflineWorld() { log::set_sink(nullptr); }

  Result<void> fill() {
    return db::with_transaction(svc.store(), [&](db::Connection& c) -> Result<void> {
      for (int m = 0; m < 3; ++m)
        (void)c.execute("INSERT INTO mills (id, kode, nama, created_at, updated_at) VALUES (?, ?, ?, '2025', '2025')",
                        {Json(fmt::format("M{}", m)), Json(fmt::format("PKS-{}", m)), Json(fmt::format("PKS {}", m))});
      for (int s = 0; s < kSuppliers; ++s) {
        // The stamp is text that rises with s, so ordering by it gives the same order as the ids.
        const std::string id = fmt::format("S{:05}", s), stamp = fmt::format("2025-01-01T00:{:05}", s);
        (void)c.execute(
            "INSERT INTO suppliers (id, nama, alamat, no_hp, is_active, created_at, updated_at) "
            "VALUES (?, ?, 'Desa Pinang', '0812', 1, ?, ?)",
            {Json(id), Json("Relasi " + id), Json(stamp), Json(stamp)});
        // Two accounts for each supplier, 10,000 in all, each tied to it by a link row. Only the
        // first link is primary.
        for (int a = 0; a < 2; ++a) {
          const std::string acc = fmt::format("B{}-{}", id, a);
          (void)c.execute(
              "INSERT INTO bank_accounts (id, nama_bank, no_rekening, atas_nama, is_active, created_at, updated_at) "
              "VALUES (?, 'BRI', '0534', ?, 1, ?, ?)",
              {Json(acc), Json(id), Json(stamp), Json(stamp)});
          (void)c.execute(
              "INSERT INTO supplier_bank_accounts (id, supplier_id, bank_account_id, is_primary, created_at, "
              "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
              {Json("L" + acc), Json(id), Json(acc), Json(a == 0), Json(stamp), Json(stamp)});
        }
        // Exactly two incentives for each supplier, a number that BM_OfflineSuppliers checks on
        // its first row.
        for (const char* tipe : {"tbs", "brondolan"})
          (void)c.execute(
              "INSERT INTO supplier_default_insentif (id, supplier_id, mill_id, insentif_tipe, "
              "default_insentif_harga, created_at, updated_at) VALUES (?, ?, 'M0', ?, 25, ?, ?)",
              {Json(fmt::format("I{}-{}", id, tipe)), Json(id), Json(tipe), Json(stamp), Json(stamp)});
      }
      const std::time_t start = 1704067200;  // 2024-01-01
      for (int m = 0; m < 3; ++m)
        for (int d = 0; d < kDays; ++d) {
          // Steps of 86400 seconds read back in UTC land on one new date each, with no clock
          // changes to repeat or skip a day. Each mill therefore has one price for each date.
          std::time_t t = start + static_cast<std::time_t>(d) * 86400;
          std::tm tm{};
          gmtime_r(&t, &tm);
          char day[16];
          std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
          (void)c.execute(
              "INSERT INTO harga_tbs (id, mill_id, tanggal, harga_kontrak, harga_ke_supplier, created_at, updated_at) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)",
              {Json(fmt::format("P{}-{}", m, d)), Json(fmt::format("M{}", m)), Json(day), Json(3000 + d % 50),
               Json(2900 + d % 50), Json(std::string(day) + "T01:00:00Z"), Json(std::string(day) + "T01:00:00Z")});
        }
      return {};
    });
  }
};

// state.range(0): the page size asked for (0: the whole list).
void BM_OfflineSuppliers(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count. Each
  // call builds and fills a new world, outside the timed loop.
  OfflineWorld w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  const auto limit = state.range(0);
  std::optional<Json> filters;
  // A page size of 0 leaves the filters unset, which asks for the whole list of 5,000.
  if (limit) filters = Json{{"page", 1}, {"limit", limit}};
  const std::size_t expected = limit ? static_cast<std::size_t>(limit) : kSuppliers;
  const auto& kind = md::list_kind(md::List::Suppliers);
  for (auto _ : state) {
    auto rows = md::read_rows(w.svc.s, kind, std::nullopt, filters);
    // The count is tested first, so the first row is looked at only when there is one. The
    // incentive count shows that the related rows came along and not just the bare suppliers.
    if (!rows || rows->size() != expected || (*rows)[0]["supplierDefaultInsentif"].size() != 2) {
      state.SkipWithError(rows ? "wrong rows" : rows.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(rows->back());
  }
}
BENCHMARK(BM_OfflineSuppliers)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_OfflineDayPrice(benchmark::State& state) {
  OfflineWorld w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  // The same date at both ends narrows the read to one day, and the mill to one of three, so one
  // row out of 2,190 answers. That is day 531 of the history, with a contract price of 3000 + 31 =
  // 3031.
  const Json filters{{"millId", "M1"},
                     {"tanggalFrom", "2025-06-15"},
                     {"tanggalTo", "2025-06-15"},
                     {"limit", 1},
                     {"sortOrder", "desc"}};
  const auto& kind = md::list_kind(md::List::HargaTbs);
  for (auto _ : state) {
    auto rows = md::read_rows(w.svc.s, kind, std::nullopt, filters);
    // Checks the date as well as the count, because a read that ignored the date range could still
    // answer one row under the limit of 1.
    if (!rows || rows->size() != 1 || (*rows)[0]["tanggal"] != "2025-06-15") {
      state.SkipWithError(rows ? "wrong rows" : rows.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(rows->front());
  }
}
BENCHMARK(BM_OfflineDayPrice)->Unit(benchmark::kMillisecond);

}  // namespace
