// The sync status report and the conflict commands through the dispatcher, on a real SQLite
// file, with the network monitor answering what each test says.
#include "application/sync/status.hpp"
#include "helpers/dispatch.hpp"
#include "helpers/local_db.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "shell/acl.hpp"
#include "support/runtime.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

using namespace cvv;
using json::Json;

namespace {

// Each test gets its own services and its own dispatcher. Commands go in by name with a JSON
// argument text, as a window would send them, while queue rows are planted straight into SQLite so
// that a test can choose times, states and retry counts itself.
class SyncStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(svc_.error.empty()) << svc_.error;
    // The report compares each queue row's user with this setting to fill otherUser. queued()
    // writes rows for u1 unless told otherwise, so without this line those rows could not count as
    // the user's own.
    ASSERT_TRUE(db::set_setting(svc_.store(), "current_user_id", "u1"));
  }

  test::Answer call(const std::string& name, const std::string& args = "{}") {
    return test::call(dispatcher_, name, args);
  }
  // A failed call is recorded but does not stop the test. The answer's value is returned in both
  // cases, so later expectations may fail as a consequence of the first.
  Json status() {
    auto a = call("get_sync_status");
    EXPECT_TRUE(a.ok) << a.error;
    return a.value;
  }
  // The creation time is bound twice, once as created_at and once as the tail of the record id, so
  // a listed operation can be traced to its row by its entityId. MAX(id) is the row just inserted
  // because ids grow and nothing else writes to the queue here.
  std::int64_t queued(const std::string& status, const std::string& created, int retries = 0,
                      const Json& error = nullptr, const std::string& table = "notas", const std::string& user = "u1") {
    test::exec_ok(svc_.store(),
                  "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at, "
                  "status, retry_count, last_error) VALUES ('device-x', ?, ?, 'INSERT', 'rec-' || ?, '{}', ?, ?, "
                  "?, ?)",
                  {Json(user), Json(table), Json(created), Json(created), Json(status), Json(retries), error});
    return test::select_ok(svc_.store(), "SELECT MAX(id) AS id FROM sync_queue")[0]["id"];
  }
  // extra is raw JSON text spliced in as the last member of params, and the doubled braces are
  // fmt's escapes for single ones. The device and user ids are deliberately foreign, so that a
  // test can check that they are not stored. A refused call gives 0, which callers can tell from a
  // real id.
  std::int64_t conflict(const std::string& extra = R"("conflict_type":"api_conflict:Record already exists")") {
    auto a = call("conflict_create", fmt::format(R"({{"params":{{"table_name":"notas","record_id":"N1",
        "device_id":"evil","user_id":"someone","local_data":{{"noNota":"B"}},"server_data":{{"noNota":"A"}},
        "local_updated":"2026-01-02T00:00:00+00:00","server_updated":"2026-01-02T00:00:00+00:00",{}}}}})",
                                                 extra));
    EXPECT_TRUE(a.ok) << a.error;
    return a.ok ? a.value.get<std::int64_t>() : 0;
  }

  // The dispatcher is built from svc_.s and members are initialised in declaration order, so svc_
  // has to stay above dispatcher_.
  test::TestServices svc_{{.online = true}};
  commands::Dispatcher dispatcher_{runtime(), svc_.s};
};

TEST_F(SyncStatus, AnEmptyDeviceReportsTheMonitorsStateAndNothingWaiting) {
  for (bool online : {true, false}) {
    SCOPED_TRACE(online);
    // Only isOnline may change between the two rounds. The comparison takes in the whole object,
    // so an added or missing key fails as well.
    svc_.set_online(online);
    EXPECT_EQ(status(), (Json{{"conflictOperations", 0},
                              {"failedOperations", 0},
                              {"isOnline", online},
                              {"lastSyncTime", nullptr},
                              {"operations", Json::array()},
                              {"pendingOperations", 0}}));
  }
}

TEST_F(SyncStatus, OpenRowsAreCountedAndListedNewestFirstWhatEverTheirState) {
  // The newest row is a completed one, so a report that listed closed rows would show it first. Of
  // the other four, syncing and pending make up the 2 pending operations, and the failed rows of
  // u1 and u2 make up the 2 failed ones.
  queued("completed", "2026-03-01T00:00:00+00:00");
  // Seven retries are reported as given up, while the two retries of u2's row below are not. The
  // test does not fix where between them the limit lies.
  const auto failed = queued("failed", "2026-02-01T00:00:03+00:00", 7, "API error: 500");
  queued("syncing", "2026-02-01T00:00:02+00:00");
  queued("pending", "2026-02-01T00:00:01+00:00");
  queued("failed", "2026-02-01T00:00:00+00:00", 2, nullptr, "notas", "u2");
  auto s = status();
  EXPECT_EQ(s["pendingOperations"], 2) << "a row being sent has not reached the server yet";
  EXPECT_EQ(s["failedOperations"], 2);
  EXPECT_EQ(s["lastSyncTime"], nullptr) << "queued changes are not synchronisations";
  ASSERT_EQ(s["operations"].size(), 4u);
  const auto& first = s["operations"][0];
  // The id is reported as text although the column is a number, and lastAttemptAt equals the
  // creation time for this row, which was inserted without any other time.
  EXPECT_EQ(first, (Json{{"createdAt", "2026-02-01T00:00:03+00:00"},
                         {"entityId", "rec-2026-02-01T00:00:03+00:00"},
                         {"entityType", "notas"},
                         {"error", "API error: 500"},
                         {"givenUp", true},
                         {"id", std::to_string(failed)},
                         {"lastAttemptAt", "2026-02-01T00:00:03+00:00"},
                         {"operation", "INSERT"},
                         {"otherUser", false},
                         {"retryCount", 7},
                         {"status", "failed"}}));
  EXPECT_EQ(s["operations"][1]["status"], "syncing");
  EXPECT_EQ(s["operations"][2]["error"], "") << "no error is the empty text, never null";
  // Shown as they are: another user's row waits for that user, and it may still be tried.
  EXPECT_EQ(s["operations"][3]["otherUser"], true);
  EXPECT_EQ(s["operations"][3]["givenUp"], false);
}

TEST_F(SyncStatus, SixtyOpenRowsListTheFiftyNewestAndCountAll) {
  // The minute is the loop index, so the rows run from 00:00 to 00:59. Newest first, index 0 is
  // minute 59 and index 49 is minute 59 - 49 = 10; minutes 0 to 9 are counted but not listed.
  for (int i = 0; i < 60; ++i) queued("pending", fmt::format("2026-01-01T00:{:02}:00+00:00", i));
  auto s = status();
  EXPECT_EQ(s["pendingOperations"], 60);
  ASSERT_EQ(s["operations"].size(), 50u);
  EXPECT_EQ(s["operations"][0]["createdAt"], "2026-01-01T00:59:00+00:00");
  EXPECT_EQ(s["operations"][49]["createdAt"], "2026-01-01T00:10:00+00:00");
}

TEST_F(SyncStatus, TheLastSyncIsTheLastPullAndOutlivesClearingTheQueue) {
  ASSERT_TRUE(db::set_setting(svc_.store(), application::sync::kLastSyncAtKey, "2026-04-05T06:07:08.123+00:00"));
  // This row is later than the stored sync time, so a report that took its time from the queue
  // would show May instead of April.
  queued("pending", "2026-05-01T00:00:00+00:00");
  EXPECT_EQ(status()["lastSyncTime"], "2026-04-05T06:07:08.123+00:00");
  ASSERT_TRUE(call("clear_sync_data").ok);
  auto s = status();
  EXPECT_EQ(s["lastSyncTime"], "2026-04-05T06:07:08.123+00:00");
  EXPECT_EQ(s["pendingOperations"], 0);
}

TEST_F(SyncStatus, AConflictIsANoteOfTheServersReasonUntilResolvedOrCleared) {
  const auto id = conflict();
  ASSERT_GT(id, 0);
  EXPECT_EQ(status()["conflictOperations"], 1);
  auto list = call("conflict_get_unresolved");
  ASSERT_TRUE(list.ok) << list.error;
  ASSERT_EQ(list.value.size(), 1u);
  const auto& item = list.value[0];
  EXPECT_EQ(item["conflict_type"], "api_conflict:Record already exists");
  EXPECT_EQ(item["local_data"], R"({"noNota":"B"})") << "the stored JSON text, not a parsed object";
  EXPECT_NE(item["device_id"], "evil") << "who made the change is the back end's to say";
  EXPECT_NE(item["user_id"], "someone");
  EXPECT_FALSE(item.contains("resolved_by"));
  EXPECT_FALSE(item.contains("resolved_at"));

  // The steps act on one conflict in this order, and listed is the number still open after each
  // step. local_wins closes it, pending is refused and leaves it closed, unresolved opens it
  // again, and merged closes it for good.
  struct Case {
    const char* status;
    bool ok;
    std::size_t listed;
  } cases[] = {{"local_wins", true, 0}, {"pending", false, 0}, {"unresolved", true, 1}, {"merged", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto r = call("conflict_resolve", fmt::format(R"({{"id":{},"status":"{}","resolvedBy":"owner"}})", id, c.status));
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (!c.ok) {
      EXPECT_TRUE(r.error.starts_with("Failed to resolve conflict: ")) << r.error;
    }
    auto now = call("conflict_get_unresolved").value;
    ASSERT_EQ(now.size(), c.listed);
    EXPECT_EQ(status()["conflictOperations"], c.listed);
    if (c.listed == 1) {
      EXPECT_EQ(now[0]["resolved_by"], "owner") << "a conflict put back keeps who touched it last";
      EXPECT_TRUE(now[0].contains("resolved_at"));
    }
  }
  // No conflict has this id, and the answer is still ok. An ok from conflict_resolve therefore
  // does not prove that a row was changed.
  EXPECT_TRUE(call("conflict_resolve", R"({"id":999,"status":"merged","resolvedBy":"x"})").ok);

  // The conflict is already merged here, so the unresolved list would be empty anyway. The table
  // itself is read to show that clearing removes resolved rows too.
  ASSERT_TRUE(call("clear_sync_conflicts").ok);
  EXPECT_TRUE(test::select_ok(svc_.store(), "SELECT id FROM sync_conflicts").empty());
  EXPECT_GT(conflict(), id) << "ids are never reused";
}

TEST_F(SyncStatus, ConflictInputIsCheckedBeforeAnythingIsWritten) {
  // A key that is absent and a key that is null are refused with different errors. The third case
  // is refused for its length of 2000 characters.
  struct Case {
    std::string extra;
    const char* error_part;
  } refused[] = {
      {R"("other":1)", "missing field `conflict_type`"},
      {R"("conflict_type":null)", "invalid type"},
      {fmt::format(R"("conflict_type":"{}")", std::string(2000, 'x')), "teks terlalu panjang"},
  };
  for (const auto& c : refused) {
    // The cut keeps the 2000 characters of the last case out of the failure message.
    SCOPED_TRACE(c.extra.substr(0, 40));
    auto a = call("conflict_create",
                  R"({"params":{"table_name":"notas","record_id":"N1","device_id":"d","user_id":"u","local_data":"abc",
                  "server_data":{},"local_updated":"t","server_updated":"t",)" +
                      c.extra + "}}");
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find(c.error_part), std::string::npos) << a.error;
  }
  EXPECT_TRUE(test::select_ok(svc_.store(), "SELECT id FROM sync_conflicts").empty());
  // This is the same record with an acceptable conflict_type, which shows that the refusals above
  // came from that field. A plain string is valid local_data and is stored as JSON text, so its
  // quotes are kept.
  auto text = call("conflict_create",
                   R"({"params":{"table_name":"notas","record_id":"N1","device_id":"d","user_id":"u","local_data":"abc",
                   "server_data":{},"local_updated":"t","server_updated":"t","conflict_type":"x"}})");
  ASSERT_TRUE(text.ok) << text.error;
  EXPECT_EQ(test::select_ok(svc_.store(), "SELECT local_data FROM sync_conflicts")[0]["local_data"], "\"abc\"");
}

TEST_F(SyncStatus, AFailingStatementAnswersOnlyItsError) {
  // With the table gone, the status command must fail as a whole and not report a conflict count
  // of zero. Each command puts its own prefix before the error.
  test::exec_ok(svc_.store(), "DROP TABLE sync_conflicts");
  auto a = call("get_sync_status");
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.error.starts_with("Failed to query conflict stats: ")) << a.error;
  EXPECT_TRUE(call("conflict_get_unresolved").error.starts_with("Failed to get unresolved conflicts: "));
  EXPECT_TRUE(call("clear_sync_conflicts").error.starts_with("Failed to clear sync conflicts: "));
}

TEST(SyncStatusAcl, OnlyTheMainWindowMayWriteConflicts) {
  const auto& acl = shell::CapabilityTable::builtin();
  // Writing is tied to the window label: main passes and nota-1 does not. Reading the unresolved
  // list is not gated at all.
  for (const char* cmd : {"conflict_create", "conflict_resolve"}) {
    EXPECT_TRUE(acl.allows(cmd, "main")) << cmd;
    EXPECT_FALSE(acl.allows(cmd, "nota-1")) << cmd;
  }
  EXPECT_FALSE(acl.gated("conflict_get_unresolved"));
}

}  // namespace
