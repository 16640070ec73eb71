// The mills' tax rates through the command dispatch, against the stand-in over loopback with the
// local copy in a real SQLite file: the rate in force on a day, the list's query, and the saves
// and deletes online, offline and refused.
#include "application/master_data/mill_pajak_rate.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

class MillPajakRate : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // An ASSERT that fails in the parent's SetUp leaves only that function, so the failure has to
    // be looked up here; without this line the seeding would go on with a client that never signed
    // in.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    seed("mills", Json::array({{{"id", "m1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}}}));
    seed("mill-pajak-rates", Json::array({rate("r1", "2025-01-01", 11, 0.25), rate("r2", "2025-07-01", 12, 0)}));
    ASSERT_TRUE(call("get_mill_pajak_rate").ok);  // the local copy holds both rows
  }
  static Json rate(const char* id, const char* day, Json ppn, Json pph) {
    return {
        {"id", id}, {"millId", "m1"}, {"tanggal", day}, {"ppnPercent", std::move(ppn)}, {"pphPercent", std::move(pph)}};
  }
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // Setting down_ alone makes requests fail while the network monitor still holds its last result;
  // the check that follows makes the monitor see the outage. The tests below use both states,
  // since a save and a delete answer them differently.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  void fail_next(const std::string& path, int status) {
    ASSERT_FALSE(server_->control({{"action", "fail_next"}, {"path", path}, {"status", status}}).is_null());
  }
  // A failed query is recorded as a test failure and gives no rows, so a caller that reads row 0
  // relies on its query having matched something.
  db::Rows rows(const std::string& sql, db::Params params = {}) {
    auto r = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(r) << r.error();
    return r ? *r : db::Rows{};
  }
  std::size_t queued() { return rows("SELECT id FROM sync_queue").size(); }
  void local(const std::string& sql) { ASSERT_TRUE(db::db_execute_helper(svc_.store(), sql, {})); }
};

TEST_F(MillPajakRate, TheRateInForceIsTheLatestLiveRowNotAfterTheDay) {
  auto online = call("get_mill_pajak_rate_effective", {{"millId", "m1"}, {"tanggal", "2025-07-01"}});
  ASSERT_TRUE(online.ok) << online.error;
  EXPECT_EQ(online.value["ppnPercent"], 12.0);
  EXPECT_EQ(online.value["source"], "rate");

  go_offline();
  // r3 starts one day after 1 July, and r4 is deleted but newer than r1. If later rows counted, 1
  // July would get 20 instead of 12; if the deletion were ignored, 30 June would get 15 instead of
  // 11.
  local(
      "INSERT INTO mill_pajak_rates (id, mill_id, tanggal, ppn_percent, pph_percent, deleted_at) VALUES "
      "('r3', 'm1', '2025-07-02', 20, 1, NULL), ('r4', 'm1', '2025-06-15', 15, 1, '2025-06-16T00:00:00Z')");
  struct Case {
    const char* day;
    double ppn, pph;
    const char* source;
  };
  // The last day lies before the first row and falls back to 11 and 0.25. Those are also r1's
  // figures, so there the source field alone tells a default from a stored rate.
  const Case cases[] = {
      {"2025-06-30", 11, 0.25, "rate"},  // the deleted row of 15 June is not used
      {"2025-07-01", 12, 0, "rate"},     // a PPh of 0 stays 0; the row of 2 July is not yet in force
      {"2024-12-31", 11, 0.25, "default"},
  };
  for (const auto& c : cases) {
    auto r = call("get_mill_pajak_rate_effective", {{"millId", "m1"}, {"tanggal", c.day}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value["ppnPercent"], c.ppn) << c.day;
    EXPECT_EQ(r.value["pphPercent"], c.pph) << c.day;
    EXPECT_EQ(r.value["source"], c.source) << c.day;
  }
  // A day with a time part counts by its first ten characters; stored texts and nulls read as numbers.
  local(
      "UPDATE mill_pajak_rates SET tanggal = '2025-07-01T00:00:00Z', ppn_percent = '12', pph_percent = NULL WHERE id = 'r2'");
  // As whole text '2025-07-01T00:00:00Z' sorts after '2025-07-01', so an uncut comparison would
  // pass r2 over and answer 11. The 12 shows that r2 is used, and its null PPh becomes 0.25, while
  // the stored 0 above stayed 0.
  auto stamped = call("get_mill_pajak_rate_effective", {{"millId", "m1"}, {"tanggal", "2025-07-01"}});
  EXPECT_EQ(stamped.value["ppnPercent"], 12.0);
  EXPECT_EQ(stamped.value["pphPercent"], 0.25);
  local("UPDATE mill_pajak_rates SET ppn_percent = 'abc' WHERE id = 'r2'");
  EXPECT_EQ(call("get_mill_pajak_rate_effective", {{"millId", "m1"}, {"tanggal", "2025-07-01"}}).value["ppnPercent"],
            11.0);

  // With the table gone the lookup cannot succeed, yet the command still answers with the default.
  // Comparing the dumped text also fixes the set of keys, the 11.0 written as a fraction and the
  // null day.
  local("DROP TABLE mill_pajak_rates");
  auto none = call("get_mill_pajak_rate_effective", {{"millId", "m1"}, {"tanggal", "2025-07-01"}});
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_EQ(none.value.dump(), R"({"pphPercent":0.25,"ppnPercent":11.0,"source":"default","tanggal":null})");
}

TEST_F(MillPajakRate, TheListAsksInTheServersKeyOrder) {
  using application::master_data::mill_pajak_rate_endpoint;
  // The filters go in as limit, page, millId and come out as millId, page, limit, so the order of
  // the query does not depend on how the caller wrote them.
  EXPECT_EQ(mill_pajak_rate_endpoint(Json{{"limit", 10}, {"page", 2}, {"millId", "m1"}}),
            "mill-pajak-rates?millId=m1&page=2&limit=10");
  // An empty millId stays in the query with no value, while an empty search is left out. A page
  // given as text or a limit of 2.5 is dropped rather than converted, as the next call shows.
  EXPECT_EQ(mill_pajak_rate_endpoint(Json{{"millId", ""}, {"search", ""}}), "mill-pajak-rates?millId=");
  EXPECT_EQ(mill_pajak_rate_endpoint(Json{{"page", "2"}, {"limit", 2.5}}), "mill-pajak-rates");
  EXPECT_EQ(mill_pajak_rate_endpoint(std::nullopt), "mill-pajak-rates");
  auto page = call("get_mill_pajak_rate", {{"filters", {{"millId", "m1"}, {"limit", 10}}}});
  ASSERT_TRUE(page.ok) << page.error;
  ASSERT_EQ(page.value.size(), 2u);
  EXPECT_EQ(page.value[0]["tanggal"], "2025-07-01");  // newest day first
  // The seeded rates carry just the mill's id, so the code in the answer has to come from the
  // mill's own record.
  EXPECT_EQ(page.value[0]["millKode"], "PKS-A");
}

TEST_F(MillPajakRate, SavesGoToTheServerOnlineToTheQueueOfflineAndNowhereWhenTheServerIsDown) {
  const Json fresh{
      {"id", "local-1"}, {"millId", "m1"}, {"tanggal", "2026-01-01"}, {"ppnPercent", 11.5}, {"pphPercent", 0.5}};
  auto online = call("save_mill_pajak_rate", {{"data", fresh}, {"isUpdate", false}});
  ASSERT_TRUE(online.ok) << online.error;
  EXPECT_NE(online.value["id"], "local-1");  // the server gives the row its id
  EXPECT_EQ(rows("SELECT id FROM mill_pajak_rates WHERE tanggal = '2026-01-01'").size(), 1u);
  // The edit leaves out millId, and the answer still names m1: fields that are not sent keep their
  // values.
  auto edit = call(
      "save_mill_pajak_rate",
      {{"data", {{"id", "r1"}, {"tanggal", "2025-01-02"}, {"ppnPercent", 11}, {"pphPercent", 0}}}, {"isUpdate", true}});
  ASSERT_TRUE(edit.ok) << edit.error;
  EXPECT_EQ(edit.value["millId"], "m1");
  EXPECT_EQ(queued(), 0u);
  auto unknown = call("save_mill_pajak_rate", {{"data", {{"id", "nope"}, {"ppnPercent", 11}}}, {"isUpdate", true}});
  EXPECT_FALSE(unknown.ok);
  auto out_of_range = call(
      "save_mill_pajak_rate",
      {{"data", {{"id", "x"}, {"millId", "m1"}, {"tanggal", "2026-01-01"}, {"ppnPercent", 150}, {"pphPercent", 0}}},
       {"isUpdate", false}});
  EXPECT_EQ(out_of_range.error, "PPN maksimal 100%");
  // The shape of the data is checked before its contents. An id that is a number, here 7, counts
  // as missing.
  EXPECT_EQ(call("save_mill_pajak_rate", {{"data", Json::array()}, {"isUpdate", false}}).error,
            "Data must be an object");
  EXPECT_EQ(call("save_mill_pajak_rate", {{"data", {{"id", 7}}}, {"isUpdate", false}}).error, "ID is required");

  transport_->down_ = true;  // the server goes away after the monitor last saw it
  auto down =
      call("save_mill_pajak_rate",
           {{"data",
             {{"id", "local-2"}, {"millId", "m1"}, {"tanggal", "2026-02-01"}, {"ppnPercent", 11}, {"pphPercent", 0}}},
            {"isUpdate", false}});
  // The monitor still believes in the server, so the save is tried and fails. It is not turned
  // into an offline save: no local row and no queue entry may remain.
  EXPECT_FALSE(down.ok);
  EXPECT_TRUE(rows("SELECT id FROM mill_pajak_rates WHERE id = 'local-2'").empty());
  EXPECT_EQ(queued(), 0u);

  go_offline();
  auto offline =
      call("save_mill_pajak_rate",
           {{"data",
             {{"id", "local-3"}, {"millId", "m1"}, {"tanggal", "2026-03-01"}, {"ppnPercent", 11}, {"pphPercent", 0}}},
            {"isUpdate", false}});
  ASSERT_TRUE(offline.ok) << offline.error;
  // Offline the row keeps the id the client gave it, unlike the online save above. The single
  // queue entry below also shows that the failed save left nothing behind.
  EXPECT_EQ(offline.value["id"], "local-3");
  auto q = rows("SELECT table_name, record_id FROM sync_queue");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0]["table_name"], "mill_pajak_rates");
}

TEST_F(MillPajakRate, ADeleteIsQueuedOnlyWhenTheServerCannotBeReached) {
  auto accepted = call("delete_mill_pajak_rate", {{"rateId", "r1"}});
  ASSERT_TRUE(accepted.ok) << accepted.error;
  EXPECT_EQ(accepted.value["message"], "Tarif pajak mill deleted via API");
  // A delete keeps the row and stamps deleted_at, which is why reading row 0 works here.
  EXPECT_TRUE(rows("SELECT deleted_at FROM mill_pajak_rates WHERE id = 'r1'")[0]["deleted_at"].is_string());

  // A 403 is an answer, so the server was reached: the local row must stay live and nothing may
  // wait to be sent. That leaves r2 available for the next step.
  fail_next("/masters/mill-pajak-rates/r2", 403);
  auto refused = call("delete_mill_pajak_rate", {{"rateId", "r2"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(rows("SELECT deleted_at FROM mill_pajak_rates WHERE id = 'r2'")[0]["deleted_at"].is_null());
  EXPECT_EQ(queued(), 0u);

  // Without a new check the monitor still counts the server as reachable. A delete that then finds
  // no connection is queued, whereas a save in the same state fails.
  transport_->down_ = true;
  auto queued_delete = call("delete_mill_pajak_rate", {{"rateId", "r2"}});
  ASSERT_TRUE(queued_delete.ok) << queued_delete.error;
  EXPECT_EQ(queued_delete.value["message"], "Tarif pajak mill deleted locally (queued for sync)");
  auto q = rows("SELECT operation, record_id FROM sync_queue");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0]["operation"], "DELETE");
}

}  // namespace

namespace {

// The manual mill payments are listed by company, server first.
TEST_F(MillPajakRate, ManualMillPaymentsAreListedByCompany) {
  seed("berita-acaras/pembayaran-manual",
       Json::array({{{"id", "pm1"}, {"ptId", "PT A"}, {"tanggal", "2026-01-05"}, {"jumlah", 100000}},
                    {{"id", "pm2"}, {"ptId", "PT-B"}, {"tanggal", "2026-01-06"}, {"jumlah", 200000}}}));
  // The company id holds a space, so it must survive the trip through a query string. The empty
  // millId must not act as a filter, because the seeded payments name no mill.
  auto rows = call("get_pembayaran_mill_manual", {{"filters", {{"ptId", "PT A"}, {"millId", ""}}}});
  ASSERT_TRUE(rows.ok) << rows.error;
  ASSERT_EQ(rows.value.size(), 1u) << rows.value.dump();
  EXPECT_EQ(rows.value[0]["id"], "pm1");
  // Null filters are accepted like an absent filter.
  EXPECT_TRUE(call("get_pembayaran_mill_manual", {{"filters", nullptr}}).ok);
}

}  // namespace
