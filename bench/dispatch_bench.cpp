// The hot path of every page action: one immediate call through the dispatcher, and decoding a
// record argument of 20 fields.
#include "commands/dispatcher.hpp"
#include "support/json.hpp"
#include "support/runtime.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace cvv;

// Times a format_money call through a dispatcher, first with arguments parsed beforehand, then
// with the text parsed in each iteration, so the gap is the price of parsing. A third benchmark
// leaves the dispatcher out and decodes a parsed record into a struct. The responders write into a
// local string by reference, so the command has to answer before dispatch() returns for the
// iteration to see its own answer.
void BM_FormatMoneyThroughDispatcher(benchmark::State& state) {
  Runtime rt(1, 1);
  Services services;
  commands::Dispatcher d(rt, services);
  auto doc = *json::parse(R"({"amount": 1234567.89})");
  std::string answer;
  for (auto _ : state) {
    ipc::Call call{"format_money", doc, {}, ipc::Responder([&](ipc::Result r) { answer = std::move(*r); })};
    d.dispatch(call);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_FormatMoneyThroughDispatcher);

void BM_FormatMoneyParseAndDispatch(benchmark::State& state) {
  Runtime rt(1, 1);
  Services services;
  commands::Dispatcher d(rt, services);
  const std::string text = R"({"amount": 1234567.89})";
  std::string answer;
  for (auto _ : state) {
    // Parsing sits inside the loop here, which is the one difference from the benchmark above.
    ipc::Call call{
        "format_money", *json::parse(text), {}, ipc::Responder([&](ipc::Result r) { answer = std::move(*r); })};
    d.dispatch(call);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_FormatMoneyParseAndDispatch);

// Mixes plain strings, doubles, integers, a bool, optionals and a list, so that decoding goes
// through several kinds of field. The member names are also the keys of the JSON text below.
struct Record20 {
  std::string id;
  std::string noNota;
  std::string supplierId;
  std::string tanggal;
  double bruto;
  double gradingPersen;
  double netto;
  std::int64_t hargaTbs;
  std::int64_t insentifHarga;
  double nilaiReflas;
  // The fixture gives catatan a string and fotoUrl null, so a filled and an empty optional text
  // are both decoded.
  std::optional<std::string> catatan;
  std::optional<std::string> fotoUrl;
  bool isPrinted;
  std::int64_t requiredApprovals;
  std::string status;
  std::optional<double> beratMentah;
  std::optional<std::int64_t> hargaBeratMentah;
  std::string createdBy;
  std::string createdAt;
  std::vector<std::string> tags;
};
// Names all 20 members of the struct; a renamed member has to be changed here and in the fixture's
// keys too.
CVV_RECORD(Record20, id, noNota, supplierId, tanggal, bruto, gradingPersen, netto, hargaTbs, insentifHarga, nilaiReflas,
           catatan, fotoUrl, isPrinted, requiredApprovals, status, beratMentah, hargaBeratMentah, createdBy, createdAt,
           tags)

void BM_Decode20FieldRecord(benchmark::State& state) {
  auto doc = *json::parse(R"({"id":"0b7c6f3e-8f1e-4c55-9d7e-2f0b9c1a5e11","noNota":"NT-2025-0001",
    "supplierId":"5f1d","tanggal":"2025-01-31","bruto":5000.5,"gradingPersen":2.5,"netto":4875,
    "hargaTbs":2500,"insentifHarga":50,"nilaiReflas":12431250,"catatan":"catatan","fotoUrl":null,
    "isPrinted":false,"requiredApprovals":2,"status":"draft","beratMentah":100,"hargaBeratMentah":1000,
    "createdBy":"u1","createdAt":"2025-01-31T08:00:00+00:00","tags":["a","b"]})");
  // The document is parsed once, before the loop. Each pass builds a new record, so the making and
  // freeing of its strings and list are part of the time.
  for (auto _ : state) {
    auto r = json::decode<Record20>(doc);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Decode20FieldRecord);

}  // namespace
