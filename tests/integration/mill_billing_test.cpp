// The stand-in's mill billing reports over loopback HTTP: the month's production report with the
// mill's netto beside each delivery, and the checklist's tick, which spends a company's manual
// payments on deliveries outside any berita acara and never more than is left of them.
#include "helpers/standin.hpp"
#include "infrastructure/api/transport.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// What came back from a request: the HTTP status with the parsed body, or -1 with the error
// message as body when no response arrived.
struct BillingReply {
  int status = 0;
  Json body;
};

class MillBilling : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = &test::Standin::shared();
    ASSERT_FALSE(server_->url().empty()) << "stand-in did not start";
  }
  void SetUp() override {
    // The wipe has to come first, since it would remove the records seeded below.
    ASSERT_FALSE(server_->control({{"action", "wipe"}}).is_null());
    owner_ = login("owner");
    seed("perusahaan", Json::array({{{"id", "PT1"}, {"nama", "PT Sawit Makmur"}, {"isActive", true}},
                                    {{"id", "PT2"}, {"nama", "PT Lain"}, {"isActive", true}}}));
    seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}, {"ptId", "PT1"}},
                               {{"id", "M2"}, {"kode", "PKS-B"}, {"nama", "PKS Batu"}, {"ptId", "PT2"}}}));
    // R3 is in a reconciled BA whose mill weighed 790 kg.
    Json r3 = delivery("R3", "M1", "2025-03-04", 800, 2000, 810);
    // The delivery points to the berita acara and the item seeded last points back to the
    // delivery. R3 is the one delivery with both, so it stands for the billed case throughout.
    r3["beritaAcaraId"] = "BA1";
    r3["isRekonsiliasi"] = true;
    // R1 and R2 are March deliveries without a berita acara, R4 belongs to the other company's
    // mill and R5 falls on the first day of April, just outside the month.
    seed("reflas", Json::array({delivery("R1", "M1", "2025-03-03", 1000, 2000, 1010),
                                delivery("R2", "M1", "2025-03-05", 500.5, 2100, 510), r3,
                                delivery("R4", "M2", "2025-03-04", 100, 2000, 100),
                                delivery("R5", "M1", "2025-04-01", 100, 2000, 100)}));
    seed("berita-acaras", Json::array({{{"id", "BA1"},
                                        {"ptId", "PT1"},
                                        {"millId", "M1"},
                                        {"periodeAwal", "2025-03-01"},
                                        {"periodeAkhir", "2025-03-31"},
                                        {"statusRekonsiliasi", "selesai"}}}));
    seed("berita-acara-items", Json::array({{{"id", "I1"},
                                             {"beritaAcaraId", "BA1"},
                                             {"noReflas", "R3"},
                                             {"netto", 790},
                                             {"statusMatch", "matched"},
                                             {"reflasId", "R3"}}}));
  }

  // The id is also used as noReflas, so reports can be checked by either. The deduction is worked
  // out from the weights: R1 with 1,010 gross and 1,000 net gets a gradingKg of 10.
  static Json delivery(const std::string& id, const std::string& mill, const std::string& day, double netto,
                       double harga, double bruto) {
    return {{"id", id},
            {"noReflas", id},
            {"millId", mill},
            {"tanggalReflas", day},
            {"supir", "Udin"},
            {"bruto", bruto},
            {"gradingPersen", 1},
            {"gradingKg", bruto - netto},
            {"netto", netto},
            {"hargaKontrakMill", harga},
            {"status", "belum_dinota"}};
  }
  // Returns an empty token when the login fails, after recording the failure. send then leaves out
  // the Authorization header.
  static std::string login(const std::string& user) {
    auto r = send("POST", "/auth/login", Json{{"username", user}, {"password", test::Standin::kPassword}}, "");
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.status == 200 ? r.body["data"]["accessToken"].get<std::string>() : std::string();
  }
  static BillingReply send(const std::string& method, const std::string& path, const Json& body,
                           const std::string& token) {
    api::HttpRequest r;
    r.method = method;
    r.url = server_->url() + path;
    if (!token.empty()) r.headers.emplace_back("Authorization", "Bearer " + token);
    // A null body means no content and no Content-Type, which is how get sends its requests.
    if (!body.is_null()) {
      r.headers.emplace_back("Content-Type", "application/json");
      r.body = body.dump();
    }
    // Created on the first call and kept for the later ones, so all requests go through the same
    // transport.
    static auto transport = api::make_curl_transport();
    auto res = transport->send(r);
    if (!res) return {-1, Json(res.error().message)};
    // Parsing without exceptions: a response that is not JSON gives a discarded value, and the
    // test can still check the status.
    return {res->status, Json::parse(res->body, nullptr, false)};
  }
  BillingReply get(const std::string& path) { return send("GET", path, nullptr, owner_); }
  // Ticks deliveries as the owner. The verification date is fixed at 2025-03-20, while tahun
  // chooses the year whose manual payments may be spent.
  BillingReply tick(const Json& ids, long long tahun = 2025, const std::string& pt = "PT1") {
    return send("POST", "/berita-acara/ceklist-pembayaran-mill",
                {{"ptId", pt}, {"reflasIds", ids}, {"tanggalVerifikasi", "2025-03-20"}, {"tahun", tahun}}, owner_);
  }
  static void seed(const std::string& resource, const Json& records) {
    ASSERT_FALSE(server_->control({{"action", "seed"}, {"resource", resource}, {"records", records}}).is_null());
  }
  // Records a manual payment for PT1. The date matters, because a payment counts towards the ticks
  // of its own year.
  void pay_manually(const std::string& id, double jumlah, const std::string& day = "2025-03-10") {
    seed("berita-acaras/pembayaran-manual",
         Json::array({{{"id", id}, {"ptId", "PT1"}, {"tanggal", day}, {"jumlah", jumlah}, {"buktiFile", nullptr}}}));
  }
  Json reflas(const std::string& id) { return get("/reflas/" + id).body["data"]; }

  static test::Standin* server_;
  std::string owner_;
};

test::Standin* MillBilling::server_ = nullptr;

// Checks the March report of one mill: which deliveries it lists, how their amounts are worked
// out, and how the mill's netto from the berita acara appears beside the company's own.
TEST_F(MillBilling, TheProductionReportListsTheMonthsDeliveriesOfTheMillWithTheBaNettoBeside) {
  auto r = get("/berita-acara/laporan-produksi?ptId=PT1&tanggalFrom=2025-03-01&tanggalTo=2025-03-31&millId=M1");
  ASSERT_EQ(r.status, 200) << r.body.dump();
  const Json& d = r.body["data"];
  EXPECT_EQ(d["ptNama"], "PT Sawit Makmur");
  ASSERT_EQ(d["rows"].size(), 3u) << d.dump();  // R4 is another mill's, R5 April's
  std::vector<std::string> order;
  for (const auto& row : d["rows"]) order.push_back(row["noReflas"].get<std::string>());
  // Sorted by delivery date (3, 4 and 5 March), not in the order of seeding, which was R1, R2, R3.
  EXPECT_EQ(order, (std::vector<std::string>{"R1", "R3", "R2"}));
  // 1,000 kg at 2,000: DPP 2,000,000, PPN 220,000, PPh 5,000; 500.5 kg at 2,100: each part up.
  const Json& r1 = d["rows"][0];
  EXPECT_EQ(r1["dpp"], 2000000);
  EXPECT_EQ(r1["ppn"], 220000);
  EXPECT_EQ(r1["pph"], 5000);
  // The bill is DPP plus PPN minus PPh: 2,000,000 + 220,000 − 5,000 = 2,215,000.
  EXPECT_EQ(r1["jumlahTagihan"], 2215000);
  EXPECT_EQ(r1["baStatus"], "belum");
  EXPECT_TRUE(r1["nettoBA"].is_null());
  // 500.5 × 2,100 is exactly 1,051,050. PPN at 11% is 115,615.5 and becomes 115,616; PPh at 0.25%
  // is 2,627.625 and becomes 2,628. The parts are rounded before they are added up, which gives
  // 1,164,038.
  const Json& r2 = d["rows"][2];
  EXPECT_EQ(r2["dpp"], 1051050);
  EXPECT_EQ(r2["ppn"], 115616);
  EXPECT_EQ(r2["pph"], 2628);
  EXPECT_EQ(r2["jumlahTagihan"], 1164038);
  // The difference is the mill's netto minus the company's own, 790 − 800 = −10. The shadow DPP
  // prices the mill's weight: 790 × 2,000 = 1,580,000.
  const Json& r3 = d["rows"][1];
  EXPECT_EQ(r3["baStatus"], "ada");
  EXPECT_EQ(r3["nettoBA"], 790);
  EXPECT_EQ(r3["selisihNetto"], -10);
  EXPECT_EQ(r3["dppBayangan"], 1580000);
  // The totals use the company's own netto, so R3 enters with 800 × 2,000 = 1,600,000 and not with
  // its shadow DPP.
  EXPECT_EQ(d["grandTotalDpp"], 2000000 + 1600000 + 1051050);
  EXPECT_EQ(d["grandTotalJumlahTagihan"], 2215000 + 1772000 + 1164038);
  EXPECT_EQ(d["totalSelisihNetto"], -10);
  EXPECT_EQ(d["totalReflasWithBA"], 1);
  EXPECT_EQ(d["totalReflasWithoutBA"], 2);

  // A missing end date is a bad request, an unknown company is not found, and a user without the
  // right is refused although the request itself is valid.
  EXPECT_EQ(get("/berita-acara/laporan-produksi?ptId=PT1&tanggalFrom=2025-03-01").status, 400);
  EXPECT_EQ(get("/berita-acara/laporan-produksi?ptId=PTX&tanggalFrom=2025-03-01&tanggalTo=2025-03-31").status, 404);
  EXPECT_EQ(send("GET", "/berita-acara/laporan-produksi?ptId=PT1&tanggalFrom=2025-03-01&tanggalTo=2025-03-31", nullptr,
                 login("staff"))
                .status,
            403);
}

// R1 costs 2,215,000 and would fit into the payment on its own. Together with R2 it does not, and
// the tick is refused as a whole: neither delivery is marked.
TEST_F(MillBilling, ATickAboveTheUnusedManualMoneyIsRefusedAndChangesNothing) {
  pay_manually("P1", 3000000);
  auto r = tick(Json::array({"R1", "R2"}));  // 3,379,038 > 3,000,000
  EXPECT_EQ(r.status, 409) << r.body.dump();
  EXPECT_FALSE(reflas("R1").value("paidByMill", false));
  EXPECT_FALSE(reflas("R2").value("paidByMill", false));
}

TEST_F(MillBilling, AnAcceptedTickMarksTheDeliveriesPaidByTheMillAndSpendsTheMoney) {
  pay_manually("P1", 2000000, "2025-03-08");
  pay_manually("P2", 1500000, "2025-03-12");
  // The ids are sent in reverse on purpose; the payment history checked further down still covers
  // R1 first.
  auto r = tick(Json::array({"R2", "R1"}));  // 3,379,038 of 3,500,000
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["data"]["updated"], 2);
  for (const char* id : {"R1", "R2"}) {
    EXPECT_TRUE(reflas(id).value("paidByMill", false)) << id;
    EXPECT_EQ(reflas(id).value("tanggalPaidByMill", ""), "2025-03-20") << id;
  }
  // The breakdown no longer bills them, the months count them ticked, the money is spent.
  auto rincian = get("/berita-acara/tagihan-mill-rincian?ptId=PT1");
  ASSERT_EQ(rincian.status, 200) << rincian.body.dump();
  std::vector<std::string> billed;
  for (const auto& m : rincian.body["data"]["rincianPerMill"])
    for (const auto& it : m["items"]) billed.push_back(it.value("id", ""));
  // R1 and R2 have left the breakdown. R3 stays, being billed through its berita acara, and so
  // does R5, as the breakdown is not limited to a month. R4 belongs to PT2.
  EXPECT_EQ(billed, (std::vector<std::string>{"R3", "R5"}));
  auto checklist = get("/berita-acara/laporan-checklist-pembayaran?ptId=PT1&tahun=2025");
  ASSERT_EQ(checklist.status, 200) << checklist.body.dump();
  const Json& c = checklist.body["data"];
  EXPECT_EQ(c["totalPembayaranManual"], 3500000.0);
  EXPECT_EQ(c["totalSudahDialokasi"], 3379038.0);
  // What remains is the sum of both payments less the ticked bills: 3,500,000 − 3,379,038 =
  // 120,962.
  EXPECT_EQ(c["sisaUangUntukCeklis"], 120962.0);
  // Points into the parsed reply, so checklist has to outlive it. It stays null when the report
  // has no March.
  const Json* march = nullptr;
  for (const auto& m : c["months"])
    if (m["bulan"] == 3) march = &m;
  ASSERT_NE(march, nullptr) << c.dump();
  // Deliveries without a berita acara are gathered in the last row of the month. R3 is not counted
  // there, hence two of two.
  const Json& tanpa = (*march)["rows"].back();
  EXPECT_EQ(tanpa["periode"], "Tanpa BA");
  EXPECT_EQ(tanpa["ceklisSudah"], 2);
  EXPECT_EQ(tanpa["ceklisTotal"], 2);
  // R1 took the first payment and part of the second, R2 the rest of the second.
  std::vector<Json> covered;
  // R1's 2,215,000 uses up the first payment of 2,000,000 and takes 215,000 from the second; R2's
  // 1,164,038 comes out of what is left there. The second payment therefore lists both deliveries.
  for (const auto& h : c["historyPembayaran"]) covered.push_back(h["reflasNoReflas"]);
  EXPECT_EQ(covered, (std::vector<Json>{Json::array({"R1"}), Json::array({"R1", "R2"})}));

  // 120,962 is left: a delivery of 100 kg at 2,000 (221,500) no longer fits.
  Json more = delivery("R6", "M1", "2025-03-06", 100, 2000, 100);
  // The new delivery costs 200,000 + 22,000 − 500 = 221,500, more than the 120,962 that remain.
  seed("reflas", Json::array({more}));
  EXPECT_EQ(tick(Json::array({"R6"})).status, 409);
  // Already paid, in a BA, another company's: refused.
  EXPECT_EQ(tick(Json::array({"R1"})).status, 409);
  EXPECT_EQ(tick(Json::array({"R3"})).status, 409);
  EXPECT_EQ(tick(Json::array({"R4"})).status, 409);
}

TEST_F(MillBilling, ATickNeedsItsRightAChoiceAndTheYearsMoney) {
  pay_manually("P1", 9000000, "2024-12-30");  // last year's money does not pay this year's ticks
  EXPECT_EQ(tick(Json::array({"R1"})).status, 409);
  // Now there is plenty of money for the year, so the refusals that follow are due to the request
  // or the user and not to the amount.
  pay_manually("P2", 9000000, "2025-01-02");
  EXPECT_EQ(tick(Json::array()).status, 400);
  // The same delivery twice is a bad request and is not quietly reduced to one.
  EXPECT_EQ(tick(Json::array({"R1", "R1"})).status, 400);
  EXPECT_EQ(tick(Json::array({"NOPE"})).status, 404);
  EXPECT_EQ(send("POST", "/berita-acara/ceklist-pembayaran-mill",
                 {{"ptId", "PT1"}, {"reflasIds", {"R1"}}, {"tanggalVerifikasi", "2025-03-20"}, {"tahun", 2025}},
                 login("admin"))
                .status,
            403);
  // After all the refused attempts, including those made while the money was there, R1 is still
  // unpaid.
  EXPECT_FALSE(reflas("R1").value("paidByMill", false));
}

// The allocation asks for the full 3,000,000, but the berita acara bills less than that, so the
// pool is charged with the bill alone.
TEST_F(MillBilling, AnAllocationFromThePoolIsKeptAndSpendsThePoolOnce) {
  seed("buku-kas/mill-payments",
       Json::array({{{"id", "T1"}, {"ptId", "PT1"}, {"tanggal", "2025-03-20"}, {"jumlah", 3000000}}}));
  auto allocated = send("POST", "/buku-kas/mill-payments/pool/PT1/allocate",
                        {{"beritaAcaraId", "BA1"}, {"jumlah", 3000000}, {"komponen", "keduanya"}}, owner_);
  ASSERT_LT(allocated.status, 300) << allocated.body.dump();
  // R3, 800 kg at 2,000: 1,600,000 + 176,000 − 4,000.
  auto pool = get("/buku-kas/mill-payments/pool/PT1");
  ASSERT_EQ(pool.status, 200) << pool.body.dump();
  EXPECT_EQ(pool.body["data"]["poolTerpakai"], 1772000);
  // 3,000,000 − 1,772,000 leaves 1,228,000. The bill is based on R3's own netto of 800 kg, not on
  // the mill's 790.
  EXPECT_EQ(pool.body["data"]["poolSisa"], 1228000);
}

TEST_F(MillBilling, TheMonthsProductionReportIsCheckedOnceInTheNameOfTheTokensUser) {
  // These three fields identify the report that is being approved. The first request adds a note
  // and a false approver to them.
  const Json ref{{"jenisLaporan", "produksi"}, {"tanggalLaporan", "2025-03-01"}, {"referensiId", "M1"}};
  Json spoofed = ref;
  spoofed["catatan"] = "cek";
  spoofed["approvedBy"] = "someone-else";
  spoofed["approvedByNama"] = "Orang Lain";
  ASSERT_EQ(send("POST", "/reports/approve", spoofed, owner_).status, 201);
  // The second request leaves out the extra fields and is still a conflict, so the approval is
  // unique by kind, date and reference.
  EXPECT_EQ(send("POST", "/reports/approve", ref, owner_).status, 409);
  auto seen = get("/reports/approval-status?jenisLaporan=produksi&tanggalLaporan=2025-03-01&referensiId=M1");
  ASSERT_EQ(seen.status, 200) << seen.body.dump();
  // The name belongs to the user of the token. The approver named in the request body must have
  // been ignored.
  EXPECT_EQ(seen.body["data"].value("approvedByNama", ""), "Pemilik Usaha");
}

}  // namespace
