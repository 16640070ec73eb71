// Mutated payloads for every immediate command: each call is answered exactly once and nothing
// crashes (the sanitizer build runs this too); the write commands' value-typed records keep their
// bounds.
#include "application/berita_acara/berita_acara.hpp"
#include "application/berita_acara/pajak.hpp"
#include "application/kas/kas.hpp"
#include "application/payment/payment.hpp"
#include "helpers/dispatch.hpp"
#include "helpers/test_host.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace cvv;

TEST(ArgumentFuzz, EveryMutatedCallIsAnsweredOnce) {
  // Declared before the host that works in it, so it is destroyed after the host.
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
  // Besides wrong types, these sit at the edges of number ranges: the largest signed 64-bit
  // integer, one below the smallest, and 2^64, one past the unsigned range. The last value repeats
  // a key within one object.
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
  // Restricted to immediate commands, because the number of answers is read as soon as the call
  // returns.
  std::vector<std::string> names;
  for (const auto& e : commands::command_table())
    if (e.mode == commands::Mode::Immediate && e.name != "backup_database") names.emplace_back(e.name);

  // A fixed seed with plain remainders gives the same mutations on each run, so a failure can be
  // repeated.
  std::mt19937 rng(20261215);
  int calls = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = seeds[rng() % seeds.size()];
    // Replace one value, or cut the text, or flip a byte.
    switch (rng() % 3) {
      // In {"amount":1234.5} the colon is at 9; a start up to there gives, for example,
      // {"amount":null}, and a later start finds no colon and leaves the text whole. Each seed
      // ends in a brace, so end is always found. Cutting at the first comma inside a nested object
      // leaves a brace too many, and the parser then drops that round.
      case 0: {
        auto colon = text.find(':', rng() % text.size());
        if (colon != std::string::npos) {
          auto end = text.find_first_of(",}", colon);
          text = text.substr(0, colon + 1) + values[rng() % values.size()] + text.substr(end);
        }
        break;
      }
      // A shortened seed lacks its closing brace, so these rounds test the parser and reach no
      // command.
      case 1: text = text.substr(0, rng() % text.size()); break;
      default: text[rng() % text.size()] = static_cast<char>(rng() % 256); break;
    }
    auto doc = json::parse(text);
    if (!doc) continue;
    const auto& name = names[rng() % names.size()];
    auto a = test::call_payload(d, name, std::move(*doc));
    // A refused payload must be answered too: 0 would leave the caller waiting and 2 would answer
    // it twice.
    EXPECT_EQ(a.answers, 1) << name << " " << text;
    ++calls;
  }
  // Guards against passing idly. About a third of the 3000 rounds are cuts that cannot parse, so
  // the floor is set well under the remaining 2000.
  EXPECT_GT(calls, 1000);
}

}  // namespace

namespace {

using namespace cvv;

// The value-typed records of the write commands: every mutated record is read or refused, and
// what is read holds only values within its type's bounds.
TEST(ArgumentFuzz, ValueTypedRecordsKeepTheirBoundsUnderMutation) {
  namespace kas = cvv::application::kas;
  namespace ba = cvv::application::berita_acara;
  const std::vector<std::string> seeds = {
      R"({"tanggal":"2025-03-01","jumlah":1000,"bukti":"/uploads/b.jpg","created_by":"u","bank_account_id":"B1"})",
      R"({"baId":"BA1","tanggalPembayaran":"2025-03-20","jumlahDiterima":1000,"buktiTransfer":"/uploads/t.jpg","createdBy":"u"})",
      R"({"tanggalBayar":"2025-04-20","masaPajak":"2025-03-01","jumlahBayar":100000,"keterangan":"x"})",
      R"({"items":[{"netto":1000.5,"tanggal_timbang":"2025-03-02"}],"millId":"M1"})",
      R"({"notaId":"N1","tanggalBayar":"2025-03-07T10:00:00+07:00","jumlahBayar":1000,"metodeBayar":"cash"})",
      R"({"baIds":["BA1"],"totalTagihan":1107,"dpp":1000,"ppn":110,"pph":3})",
      R"({"fakturPajakId":"FP1","eFakturTanggal":"2025-04-02","totalTagihanEfaktur":"1107"})",
  };
  // Pairs from both sides of a limit: 1e13 against 10000000000001, and the leap day 2024-02-29
  // against 2026-02-30, which does not exist.
  const std::vector<std::string> values = {"null",
                                           "-0",
                                           "1e13",
                                           "10000000000001",
                                           "1e308",
                                           "-1e308",
                                           "0.5",
                                           "\"2026-02-30\"",
                                           "\"2024-02-29\"",
                                           "\"1999-12-31\"",
                                           "\"\"",
                                           "\"\\u0000\"",
                                           "\"/etc/passwd\"",
                                           "\"pending://1\"",
                                           "[]",
                                           "{}",
                                           "7"};
  std::mt19937 rng(20261217);
  int read = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text = seeds[rng() % seeds.size()];
    auto colon = text.find(':', rng() % text.size());
    if (colon == std::string::npos) continue;
    auto end = text.find_first_of(",}]", colon);
    text = text.substr(0, colon + 1) + values[rng() % values.size()] + text.substr(end);
    auto doc = json::parse(text);
    if (!doc) continue;
    // The bound is inclusive and covers both signs, so 1e13 passes and one more does not.
    auto money = [](double v) { return std::isfinite(v) && std::fabs(v) <= 1e13; };
    // The decodes are separate ifs, not a chain: each record type is tried on each document, and
    // one document may be read as several. A refusal is a valid outcome and is not counted.
    if (auto a = json::decode<kas::AmbilModalArgs>(*doc)) {
      ++read;
      EXPECT_TRUE(money(a->jumlah) && domain::is_calendar_date(a->tanggal.value())) << text;
      EXPECT_TRUE(!a->bukti || a->bukti->pending() || a->bukti->value().starts_with("/uploads/")) << text;
    }
    if (auto p = json::decode<ba::MillPayment>(*doc)) {
      ++read;
      // The received amount must also be whole, so a stored 0.5 fails here.
      EXPECT_TRUE(money(p->jumlahDiterima) && p->jumlahDiterima == std::trunc(p->jumlahDiterima)) << text;
      EXPECT_TRUE(domain::is_calendar_date(p->tanggalPembayaran.value()) && !p->baId.empty()) << text;
    }
    if (auto t = json::decode<ba::CreatePembayaranPajakArgs>(*doc)) {
      ++read;
      EXPECT_TRUE(money(t->jumlahBayar) && domain::is_calendar_date(t->tanggalBayar.value())) << text;
    }
    if (auto d = json::decode<ba::DppPerItem>(*doc)) {
      ++read;
      // An empty list passes, as there is no item to break a bound.
      for (const auto& item : d->items)
        EXPECT_TRUE(item.netto >= 0 && item.netto <= 1e9 && domain::is_calendar_date(item.tanggal_timbang.value()))
            << text;
    }
    if (auto p = json::decode<application::payment::NewPayment>(*doc)) {
      ++read;
      // Unlike the other dates, this one may carry a time, as its seed does.
      EXPECT_TRUE(money(p->jumlahBayar) && domain::is_day_or_timestamp(p->tanggalBayar.value())) << text;
    }
    if (auto e = json::decode<ba::CreateEfakturArgs>(*doc)) {
      ++read;
      // The four amounts are optional; an absent one passes, and a present one must keep the money
      // bound.
      for (const auto* v : {&e->totalTagihan, &e->dpp, &e->ppn, &e->pph})
        EXPECT_TRUE(!*v || money((*v)->value())) << text;
      for (const auto& id : e->baIds) EXPECT_TRUE(domain::RecordId::read(id, "baIds").has_value()) << text;
    }
    if (auto u = json::decode<ba::UpdateEfakturArgs>(*doc)) {
      ++read;
      EXPECT_TRUE(!u->eFakturTanggal || domain::is_calendar_date(u->eFakturTanggal->value())) << text;
      // The total may be a number or text. Only a number is held to the bound; text such as the
      // seed's "1107" is accepted as it is.
      if (u->totalTagihanEfaktur) {
        const json::Json& t = u->totalTagihanEfaktur->value();
        EXPECT_TRUE(t.is_number() ? money(t.get<double>()) : t.is_string()) << text;
      }
    }
  }
  // If the decoders refused everything, the checks above would never run, so a minimum number of
  // successful reads is required.
  EXPECT_GT(read, 100);
}

}  // namespace
