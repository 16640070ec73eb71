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
    exec("CREATE TABLE notas (id TEXT PRIMARY KEY, no_nota TEXT, deleted_at TEXT)");
    exec("CREATE TABLE nota_items (id TEXT PRIMARY KEY, nota_id TEXT, netto REAL, deleted_at TEXT)");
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
  EXPECT_EQ(stats.value, (Json{{"pending", 0}, {"syncing", 0}, {"failed", 0}, {"completed", 0}, {"waiting", 0}}));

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
       "Failed to add to sync queue: Query execution failed"},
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
  auto bad = call("sync_queue_update_status", R"({"id":)" + id + R"(,"status":"Pending"})");
  EXPECT_TRUE(bad.error.starts_with("Failed to update sync queue status: ")) << bad.error;
  EXPECT_EQ(queue_events().size(), before);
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

TEST_F(SyncPush, OnlyTheMainWindowMayCallTheQueueCommandsNoScreenUses) {
  const auto& acl = shell::CapabilityTable::builtin();
  for (const char* cmd : {"sync_queue_add", "sync_queue_update_status", "sync_queue_get_pending"}) {
    EXPECT_TRUE(acl.allows(cmd, "main")) << cmd;
    EXPECT_FALSE(acl.allows(cmd, "nota-1")) << cmd;
    EXPECT_TRUE(acl.gated(cmd));
  }
  EXPECT_FALSE(acl.gated("sync_queue_get_stats"));
}

TEST_F(SyncPush, OldestFiftyGoFirstAndEachStatusChangeIsAnnounced) {
  for (int i = 0; i < 60; ++i) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2026-01-01T00:%02d:%02d+00:00", (59 - i) / 60, 59 - i);
    raw_row("mills", "INSERT", fmt::format("m-{:02}", 59 - i), Json{{"nama", fmt::format("M{}", 59 - i)}}.dump(), user_,
            stamp);
  }
  auto sum = client_->push();
  EXPECT_EQ(sum.selected, 50u);
  EXPECT_EQ(sum.completed, 50u);
  auto done = rows("SELECT record_id FROM sync_queue WHERE status = 'completed' ORDER BY record_id");
  ASSERT_EQ(done.size(), 50u);
  EXPECT_EQ(done.front()["record_id"], "m-00");
  EXPECT_EQ(done.back()["record_id"], "m-49");
  EXPECT_EQ(server_->count("/sync/push"), 50);
  auto events = queue_events();
  ASSERT_EQ(events.size(), 100u);  // syncing and completed for every row
  EXPECT_EQ(events[0]["syncing"], 1);
  EXPECT_EQ(events[0]["pending"], 59);
  EXPECT_EQ(events.back()["completed"], 50);
  EXPECT_EQ(events.back()["pending"], 10);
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

TEST_F(SyncPush, ConflictsAreKeptAndTheRowStillCompletes) {
  auto first = queue("notas", "INSERT", "N1", {{"id", "N1"}, {"noNota", "A"}});
  client_->push();
  auto again = queue("notas", "INSERT", "N1", {{"id", "N1"}, {"noNota", "B"}});
  auto sum = client_->push();
  EXPECT_EQ(sum.conflicts, 1u);
  EXPECT_EQ(row(first)["status"], "completed");
  EXPECT_EQ(row(again)["status"], "completed");
  auto c = rows("SELECT * FROM sync_conflicts");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]["conflict_type"], "api_conflict:Record already exists");
  EXPECT_EQ(Json::parse(c[0]["server_data"].get<std::string>())["noNota"], "A");
  EXPECT_EQ(Json::parse(c[0]["local_data"].get<std::string>())["noNota"], "B");
}

TEST_F(SyncPush, AnIdMappingRenamesTheRowItsChildrenAndLaterChanges) {
  exec("INSERT INTO notas (id, no_nota) VALUES ('local-1', 'N-01')");
  exec("INSERT INTO nota_items (id, nota_id, netto) VALUES ('I1', 'local-1', 10)");
  queue("notas", "INSERT", "local-1", {{"id", "local-1"}, {"noNota", "N-01"}});
  queue("nota_items", "INSERT", "I1", {{"id", "I1"}, {"notaId", "local-1"}, {"netto", 10}});
  queue("notas", "UPDATE", "local-1", {{"id", "local-1"}, {"noNota", "N-01b"}});
  auto sum = client_->push();
  EXPECT_EQ(sum.completed, 3u);
  EXPECT_EQ(sum.conflicts, 0u);
  auto notas = server_rows("notas");
  ASSERT_EQ(notas.size(), 1u);
  const std::string server_id = notas[0]["id"];
  EXPECT_NE(server_id, "local-1");
  EXPECT_EQ(notas[0]["noNota"], "N-01b");
  EXPECT_EQ(rows("SELECT id FROM notas")[0]["id"], server_id);
  EXPECT_EQ(rows("SELECT nota_id FROM nota_items")[0]["nota_id"], server_id);
  EXPECT_EQ(server_rows("nota_items").at(0)["notaId"], server_id);
  EXPECT_TRUE(rows("SELECT 1 FROM sync_queue WHERE record_id = 'local-1' OR data LIKE '%local-1%'").empty());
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
  EXPECT_EQ(row(gone)["status"], "completed");
  EXPECT_EQ(server_->count("/masters/harga-tbs/h%2F2"), 1);
  EXPECT_EQ(row(shaped)["last_error"], "Failed to parse response: unexpected answer shape");
  EXPECT_EQ(row(fine)["status"], "completed");
}

TEST_F(SyncPush, ALostAnswerIsSentAgainWithoutADuplicate) {
  auto id = queue("notas", "INSERT", "local-7", {{"id", "local-7"}, {"noNota", "X"}});
  server_->control({{"action", "fail_next"}, {"path", "/sync/push"}, {"drop", true}});
  EXPECT_EQ(client_->push().stop, sync::PushStop::Unreachable);
  EXPECT_EQ(row(id)["status"], "pending");
  EXPECT_EQ(row(id)["retry_count"], 0);
  EXPECT_EQ(client_->push().completed, 1u);
  EXPECT_EQ(server_rows("notas").size(), 1u);
  EXPECT_TRUE(rows("SELECT * FROM sync_conflicts").empty());
}

TEST_F(SyncPush, BulkDeliveriesKeepOnlyTheRejectedRowsQueued) {
  const auto photos = dir_.path() / "fotos_pending";
  std::filesystem::create_directories(photos);
  std::ofstream(photos / "p1.bin") << "PNGDATA";
  std::ofstream(photos / "p1.json") << R"({"type":"reflas","date":"2026-01-02","fileName":"IMG.PNG"})";
  std::ofstream(photos / "p2.bin") << "JPGDATA";
  std::ofstream(photos / "other.bin") << "keep";
  Json entry{{"items",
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

TEST_F(SyncPush, RowsLeftSyncingByACrashAreTakenUpAgain) {
  auto id = raw_row("mills", "INSERT", "m1", "{}", user_, "2026-01-01T00:00:00+00:00", "syncing");
  auto sum = client_->push();
  EXPECT_EQ(sum.recovered, 1u);
  EXPECT_EQ(row(id)["status"], "completed");
}

}  // namespace
