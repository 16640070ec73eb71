// The stand-in's mill money over loopback HTTP: a reflas's bill, the pool of a company's
// transfers and its allocations in whole reflas, the billing reports, and what releases and
// deleted transfers give back.
#include "helpers/standin.hpp"
#include "infrastructure/api/transport.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// A request that got no HTTP answer has status -1 and the transport's message as its body, so a
// status check fails with the cause at hand.
struct PoolReply {
  int status = 0;
  Json body;
};

constexpr const char* kPt = "PT-POOL";
constexpr const char* kBa = "BA-POOL";

// One server and two sign-ins serve the whole suite, since they are static; the records are wiped
// and seeded again before each test. Tests must therefore not rely on money or allocations left by
// another.
class MillPaymentPool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new test::Standin();
    ASSERT_FALSE(server_->url().empty()) << "stand-in did not start";
    // The default bearer is read at each call. Here token_ is still empty, so the first login goes
    // out without an Authorization header; later calls carry the owner's token unless another is
    // passed.
    auto r = send("POST", "/auth/login", Json{{"username", "owner"}, {"password", test::Standin::kPassword}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    token_ = r.body["data"]["accessToken"].get<std::string>();
    auto s = send("POST", "/auth/login", Json{{"username", "staff"}, {"password", test::Standin::kPassword}});
    ASSERT_EQ(s.status, 200) << s.body.dump();
    staff_ = s.body["data"]["accessToken"].get<std::string>();
  }
  static void TearDownTestSuite() { delete server_; }

  void SetUp() override {
    // The wipe clears records but leaves the sign-ins usable: the tokens fetched once for the
    // suite go on working after it.
    ASSERT_FALSE(server_->control({{"action", "wipe"}}).is_null());
    seed("perusahaan", Json::array({{{"id", kPt}, {"nama", "PT Pool"}}}));
    seed("mills", Json::array({{{"id", "M-POOL"}, {"kode", "PKS-P"}, {"nama", "PKS Pool"}, {"ptId", kPt}}}));
    seed("suppliers", Json::array({{{"id", "S-POOL"}, {"nama", "Pak Joko"}}}));
    // The report is reconciled and unpaid, and it carries the two tax rates from which the bills
    // of its deliveries are worked out.
    seed("berita-acaras", Json::array({{{"id", kBa},
                                        {"ptId", kPt},
                                        {"millId", "M-POOL"},
                                        {"periodeAwal", "2025-03-01"},
                                        {"periodeAkhir", "2025-03-15"},
                                        {"statusRekonsiliasi", "selesai"},
                                        {"statusPembayaran", "belum"},
                                        {"ppnPercent", 11},
                                        {"pphPercent", 0.25}}}));
    // Listed out of order: the pool closes them by day, then number.
    seed("reflas", Json::array({delivery("R2", "RF-2", "2025-03-02", 500.5, 2100),
                                delivery("R1", "RF-1", "2025-03-01", 1000, 2000)}));
  }

  static Json delivery(const char* id, const char* no, const char* day, double netto, int price) {
    return {{"id", id},
            {"noReflas", no},
            {"tanggalReflas", day},
            {"millId", "M-POOL"},
            {"ptId", kPt},
            {"netto", netto},
            {"hargaKontrakMill", price},
            {"beritaAcaraId", kBa},
            {"isRekonsiliasi", true},
            {"supplierId", "S-POOL"}};
  }

  static PoolReply send(const std::string& method, const std::string& path, const Json& body = nullptr,
                        const std::string& bearer = token_) {
    api::HttpRequest r;
    r.method = method;
    r.url = server_->url() + path;
    if (!bearer.empty()) r.headers.emplace_back("Authorization", "Bearer " + bearer);
    if (!body.is_null()) {
      r.headers.emplace_back("Content-Type", "application/json");
      r.body = body.dump();
    }
    // The transport is created at the first call and shared by later ones, so a request does not
    // set up its own.
    static auto transport = api::make_curl_transport();
    auto res = transport->send(r);
    if (!res) return {-1, Json(res.error().message)};
    // Exceptions are switched off in the parser, so a body that is not JSON gives a discarded
    // value instead of ending the test.
    return {res->status, Json::parse(res->body, nullptr, false)};
  }
  static void seed(const std::string& resource, const Json& records) {
    ASSERT_FALSE(server_->control({{"action", "seed"}, {"resource", resource}, {"records", records}}).is_null());
  }
  static std::string pool_path(const std::string& rest = "") {
    return std::string("/buku-kas/mill-payments/pool/") + kPt + rest;
  }
  // The preview and the real allocation take the same body, so one helper serves both. It expects
  // 200; calls that should be refused go through send instead.
  static Json snap(const char* what, long long jumlah, const char* komponen = "keduanya") {
    auto r = send("POST", pool_path(what), Json{{"beritaAcaraId", kBa}, {"jumlah", jumlah}, {"komponen", komponen}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["data"];
  }
  static std::string transfer(long long jumlah) {
    auto r = send("POST", "/buku-kas/mill-payments",
                  Json{{"ptId", kPt},
                       {"millId", nullptr},
                       {"tanggal", "2025-03-20"},
                       {"jumlah", jumlah},
                       {"keterangan", nullptr},
                       {"buktiPath", "/uploads/bukti.png"}});
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return r.body["data"]["id"].get<std::string>();
  }
  static Json pool() { return send("GET", pool_path()).body["data"]; }
  static Json reflas(const char* id) { return send("GET", std::string("/reflas/") + id).body["data"]; }
  static Json ba() { return send("GET", std::string("/berita-acaras/") + kBa).body["data"]; }

  static inline test::Standin* server_ = nullptr;
  static inline std::string token_;
  static inline std::string staff_;
};

// RF-1 is 1000 x 2000 = 2,000,000, plus 220,000 PPN, minus 5,000 PPh: 2,215,000. RF-2 is 500.5 x
// 2100 = 1,051,050; its PPN of 115,615.5 becomes 115,616 and its PPh of 2,627.625 becomes 2,628,
// which gives 1,164,038. Together they make 3,379,038.
TEST_F(MillPaymentPool, ABillIsDppPlusPpnMinusPphEachRoundedUp) {
  auto rincian = send("GET", std::string("/berita-acara/tagihan-mill-rincian?ptId=") + kPt).body["data"];
  const Json& items = rincian["rincianPerMill"][0]["items"];
  ASSERT_EQ(items.size(), 2u) << rincian.dump();
  EXPECT_EQ(items[0]["noReflas"], "RF-1");
  EXPECT_EQ(items[0]["totalTagihan"], 2215000);
  EXPECT_EQ(items[1]["dpp"], 1051050);
  EXPECT_EQ(items[1]["ppn"], 115616);
  EXPECT_EQ(items[1]["pph"], 2628);
  EXPECT_EQ(items[1]["totalTagihan"], 1164038);
  auto summary = send("GET", std::string("/berita-acara/tagihan-mill?ptId=") + kPt).body["data"];
  EXPECT_EQ(summary["totalTagihan"], 3379038);
  EXPECT_EQ(summary["sisa"], 3379038);
}

TEST_F(MillPaymentPool, AnAllocationClosesWholeReflasAndTheRestStaysInThePool) {
  transfer(3500000);
  // 1,500,000 is less than RF-1's bill of 2,215,000, so no delivery is closed, and the answer
  // tells the smallest amount that would close the next one.
  Json short_of_one = snap("/preview-snap", 1500000);
  EXPECT_EQ(short_of_one["delta"], 0);
  EXPECT_EQ(short_of_one["nextReflasMinTagihan"], 2215000);
  // Both bills fit into 3,500,000, and 3,500,000 - 3,379,038 = 120,962 goes back to the pool.
  Json both = snap("/preview-snap", 3500000);
  EXPECT_EQ(both["delta"], 3379038);
  EXPECT_EQ(both["reflasCount"], 2);
  EXPECT_EQ(both["returnedToPool"], 120962);
  // The "tbs" part leaves out the PPN: 2,000,000 - 5,000 for RF-1 and 1,051,050 - 2,628 for RF-2.
  EXPECT_EQ(snap("/preview-snap", 3500000, "tbs")["delta"], 1995000 + 1048422);

  // One rupiah more than the pool holds is refused. The staff call after it asks for 100, which
  // the pool could cover, so there the missing right decides.
  auto beyond =
      send("POST", pool_path("/allocate"), Json{{"beritaAcaraId", kBa}, {"jumlah", 3500001}, {"komponen", "keduanya"}});
  EXPECT_EQ(beyond.status, 400) << beyond.body.dump();
  auto staff = send("POST", pool_path("/allocate"), Json{{"beritaAcaraId", kBa}, {"jumlah", 100}}, staff_);
  EXPECT_EQ(staff.status, 403) << staff.body.dump();

  // The allocation takes what the preview promised. That the full 3,500,000 can still be asked for
  // shows that the previews and the refused calls took nothing from the pool.
  EXPECT_EQ(snap("/allocate", 3500000)["delta"], 3379038);
  EXPECT_EQ(pool()["poolSisa"], 120962);
  EXPECT_EQ(reflas("R1")["paidByMill"], true);
  EXPECT_EQ(ba()["statusPembayaran"], "lunas");
  EXPECT_EQ(ba()["pembayaranDiterima"], 3379038);
  EXPECT_EQ(send("GET", std::string("/berita-acara/tagihan-mill?ptId=") + kPt).body["data"]["sisa"], 0);
}

// The two transfers together make 3,500,000, which the release has to bring back in full. The id
// of the second is kept because it is deleted at the end.
TEST_F(MillPaymentPool, AReleaseAndADeletedTransferGiveTheMoneyBack) {
  transfer(2000000);
  const std::string second = transfer(1500000);
  snap("/allocate", 3500000);
  auto released = send("POST", pool_path(std::string("/ba/") + kBa + "/release"));
  ASSERT_EQ(released.status, 200) << released.body.dump();
  EXPECT_EQ(pool()["poolSisa"], 3500000);
  EXPECT_EQ(reflas("R2")["paidByMill"], false);
  EXPECT_EQ(ba()["statusPembayaran"], "belum");

  auto all = send("GET", pool_path("/preview-auto-allocate?komponen=keduanya")).body["data"];
  EXPECT_EQ(all["totalDelta"], 3379038);
  EXPECT_EQ(send("POST", pool_path("/auto-allocate?komponen=keduanya")).body["data"]["baCount"], 1);
  // Without the second transfer the pool would be short: the newest allocations go back.
  auto gone = send("DELETE", "/buku-kas/mill-payments/" + second);
  ASSERT_EQ(gone.status, 200) << gone.body.dump();
  // After the deletion 2,000,000 came in against 3,379,038 allocated. Giving back RF-2 alone would
  // leave 2,215,000 in use, still too much, so the remainder must not turn negative and used plus
  // left must equal what came in.
  Json after = pool();
  EXPECT_GE(after["poolSisa"].get<long long>(), 0);
  EXPECT_EQ(after["poolMasuk"], 2000000);
  EXPECT_EQ(after["poolTerpakai"].get<long long>() + after["poolSisa"].get<long long>(), 2000000);
  EXPECT_EQ(ba()["statusPembayaran"] == "lunas", false);
}

TEST_F(MillPaymentPool, AConfirmedCaseBooksOneReceivableAndAResolveVoidsIt) {
  seed("salah-bayar",
       Json::array({{{"id", "SB1"},
                     {"status", "open"},
                     {"jenisKesalahan", "manual"},
                     {"noReflas", "RF-9"},
                     {"supplierId", "S-POOL"},
                     {"nominal", 250000}},
                    {{"id", "SB2"}, {"status", "open"}, {"jenisKesalahan", "missing"}, {"nominal", 100}}}));
  // Counts the active ledger entries that refer to SB1. The ledger may come as a list or as an
  // object with the list under its own data, and both forms are read.
  auto receivables = [] {
    const Json page = send("GET", "/buku-kas/utang-piutang?pihakType=supplier").body["data"];
    const Json ledger = page.is_object() ? page["data"] : page;
    int n = 0;
    for (const auto& e : ledger)
      if (e.value("referensiId", "") == "SB1" && e.value("status", "") == "aktif") ++n;
    return n;
  };
  EXPECT_EQ(send("POST", "/salah-bayar/SB1/confirm", Json{{"catatan", nullptr}}, staff_).status, 403);
  EXPECT_EQ(send("POST", "/salah-bayar/SB2/confirm", Json{{"catatan", nullptr}}).status, 400);  // no supplier
  EXPECT_EQ(send("POST", "/salah-bayar/none/confirm", Json{{"catatan", nullptr}}).status, 404);
  // The body tries to name someone else as the author; confirmedBy must not take that name.
  auto confirmed = send("POST", "/salah-bayar/SB1/confirm", Json{{"catatan", "ok"}, {"createdBy", "someone-else"}});
  ASSERT_EQ(confirmed.status, 200) << confirmed.body.dump();
  EXPECT_EQ(confirmed.body["data"]["status"], "confirmed");
  EXPECT_NE(confirmed.body["data"]["confirmedBy"], "someone-else");
  EXPECT_EQ(receivables(), 1);
  // A repeated confirmation is a conflict, so it cannot book a second receivable. The resolve
  // after it brings the active count from 1 back to 0.
  EXPECT_EQ(send("POST", "/salah-bayar/SB1/confirm", Json{{"catatan", nullptr}}).status, 409);  // once
  auto resolved = send("POST", "/salah-bayar/SB1/resolve", Json{{"catatan", "batal"}});
  ASSERT_EQ(resolved.status, 200) << resolved.body.dump();
  EXPECT_EQ(resolved.body["data"]["status"], "resolved");
  EXPECT_EQ(receivables(), 0);
  ASSERT_EQ(send("DELETE", "/salah-bayar/SB2").status, 200);
  EXPECT_EQ(send("GET", "/salah-bayar").body["data"].size(), 1u);
}

}  // namespace
