// A period's evidence ZIP of 200 files of 500 KB from the stand-in over loopback, beside fetching
// the same files without writing them, in the same run; and how much the process's resident
// memory grew while the archive was written (one file is held at a time).
#include "application/unduh_data/unduh_data.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "interface/commands/auth.hpp"
#include "support/log.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <fstream>

using namespace cvv;
namespace unduh = application::unduh_data;

namespace {

constexpr std::size_t kFileBytes = 500 * 1024;
constexpr int kEntries = 200;

long resident_kb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One signed-in client and the 200 entries: 100 uploads of 500 KB, each listed twice (the
// stand-in keeps at most 64 MB of uploads).
struct ZipBench {
  ZipBench()
      : svc({.url = test::Standin::shared().url(),
             .session = std::make_shared<token_manager::InMemorySessionStore>()}) {
    log::set_sink([](log::Stream, std::string_view) {});
    svc.s.network->check_and_update();
    if (!interface::auth::login(svc.s, "owner", test::Standin::kPassword)) return;
    svc.host.file_scope().allow(out.path());
    const std::string bytes(kFileBytes, 'x');
    for (int i = 0; i < kEntries / 2; ++i) {
      api::MultipartPart image{"image", bytes, "f.jpg", "image/jpeg"};
      auto up = svc.s.api->post_multipart("/upload/image", {{"type", "reflas"}, {"date", "2025-03-01"}, image});
      if (!up || !up->data) return;
      const std::string path = (*up->data)["url"].get<std::string>();
      for (int copy = 0; copy < 2; ++copy)
        files.push_back({"reflas", "Reflas", "f-" + std::to_string(i) + "-" + std::to_string(copy), path});
    }
  }
  test::TestServices svc;
  test::TempDir out;  // the data directory is outside the pages' scope
  std::vector<unduh::BuktiFile> files;
};

ZipBench& bench() {
  static ZipBench b;
  return b;
}

void BM_FetchTwoHundredFilesWithoutWriting(benchmark::State& state) {
  auto& b = bench();
  if (b.files.size() != kEntries) return state.SkipWithError("setup failed");
  for (auto _ : state)
    for (const auto& f : b.files) benchmark::DoNotOptimize(b.svc.s.api->get_bytes(f.path));
}
BENCHMARK(BM_FetchTwoHundredFilesWithoutWriting)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ZipOfTwoHundredFiles(benchmark::State& state) {
  auto& b = bench();
  if (b.files.size() != kEntries) return state.SkipWithError("setup failed");
  const long before = resident_kb();
  long peak = before;
  for (auto _ : state) {
    auto r = unduh::unduh_bukti_zip_command(b.svc.s, {b.files, (b.out.path() / "bench.zip").string()});
    if (!r || r->berhasil != kEntries) return state.SkipWithError("download failed");
    peak = std::max(peak, resident_kb());
  }
  state.counters["rss_growth_mb"] = static_cast<double>(peak - before) / 1024.0;
  state.counters["largest_file_mb"] = static_cast<double>(kFileBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ZipOfTwoHundredFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
