// The stand-in's cash book over loopback HTTP, as the server keeps it: balances that never go
// below zero, refusals that change nothing, closed and overdue days that take no cash (nota
// payments included), whole-rupiah booking, a returned remainder booked once, and the demo's
// opening books.
#include "helpers/kas_fixture.hpp"
#include "helpers/standin.hpp"
#include "infrastructure/api/transport.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

using namespace cvv;
using json::Json;

namespace {

struct Reply {
  int status = 0;
  Json body;
};

using test::kas_fixture::kNota;
using test::kas_fixture::kOp;
using test::kas_fixture::kPeron;
using test::kas_fixture::today;
constexpr const char* kOff = "k-off";

// Seeded months of the bookkeeping model. Under the sanitizers a month costs many times as much;
// CVV_KAS_MODEL_SEEDS asks for more.
#ifdef __SANITIZE_ADDRESS__
constexpr unsigned kCiSeeds = 3;
#else
constexpr unsigned kCiSeeds = 20;
#endif

unsigned model_seeds() {
  const char* v = std::getenv("CVV_KAS_MODEL_SEEDS");
  return v ? static_cast<unsigned>(std::max(1, std::atoi(v))) : kCiSeeds;
}

class KasBooks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new test::Standin();
    ASSERT_FALSE(server_->url().empty()) << "stand-in did not start";
    owner_ = sign_in(*server_, "owner");
    staff_ = sign_in(*server_, "staff");
  }
  static void TearDownTestSuite() { delete server_; }

  void SetUp() override {
    ASSERT_FALSE(server_->control({{"action", "wipe"}}).is_null());
    seed("kas/kategori-alokasi-modal", Json::array({{{"id", kNota}, {"nama", "KAS UTAMA"}, {"isActive", true}},
                                                    {{"id", kOp}, {"nama", "OPERASIONAL"}, {"isActive", true}},
                                                    {{"id", kPeron}, {"nama", "PERON"}, {"isActive", true}},
                                                    {{"id", kOff}, {"nama", "LAMA"}, {"isActive", false}}}));
    seed("kas/settings", Json::array({{{"id", "modal.default_kategori_nota"}, {"value", kNota}},
                                      {{"id", "modal.default_kategori_operasional"}, {"value", kOp}}}));
    seed("bank-accounts", Json::array({{{"id", "B1"}, {"namaBank", "BRI"}, {"isActive", true}}}));
  }

  static std::string sign_in(test::Standin& server, const std::string& user) {
    auto r = send(server, "POST", "/auth/login", Json{{"username", user}, {"password", test::Standin::kPassword}}, "");
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["data"].value("accessToken", std::string());
  }

  static Reply send(test::Standin& server, const std::string& method, const std::string& path, const Json& body,
                    const std::string& token) {
    api::HttpRequest r;
    r.method = method;
    r.url = server.url() + path;
    if (!token.empty()) r.headers.emplace_back("Authorization", "Bearer " + token);
    if (!body.is_null()) {
      r.headers.emplace_back("Content-Type", "application/json");
      r.body = body.dump();
    }
    static auto transport = api::make_curl_transport();
    auto res = transport->send(r);
    if (!res) return {-1, Json(res.error().message)};
    return {res->status, Json::parse(res->body, nullptr, false)};
  }
  static Reply post(const std::string& path, const Json& body, const std::string& token = owner_) {
    return send(*server_, "POST", path, body, token);
  }
  static Reply get(const std::string& path) { return send(*server_, "GET", path, nullptr, owner_); }

  static void seed(const std::string& resource, const Json& records) {
    ASSERT_FALSE(server_->control({{"action", "seed"}, {"resource", resource}, {"records", records}}).is_null());
  }

  // Each category's balance as GET /kas answers it.
  static std::map<std::string, double> balances() {
    std::map<std::string, double> out;
    const Reply r = get("/kas");
    for (const auto& k : r.body["data"]) out[k["id"]] = k["sisa"].get<double>();
    return out;
  }
  static std::size_t history_size() { return get("/kas/transaksi-history").body["data"].size(); }

  static Json draw(const std::string& day, double amount) {
    return {{"tanggal", day + "T00:00:00Z"}, {"jumlah", amount}, {"bukti", "/uploads/modal/b.jpg"}};
  }
  static Json move(const std::string& day, const char* from, const char* to, double amount) {
    return {{"tanggal", day + "T00:00:00Z"},
            {"dariKategoriAlokasiModalId", from},
            {"keKategoriAlokasiModalId", to},
            {"jumlah", amount}};
  }
  static std::string message(const Reply& r) { return r.body["error"].value("message", std::string()); }

  static inline test::Standin* server_ = nullptr;
  static inline std::string owner_, staff_;
};

TEST_F(KasBooks, AShortTransferIsRefusedAndChangesNothing) {
  const std::string d = today();
  ASSERT_EQ(post("/kas/modal", draw(d, 1000000)).status, 201);
  ASSERT_EQ(post("/kas/transfer", move(d, kNota, kPeron, 600000)).status, 201);
  const auto before = balances();
  EXPECT_EQ(before.at(kNota), 400000);
  EXPECT_EQ(before.at(kPeron), 600000);
  const std::size_t rows = history_size();

  const std::pair<Json, std::string> refused[] = {
      {move(d, kPeron, kOp, 600001), "Saldo PERON tidak cukup: sisa Rp 600.000, dibutuhkan Rp 600.001"},
      {move(d, kPeron, kPeron, 1), "Kategori asal dan tujuan tidak boleh sama"},
      {move(d, kPeron, kOff, 1), "Kategori tujuan LAMA tidak aktif"},
      {move(d, kPeron, "k-none", 1), "Kategori tujuan tidak ditemukan"},
      {move(d, kPeron, kOp, 0.4), "Jumlah minimal Rp 1"},
      {move("31-01-2025", kPeron, kOp, 1), "tanggal harus berformat yyyy-MM-dd"},
  };
  for (const auto& [body, text] : refused) {
    SCOPED_TRACE(text);
    auto r = post("/kas/transfer", body);
    EXPECT_EQ(r.status, 400) << r.body.dump();
    EXPECT_EQ(message(r), text);
  }
  // The pool pays only for the nota category; an allocation beyond it is refused as well.
  EXPECT_EQ(post("/kas/alokasi", {{"tanggal", d}, {"kategoriAlokasiModalId", kOp}, {"jumlah", 400001}}).status, 400);
  EXPECT_EQ(balances(), before);
  EXPECT_EQ(history_size(), rows);
}

// The daily report's cash is what the nota category holds; the day's lines are every category's.
// An expense paid from the operational category was already out with the allocation to it, so
// 120.000.000 in, 25.845.840 out to it and 275.000 spent there leave the nota category 94.154.160.
TEST_F(KasBooks, TheDailyReportsCashIsTheNotaCategorysEvenWhenTheExpenseIsAnothers) {
  const std::string d = today();
  ASSERT_EQ(post("/kas/modal", draw(d, 120000000)).status, 201);
  ASSERT_EQ(post("/kas/alokasi", {{"tanggal", d}, {"kategoriAlokasiModalId", kOp}, {"jumlah", 25845840}}).status, 201);
  auto spent =
      post("/kas/pengeluaran", {{"tanggal", d}, {"kategori", "ATK"}, {"jumlah", 275000}, {"bukti", "/u/b.jpg"}});
  ASSERT_EQ(spent.status, 201) << spent.body.dump();
  EXPECT_EQ(balances().at(kNota), 94154160);
  EXPECT_EQ(balances().at(kOp), 25570840);
  const Json summary = get("/kas/laporan-harian-pembukuan?tanggal=" + d).body["data"]["summary"];
  EXPECT_EQ(summary["saldoKas"].get<double>(), 94154160);
  EXPECT_EQ(summary["totalDanaMasuk"].get<double>(), 120000000);
  EXPECT_EQ(summary["totalDanaKeluarModal"].get<double>(), 25845840);
  EXPECT_EQ(summary["totalPengeluaranOperasional"].get<double>(), 275000);
  EXPECT_EQ(summary["akumulasiA"].get<double>(), 93879160);
}

TEST_F(KasBooks, AmountsAreBookedWholeAndARemainderIsReturnedOnce) {
  const std::string d = today();
  auto drawn = post("/kas/modal", draw(d, 1500000.4));
  ASSERT_EQ(drawn.status, 201) << drawn.body.dump();
  EXPECT_EQ(drawn.body["data"]["jumlah"], 1500000);
  EXPECT_EQ(post("/kas/modal", draw(d, 0.5)).body["data"]["jumlah"], 1);
  EXPECT_EQ(get("/kas/modal/total-sisa").body["data"]["totalSisa"], 1500001);

  const Json back{{"id", "ret-1"}, {"tanggal", d}, {"jumlah", 250000}, {"sisa", 250000}, {"bukti", nullptr}};
  EXPECT_EQ(post("/kas/modal", back).status, 201);
  auto again = post("/kas/modal", back);
  EXPECT_EQ(again.status, 200) << again.body.dump();
  EXPECT_EQ(again.body["data"]["modalId"], "ret-1");
  EXPECT_EQ(get("/kas/modal/total-sisa").body["data"]["totalSisa"], 1750001);
  EXPECT_EQ(get("/kas/modal").body["data"].size(), 3u);

  EXPECT_EQ(post("/kas/modal", draw(d, 100), staff_).status, 403);
  EXPECT_EQ(post("/kas/modal", {{"tanggal", d}, {"jumlah", 100}}).status, 400);  // no proof
}

TEST_F(KasBooks, AClosedOrOverdueDayTakesNoCashNotaPaymentsIncluded) {
  ASSERT_FALSE(server_->control({{"action", "kas_config"}, {"autoClose", false}}).is_null());
  const std::string old_day = "2025-03-01", next = "2025-03-02";
  ASSERT_EQ(post("/kas/modal", draw(old_day, 1000000)).status, 201);
  seed("notas", Json::array({{{"id", "N1"},
                              {"noNota", "NT-1"},
                              {"status", "siap_bayar"},
                              {"totalHarusBayar", 500000},
                              {"items", Json::array({{{"id", "I1"}, {"jumlah", 500000}}})},
                              {"potongan", Json::array()},
                              {"pembayaran", Json::array()}}}));
  const Json blocking = get("/kas/tutup-buku/check-blocking?tanggal=" + next).body["data"];
  EXPECT_EQ(blocking["canTransact"], false);
  EXPECT_EQ(get("/kas/tutup-buku/check-blocking?tanggal=" + old_day).body["data"]["canTransact"], true);

  const std::string at = next + "T00:00:00Z";
  const std::pair<std::string, Json> writes[] = {
      {"/kas/modal", draw(next, 1000)},
      {"/kas/alokasi", {{"tanggal", at}, {"kategoriAlokasiModalId", kPeron}, {"jumlah", 1000}}},
      {"/kas/transfer", move(next, kNota, kPeron, 1000)},
      {"/kas/transfer-internal",
       {{"tanggal", next + "T00:00:00.000Z"}, {"jumlah", 1000}, {"companyBankAccountId", "B1"}}},
      {"/kas/pengeluaran",
       {{"tanggal", at}, {"kategori", "ATK"}, {"metodeBayar", "transfer"}, {"jumlah", 1000}, {"bukti", "/u/b.jpg"}}},
      {"/kas/realisasi", {{"tanggal", next}, {"kategoriAlokasiModalId", kNota}, {"modalNyata", 1000}}},
      {"/notas/N1/pembayaran", {{"tanggalBayar", next}, {"jumlahBayar", 1000}, {"metodeBayar", "cash"}}},
  };
  for (const auto& [path, body] : writes) {
    SCOPED_TRACE(path);
    auto r = post(path, body);
    EXPECT_EQ(r.status, 409) << r.body.dump();
    EXPECT_EQ(message(r), "Tutup buku tanggal 2025-03-01 belum dilakukan");
  }
  EXPECT_EQ(post("/kas/tutup-buku", {{"tanggal", next}}).status, 409);  // the earlier day first

  auto closed = post("/kas/tutup-buku", {{"tanggal", old_day}});
  ASSERT_EQ(closed.status, 201) << closed.body.dump();
  EXPECT_EQ(closed.body["data"]["saldoAkhir"], 1000000);
  EXPECT_EQ(get("/kas/tutup-buku/status?tanggal=" + old_day).body["data"]["sudahTutupBuku"], true);
  EXPECT_EQ(get("/kas/tutup-buku/check-blocking?tanggal=" + old_day).body["data"]["canTransact"], false);
  EXPECT_EQ(post("/kas/modal", draw(old_day, 1000)).status, 409);
  EXPECT_EQ(post("/kas/tutup-buku", {{"tanggal", old_day}}).status, 409);

  // The next day opens with what the nota category held at the close.
  const Json report = get("/kas/laporan-harian-pembukuan?tanggal=" + next).body["data"];
  ASSERT_FALSE(report["danaMasuk"].empty());
  EXPECT_EQ(report["danaMasuk"][0]["asalDana"], "Lanjutan Modal");
  EXPECT_EQ(report["danaMasuk"][0]["jumlah"], 1000000);

  // Cash on the open day: spent from the nota category, refused beyond it.
  auto paid = post("/notas/N1/pembayaran", {{"tanggalBayar", next}, {"jumlahBayar", 400000}, {"metodeBayar", "cash"}});
  ASSERT_EQ(paid.status, 201) << paid.body.dump();
  EXPECT_EQ(paid.body["data"]["transaksiHistory"]["jenis"], "pembayaran_nota");
  EXPECT_EQ(paid.body["data"]["transaksiHistory"]["kategoriAlokasiModalId"], kNota);
  EXPECT_EQ(balances().at(kNota), 600000);
  post("/kas/transfer", move(next, kNota, kPeron, 550000));
  auto short_cash =
      post("/notas/N1/pembayaran", {{"tanggalBayar", next}, {"jumlahBayar", 100000}, {"metodeBayar", "cash"}});
  EXPECT_EQ(short_cash.status, 400);
  EXPECT_EQ(message(short_cash), "Saldo KAS UTAMA tidak cukup: sisa Rp 50.000, dibutuhkan Rp 100.000");

  // Left to itself, the server closes a day once the next day's closing time has passed.
  ASSERT_FALSE(server_->control({{"action", "kas_config"}, {"autoClose", true}}).is_null());
  const Json status = get("/kas/tutup-buku/status?tanggal=" + next).body["data"];
  EXPECT_EQ(status["sudahTutupBuku"], true);
  EXPECT_EQ(status["otomatis"], true);
  EXPECT_EQ(get("/kas/tutup-buku/status?tanggal=31-01-2025").status, 400);
}

TEST_F(KasBooks, RandomBookingsNeverLeaveABalanceBelowZero) {
  const std::string d = today(), at = d + "T00:00:00Z";
  std::mt19937 rng(34);
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_int_distribution<int> amount(1, 4000);
  const char* cats[] = {kNota, kOp, kPeron};
  double draws = 0, spends = 0;
  int refused = 0;
  for (int i = 0; i < 200; ++i) {
    const double jumlah = amount(rng) * 250 + (i % 2 ? 0.5 : 0.0);
    const double booked = std::round(jumlah);
    const char* a = cats[rng() % 3];
    const char* b = cats[rng() % 3];
    Reply r;
    switch (pick(rng)) {
      case 0:
        r = post("/kas/modal", draw(d, jumlah));
        if (r.status == 201) draws += booked;
        break;
      case 1: r = post("/kas/alokasi", {{"tanggal", at}, {"kategoriAlokasiModalId", a}, {"jumlah", jumlah}}); break;
      case 2: r = post("/kas/transfer", move(d, a, b, jumlah)); break;
      case 3:
        r = post("/kas/pengeluaran", {{"tanggal", at}, {"kategori", "ATK"}, {"jumlah", jumlah}, {"bukti", "/u/b.jpg"}});
        if (r.status == 201) spends += booked;
        break;
      case 4:
        r = post("/kas/realisasi", {{"tanggal", d}, {"kategoriAlokasiModalId", kPeron}, {"uangTerpakai", jumlah}});
        if (r.status == 201) spends += booked;
        break;
      default:
        r = post("/kas/transfer-internal",
                 {{"tanggal", d + "T00:00:00.000Z"}, {"jumlah", jumlah}, {"companyBankAccountId", "B1"}});
        break;
    }
    // A category realised today takes nothing more today: refused as well.
    const bool after_realisation = r.status == 409 && message(r).find("sudah direalisasi") != std::string::npos;
    ASSERT_TRUE(r.status == 201 || r.status == 400 || after_realisation) << i << ": " << r.body.dump();
    if (r.status != 201) ++refused;
    double sum = 0;
    for (const auto& [id, sisa] : balances()) {
      ASSERT_GE(sisa, 0) << i << " " << id;
      sum += sisa;
    }
    ASSERT_EQ(sum, draws - spends) << i;
  }
  EXPECT_GT(refused, 0);  // the table reached the refusals too
  EXPECT_GT(draws, 0);
}

// A seeded month of draws, allocations, transfers, expenses, realisations, returned remainders,
// closings and back-dated attempts. After every write the categories add up to what came in
// less what went out and a refused write changed nothing; after every closing the day closed
// with the balance it ended with, and at the month's end every day still reads as it closed:
// it opened with the day before's close, and opening + in − out = close.
TEST_F(KasBooks, ASeededMonthOfBookingsKeepsEveryDaysFigures) {
  ASSERT_FALSE(server_->control({{"action", "kas_config"}, {"autoClose", false}}).is_null());
  struct DayFigures {
    std::map<std::string, Json> kas;  // per category: saldoAwal, debit, kredit, saldoAkhir
    double closed = 0;
  };
  auto rekap = [](const std::string& day) {
    std::map<std::string, Json> out;
    const Reply r = get("/kas/rekap-harian?tanggal=" + day);
    for (const auto& k : r.body["data"]["kas"]) out[k["kasId"]] = k;
    return out;
  };
  auto sum_of = [](const std::map<std::string, double>& b) {
    double s = 0;
    for (const auto& [id, v] : b) s += v;
    return s;
  };
  int writes = 0, refusals = 0;
  const unsigned seeds = model_seeds();
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    if (seed > 1) {
      SetUp();  // a wipe lets the server close days on its own again
      ASSERT_FALSE(server_->control({{"action", "kas_config"}, {"autoClose", false}}).is_null());
    }
    std::mt19937 rng(seed);
    const char* cats[] = {kNota, kOp, kPeron};
    double in = 0, out = 0;
    std::vector<std::string> days, allocations;
    std::map<std::string, DayFigures> seen;
    int returned = 0;
    auto last = balances();
    for (int d = 1; d <= 30; ++d) {
      const std::string day = fmt::format("2025-05-{:02}", d), at = day + "T00:00:00Z";
      const int steps = 3 + static_cast<int>(rng() % 5);
      for (int step = 0; step < steps; ++step) {
        const double jumlah = static_cast<double>(1 + rng() % 40) * 25000;
        const char* a = cats[rng() % 3];
        const char* b = cats[rng() % 3];
        const auto before = last;
        Reply r;
        double came = 0, went = 0;
        switch (rng() % 9) {
          case 0:
          case 1:
            r = post("/kas/modal", draw(day, jumlah * 4));
            came = jumlah * 4;
            break;
          case 2:
            r = post("/kas/alokasi",
                     {{"tanggal", at}, {"kategoriAlokasiModalId", rng() % 2 ? kPeron : kOp}, {"jumlah", jumlah}});
            if (r.status == 201) allocations.push_back(r.body["data"].value("id", ""));
            break;
          case 3: r = post("/kas/transfer", move(day, a, b, jumlah)); break;
          case 4:
            r = post("/kas/pengeluaran", {{"tanggal", at},
                                          {"kategori", "ATK"},
                                          {"metodeBayar", rng() % 2 ? "cash" : "transfer"},
                                          {"jumlah", jumlah},
                                          {"bukti", "/u/b.jpg"}});
            if (r.status == 201 && r.body["data"]["metodeBayar"] == "cash") went = jumlah;
            break;
          case 5:
            r = post("/kas/realisasi",
                     {{"tanggal", day}, {"kategoriAlokasiModalId", kPeron}, {"uangTerpakai", jumlah}});
            went = jumlah;
            break;
          case 6: {
            if (allocations.empty()) continue;
            const std::string from = allocations[rng() % allocations.size()];
            const Json row = get("/kas/transaksi-history/" + from).body["data"];
            r = post("/kas/modal", {{"id", fmt::format("ret-{}-{}", seed, ++returned)},
                                    {"tanggal", day},
                                    {"jumlah", row.value("jumlah", 0.0)},
                                    {"keterangan", "Return sisa dari alokasi modal " + from},
                                    {"bukti", nullptr}});
            break;
          }
          case 7:
            if (days.empty()) continue;
            // Dated into a closed day: refused, whatever it is.
            r = post("/kas/modal", draw(days[rng() % days.size()], jumlah));
            EXPECT_EQ(r.status, 409) << r.body.dump();
            break;
          default:
            if (step + 1 < steps) continue;  // the nota cash is counted at the day's end
            r = post("/kas/realisasi",
                     {{"tanggal", day}, {"kategoriAlokasiModalId", kNota}, {"modalNyata", before.at(kNota)}});
            break;
        }
        ++writes;
        const auto after = balances();
        last = after;
        if (r.status == 201) {
          in += came;
          out += went;
        } else {
          ++refusals;
          ASSERT_TRUE(r.status == 400 || r.status == 409) << r.body.dump();
          EXPECT_EQ(after, before) << "a refused write changed a balance: " << r.body.dump();
        }
        for (const auto& [id, v] : after) ASSERT_GE(v, 0) << id;
        ASSERT_EQ(sum_of(after), in - out) << day << " step " << step << ": " << r.body.dump();
      }
      auto closed = post("/kas/tutup-buku", {{"tanggal", day}});
      ASSERT_EQ(closed.status, 201) << closed.body.dump();
      DayFigures f{rekap(day), closed.body["data"]["saldoAkhir"].get<double>()};
      const auto now = balances();
      for (const auto& [id, k] : f.kas)
        EXPECT_EQ(k["saldoAkhir"].get<double>(), now.count(id) ? now.at(id) : 0.0) << day << " " << id;
      EXPECT_EQ(f.closed, now.at(kNota)) << day;
      seen[day] = std::move(f);
      days.push_back(day);
    }
    // Later days moved money on: every closed day still reads as it closed.
    std::string prev;
    for (const auto& day : days) {
      const auto again = rekap(day);
      const DayFigures& f = seen[day];
      for (const auto& [id, k] : again) {
        const double awal = k["saldoAwal"].get<double>(), akhir = k["saldoAkhir"].get<double>();
        EXPECT_EQ(akhir, f.kas.at(id)["saldoAkhir"].get<double>()) << day << " " << id;
        EXPECT_EQ(akhir, awal + k["debit"].get<double>() - k["kredit"].get<double>()) << day << " " << id;
        if (!prev.empty()) {
          EXPECT_EQ(awal, seen[prev].kas.at(id)["saldoAkhir"].get<double>()) << day << " " << id;
        }
      }
      if (!prev.empty()) {
        const Json report = get("/kas/laporan-harian-pembukuan?tanggal=" + day).body["data"];
        ASSERT_FALSE(report["danaMasuk"].empty()) << day;
        EXPECT_EQ(report["danaMasuk"][0]["jumlah"].get<double>(), seen[prev].closed) << day;
      }
      prev = day;
    }
    // The cash book's running balance is the signed sum of its movements; a move between the
    // pool and a category is listed but leaves the cash where it was.
    std::vector<Json> listed;
    for (int page = 1;; ++page) {
      const Reply book = get(fmt::format("/buku-kas?limit=100&page={}", page));
      for (const auto& e : book.body["data"]) listed.push_back(e);
      if (page >= book.body["meta"].value("totalPages", 0)) break;
    }
    double signed_sum = 0;
    int internal = 0;
    std::string first_wrong;
    for (auto e = listed.rbegin(); e != listed.rend(); ++e) {
      const std::string jenis = (*e)["jenis"].get<std::string>();
      if (jenis == "alokasi" || jenis == "return_sisa") ++internal;
      else signed_sum += (*e)["debit"].get<double>() - (*e)["kredit"].get<double>();
      if (first_wrong.empty() && (*e)["saldo"].get<double>() != signed_sum)
        first_wrong = fmt::format("{} {} saldo {} beside {}", (*e)["noBukti"].get<std::string>(), jenis,
                                  (*e)["saldo"].get<double>(), signed_sum);
    }
    EXPECT_EQ(first_wrong, "");
    EXPECT_GT(internal, 0) << "the allocations are listed";
  }
  EXPECT_GT(refusals, 0);
  EXPECT_GT(writes, static_cast<int>(seeds) * 30 * 2);
  ASSERT_FALSE(server_->control({{"action", "kas_config"}, {"autoClose", true}}).is_null());
}

TEST_F(KasBooks, TheDemoOpensWithYesterdaysBooks) {
  test::Standin demo;
  ASSERT_FALSE(demo.url().empty());
  const std::string token = sign_in(demo, "owner");
  std::map<std::string, double> by_name;
  const Reply kas = send(demo, "GET", "/kas", nullptr, token);
  for (const auto& k : kas.body["data"]) by_name[k["nama"]] = k["sisa"];
  EXPECT_EQ(by_name["KAS VARLO"], 105000000);
  EXPECT_EQ(by_name["OPERASIONAL"], 2150000);
  EXPECT_EQ(by_name["PERON SUNGAI MANDAU"], 12500000);
  EXPECT_EQ(by_name["PERON KANDIS"], 10000000);
  EXPECT_EQ(by_name["BBM"], 0);
  EXPECT_EQ(send(demo, "GET", "/kas/modal/total-sisa", nullptr, token).body["data"]["totalSisa"], 105000000);
}

}  // namespace
