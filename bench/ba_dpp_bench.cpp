// The DPP of a BA of 100 items priced day by day while online, beside a loop of the same price
// GETs on the raw REST client: the command's own work should be small beside its requests.
#include "application/berita_acara/berita_acara.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/api/client.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

using namespace cvv;
using json::Json;

namespace {

// Times the DPP calculation over a fixed item list, then bare price GETs over the same list, so
// the gap between the two is the calculation's own cost. Both benchmarks build their world before
// the timed loop: sign in, seed one price a day for mill M1, then make the items. A failure on the
// way is kept as text in the world, and the benchmark must look at it before it uses the services.
constexpr int kItems = 100;

struct OnlineWorld {
  test::Standin& server = test::Standin::shared();
  test::TestServices svc{{.url = server.url(), .online = true}};
  // Must stay below svc: members are initialised in declaration order, and this one reads
  // svc.error.
  std::string error = svc.error;
  application::berita_acara::DppPerItem args;

  OnlineWorld() {
    log::set_sink([](log::Stream, std::string_view) {});
    if (server.url().empty()) error = "stand-in did not start";
    if (!error.empty()) return;
    server.control({{"action", "wipe"}});
    if (auto ready = svc.sign_in_with_server_schema("owner", test::Standin::kPassword); !ready) {
      error = ready.error();
      return;
    }
    Json prices = Json::array();
    // Price and date both follow d: H3 is 2025-02-03 at 2803, H28 is 2025-02-28 at 2828.
    for (int d = 1; d <= 28; ++d)
      prices.push_back({{"id", fmt::format("H{}", d)},
                        {"millId", "M1"},
                        {"tanggal", fmt::format("2025-02-{:02}", d)},
                        {"hargaKontrak", 2800 + d}});
    server.control({{"action", "seed"}, {"resource", "harga-tbs"}, {"records", prices}});
    args.millId = "M1";
    // i % 28 keeps each date on a seeded day: item 27 falls on 2025-02-28, item 28 on 2025-02-01
    // again and item 99 on 2025-02-16. The 100 items therefore share 28 days.
    for (int i = 0; i < kItems; ++i) args.items.push_back({1000.0 + i, fmt::format("2025-02-{:02}", 1 + i % 28)});
  }
  ~OnlineWorld() { log::set_sink(nullptr); }
};

void BM_BaDppPerItemOnline(benchmark::State& state) {
  OnlineWorld w;
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  for (auto _ : state) {
    auto r = application::berita_acara::calculate_ba_dpp_per_item(w.svc.s, w.args);
    if (!r) return state.SkipWithError(r.error().text.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BaDppPerItemOnline)->Unit(benchmark::kMillisecond);

void BM_BaDppRawPriceGets(benchmark::State& state) {
  OnlineWorld w;
  if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
  for (auto _ : state)
    for (const auto& item : w.args.items) {
      // {0} fills both ends of the range, so one day is asked for. Repeated days are fetched
      // again, which makes 100 requests an iteration.
      auto r = w.svc.s.api->get(fmt::format("/harga-tbs?limit=1&sortOrder=desc&tanggalFrom={0}&tanggalTo={0}&millId=M1",
                                            item.tanggal_timbang));
      if (!r) return state.SkipWithError(r.error().text.c_str());
    }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BaDppRawPriceGets)->Unit(benchmark::kMillisecond);

}  // namespace
