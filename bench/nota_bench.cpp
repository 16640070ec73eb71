// The nota paths a clerk waits on: creating a nota of 20 deliveries against the stand-in (20
// price lookups, the POST and the local cache), and a page of the nota list offline over a
// local copy of 10,000 notas with their suppliers and approvals.
#include "application/nota/nota.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

using namespace cvv;
using json::Json;
namespace app = application::nota;

namespace {

// Both benchmarks build their own SignedIn, whose constructor leaves a failure in `error`; that
// has to be read before anything is seeded or timed. The create path seeds the server through its
// control channel and then posts the same arguments in each iteration. The list path writes
// straight into the local store, goes offline and only then reads. Both check the result inside
// the loop, so a wrong answer ends the run instead of yielding a time.
constexpr int kDeliveries = 20;
constexpr int kNotas = 10000;

// The order of the members matters, as they are initialised from top to bottom: svc needs the
// server's url, and error starts as a copy of svc.error.
struct SignedIn {
  test::Standin& server = test::Standin::shared();
  test::TestServices svc{{.url = server.url(), .online = true}};
  std::string error = svc.error;

  SignedIn() {
    log::set_sink([](log::Stream, std::string_view) {});
    if (server.url().empty()) error = "stand-in did not start";
    if (!error.empty()) return;
    server.control({{"action", "wipe"}});
    if (auto ready = svc.sign_in_with_server_schema("owner", test::Standin::kPassword); !ready) error = ready.error();
  }
  ~SignedIn() { log::set_sink(nullptr); }
  void seed(const std::string& resource, Json records) {
    server.control({{"action", "seed"}, {"resource", resource}, {"records", std::move(records)}});
  }
};

void BM_CreateNota20Deliveries(benchmark::State& state) {
  SignedIn w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  w.seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}}}));
  w.seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Budi"}}}));
  Json prices = Json::array();
  // One price per day at mill M1, from 2501 on 2025-03-01 to 2520 on 2025-03-20. The deliveries
  // below use the same mill and dates, so each has a price of its own.
  for (int d = 1; d <= kDeliveries; ++d)
    prices.push_back({{"id", fmt::format("P{}", d)},
                      {"millId", "M1"},
                      {"tanggal", fmt::format("2025-03-{:02}", d)},
                      {"hargaKontrak", 2700},
                      {"hargaKeSupplier", 2500 + d}});
  w.seed("harga-tbs", prices);
  Json rows = Json::array();
  for (int d = 1; d <= kDeliveries; ++d)
    rows.push_back({{"tanggalReflas", fmt::format("2025-03-{:02}", d)},
                    {"millId", "M1"},
                    {"noReflas", fmt::format("R-{}", d)},
                    {"bruto", 1000 + d},
                    {"gradingPersen", 2.5},
                    {"existingFotoReflasPath", "/uploads/r.jpg"}});
  const app::NewNota args{{{"tanggalNota", "2025-03-21"}, {"supplierId", "S1"}, {"reflasBaru", rows}}, {}};
  // Nothing is wiped between iterations: R-1 to R-20 are sent again each time, and a refusal of
  // the repeat would end the run at the check below.
  for (auto _ : state) {
    auto nota = app::create_nota(w.svc.s, args);
    if (!nota || (*nota)["items"].size() != kDeliveries) {
      state.SkipWithError(nota ? "wrong items" : nota.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(nota->size());
  }
}
BENCHMARK(BM_CreateNota20Deliveries)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OfflineNotaPage(benchmark::State& state) {
  SignedIn w;
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  // The 20,050 inserts share one transaction, so they do not each pay for a commit.
  auto filled = db::with_transaction(w.svc.store(), [&](db::Connection& c) -> Result<void> {
    for (int s = 0; s < 50; ++s)
      (void)c.execute("INSERT INTO suppliers (id, nama, created_at, updated_at) VALUES (?, ?, '2025', '2025')",
                      {Json(fmt::format("S{}", s)), Json(fmt::format("Relasi {}", s))});
    for (int n = 0; n < kNotas; ++n) {
      // The counter, padded to five digits, takes the place of the seconds, so the stamps differ
      // and sort as text in the order of n.
      const std::string id = fmt::format("N{:05}", n), stamp = fmt::format("2025-01-01T00:00:{:05}", n);
      (void)c.execute(
          "INSERT INTO notas (id, no_nota, tanggal_nota, supplier_id, status, required_approvals, created_at, "
          "updated_at) VALUES (?, ?, '2025-01-01', ?, ?, 2, ?, ?)",
          {Json(id), Json("NT-" + id), Json(fmt::format("S{}", n % 50)), Json(n % 3 ? "siap_bayar" : "draft"),
           Json(stamp), Json(stamp)});
      (void)c.execute(
          "INSERT INTO nota_approvals (id, nota_id, urutan, user_id, status, created_at, updated_at) "
          "VALUES (?, ?, 1, 'U1', 'approved', ?, ?)",
          {Json("A" + id), Json(id), Json(stamp), Json(stamp)});
    }
    return {};
  });
  if (!filled) {
    state.SkipWithError(filled.error().text.c_str());
    return;
  }
  // Signing in needed the server, so the switch comes after it.
  w.svc.set_online(false);
  // Of the notas, 6,666 are siap_bayar (those where n % 3 is not 0), so page 3 of 10 rows is full.
  const Json filters{
      {"page", 3}, {"limit", 10}, {"status", "siap_bayar"}, {"sortBy", "createdAt"}, {"sortOrder", "desc"}};
  for (auto _ : state) {
    auto text = app::get_notas(w.svc.s, std::nullopt, filters);
    auto rows =
        text ? json::parse(text->text) : std::expected<json::Document, std::string>(std::unexpected(text.error().text));
    // The size is tested before row 0 is indexed; the supplier must be an object, which shows that
    // the related row was read too.
    if (!rows || rows->value.size() != 10 || !rows->value[0]["supplier"].is_object()) {
      state.SkipWithError(rows ? "wrong rows" : rows.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(rows->value.size());
  }
}
BENCHMARK(BM_OfflineNotaPage)->Unit(benchmark::kMillisecond);

}  // namespace
