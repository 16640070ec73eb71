// Data health through the command dispatch against the stand-in over loopback: the offline
// refusals before anything is sent, the server's `data` passed on as it came (null without one),
// its refusal's own message, the fix's body for each form of `baIds`, the encoded master type,
// and fixes that fill only what is empty, so that a second run fixes nothing.
#include "helpers/signed_in_client.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// Each test starts from the same small set of books, with gaps placed so that the expected counts
// can be worked out by hand. Commands go through the dispatcher as they would in the client, while
// the transport records what is sent; SetUp empties that record last, so a test sees just its own
// requests.
class DataHealth : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // seeding would go on over a half-built client.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    seed("perusahaan", Json::array({{{"id", "PT1"}, {"nama", "PT Satu"}}}));
    // M3 has no ptId: it is the one mill the summary counts as lacking a PT, and the reason R4 can
    // never be given one.
    seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"ptId", "PT1"}},
                               {{"id", "M2"}, {"kode", "PKS-B"}, {"ptId", "PT1"}},
                               {{"id", "M3"}, {"kode", "PKS-C"}}}));
    // Only M1 has prices, on the 1st and the 5th. R1 on the 6th therefore takes 3000 and R2 on the
    // 2nd takes 2900, while M2 and M3 count as missing this master.
    seed("harga-tbs",
         Json::array({{{"id", "H1"}, {"millId", "M1"}, {"tanggal", "2025-03-01"}, {"hargaKontrak", 2900}},
                      {{"id", "H2"}, {"millId", "M1"}, {"tanggal", "2025-03-05"}, {"hargaKontrak", 3000}}}));
    seed("reflas", Json::array({delivery("R1", "M1", "2025-03-06"), delivery("R2", "M1", "2025-03-02"),
                                delivery("R3", "M2", "2025-03-06"), delivery("R4", "M3", "2025-03-06")}));
    // Neither BA names a mill. B1 can get one through its items, which lead to R1 and R2, both at
    // M1; B2 has no items to derive it from.
    seed("berita-acaras",
         Json::array({{{"id", "B1"}, {"ptId", "PT1"}, {"periodeAwal", "2025-03-01"}, {"periodeAkhir", "2025-03-31"}},
                      {{"id", "B2"}, {"ptId", "PT1"}, {"periodeAwal", "2025-03-01"}, {"periodeAkhir", "2025-03-31"}}}));
    seed("berita-acara-items", Json::array({{{"id", "I1"}, {"beritaAcaraId", "B1"}, {"reflasId", "R1"}},
                                            {{"id", "I2"}, {"beritaAcaraId", "B1"}, {"reflasId", "R2"}}}));
    (void)transport_->take_requests();
  }
  // Leaves out both PT and price on purpose; these are the fields the reflas fix has to fill.
  static Json delivery(const std::string& id, const std::string& mill, const std::string& day) {
    return {{"id", id}, {"noReflas", "RF-" + id}, {"millId", mill}, {"tanggalReflas", day}};
  }
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // The link state is set before the network check runs, so that the check meets the new state.
  void go(bool online) {
    transport_->down_ = !online;
    (void)svc_.network().check_and_update();
  }
};

TEST_F(DataHealth, OfflineEveryCommandRefusesWithItsOwnWordsAndSendsNothing) {
  // Going offline runs a network check too; the record is emptied afterwards so that the final
  // check covers the commands alone.
  go(false);
  (void)transport_->take_requests();
  const std::string check = "Kesehatan Data perlu koneksi internet (data dihitung real-time dari server).";
  const std::string fix = "Perbaikan data perlu koneksi internet.";
  const std::pair<const char*, std::string> cases[] = {{"get_data_health_summary", check},
                                                       {"get_data_health_mills_tanpa_pt", check},
                                                       {"get_data_health_ba_kembar", check},
                                                       {"fix_data_health_reflas", fix},
                                                       {"fix_data_health_ba_mill", fix}};
  for (const auto& [name, words] : cases) EXPECT_EQ(call(name).error, words) << name;
  EXPECT_EQ(call("get_data_health_mills_missing_master", {{"masterType", "harga_tbs"}}).error, check);
  EXPECT_TRUE(transport_->take_requests().empty());
}

TEST_F(DataHealth, TheSummaryAndListsAreTheServersAndAFailureIsItsOwnMessage) {
  auto summary = call("get_data_health_summary");
  ASSERT_TRUE(summary.ok) << summary.error;
  // From the seed: M3 is the mill without PT, all four deliveries lack one, and both BAs lack a
  // mill.
  EXPECT_EQ(summary.value["issues"]["millTanpaPt"], 1);
  EXPECT_EQ(summary.value["issues"]["reflasTanpaPt"], 4);
  EXPECT_EQ(summary.value["issues"]["baTanpaMill"], 2);
  auto missing = call("get_data_health_mills_missing_master", {{"masterType", "harga_tbs"}});
  ASSERT_TRUE(missing.ok) << missing.error;
  // M2 and M3, in that order, each with one delivery; M1 is left out because it has prices.
  ASSERT_EQ(missing.value.size(), 2u);
  EXPECT_EQ(missing.value[0]["kode"], "PKS-B");
  EXPECT_EQ(missing.value[0]["reflas_count"], 1);

  // Plants a successful reply that has no data field. The command must still succeed, with null as
  // its value, and not turn this into an error.
  ASSERT_FALSE(server_
                   ->control({{"action", "fail_next"},
                              {"path", "/data-health/summary"},
                              {"status", 200},
                              {"body", R"({"success":true})"}})
                   .is_null());
  auto empty = call("get_data_health_summary");
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_TRUE(empty.value.is_null());
  ASSERT_FALSE(server_
                   ->control({{"action", "fail_next"},
                              {"path", "/data-health/ba-kembar"},
                              {"status", 422},
                              {"body", R"({"success":false,"error":{"code":"X","message":"Data sedang dihitung"}})"}})
                   .is_null());
  EXPECT_EQ(call("get_data_health_ba_kembar").error, "Data sedang dihitung");
  EXPECT_EQ(call("get_data_health_mills_missing_master", {{"masterType", std::string(300, 'x')}}).error,
            "masterType terlalu panjang");
}

TEST_F(DataHealth, TheMasterTypeTravelsAsOneEncodedValue) {
  (void)call("get_data_health_mills_missing_master", {{"masterType", "harga_tbs"}});
  (void)call("get_data_health_mills_missing_master", {{"masterType", "a b&c=d#e"}});
  auto sent = transport_->take_requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, "GET /data-health/mills-missing-master?type=harga_tbs");
  // Left raw, the & would begin a second parameter and the # would cut the query short, so the
  // server would see another type than the one asked for.
  EXPECT_EQ(sent[1].first, "GET /data-health/mills-missing-master?type=a%20b%26c%3Dd%23e");
}

TEST_F(DataHealth, TheBaFixSendsTheIdsAsGivenAndEveryBaWithoutThem) {
  // A missing baIds and a null one both send an empty object, meaning all BAs. An empty array
  // stays an empty array, so choosing none is not turned into choosing all, and the given order
  // B2, B1 is kept.
  const std::pair<Json, std::string> cases[] = {{Json::object(), "{}"},
                                                {{{"baIds", nullptr}}, "{}"},
                                                {{{"baIds", Json::array()}}, R"({"baIds":[]})"},
                                                {{{"baIds", {"B2", "B1"}}}, R"({"baIds":["B2","B1"]})"}};
  for (const auto& [args, body] : cases) {
    auto r = call("fix_data_health_ba_mill", args);
    ASSERT_TRUE(r.ok) << args.dump() << ": " << r.error;
    // The rights check's read of the user aside.
    auto sent = transport_->take_requests();
    std::erase_if(sent, [](const auto& s) { return s.first == "GET /auth/me"; });
    ASSERT_EQ(sent.size(), 1u) << args.dump();
    EXPECT_EQ(sent[0].first, "POST /data-health/fix/ba-mill");
    EXPECT_EQ(sent[0].second, body) << args.dump();
  }
  // One above the limit of 5000. The entries are all the same, so it is the length that counts,
  // not the number of distinct ids, and nothing is sent.
  Json many = Json::array();
  for (int i = 0; i < 5001; ++i) many.push_back("B");
  EXPECT_EQ(call("fix_data_health_ba_mill", {{"baIds", many}}).error, "baIds berisi lebih dari 5000 BA");
  EXPECT_TRUE(transport_->take_requests().empty());
}

TEST_F(DataHealth, BothFixesFillOnlyWhatIsEmptyAndASecondRunFixesNothing) {
  auto ba = call("fix_data_health_ba_mill");
  ASSERT_TRUE(ba.ok) << ba.error;
  EXPECT_EQ(ba.value, (Json{{"fixed", 1}, {"skipped", 1}}));
  auto again = call("fix_data_health_ba_mill");
  ASSERT_TRUE(again.ok) << again.error;
  // B1 now has its mill and drops out of both counts; B2 still cannot be resolved and is skipped
  // again.
  EXPECT_EQ(again.value, (Json{{"fixed", 0}, {"skipped", 1}}));

  auto reflas = call("fix_data_health_reflas");
  ASSERT_TRUE(reflas.ok) << reflas.error;
  // R1 and R2 get PT and price (the newest on or before their day), R3 only its PT, R4's mill has none.
  EXPECT_EQ(reflas.value, (Json{{"ptFixed", 3}, {"hargaFixed", 2}, {"sisaTanpaPt", 1}, {"sisaTanpaHargaKontrak", 2}}));
  auto second = call("fix_data_health_reflas");
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(second.value["ptFixed"], 0);
  EXPECT_EQ(second.value["hargaFixed"], 0);
  auto listed = call("get_data_health_reflas_bermasalah");
  ASSERT_TRUE(listed.ok) << listed.error;
  // R3 and R4, the two that still lack something after both runs.
  ASSERT_EQ(listed.value.size(), 2u);
  auto r1 = call("get_reflas", {{"id", "R2"}, {"filters", nullptr}});
  ASSERT_TRUE(r1.ok) << r1.error;
  // R2 is dated the 2nd, so the price of the 1st applies; 3000 would mean that a later price had
  // been taken.
  EXPECT_EQ(r1.value[0]["hargaKontrakMill"], 2900);
}

}  // namespace
