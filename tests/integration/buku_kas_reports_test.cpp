// The stand-in's month reports over loopback HTTP, on the demo's books: the cash-flow total is
// the summary's net, the balance sheet's cash is the month's opening plus its net flow, the
// ageing buckets hold every open entry, and the non-cash assets are kept by those who may write
// them and counted into the balance sheet while active.
#include "helpers/standin.hpp"
#include "infrastructure/api/transport.hpp"

#include <gtest/gtest.h>

#include <ctime>

using namespace cvv;
using json::Json;

namespace {

// A status of -1 stands for a request that got no HTTP answer at all; body then holds the
// transport's error text as a JSON string instead of a server reply.
struct ReportReply {
  int status = 0;
  Json body;
};

// Gives the first day of the month that lies `back` months before the current local one, as
// yyyy-MM-01. The loop borrows from the year: in January 2025 with back = 1, m starts at 0,
// becomes 12 and y drops to 2024, giving "2024-12-01".
std::string month_of(int back) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  int y = tm.tm_year + 1900, m = tm.tm_mon + 1 - back;
  while (m < 1) m += 12, --y;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-01", y, m);
  return buf;
}

// One server and two sign-ins serve the whole suite, so a write made in one test is visible to the
// others. The asset test therefore deletes what it creates, which keeps the fixed asset sum of the
// first test valid in either order.
class BukuKasReports : public ::testing::Test {
 protected:
  // The server has to be up before the sign-ins, because send() builds its address from
  // server_->url(). An empty url means it did not start, and the ASSERT leaves before any request
  // is tried.
  static void SetUpTestSuite() {
    server_ = new test::Standin();
    ASSERT_FALSE(server_->url().empty()) << "stand-in did not start";
    owner_ = sign_in("owner");
    staff_ = sign_in("staff");
  }
  static void TearDownTestSuite() { delete server_; }

  // Logs in without a token, since there is none yet. If the reply's data lacks accessToken the
  // result is an empty string, and send() then leaves the Authorization header off.
  static std::string sign_in(const std::string& user) {
    auto r = send("POST", "/auth/login", Json{{"username", user}, {"password", test::Standin::kPassword}}, "");
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["data"].value("accessToken", std::string());
  }
  // A null body means no content type and no payload, which is how the GET and DELETE calls use
  // it; an empty token means an anonymous request.
  static ReportReply send(const std::string& method, const std::string& path, const Json& body,
                          const std::string& token) {
    api::HttpRequest r;
    r.method = method;
    r.url = server_->url() + path;
    if (!token.empty()) r.headers.emplace_back("Authorization", "Bearer " + token);
    if (!body.is_null()) {
      r.headers.emplace_back("Content-Type", "application/json");
      r.body = body.dump();
    }
    // Built on the first call and reused by all later requests of the suite.
    static auto transport = api::make_curl_transport();
    auto res = transport->send(r);
    if (!res) return {-1, Json(res.error().message)};
    // Parsing runs with exceptions off: a reply that is not JSON becomes a discarded value, so the
    // caller's status check still gets to report.
    return {res->status, Json::parse(res->body, nullptr, false)};
  }
  // Reads as the owner and unwraps the reply's data. It uses EXPECT because a fatal ASSERT cannot
  // be used in a function that returns a value.
  static Json data(const std::string& path) {
    const ReportReply r = send("GET", path, nullptr, owner_);
    EXPECT_EQ(r.status, 200) << path << " " << r.body.dump();
    return r.body["data"];
  }
  static std::string message(const ReportReply& r) { return r.body["error"].value("message", std::string()); }

  static inline test::Standin* server_ = nullptr;
  static inline std::string owner_, staff_;
};

TEST_F(BukuKasReports, TheCashFlowTotalIsTheSummarysNetAndTheSheetsCashFollowsIt) {
  // The same equalities must hold for a finished month and for the running one; the trace names
  // the month in a failure.
  for (int back : {1, 0}) {
    const std::string p = month_of(back);
    SCOPED_TRACE(p);
    const Json arus = data("/buku-kas/arus-kas?periode=" + p);
    const Json ringkasan = data("/buku-kas/ringkasan?periode=" + p);
    const Json neraca = data("/buku-kas/neraca?periode=" + p);
    const Json laba = data("/buku-kas/laba-rugi?periode=" + p);
    EXPECT_EQ(arus["periode"], p);
    EXPECT_DOUBLE_EQ(arus["total"]["bersih"].get<double>(), ringkasan["arusKas"]["bersih"].get<double>());
    EXPECT_DOUBLE_EQ(arus["total"]["masuk"].get<double>() - arus["total"]["keluar"].get<double>(),
                     arus["total"]["bersih"].get<double>());
    // The four sections must split the total without gap or overlap: a movement left out of them,
    // or put in two, shifts this sum away from bersih.
    const double sections = arus["operasi"]["bersih"].get<double>() + arus["investasi"]["bersih"].get<double>() +
                            arus["pendanaan"]["bersih"].get<double>() + arus["lainnya"]["bersih"].get<double>();
    EXPECT_DOUBLE_EQ(sections, arus["total"]["bersih"].get<double>());
    EXPECT_DOUBLE_EQ(neraca["aset"]["kas"].get<double>(),
                     neraca["rincian"]["kasTunaiAwal"].get<double>() + arus["total"]["bersih"].get<double>());
    EXPECT_DOUBLE_EQ(neraca["modal"]["setoranModal"].get<double>(),
                     arus["pendanaan"]["masuk"]["modalMasuk"].get<double>());
    EXPECT_DOUBLE_EQ(neraca["modal"]["labaPeriode"].get<double>(), laba["cash"]["labaBersih"].get<double>());
    // The demo's active assets: the car and the scale, not the broken computer.
    EXPECT_EQ(neraca["aset"]["asetLainnya"], 635000000);
    EXPECT_EQ(ringkasan["modalPeriode"]["totalAsetNonKas"], 635000000);
    const Json rincian = data("/buku-kas/arus-kas/rincian?periode=" + p);
    EXPECT_DOUBLE_EQ(rincian["keluar"]["total"].get<double>(), arus["total"]["keluar"].get<double>());
  }
  // Last month's demo books: three draws, five paid notas, three expenses, one transfer out.
  const std::string last = month_of(1);
  const Json arus = data("/buku-kas/arus-kas?periode=" + last);
  // The equalities above would also hold for a month of zeros. These lower bounds show that last
  // month really carries movements, while leaving room for further entries.
  EXPECT_GE(arus["pendanaan"]["masuk"]["modalMasuk"].get<double>(), 300000000);
  EXPECT_GE(arus["operasi"]["keluar"]["pembayaranNota"].get<double>(), 243500000);
  // This month opens with last month's closing cash.
  const Json lalu = data("/buku-kas/neraca?periode=" + last), kini = data("/buku-kas/neraca?periode=" + month_of(0));
  EXPECT_DOUBLE_EQ(kini["rincian"]["kasTunaiAwal"].get<double>(), lalu["aset"]["kas"].get<double>());
  const Json periods = data("/buku-kas/periode-available");
  ASSERT_TRUE(periods.is_array());
  EXPECT_NE(std::find(periods.begin(), periods.end(), Json(last)), periods.end());
}

TEST_F(BukuKasReports, AgeingPutsEveryOpenEntryInOneBucketOldestFirst) {
  // Keeps the first eight characters, such as "2025-03-", and adds 28, a day that exists in every
  // month.
  const Json aging = data("/buku-kas/aging?as_of=" + month_of(0).substr(0, 8) + "28");
  double total = 0;
  int count = 0;
  for (const char* side : {"utang", "piutang"})
    for (const char* b : {"0_30", "31_60", "61_90", "90_plus"}) {
      // Sums eight cells, two sides by four buckets. An entry in no bucket or in two would break
      // the match with the outstanding totals or with the number of items.
      total += aging[side][b]["total"].get<double>();
      count += aging[side][b]["count"].get<int>();
    }
  EXPECT_DOUBLE_EQ(
      total, aging["utang"]["totalOutstanding"].get<double>() + aging["piutang"]["totalOutstanding"].get<double>());
  EXPECT_EQ(count, static_cast<int>(aging["items"].size()));
  // Compares neighbours from the second item on; equal ages are allowed, and a list of one or none
  // passes.
  for (std::size_t i = 1; i < aging["items"].size(); ++i)
    EXPECT_GE(aging["items"][i - 1]["umurHari"].get<long>(), aging["items"][i]["umurHari"].get<long>());
  // The first date has its parts in the wrong order; the next one has the right shape but a month
  // 13. Both must be refused, not read as some other day.
  EXPECT_EQ(send("GET", "/buku-kas/aging?as_of=28-02-2026", nullptr, owner_).status, 400);
  EXPECT_EQ(send("GET", "/buku-kas/neraca?periode=2026-13-01", nullptr, owner_).status, 400);
  const Json lunas = data("/buku-kas/anggap-lunas");
  EXPECT_EQ(lunas["toleransi"], 10000);
  EXPECT_TRUE(lunas["periode"].is_null());
}

TEST_F(BukuKasReports, AnAssetIsKeptByAWriterAndCountedWhileActive) {
  const std::string p = month_of(0);
  // Taken before the asset exists, so the later checks measure the change and need not know the
  // demo's sum.
  const double before = data("/buku-kas/neraca?periode=" + p)["aset"]["asetLainnya"].get<double>();
  // The staff may neither read nor write; the writes check their body first.
  EXPECT_EQ(send("GET", "/buku-kas/aset-non-kas", nullptr, staff_).status, 403);
  // The body is valid, so this 403 comes from the caller's rights and not from a field.
  EXPECT_EQ(send("POST", "/buku-kas/aset-non-kas", Json{{"nama", "X"}, {"nominal", 1}}, staff_).status, 403);
  // Each row breaks one rule and keeps the rest valid, so the text shows which check fired. A name
  // of blanks counts as empty, and the string "1" is not converted to a number.
  const std::pair<Json, std::string> refused[] = {
      {Json{{"nama", "  "}, {"nominal", 1}}, "Nama aset wajib diisi"},
      {Json{{"nama", "Genset"}, {"nominal", -1}}, "Nominal harus >= 0"},
      {Json{{"nama", "Genset"}, {"nominal", "1"}}, "Nominal wajib berupa angka"},
      {Json{{"nama", "Genset"}, {"nominal", 1}, {"status", "hilang"}},
       "Status harus aktif, dijual, rusak atau dihapus"},
      {Json{{"nama", "Genset"}, {"nominal", 1}, {"tanggalPerolehan", "31-01-2025"}},
       "tanggalPerolehan harus berformat yyyy-MM-dd"},
  };
  for (const auto& [body, text] : refused) {
    const ReportReply r = send("POST", "/buku-kas/aset-non-kas", body, owner_);
    EXPECT_EQ(r.status, 400) << body.dump();
    EXPECT_EQ(message(r), text) << body.dump();
  }
  // The accepted edges: a name with outer blanks is trimmed, 0 is the lowest nominal let through,
  // an empty date comes back as null, and a status left out becomes aktif.
  const ReportReply made =
      send("POST", "/buku-kas/aset-non-kas",
           Json{{"nama", " Genset 10 kVA "}, {"nominal", 0}, {"tanggalPerolehan", ""}, {"keterangan", ""}}, owner_);
  ASSERT_EQ(made.status, 201) << made.body.dump();
  const std::string id = made.body["data"]["id"];
  EXPECT_EQ(made.body["data"]["nama"], "Genset 10 kVA");
  EXPECT_TRUE(made.body["data"]["tanggalPerolehan"].is_null());
  EXPECT_EQ(made.body["data"]["status"], "aktif");

  // Sends no nama; the check below that the name is unchanged shows that a patch leaves absent
  // fields alone.
  const ReportReply patched = send("PATCH", "/buku-kas/aset-non-kas/" + id,
                                   Json{{"nominal", 25000000}, {"tanggalPerolehan", "2024-05-02"}}, owner_);
  ASSERT_EQ(patched.status, 200) << patched.body.dump();
  EXPECT_EQ(patched.body["data"]["nama"], "Genset 10 kVA");
  // The nominal counts in full, although the asset was acquired in 2024.
  EXPECT_EQ(data("/buku-kas/neraca?periode=" + p)["aset"]["asetLainnya"].get<double>(), before + 25000000);

  // The plus is a space in the query, and lower-case "genset 10" has to find "Genset 10 kVA". The
  // list sits in a data field of its own inside the reply's data.
  const Json found = data("/buku-kas/aset-non-kas?search=genset+10&status=aktif&limit=100");
  ASSERT_EQ(found["data"].size(), 1u);
  EXPECT_EQ(data("/buku-kas/aset-non-kas?status=dijual&limit=100")["data"].size(), 0u);

  // A sold asset still exists but leaves the balance sheet, so the sum falls back to the starting
  // value before the row is deleted.
  ASSERT_EQ(send("PATCH", "/buku-kas/aset-non-kas/" + id, Json{{"status", "dijual"}}, owner_).status, 200);
  EXPECT_EQ(data("/buku-kas/neraca?periode=" + p)["aset"]["asetLainnya"].get<double>(), before);
  ASSERT_EQ(send("DELETE", "/buku-kas/aset-non-kas/" + id, nullptr, owner_).status, 200);
  EXPECT_EQ(send("GET", "/buku-kas/aset-non-kas/" + id, nullptr, owner_).status, 404);
  // A patch on a deleted id must not bring the asset back.
  EXPECT_EQ(send("PATCH", "/buku-kas/aset-non-kas/" + id, Json{{"nominal", 1}}, owner_).status, 404);
}

}  // namespace
