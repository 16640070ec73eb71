// Mutated payloads for every immediate command: each call is answered exactly once and nothing
// crashes (the sanitizer build runs this too).
#include "helpers/dispatch.hpp"
#include "helpers/test_host.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace cvv;

TEST(ArgumentFuzz, EveryMutatedCallIsAnsweredOnce) {
  test::TempDir dir;
  test::TestHost host(dir.path());
  Runtime rt{1, 2};
  Services services;
  commands::Dispatcher d{rt, services};
  const std::vector<std::string> seeds = {
      R"({"amount":1234.5})",
      R"({"data":"abc"})",
      R"({"args":{"bruto":1000.2,"gradingPersen":2.5}})",
      R"({"hargaKontrak":2600.4,"hargaKeSupplier":2450.5})",
      R"({"args":{"totalNilaiReflas":1,"totalPotongan":2,"totalTerbayar":3}})",
      R"({"args":{"netto":1,"hargaTbs":2,"insentifHarga":3}})",
      R"({"nilaiAwal":1000,"totalTerpotong":1})",
      R"({"saldoSekarang":1,"debit":null,"kredit":2})",
      R"({"saldoSekarang":1,"jumlahKeluar":2})",
      R"({"dpp":1e18})",
      R"({"totalNetto":1,"hargaKontrak":2})",
      R"({"bruto":5000,"gradingPersen":2,"hargaTbs":2500,"insentifHarga":50,"beratBrondolan":3,"hargaBrondolan":4,"beratMentah":1,"hargaBeratMentah":1})",
  };
  const std::vector<std::string> values = {"null",
                                           "true",
                                           "-0",
                                           "1e308",
                                           "-1e308",
                                           "9223372036854775807",
                                           "-9223372036854775809",
                                           "18446744073709551616",
                                           "0.5",
                                           "\"\"",
                                           "\"\\u0000\"",
                                           "[]",
                                           "{}",
                                           "[[[[]]]]",
                                           "{\"a\":{\"a\":1,\"a\":2}}"};
  std::vector<std::string> names;
  for (const auto& e : commands::command_table())
    if (e.mode == commands::Mode::Immediate && e.name != "backup_database") names.emplace_back(e.name);

  std::mt19937 rng(20261215);
  int calls = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = seeds[rng() % seeds.size()];
    // Replace one value, or cut the text, or flip a byte.
    switch (rng() % 3) {
      case 0: {
        auto colon = text.find(':', rng() % text.size());
        if (colon != std::string::npos) {
          auto end = text.find_first_of(",}", colon);
          text = text.substr(0, colon + 1) + values[rng() % values.size()] + text.substr(end);
        }
        break;
      }
      case 1: text = text.substr(0, rng() % text.size()); break;
      default: text[rng() % text.size()] = static_cast<char>(rng() % 256); break;
    }
    auto doc = json::parse(text);
    if (!doc) continue;
    const auto& name = names[rng() % names.size()];
    auto a = test::call_payload(d, name, std::move(*doc));
    EXPECT_EQ(a.answers, 1) << name << " " << text;
    ++calls;
  }
  EXPECT_GT(calls, 1000);
}

}  // namespace
