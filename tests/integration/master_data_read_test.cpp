// The master-data and price reads through the command dispatch, against the stand-in over
// loopback, with the local copy in a real SQLite file: online reads fill the copy, the same
// reads offline answer from it.
#include "helpers/local_db.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/runtime.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// Runs read commands as JSON through the dispatcher and compares their rows or error texts, first
// with the transport up and then with it down. SetUp signs in through the base fixture and runs a
// network check, so a test starts online. Rows reach the local copy in two ways: seed() feeds the
// server side and an online read carries them over, while cache() writes them straight into the
// store. A test that wants offline answers must do one of these for its tables before
// go_offline(), which has no counterpart that brings the transport back.
class MasterDataRead : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the line below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
  }

  // Arguments are dumped to text, so wrong types and nulls meet the dispatcher's own parsing just
  // as real input would.
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // The transport goes down before the check runs; the other way round, the check would still find
  // a live one.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  // A failed ASSERT here leaves only this helper: the test is marked failed but its body carries
  // on.
  void cache(const std::string& table, Json record) {
    auto r = db::db_save_to_table_internal(svc_.store(), table, std::move(record), true);
    ASSERT_TRUE(r) << r.error();
  }
  // Row order is kept, so comparing the result with a vector also checks sorting. A row without an
  // id shows up as "?" instead of throwing.
  static std::vector<std::string> ids(const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.value("id", "?"));
    return out;
  }
  // The supplier price is set 100 below the contract price, which fixes the margin: 3000 gives
  // 2900 and a margin of 100.
  static Json price(const std::string& id, const std::string& mill, const std::string& day, int kontrak) {
    return {{"id", id},
            {"millId", mill},
            {"tanggal", day},
            {"hargaKontrak", kontrak},
            {"hargaKeSupplier", kontrak - 100},
            {"createdAt", "2025-02-01T00:00:00.000Z"}};
  }
};

TEST_F(MasterDataRead, OnlineListsFillTheLocalCopyThatAnswersOffline) {
  // M2 is inactive so that the offline isActive filter has a row to drop.
  seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}, {"isActive", true}},
                             {{"id", "M2"}, {"kode", "PKS-B"}, {"nama", "PKS Bukit"}, {"isActive", false}}}));
  seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Budi"}, {"isActive", true}},
                                 {{"id", "S2"}, {"nama", "Siti"}, {"isActive", true}}}));
  seed("supplier-default-insentif",
       Json::array({{{"id", "I1"}, {"supplierId", "S1"}, {"millId", "M1"}, {"insentifTipe", "tbs"}}}));
  seed("harga-tbs", Json::array({price("P1", "M1", "2025-01-10", 3100)}));

  // These three reads must come before go_offline(), since they are what puts the seeded rows into
  // the local copy.
  auto mills = call("get_mills");
  ASSERT_TRUE(mills.ok) << mills.error;
  EXPECT_EQ(mills.value.size(), 2u);
  auto suppliers = call("get_suppliers", {{"filters", nullptr}});
  ASSERT_TRUE(suppliers.ok) << suppliers.error;
  auto prices = call("get_harga_tbs");
  ASSERT_TRUE(prices.ok) << prices.error;
  // The seeded price holds only millId M1; the name has to be joined in from the mill.
  EXPECT_EQ(prices.value[0]["millNama"], "PKS Air");
  EXPECT_TRUE(logs_.contains("[SUPPLIER-QUERY] 🚀 API-FIRST endpoint: suppliers"));

  go_offline();
  auto active = call("get_mills", {{"filters", {{"isActive", true}}}});
  ASSERT_TRUE(active.ok) << active.error;
  EXPECT_EQ(ids(active.value), (std::vector<std::string>{"M1"}));
  // A null id counts as no id, so this is a list read. With two suppliers and a limit of 1, page 2
  // holds exactly one row; which one is left open.
  auto offline = call("get_suppliers", {{"id", nullptr}, {"filters", {{"limit", 1}, {"page", 2}}}});
  ASSERT_TRUE(offline.ok) << offline.error;
  ASSERT_EQ(offline.value.size(), 1u);
  // The id wins over the filters: S1 is active, yet isActive false does not hide it.
  auto one = call("get_suppliers", {{"id", "S1"}, {"filters", {{"isActive", false}}}});
  ASSERT_TRUE(one.ok) << one.error;
  ASSERT_EQ(one.value.size(), 1u);
  EXPECT_EQ(one.value[0]["nama"], "Budi");
  auto offline_prices = call("get_harga_tbs", {{"filters", {{"millId", "M1"}}}});
  ASSERT_TRUE(offline_prices.ok) << offline_prices.error;
  ASSERT_EQ(offline_prices.value.size(), 1u);
  EXPECT_EQ(offline_prices.value[0]["millKode"], "PKS-A");
  auto full = call("get_suppliers");
  ASSERT_TRUE(full.ok);
  // Only S1 was seeded with an incentive row, so S2 must carry an empty list, not S1's entry.
  for (const auto& s : full.value)
    EXPECT_EQ(s["supplierDefaultInsentif"].size(), s["id"] == "S1" ? 1u : 0u) << s.dump();
}

TEST_F(MasterDataRead, OfflineDayPriceIsBoundedByTheRangeAndNewestDayFirst) {
  // Created in the opposite order of their days: the newest created is the oldest day.
  for (auto [id, day, created] : {std::tuple{"D10", "2025-01-10", "2025-01-01T00:00:00.000Z"},
                                  std::tuple{"D05", "2025-01-05", "2025-01-02T00:00:00.000Z"},
                                  std::tuple{"D01", "2025-01-01", "2025-01-03T00:00:00.000Z"},
                                  std::tuple{"X05", "2025-01-05", "2025-01-04T00:00:00.000Z"}}) {
    // X05 belongs to M2 but shares its day with D05, so a query that ignored millId would show it.
    Json p = price(id, id[0] == 'X' ? "M2" : "M1", day, 3000);
    p["createdAt"] = created;
    cache("harga_tbs", p);
  }
  go_offline();
  // Both bounds are inclusive and either may be missing. Up to 01-07 gives D05 then D01, while
  // 01-06 to 01-09 falls between D05 and D10 and gives nothing, not the nearest earlier price. In
  // the last row an empty string and a number are ignored as bounds, so all three M1 days return.
  struct Case {
    Json filters;
    std::vector<std::string> ids;
  } cases[] = {
      {{{"millId", "M1"}, {"tanggalFrom", "2025-01-05"}, {"tanggalTo", "2025-01-05"}, {"limit", 1}}, {"D05"}},
      {{{"millId", "M1"}, {"tanggalTo", "2025-01-07"}, {"limit", 100}}, {"D05", "D01"}},
      {{{"millId", "M1"}, {"tanggalFrom", "2025-01-06"}, {"tanggalTo", "2025-01-09"}, {"limit", 1}}, {}},
      {{{"millId", "M1"}, {"tanggalTo", "2024-12-31"}}, {}},
      {{{"millId", "M1"}}, {"D10", "D05", "D01"}},
      {{{"millId", "M1"}, {"tanggalFrom", ""}, {"tanggalTo", 20250101}}, {"D10", "D05", "D01"}},  // not text
  };
  for (const auto& c : cases) {
    auto got = call("get_harga_tbs", {{"filters", c.filters}});
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(ids(got.value), c.ids) << c.filters.dump();
  }
  auto current = call("get_current_harga_tbs");
  ASSERT_TRUE(current.ok) << current.error;
  // Sorting by createdAt would put X05 first; sorting by day puts D10 there.
  EXPECT_EQ(ids(current.value).front(), "D10");
}

TEST_F(MasterDataRead, OfflineUnnotedDeliveryFilterKeepsSuppliersWithWaitingDeliveries) {
  cache("suppliers", {{"id", "S1"}, {"nama", "A"}, {"isActive", true}});
  cache("suppliers", {{"id", "S2"}, {"nama", "B"}, {"isActive", true}});
  // Both suppliers have a delivery, so the status decides: S2's is still waiting and S1's is not.
  // Merely having a delivery must not be enough.
  cache("reflas", {{"id", "R1"}, {"supplierId", "S2"}, {"status", "belum_dinota"}});
  cache("reflas", {{"id", "R2"}, {"supplierId", "S1"}, {"status", "sudah_dinota"}});
  const Json filters{{"isActive", true}, {"limit", 100}, {"hasReflasBelumDinota", true}};
  go_offline();
  auto got = call("get_suppliers", {{"filters", filters}});
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(ids(got.value), (std::vector<std::string>{"S2"}));
  EXPECT_TRUE(logs_.contains("[SUPPLIER-QUERY] 🔎 hasReflasBelumDinota: 1 supplier lolos filter cache lokal"));
  // The text "true" is not the boolean, so the filter is not applied and both suppliers return.
  auto unfiltered = call("get_suppliers", {{"filters", {{"hasReflasBelumDinota", "true"}}}});
  ASSERT_TRUE(unfiltered.ok);
  EXPECT_EQ(unfiltered.value.size(), 2u);
}

TEST_F(MasterDataRead, OnlineReadsUseTheServersMeaningOfTheKeys) {
  seed("perusahaan", Json::array({{{"id", "PT1"}, {"nama", "PT Satu"}}}));
  seed("mills", Json::array({{{"id", "M1"}, {"nama", "PKS A"}, {"ptId", "PT1"}}}));
  seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "A"}}, {{"id", "S2"}, {"nama", "B"}}}));
  seed("reflas", Json::array({{{"id", "R1"}, {"supplierId", "S1"}, {"status", "belum_dinota"}}}));
  seed("harga-tbs", Json::array({price("P1", "M1", "2025-01-01", 3000), price("P2", "M1", "2025-01-03", 3050)}));

  auto waiting = call("get_suppliers", {{"filters", {{"hasReflasBelumDinota", true}}}});
  ASSERT_TRUE(waiting.ok) << waiting.error;
  EXPECT_EQ(ids(waiting.value), (std::vector<std::string>{"S1"}));
  // The company is looked up with its mills.
  auto company = call("get_perusahaan", {{"id", "PT1"}});
  ASSERT_TRUE(company.ok) << company.error;
  ASSERT_EQ(company.value.size(), 1u);
  EXPECT_EQ(ids(company.value[0]["mills"]), (std::vector<std::string>{"M1"}));
  EXPECT_TRUE(logs_.contains("[PERUSAHAAN] "));
  // P2, dated 01-03, is the newest price but lies past the upper bound. Applying the limit of 1
  // before the bound would lose P1.
  auto day = call("get_harga_tbs",
                  {{"filters", {{"millId", "M1"}, {"tanggalTo", "2025-01-02"}, {"limit", 1}, {"sortOrder", "desc"}}}});
  ASSERT_TRUE(day.ok) << day.error;
  EXPECT_EQ(ids(day.value), (std::vector<std::string>{"P1"}));
  EXPECT_EQ(day.value[0]["margin"], 100);
}

TEST_F(MasterDataRead, BadInputIsAnsweredWithTheReadersTexts) {
  // An empty string counts as a given id and ends in a not-found error, unlike null. Filters of
  // the wrong shape, here a string and an array, are treated as no filter.
  struct Case {
    const char* command;
    Json args;
    std::string error;  // empty: the call succeeds with an empty list
  } cases[] = {
      {"get_suppliers", {{"id", 42}}, ""},
      {"get_mills", {{"id", Json::object()}}, ""},
      {"get_suppliers", {{"id", ""}}, "Record not found: suppliers with id="},
      {"get_harga_tbs", {{"id", "tidak-ada"}}, "Record not found: harga_tbs with id=tidak-ada"},
      {"get_bank_accounts", {{"id", "x/../y"}}, "Record not found: bank_accounts with id=x/../y"},
      {"get_jenis_potongan", {{"filters", "isActive=true"}}, ""},
      {"get_harga_berat_mentah", {{"filters", Json::array({1, 2})}}, ""},
  };
  // Online has to come first because go_offline() cannot be undone. Nothing is seeded, so both
  // rounds expect the same answers.
  for (bool offline : {false, true}) {
    if (offline) go_offline();
    for (const auto& c : cases) {
      auto got = call(c.command, c.args);
      // Tested ahead of the empty-error branch, because the rows with a number or an object as id
      // also leave error empty, yet they expect a refusal that mentions id.
      if (c.args.contains("id") && !c.args["id"].is_string()) {
        EXPECT_FALSE(got.ok) << c.command << " " << c.args.dump();  // refused by the dispatch
        EXPECT_NE(got.error.find("id"), std::string::npos) << got.error;
      } else if (c.error.empty()) {
        ASSERT_TRUE(got.ok) << got.error;
        EXPECT_EQ(got.value, Json::array()) << c.command;
      } else {
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.error, c.error) << c.command << (offline ? " offline" : " online");
      }
    }
  }
  // A very long id is not sent anywhere and its text stays bounded.
  auto long_id = call("get_mills", {{"id", std::string(100000, 'x')}});
  // The loop above ended offline, so this call runs without a transport.
  EXPECT_FALSE(long_id.ok);
  EXPECT_LT(long_id.error.size(), 400u);
}

}  // namespace
