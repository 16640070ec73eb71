// The queue and the push against the stand-in server over loopback, with the queue in a real
// SQLite file.
#include "application/sync/queue.hpp"
#include "helpers/dispatch.hpp"
#include "helpers/local_db.hpp"
#include "helpers/standin.hpp"
#include "helpers/sync_client.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "shell/acl.hpp"
#include "support/runtime.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

using namespace cvv;
using json::Json;

namespace {

class SyncPush : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new test::Standin(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(server_->url().empty());
    ASSERT_FALSE(server_->control({{"action", "wipe"}}).is_null());
    ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
    client_ = std::make_unique<test::SyncClient>(dir_.path(), server_->url());
    user_ = client_->login();
    exec("CREATE TABLE suppliers (id TEXT PRIMARY KEY, nama TEXT, deleted_at TEXT)");
    exec("CREATE TABLE perusahaan (id TEXT PRIMARY KEY, nama TEXT, deleted_at TEXT)");
    exec("CREATE TABLE mills (id TEXT PRIMARY KEY, nama TEXT, pt_id TEXT, deleted_at TEXT)");
  }
  void TearDown() override { client_.reset(); }

  void exec(const std::string& sql, db::Params p = {}) { test::exec_ok(client_->store(), sql, std::move(p)); }
  db::Rows rows(const std::string& sql, db::Params p = {}) {
    return test::select_ok(client_->store(), sql, std::move(p));
  }
  Json row(std::int64_t id) { return rows("SELECT * FROM sync_queue WHERE id = ?", {Json(id)}).at(0); }
  // A queued change as the offline saves write it.
  std::int64_t queue(const std::string& table, const std::string& op, const std::string& id, Json data) {
    auto r = db::add_to_sync_queue_internal(client_->store(), table, op, id, data);
    EXPECT_TRUE(r) << r.error();
    return rows("SELECT MAX(id) AS id FROM sync_queue")[0]["id"];
  }
  std::int64_t raw_row(const std::string& table, const std::string& op, const std::string& rid, const std::string& data,
                       const std::string& user, const std::string& created, const std::string& status = "pending",
                       int retries = 0) {
    exec(
        "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at, status, "
        "retry_count) VALUES ('device-x', ?, ?, ?, ?, ?, ?, ?, ?)",
        {Json(user), Json(table), Json(op), Json(rid), Json(data), Json(created), Json(status), Json(retries)});
    return rows("SELECT MAX(id) AS id FROM sync_queue")[0]["id"];
  }
  Json state() { return server_->control({{"action", "sync_state"}})["data"]; }
  std::vector<Json> server_rows(const std::string& table) {
    auto s = state();
    return s["tables"].contains(table) ? s["tables"][table].get<std::vector<Json>>() : std::vector<Json>{};
  }
  test::Answer call(const std::string& name, const std::string& args = "{}") {
    return test::call(dispatcher_, name, args);
  }
  std::vector<Json> queue_events() {
    std::vector<Json> out;
    for (auto& [name, payload] : client_->host().events())
      if (name == "sync:queue-changed") out.push_back(payload);
    return out;
  }

  static test::Standin* server_;
  test::TempDir dir_;
  std::unique_ptr<test::SyncClient> client_;
  std::string user_;
  Services& services() { return client_->services; }
  Services services_proxy_;
  commands::Dispatcher dispatcher_{runtime(), services_proxy_};
};

test::Standin* SyncPush::server_ = nullptr;

TEST_F(SyncPush, QueueCommandsKeepTheBackEndsIdentityAndBusinessTablesOnly) {
  services_proxy_ = services();
  auto stats = call("sync_queue_get_stats");
  ASSERT_TRUE(stats.ok) << stats.error;
  EXPECT_EQ(stats.value,
            (Json{{"pending", 0}, {"syncing", 0}, {"failed", 0}, {"completed", 0}, {"waiting", 0}, {"others", 0}}));

  auto added = call("sync_queue_add", R"({"params":{"device_id":"evil","user_id":"someone","table_name":"notas",
      "operation":"INSERT","record_id":"N1","data":"abc"}})");
  ASSERT_TRUE(added.ok) << added.error;
  auto r = row(added.value.get<std::int64_t>());
  EXPECT_EQ(r["user_id"], user_);
  EXPECT_TRUE(r["device_id"].get<std::string>().starts_with("device-"));
  EXPECT_EQ(r["data"], "\"abc\"");
  ASSERT_FALSE(queue_events().empty());
  EXPECT_EQ(queue_events().back()["pending"], 1);

  struct Case {
    const char* args;
    const char* error_start;
  } refused[] = {
      {R"({"params":{"device_id":"d","user_id":"u","table_name":"settings","operation":"INSERT","record_id":"k","data":{}}})",
       "Failed to add to sync queue: tabel settings"},
      {R"({"params":{"device_id":"d","user_id":"u","table_name":"no_such","operation":"INSERT","record_id":"k","data":{}}})",
       "Failed to add to sync queue: tabel no_such"},
      {R"({"params":{"device_id":"d","user_id":"u","table_name":"notas","operation":"update","record_id":"k","data":{}}})",
       "Failed to add to sync queue: operation harus INSERT, UPDATE atau DELETE"},
      // tables no command writes, whoever asks
      {R"({"params":{"device_id":"d","user_id":"u","table_name":"users","operation":"UPDATE","record_id":"k","data":{}}})",
       "Failed to add to sync queue: tabel users"},
      {R"({"params":{"device_id":"d","user_id":"u","table_name":"roles","operation":"INSERT","record_id":"k","data":{}}})",
       "Failed to add to sync queue: tabel roles"},
      {R"({"params":{"device_id":"d","user_id":"u","table_name":"reflas_bulk","operation":"DELETE","record_id":"k","data":{}}})",
       "Failed to add to sync queue: tabel reflas_bulk"},
      {R"({"params":{"device_id":"d","user_id":"u","table_name":"notas","operation":"INSERT","record_id":""}})",
       "missing field `data`"},
  };
  for (const auto& c : refused) {
    auto a = call("sync_queue_add", c.args);
    EXPECT_FALSE(a.ok) << c.args;
    EXPECT_NE(a.error.find(c.error_start), std::string::npos) << a.error;
  }

  const std::string id = std::to_string(added.value.get<std::int64_t>());
  const auto before = queue_events().size();
  // Only the steps the push takes: a row is never dropped unsent nor replayed once sent.
  for (const char* args : {R"("status":"Pending")", R"("status":"completed")", R"("status":"failed","error":"x")"}) {
    auto bad = call("sync_queue_update_status", R"({"id":)" + id + "," + args + "}");
    EXPECT_TRUE(bad.error.starts_with("Failed to update sync queue status: ")) << bad.error;
  }
  EXPECT_EQ(queue_events().size(), before);
  ASSERT_TRUE(call("sync_queue_update_status", R"({"id":)" + id + R"(,"status":"syncing"})").ok);
  ASSERT_TRUE(call("sync_queue_update_status", R"({"id":)" + id + R"(,"status":"failed","error":""})").ok);
  EXPECT_EQ(row(std::stoll(id))["retry_count"], 1);
  auto pending = call("sync_queue_get_pending", R"({"limit":10})");
  EXPECT_EQ(pending.value, Json::array());
  ASSERT_TRUE(call("sync_queue_retry_failed", "{}").ok);
  pending = call("sync_queue_get_pending");
  ASSERT_EQ(pending.value.size(), 1u);
  EXPECT_FALSE(pending.value[0].contains("last_error"));
  EXPECT_TRUE(pending.value[0]["data"].is_string());

  // Clearing leaves a row the push is sending.
  ASSERT_TRUE(call("sync_queue_update_status", R"({"id":)" + id + R"(,"status":"syncing"})").ok);
  raw_row("notas", "INSERT", "N2", "{}", user_, "2020-01-01T00:00:00+00:00", "completed");
  ASSERT_TRUE(call("clear_sync_data").ok);
  EXPECT_EQ(rows("SELECT id FROM sync_queue").size(), 1u);
  ASSERT_TRUE(call("sync_queue_cleanup", R"({"days":-100000000000})").ok);
}

// A queued change is a write like any other: it needs a session and the right of the command
// that writes its table, and the queue commands reach only the signed-in user's own rows.
TEST_F(SyncPush, QueueCommandsSeeAndTouchOnlyTheSignedInUsersRows) {
  services_proxy_ = services();
  const auto other = raw_row("suppliers", "UPDATE", "s9", R"({"noRekening":"9999"})", "another-user",
                             "2026-01-01T00:00:00+00:00", "failed", 2);
  const auto mine = queue("suppliers", "INSERT", "s1", {{"id", "s1"}, {"nama", "A"}});
  auto pending = call("sync_queue_get_pending");
  ASSERT_EQ(pending.value.size(), 1u);
  EXPECT_EQ(pending.value[0]["id"], mine);
  for (const char* status : {"pending", "syncing"}) {
    auto a = call("sync_queue_update_status", fmt::format(R"({{"id":{},"status":"{}"}})", other, status));
    EXPECT_EQ(a.error, "Failed to update sync queue status: baris antrian milik pengguna lain");
  }
  ASSERT_TRUE(call("sync_queue_retry_failed", R"({"maxRetries":100})").ok);
  ASSERT_TRUE(call("clear_sync_data").ok);
  EXPECT_EQ(row(other)["status"], "failed");
  EXPECT_EQ(row(other)["retry_count"], 2);
  EXPECT_TRUE(rows("SELECT * FROM sync_queue WHERE id = ?", {Json(mine)}).empty());

  const std::string add =
      R"({"params":{"device_id":"d","user_id":"u","table_name":"suppliers","operation":"UPDATE","record_id":"s2",
          "data":{"id":"s2","noRekening":"penyerang"}}})";
  client_->login("staff");  // no supplier:update
  EXPECT_EQ(call("sync_queue_add", add).error,
            "Failed to add to sync queue: Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang "
            "dibutuhkan: supplier:update");
  exec("DELETE FROM settings WHERE key = 'current_user_id'");
  EXPECT_EQ(call("sync_queue_add", add).error, "Failed to add to sync queue: User not logged in");
  EXPECT_EQ(call("sync_queue_get_pending").value, Json::array());
  EXPECT_TRUE(rows("SELECT * FROM sync_queue WHERE record_id = 's2'").empty());
}

// Even a change that reaches the server through the queue is judged by the rights of the token
// that sends it, and a table no client writes is refused.
TEST_F(SyncPush, TheServerChecksEachQueuedChangesRightFromTheToken) {
  client_->login("staff");
  const auto supplier =
      raw_row("suppliers", "UPDATE", "s1", R"({"nama":"X"})", client_->login("staff"), "2026-01-01T00:00:00+00:00");
  const auto users =
      raw_row("users", "INSERT", "u9", R"({"username":"x"})", client_->login("staff"), "2026-01-01T00:00:01+00:00");
  client_->push();
  EXPECT_NE(row(supplier)["last_error"].get<std::string>().find("supplier:create"), std::string::npos) << row(supplier);
  EXPECT_TRUE(row(users)["last_error"].get<std::string>().starts_with("API error: 403 Forbidden")) << row(users);
  server_->control({{"action", "seed"}, {"resource", "suppliers"}, {"records", {{{"id", "s1"}, {"nama", "A"}}}}});
  exec("UPDATE sync_queue SET status = 'pending'");
  client_->push();
  EXPECT_NE(row(supplier)["last_error"].get<std::string>().find("supplier:update"), std::string::npos) << row(supplier);
  EXPECT_EQ(server_rows("suppliers").at(0)["nama"], "A");
  EXPECT_TRUE(server_rows("users").empty());
}

TEST_F(SyncPush, OnlyTheMainWindowMayCallTheQueueCommandsNoScreenUses) {
  const auto& acl = shell::CapabilityTable::builtin();
  for (const char* cmd : {"sync_queue_add", "sync_queue_update_status", "sync_queue_get_pending"}) {
    EXPECT_TRUE(acl.allows(cmd, "main")) << cmd;
    EXPECT_FALSE(acl.allows(cmd, "nota-1")) << cmd;
    EXPECT_TRUE(acl.gated(cmd));
  }
  EXPECT_FALSE(acl.gated("sync_queue_get_stats"));
}

// The queue goes out in the order the changes were made, whatever the device's clock said
// then (a clock set back between a create and a delete must not send the delete first).
TEST_F(SyncPush, TheFirstFiftyQueuedGoFirstWhateverTheClockSaidAndEachStatusWriteIsAnnounced) {
  for (int i = 0; i < 60; ++i) {
    const std::string stamp = fmt::format("2026-01-01T00:{:02}:{:02}+00:00", (59 - i) / 60, 59 - i);
    raw_row("mills", "INSERT", fmt::format("m-{:02}", i), Json{{"nama", fmt::format("M{}", i)}}.dump(), user_, stamp);
  }
  auto sum = client_->push();
  EXPECT_EQ(sum.selected, 50u);
  EXPECT_EQ(sum.completed, 50u);
  auto done = rows("SELECT record_id FROM sync_queue WHERE status = 'completed' ORDER BY id");
  ASSERT_EQ(done.size(), 50u);
  EXPECT_EQ(done.front()["record_id"], "m-00");
  EXPECT_EQ(done.back()["record_id"], "m-49");
  EXPECT_EQ(server_->count("/sync/push"), 50);
  // The batch's statuses are written twice, each write with its count: all fifty "syncing"
  // before the first request, all fifty "completed" after the last.
  auto events = queue_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["syncing"], 50);
  EXPECT_EQ(events[0]["pending"], 10);
  EXPECT_EQ(events.back()["syncing"], 0);
  EXPECT_EQ(events.back()["completed"], 50);
  EXPECT_EQ(events.back()["pending"], 10);

  // A delete queued after its create under a clock set back an hour still follows it.
  const auto create = queue("suppliers", "INSERT", "s-late", {{"id", "s-late"}, {"nama", "A"}});
  exec("UPDATE sync_queue SET created_at = '2099-01-01T00:00:00+00:00' WHERE id = ?", {Json(create)});
  queue("suppliers", "DELETE", "s-late", {{"id", "s-late"}, {"deletedAt", "2026-01-01T00:00:00+00:00"}});
  exec("UPDATE sync_queue SET status = 'completed' WHERE table_name = 'mills'");
  client_->push();
  EXPECT_TRUE(rows("SELECT * FROM sync_queue WHERE status <> 'completed'").empty());
  ASSERT_EQ(server_rows("suppliers").size(), 1u);
  EXPECT_TRUE(server_rows("suppliers")[0]["deletedAt"].is_string());
}

TEST_F(SyncPush, AFailedRowIsTriedFiveTimesAtMost) {
  auto id = raw_row("mills", "INSERT", "m1", "{}", user_, "2026-01-01T00:00:00+00:00", "failed", 4);
  server_->control({{"action", "fail_next"}, {"path", "/sync/push"}, {"status", 500}});
  client_->push();
  EXPECT_EQ(row(id)["status"], "failed");
  EXPECT_EQ(row(id)["retry_count"], 5);
  EXPECT_TRUE(row(id)["last_error"].get<std::string>().starts_with("API error: 500 Internal Server Error - "));
  EXPECT_EQ(client_->push().selected, 0u);
}

// An offline save queues its record as "INSERT" however often it is made: a record the server
// already has takes it as an upsert. Only a change made on a copy the server has changed since
// is a conflict: the server keeps its copy, both are listed, the row completes and the record is
// fetched again.
TEST_F(SyncPush, ASecondOfflineEditIsAnUpsertAndOnlyAChangeOnAStaleCopyIsAConflict) {
  auto first = queue("suppliers", "INSERT", "s1", {{"id", "s1"}, {"nama", "A"}});
  client_->push();
  auto again = queue("suppliers", "INSERT", "s1", {{"id", "s1"}, {"nama", "B"}});
  auto sum = client_->push();
  EXPECT_EQ(sum.conflicts, 0u);
  EXPECT_EQ(row(first)["status"], "completed");
  EXPECT_EQ(row(again)["status"], "completed");
  ASSERT_EQ(server_rows("suppliers").size(), 1u);
  EXPECT_EQ(server_rows("suppliers")[0]["nama"], "B");
  const std::string seen = server_rows("suppliers")[0]["updatedAt"];
  EXPECT_EQ(rows("SELECT server_updated_at FROM sync_records WHERE record_id = 's1'").at(0)["server_updated_at"], seen);

  // Another office changes it; this device has not seen that yet.
  server_->control({{"action", "pull_write"}, {"table", "suppliers"}, {"records", {{{"id", "s1"}, {"nama", "Z"}}}}});
  auto stale = queue("suppliers", "INSERT", "s1", {{"id", "s1"}, {"nama", "C"}});
  sum = client_->push();
  EXPECT_EQ(sum.conflicts, 1u);
  EXPECT_EQ(row(stale)["status"], "completed");
  EXPECT_EQ(server_rows("suppliers")[0]["nama"], "Z");
  auto c = rows("SELECT * FROM sync_conflicts");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]["conflict_type"], "api_conflict:Server has a newer version");
  EXPECT_EQ(Json::parse(c[0]["server_data"].get<std::string>())["nama"], "Z");
  EXPECT_EQ(Json::parse(c[0]["local_data"].get<std::string>())["nama"], "C");
  EXPECT_EQ(rows("SELECT refetch FROM sync_records WHERE record_id = 's1'").at(0)["refetch"], 1);

  // An edit of a record deleted meanwhile is a conflict too; the deletion stands.
  server_->control({{"action", "pull_write"},
                    {"table", "suppliers"},
                    {"records", {{{"id", "s1"}, {"nama", "Z"}, {"deletedAt", "2026-01-01T00:00:00.000Z"}}}}});
  exec("DELETE FROM sync_records");
  queue("suppliers", "INSERT", "s1", {{"id", "s1"}, {"nama", "D"}});
  EXPECT_EQ(client_->push().conflicts, 1u);
  EXPECT_EQ(rows("SELECT conflict_type FROM sync_conflicts ORDER BY id DESC")[0]["conflict_type"],
            "api_conflict:Record deleted");
  EXPECT_TRUE(server_rows("suppliers")[0]["deletedAt"].is_string());
}

// A queued change is based on the version the device held when it was made: a newer one it
// learns before the change is sent does not make the change newer. Sent on that, the server
// refuses it and both copies are listed; so is a change queued behind it, made on the same copy.
TEST_F(SyncPush, AQueuedChangeCarriesTheVersionItWasMadeOnNotTheOneTheDeviceHoldsWhenSent) {
  queue("suppliers", "INSERT", "s-b", {{"id", "s-b"}, {"nama", "A"}});
  client_->push();
  const std::string made_on = server_rows("suppliers").at(0)["updatedAt"];
  auto edit = queue("suppliers", "UPDATE", "s-b", {{"id", "s-b"}, {"nama", "B"}});
  auto behind = queue("suppliers", "UPDATE", "s-b", {{"id", "s-b"}, {"nama", "C"}});
  EXPECT_EQ(row(edit)["base_updated_at"], made_on);
  EXPECT_EQ(row(behind)["base_updated_at"], made_on);

  // Another office changes it, and this device's note of the server's version moves to that
  // copy while the edit waits.
  server_->control({{"action", "pull_write"}, {"table", "suppliers"}, {"records", {{{"id", "s-b"}, {"nama", "Z"}}}}});
  const std::string newer = server_rows("suppliers").at(0)["updatedAt"];
  ASSERT_NE(newer, made_on);
  exec("UPDATE sync_records SET server_updated_at = ? WHERE table_name = 'suppliers' AND record_id = 's-b'",
       {Json(newer)});

  auto sum = client_->push();
  EXPECT_EQ(sum.conflicts, 2u);
  EXPECT_EQ(server_rows("suppliers").at(0)["nama"], "Z");
  auto c = rows("SELECT local_data, server_data, conflict_type FROM sync_conflicts ORDER BY id");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0]["conflict_type"], "api_conflict:Server has a newer version");
  EXPECT_EQ(Json::parse(c[0]["local_data"].get<std::string>())["nama"], "B");
  EXPECT_EQ(Json::parse(c[0]["server_data"].get<std::string>())["nama"], "Z");
  EXPECT_EQ(Json::parse(c[1]["local_data"].get<std::string>())["nama"], "C");
  EXPECT_EQ(row(edit)["status"], "completed");
  EXPECT_EQ(row(behind)["status"], "completed");
}

// A pushed change is the server's own record: its REST list shows it, and a deletion removes it
// from there; a deletion of a record the server never had is refused, not "applied".
TEST_F(SyncPush, PushedChangesAreTheRecordsTheRestRoutesServe) {
  auto listed = [&] {
    std::vector<std::string> out;
    auto r = client_->services.api->get_list("/suppliers");
    EXPECT_TRUE(r) << (r ? "" : r.error().text);
    if (r && r->data)
      for (const auto& s : *r->data) out.push_back(s["nama"]);
    return out;
  };
  queue("suppliers", "INSERT", "s1", {{"id", "s1"}, {"nama", "A"}});
  client_->push();
  EXPECT_EQ(listed(), std::vector<std::string>{"A"});
  queue("suppliers", "UPDATE", "s1", {{"id", "s1"}, {"nama", "B"}});
  client_->push();
  EXPECT_EQ(listed(), std::vector<std::string>{"B"});
  queue("suppliers", "DELETE", "s1", {{"id", "s1"}});
  auto unknown = queue("suppliers", "DELETE", "s-none", {{"id", "s-none"}});
  client_->push();
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(row(unknown)["status"], "failed");
  EXPECT_TRUE(row(unknown)["last_error"].get<std::string>().starts_with("API error: 404 Not Found")) << row(unknown);
}

// A hostile or broken server cannot flood the conflict list: one conflict per change sent, its
// server copy bounded; anything more is a bad answer that fails the row.
TEST_F(SyncPush, OneConflictPerChangeOfABoundedSizeIsAllAnAnswerMayCarry) {
  auto conflict = [](const Json& server) {
    return Json{{"localId", "s1"}, {"table", "suppliers"}, {"reason", "x"}, {"serverData", server}};
  };
  const std::string big(sync::kMaxRecordBytes, 'x');
  const Json answers[] = {
      {{"success", true}, {"data", {{"conflicts", Json::array({conflict({}), conflict({})})}}}},
      {{"success", true}, {"data", {{"conflicts", Json::array({conflict({{"nama", big}})})}}}},
  };
  for (const auto& body : answers) {
    exec("DELETE FROM sync_queue");
    auto id = queue("suppliers", "INSERT", "s1", {{"id", "s1"}, {"nama", "A"}});
    server_->control({{"action", "fail_next"}, {"path", "/sync/push"}, {"status", 200}, {"body", body.dump()}});
    client_->push();
    EXPECT_EQ(row(id)["status"], "failed");
    EXPECT_TRUE(row(id)["last_error"].get<std::string>().starts_with("Failed to parse response: ")) << row(id);
  }
  EXPECT_TRUE(rows("SELECT * FROM sync_conflicts").empty());
}

TEST_F(SyncPush, AnIdMappingRenamesTheRowItsChildrenAndLaterChanges) {
  exec("INSERT INTO perusahaan (id, nama) VALUES ('local-1', 'PT A')");
  exec("INSERT INTO mills (id, nama, pt_id) VALUES ('M1', 'PKS', 'local-1')");
  queue("perusahaan", "INSERT", "local-1", {{"id", "local-1"}, {"nama", "PT A"}});
  queue("mills", "INSERT", "M1", {{"id", "M1"}, {"nama", "PKS"}, {"ptId", "local-1"}});
  queue("perusahaan", "UPDATE", "local-1", {{"id", "local-1"}, {"nama", "PT B"}});
  auto sum = client_->push();
  EXPECT_EQ(sum.completed, 3u);
  EXPECT_EQ(sum.conflicts, 0u);
  auto companies = server_rows("perusahaan");
  ASSERT_EQ(companies.size(), 1u);
  const std::string server_id = companies[0]["id"];
  EXPECT_NE(server_id, "local-1");
  EXPECT_EQ(companies[0]["nama"], "PT B");
  EXPECT_EQ(rows("SELECT id FROM perusahaan")[0]["id"], server_id);
  EXPECT_EQ(rows("SELECT pt_id FROM mills")[0]["pt_id"], server_id);
  EXPECT_EQ(server_rows("mills").at(0)["ptId"], server_id);
  EXPECT_TRUE(rows("SELECT 1 FROM sync_queue WHERE record_id = 'local-1' OR data LIKE '%local-1%'").empty());
}

// Two devices may both call a record of theirs "local-1": each gets a record of its own.
TEST_F(SyncPush, LocalIdsAreMappedPerDevice) {
  test::TempDir other_dir;
  test::SyncClient other(other_dir.path(), server_->url());
  other.login();
  test::exec_ok(other.store(), "CREATE TABLE perusahaan (id TEXT PRIMARY KEY, nama TEXT, deleted_at TEXT)");
  queue("perusahaan", "INSERT", "local-1", {{"id", "local-1"}, {"nama", "PT A"}});
  ASSERT_TRUE(db::add_to_sync_queue_internal(other.store(), "perusahaan", "INSERT", "local-1",
                                             Json{{"id", "local-1"}, {"nama", "PT B"}}));
  EXPECT_EQ(client_->push().completed, 1u);
  EXPECT_EQ(other.push().completed, 1u);
  auto companies = server_rows("perusahaan");
  ASSERT_EQ(companies.size(), 2u);
  EXPECT_NE(companies[0]["id"], companies[1]["id"]);
  EXPECT_EQ(companies[0]["nama"], "PT A");
  EXPECT_EQ(companies[1]["nama"], "PT B");
}

// A server id that already names another local record is not merged into it: nothing is
// renamed and the two wait side by side in a conflict.
TEST_F(SyncPush, AnIdMappingOntoARecordThatExistsLocallyIsAConflictAndRenamesNothing) {
  exec("INSERT INTO perusahaan (id, nama) VALUES ('local-2', 'PT Baru'), ('p-lama', 'PT Lama')");
  exec("INSERT INTO mills (id, nama, pt_id) VALUES ('M2', 'PKS', 'local-2')");
  auto id = queue("perusahaan", "INSERT", "local-2", {{"id", "local-2"}, {"nama", "PT Baru"}});
  const Json answer{{"success", true},
                    {"data", {{"applied", 1}, {"idMappings", {{{"localId", "local-2"}, {"serverId", "p-lama"}}}}}}};
  server_->control({{"action", "fail_next"}, {"path", "/sync/push"}, {"status", 200}, {"body", answer.dump()}});
  client_->push();
  EXPECT_EQ(row(id)["status"], "completed");
  EXPECT_EQ(rows("SELECT id, nama FROM perusahaan ORDER BY id"),
            Json::parse(R"([{"id":"local-2","nama":"PT Baru"},{"id":"p-lama","nama":"PT Lama"}])"));
  EXPECT_EQ(rows("SELECT pt_id FROM mills")[0]["pt_id"], "local-2");
  auto c = rows("SELECT * FROM sync_conflicts");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]["conflict_type"], "api_conflict:Id dari server p-lama sudah dipakai data lokal lain");
  EXPECT_EQ(Json::parse(c[0]["server_data"].get<std::string>())["nama"], "PT Lama");
  EXPECT_EQ(Json::parse(c[0]["local_data"].get<std::string>())["nama"], "PT Baru");
}

TEST_F(SyncPush, AnExpiredAccessTokenIsRenewedOnceWithoutSpendingATry) {
  server_->control({{"action", "set_ttl"}, {"access", 1}});
  client_->login();
  server_->control({{"action", "set_ttl"}, {"access", 900}});
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  auto id = queue("mills", "INSERT", "m1", {{"id", "m1"}});
  auto sum = client_->push();
  EXPECT_EQ(sum.completed, 1u);
  EXPECT_EQ(row(id)["retry_count"], 0);
  EXPECT_EQ(client_->tokens().refresh_requests(), 1u);
  EXPECT_EQ(server_->count("/sync/push"), 2);
}

TEST_F(SyncPush, NothingIsSentUnderAnOfflineTokenOrForAnotherUser) {
  auto other = raw_row("mills", "INSERT", "m2", "{}", "another-user", "2026-01-01T00:00:00+00:00");
  auto mine = queue("mills", "INSERT", "m1", {{"id", "m1"}});
  ASSERT_TRUE(client_->tokens().save_token("access_token", "OFFLINE"));
  EXPECT_EQ(client_->push().stop, sync::PushStop::OfflineToken);
  EXPECT_EQ(row(mine)["status"], "pending");
  EXPECT_EQ(server_->count("/sync/push"), 0);

  client_->login();
  auto sum = client_->push();
  EXPECT_EQ(sum.completed, 1u);
  EXPECT_EQ(sum.waiting_other_users, 1u);
  EXPECT_EQ(row(other)["status"], "pending");
  EXPECT_EQ(queue_events().back()["waiting"], 1);
  EXPECT_EQ(application::sync::queue_stats(client_->store())->at("waiting"), 1);
}

TEST_F(SyncPush, BadRowsFailClearlyAndTheOthersGoOn) {
  auto broken = raw_row("notas", "INSERT", "x", "{not json", user_, "2026-01-01T00:00:00+00:00");
  auto price = raw_row("harga_tbs", "UPDATE", "h1", "[1,2]", user_, "2026-01-01T00:00:01+00:00");
  auto gone = raw_row("harga_tbs", "DELETE", "h/2", "{}", user_, "2026-01-01T00:00:02+00:00");
  auto shaped = raw_row("mills", "INSERT", "m9", "{}", user_, "2026-01-01T00:00:03+00:00");
  auto fine = raw_row("mills", "INSERT", "m1", "{}", user_, "2026-01-01T00:00:04+00:00");
  server_->control({{"action", "fail_next"}, {"path", "/sync/push"}, {"status", 200}, {"body", "[1,2]"}});
  client_->push();
  EXPECT_TRUE(row(broken)["last_error"].get<std::string>().starts_with("Failed to parse item data: ")) << row(broken);
  EXPECT_EQ(row(price)["last_error"], "Item data must be an object");
  // A delete of a record the server does not have is a refusal, never "applied".
  EXPECT_EQ(row(gone)["status"], "failed");
  EXPECT_TRUE(row(gone)["last_error"].get<std::string>().starts_with("API delete failed: Data tidak ditemukan"))
      << row(gone);
  EXPECT_EQ(server_->count("/masters/harga-tbs/h%2F2"), 1);
  EXPECT_EQ(row(shaped)["last_error"], "Failed to parse response: unexpected answer shape");
  EXPECT_EQ(row(fine)["status"], "completed");
}

// A change whose answer was lost is sent again (by the push, or by the HTTP library on a fresh
// connection), and the server answers it as the first time: nothing is created twice, and a
// resent edit does not overwrite what others wrote since.
TEST_F(SyncPush, ALostAnswerIsSentAgainWithoutADuplicate) {
  auto id = queue("suppliers", "INSERT", "local-7", {{"id", "local-7"}, {"nama", "X"}});
  server_->control({{"action", "fail_next"}, {"path", "/sync/push"}, {"drop", true}});
  client_->push();
  EXPECT_EQ(row(id)["retry_count"], 0);
  client_->push();
  EXPECT_EQ(row(id)["status"], "completed");
  ASSERT_EQ(server_rows("suppliers").size(), 1u);

  auto edit = queue("suppliers", "UPDATE", "local-7", {{"id", "local-7"}, {"nama", "Y"}});
  server_->control({{"action", "fail_next"}, {"path", "/sync/push"}, {"drop", true}});
  client_->push();
  EXPECT_EQ(server_rows("suppliers").at(0)["nama"], "Y");
  server_->control({{"action", "pull_write"},
                    {"table", "suppliers"},
                    {"records", {{{"id", server_rows("suppliers").at(0)["id"]}, {"nama", "Z"}}}}});
  client_->push();
  EXPECT_EQ(row(edit)["status"], "completed");
  EXPECT_EQ(row(edit)["retry_count"], 0);
  ASSERT_EQ(server_rows("suppliers").size(), 1u);
  EXPECT_EQ(server_rows("suppliers")[0]["nama"], "Z");
  EXPECT_TRUE(rows("SELECT * FROM sync_conflicts").empty());
}

TEST_F(SyncPush, BulkDeliveriesKeepOnlyTheRejectedRowsQueued) {
  const auto photos = dir_.path() / "fotos_pending";
  std::filesystem::create_directories(photos);
  std::ofstream(photos / "p1.bin") << "PNGDATA";
  std::ofstream(photos / "p1.json") << R"({"type":"reflas","date":"2026-01-02","fileName":"IMG.PNG"})";
  std::ofstream(photos / "p2.bin") << "JPGDATA";
  std::ofstream(photos / "other.bin") << "keep";
  // The day's group as the bulk screen sends it: the server values each delivery at its prices.
  server_->control({{"action", "seed"}, {"resource", "mills"}, {"records", {{{"id", "M1"}, {"nama", "PKS"}}}}});
  server_->control({{"action", "seed"}, {"resource", "suppliers"}, {"records", {{{"id", "S1"}, {"nama", "Joko"}}}}});
  server_->control(
      {{"action", "seed"},
       {"resource", "harga-tbs"},
       {"records", {{{"id", "H1"}, {"millId", "M1"}, {"tanggal", "2026-01-01"}, {"hargaKeSupplier", 2500}}}}});
  Json entry{{"tanggalReflas", "2026-01-02"},
             {"millId", "M1"},
             {"supplierId", "S1"},
             {"items",
              {{{"noReflas", "R1"}, {"bruto", 1000}, {"fotoReflas", "pending://p1"}},
               {{"noReflas", "R2"}, {"bruto", 2000}, {"fotoReflas", "pending://p2"}},
               {{"noReflas", "R3"}, {"bruto", 3000}, {"note", "pending://p9"}}}}};
  auto id = queue("reflas_bulk", "INSERT", "bulk-1", entry);
  server_->control({{"action", "sync_reject"}, {"noReflas", {"R2"}}});
  client_->push();
  auto r = row(id);
  EXPECT_EQ(r["status"], "failed");
  EXPECT_EQ(r["last_error"], "Sebagian baris ditolak server: R2: Ditolak server");
  auto kept = Json::parse(r["data"].get<std::string>())["items"];
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["noReflas"], "R2");
  EXPECT_TRUE(kept[0]["fotoReflas"].get<std::string>().starts_with("/uploads/"));
  EXPECT_FALSE(std::filesystem::exists(photos / "p1.bin"));
  EXPECT_FALSE(std::filesystem::exists(photos / "p2.bin"));
  EXPECT_TRUE(std::filesystem::exists(photos / "other.bin"));
  auto s = state();
  EXPECT_EQ(s["uploads"], 2);
  EXPECT_EQ(s["lastUpload"]["fileName"], "foto.jpg");
  EXPECT_EQ(s["lastUpload"]["contentType"], "image/jpeg");

  client_->push();
  EXPECT_EQ(row(id)["status"], "completed");
  s = state();
  EXPECT_EQ(s["uploads"], 2);
  ASSERT_EQ(s["tables"]["reflas"].size(), 3u);
  for (auto& [key, n] : s["creations"].items()) EXPECT_EQ(n, 1) << key;
}

TEST_F(SyncPush, ABulkPhotoOutsideTheStoreIsNeverRead) {
  auto id =
      queue("reflas_bulk", "INSERT", "bulk-2", {{"items", {{{"noReflas", "R1"}, {"fotoReflas", "pending://../x"}}}}});
  auto other = queue("mills", "INSERT", "m1", {{"id", "m1"}});
  client_->push();
  EXPECT_TRUE(row(id)["last_error"].get<std::string>().starts_with("Foto pending ../x hilang: "));
  EXPECT_EQ(row(other)["status"], "completed");
  EXPECT_EQ(server_->count("/reflas/bulk"), 0);
}

// A photo whose stored name no upload can carry fails its own row, as a fault of that row (it
// spends a try), and the rows behind it are still sent.
TEST_F(SyncPush, ABulkPhotoWithANameNoUploadCanCarryFailsOnlyItsRow) {
  const auto photos = dir_.path() / "fotos_pending";
  std::filesystem::create_directories(photos);
  std::ofstream(photos / "p1.bin") << "JPGDATA";
  std::ofstream(photos / "p1.json") << R"({"type":"reflas","date":"2026-01-02","fileName":"foto\tA.jpg"})";
  auto id =
      queue("reflas_bulk", "INSERT", "bulk-3", {{"items", {{{"noReflas", "R1"}, {"fotoReflas", "pending://p1"}}}}});
  auto other = queue("mills", "INSERT", "m1", {{"id", "m1"}});
  auto sum = client_->push();
  EXPECT_EQ(sum.stop, sync::PushStop::None);
  EXPECT_EQ(row(id)["status"], "failed");
  EXPECT_EQ(row(id)["retry_count"], 1);
  EXPECT_EQ(row(id)["last_error"], "Foto pending p1: nama berkas berisi karakter kontrol");
  EXPECT_EQ(row(other)["status"], "completed");
  EXPECT_EQ(server_->count("/upload/image"), 0);
  EXPECT_TRUE(std::filesystem::exists(photos / "p1.bin"));
}

// The statuses of a batch are written together: a change of a record made on an earlier one in
// the same batch is based on the version the earlier one got, and a phase that stops puts the
// rows it did not send back to "pending" with the stopped one.
TEST_F(SyncPush, ABatchWrittenTogetherKeepsEachRecordsVersionsAndReleasesWhatItDidNotSend) {
  auto create = queue("suppliers", "INSERT", "s-v", {{"id", "s-v"}, {"nama", "A"}});
  auto edit = queue("suppliers", "UPDATE", "s-v", {{"id", "s-v"}, {"nama", "B"}});
  auto sum = client_->push();
  EXPECT_EQ(sum.completed, 2u);
  EXPECT_EQ(sum.conflicts, 0u);
  EXPECT_EQ(row(create)["status"], "completed");
  EXPECT_EQ(row(edit)["status"], "completed");
  EXPECT_EQ(server_rows("suppliers").at(0)["nama"], "B");
  EXPECT_EQ(rows("SELECT server_updated_at FROM sync_records WHERE record_id = 's-v'").at(0)["server_updated_at"],
            server_rows("suppliers").at(0)["updatedAt"]);

  std::vector<std::int64_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(queue("mills", "INSERT", fmt::format("m-s{}", i), {{"nama", "M"}}));
  const auto before = queue_events().size();
  server_->control({{"action", "fail_next"}, {"path", "/sync/push"}, {"status", 503}});
  sum = client_->push();
  EXPECT_EQ(sum.stop, sync::PushStop::Unreachable);
  for (auto id : ids) {
    EXPECT_EQ(row(id)["status"], "pending") << id;
    EXPECT_EQ(row(id)["retry_count"], 0) << id;
  }
  EXPECT_TRUE(row(ids[0])["last_error"].is_string());
  auto events = queue_events();
  ASSERT_EQ(events.size(), before + 2);
  EXPECT_EQ(events[before]["syncing"], 3);
  EXPECT_EQ(events.back()["syncing"], 0);
  EXPECT_EQ(events.back()["pending"], 3);
  EXPECT_EQ(client_->push().completed, 3u);
}

// A deletion the server refuses, for its rules or because its copy moved on, leaves the record
// there: the row here is shown again, the refusal is listed for the user and the change is
// settled. A deletion the server takes stays.
TEST_F(SyncPush, ADeletionTheServerRefusesBringsTheRecordBackAndIsListed) {
  exec("CREATE TABLE kredits (id TEXT PRIMARY KEY, supplier_id TEXT, total_terpotong REAL, deleted_at TEXT)");
  const std::string gone = "2026-01-02T00:00:00+00:00";
  // Deducted from on the server since this device last read it.
  server_->control({{"action", "pull_write"},
                    {"table", "kredits"},
                    {"records", {{{"id", "k1"}, {"supplierId", "S1"}, {"nilaiAwal", 1000}, {"totalTerpotong", 400}}}}});
  exec("INSERT INTO kredits (id, supplier_id, total_terpotong, deleted_at) VALUES ('k1', 'S1', 0, ?)", {Json(gone)});
  // Changed by another office after this device sent it.
  queue("suppliers", "INSERT", "s1", {{"id", "s1"}, {"nama", "A"}});
  client_->push();
  server_->control({{"action", "pull_write"}, {"table", "suppliers"}, {"records", {{{"id", "s1"}, {"nama", "Z"}}}}});
  exec("INSERT INTO suppliers (id, nama, deleted_at) VALUES ('s1', 'A', ?)", {Json(gone)});
  // Taken by the server.
  queue("mills", "INSERT", "m1", {{"id", "m1"}, {"nama", "PKS"}});
  client_->push();
  exec("INSERT INTO mills (id, nama, deleted_at) VALUES ('m1', 'PKS', ?)", {Json(gone)});

  struct Case {
    const char* table;
    const char* id;
    const char* operation;
    const char* reason;  // empty: taken
  };
  const Case cases[] = {
      {"kredits", "k1", "DELETE", "Kredit yang sudah dipotong tidak dapat dihapus"},
      {"suppliers", "s1", "delete", "Server has a newer version"},
      {"mills", "m1", "DELETE", ""},
  };
  std::vector<std::int64_t> queued;
  for (const auto& c : cases) queued.push_back(queue(c.table, c.operation, c.id, {{"id", c.id}, {"deletedAt", gone}}));
  auto sum = client_->push();
  EXPECT_EQ(sum.failed, 0u);
  EXPECT_EQ(sum.conflicts, 2u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.table);
    EXPECT_EQ(row(queued[i])["status"], "completed") << row(queued[i]);
    auto here = rows(fmt::format("SELECT deleted_at FROM {} WHERE id = ?", c.table), {Json(c.id)});
    ASSERT_EQ(here.size(), 1u);
    auto listed = rows("SELECT conflict_type FROM sync_conflicts WHERE table_name = ? AND record_id = ?",
                       {Json(c.table), Json(c.id)});
    if (*c.reason == 0) {
      EXPECT_EQ(here[0]["deleted_at"], gone);
      EXPECT_TRUE(listed.empty());
      continue;
    }
    EXPECT_TRUE(here[0]["deleted_at"].is_null()) << here[0];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["conflict_type"], std::string("api_conflict:") + c.reason);
    EXPECT_EQ(rows("SELECT refetch FROM sync_records WHERE record_id = ?", {Json(c.id)}).at(0)["refetch"], 1);
  }
  EXPECT_TRUE(server_rows("kredits").at(0)["deletedAt"].is_null());
  EXPECT_EQ(client_->push().selected, 0u);
}

TEST_F(SyncPush, RowsLeftSyncingByACrashAreTakenUpAgain) {
  auto id = raw_row("mills", "INSERT", "m1", "{}", user_, "2026-01-01T00:00:00+00:00", "syncing");
  auto sum = client_->push();
  EXPECT_EQ(sum.recovered, 1u);
  EXPECT_EQ(row(id)["status"], "completed");
}

}  // namespace
