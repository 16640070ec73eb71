// The pull against the stand-in server over loopback: the server's change log applied to a real
// SQLite file whose business tables come from the server's own schema manifest.
#include "application/sync/queue.hpp"
#include "helpers/local_db.hpp"
#include "helpers/log_capture.hpp"
#include "helpers/standin.hpp"
#include "helpers/sync_client.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/sync/apply.hpp"
#include "infrastructure/sync/pull.hpp"
#include "infrastructure/sync/queue.hpp"
#include "infrastructure/sync/smart_sync_manager.hpp"

#include <fmt/format.h>
#include <functional>

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// The order, the spelling and the lack of spaces count here: the first-pull test compares this
// text character by character with the request body. A table added to the pull, dropped from it or
// moved within it has to change here too.
constexpr const char* kFullTables =
    R"(["mills","suppliers","harga_tbs","mill_pajak_rates","harga_brondolan","jenis_potongans","bank_accounts",)"
    R"("kas","reflas","notas","nota_items","potongans","pembayarans","kredits","pelunasan_kredits","transaksi_kas",)"
    R"("berita_acaras","berita_acara_items","invoices","faktur_pajaks","buku_kas"])";

// The server's manifest creates the business tables; `kas` is not in it and is made here.
void make_tables(test::SyncClient& client, const std::string& url) {
  // The request goes over a bare transport that knows nothing of the client's session, so the
  // token is put in by hand. The client must therefore be logged in before its tables are made.
  api::HttpRequest r;
  r.url = url + "/sync/schema";
  r.headers = {{"Authorization", "Bearer " + client.tokens().get_access_token().value_or("")}};
  auto res = api::make_curl_transport()->send(r);
  // A fatal assertion in a helper leaves only the helper. Called from SetUp, its failure keeps the
  // test body from running; called from inside a test, the failure is recorded and the test goes
  // on without the tables.
  ASSERT_TRUE(res && res->status == 200);
  db::apply_manifest_tables(client.store(), Json::parse(res->body)["data"]["tables"].get<std::vector<Json>>());
  test::exec_ok(client.store(),
                "CREATE TABLE kas (id TEXT PRIMARY KEY, nama TEXT, saldo_awal REAL, created_by TEXT, created_by_nama "
                "TEXT, updated_by TEXT, updated_by_nama TEXT, created_at TEXT, updated_at TEXT, deleted_at TEXT)");
}

class SyncPull : public ::testing::Test {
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
    make_tables(*client_, server_->url());
  }

  // Only the pull phase runs, without the push that comes before it in a full synchronisation. A
  // change a test has queued is therefore still waiting when the server's answer is applied.
  sync::PullSummary pull() {
    auto ctx = client_->context();
    return sync::pull_phase_inner(ctx);
  }
  // Records of a table written on the server by another user.
  void write(const std::string& table, Json records) {
    ASSERT_FALSE(
        server_->control({{"action", "pull_write"}, {"table", table}, {"records", std::move(records)}}).is_null());
  }
  // Puts changes into the pull's answer just as they are given, so a test can send shapes an
  // ordinary write would not produce: no id, data that is a string, an unknown table. They are
  // served once; the pull after it no longer contains them.
  void inject(Json changes) {
    ASSERT_FALSE(server_->control({{"action", "pull_inject"}, {"changes", std::move(changes)}}).is_null());
  }
  // The body of the last pull request as the server received it, as raw text. Tests compare it
  // whole, search it for a timestamp, or parse it to look at one key.
  std::string last_request() { return server_->control({{"action", "pull_state"}})["data"]["lastRequest"]; }
  // Null means the setting has no row, so no pull has moved it yet. Tests rely on telling that
  // apart from an old value that was kept.
  Json last_sync_at() {
    auto r = rows("SELECT value FROM settings WHERE key = 'last_sync_at'");
    return r.empty() ? Json() : r[0]["value"];
  }
  db::Rows rows(const std::string& sql, db::Params p = {}) {
    return test::select_ok(client_->store(), sql, std::move(p));
  }
  void exec(const std::string& sql, db::Params p = {}) { test::exec_ok(client_->store(), sql, std::move(p)); }
  // Null when the row is not there, which is how the tests see that a deletion took the row away
  // and did not merely mark it.
  Json mill(const std::string& id) {
    auto r = rows("SELECT * FROM mills WHERE id = ?", {Json(id)});
    return r.empty() ? Json() : r[0];
  }
  // Gives the index of the first line that contains the text, or -1. Since -1 is smaller than any
  // real index, a caller comparing two positions must first check that the earlier one was found.
  static std::ptrdiff_t line_of(const std::vector<std::string>& lines, const std::string& part) {
    auto it = std::ranges::find_if(lines, [&](const std::string& l) { return l.find(part) != std::string::npos; });
    return it == lines.end() ? -1 : it - lines.begin();
  }

  static test::Standin* server_;
  // Declared before the client so that it is destroyed after it: the client's store is closed
  // before its directory goes.
  test::TempDir dir_;
  std::unique_ptr<test::SyncClient> client_;
  std::string user_;
};

test::Standin* SyncPull::server_ = nullptr;

TEST_F(SyncPull, FirstPullAsksEveryTableFromTheEpochAndMovesLastSyncAtToTheServersTime) {
  write("mills", Json::array({{{"id", "m1"}, {"nama", "PKS Siak"}, {"kode", "SIAK"}, {"isActive", true}}}));
  auto s = pull();
  // With no stored last_sync_at the request starts at 1970, and it carries no "records" key, since
  // no record is waiting to be fetched by id.
  EXPECT_EQ(last_request(), std::string(R"({"lastSyncAt":"1970-01-01T00:00:00.000Z","tables":)") + kFullTables + "}");
  EXPECT_TRUE(s.answered);
  EXPECT_EQ(s.succeeded, 1);
  EXPECT_EQ(s.failed, 0);
  EXPECT_EQ(mill("m1")["nama"], "PKS Siak");
  EXPECT_EQ(mill("m1")["is_active"], 1);
  EXPECT_TRUE(s.last_sync_moved);
  // The stored value is the time the server gave in its answer, not the device's clock. A device
  // whose clock is wrong still asks from the right moment next time.
  EXPECT_EQ(last_sync_at(), s.server_timestamp);

  // The next pull starts there and receives only what changed since.
  auto again = pull();
  // Finding the first answer's timestamp in the second request shows where it starts; zero applied
  // changes shows that m1 is not sent a second time.
  EXPECT_NE(last_request().find(s.server_timestamp), std::string::npos);
  EXPECT_EQ(again.succeeded, 0);
}

TEST_F(SyncPull, TombstonesApplyFirstAndRemoveTheLocalRow) {
  write("mills", Json::array({{{"id", "m1"}, {"nama", "A"}}, {{"id", "m2"}, {"nama", "B"}}}));
  ASSERT_EQ(pull().succeeded, 2);
  // The update of m2 is written before the deletion of m1, so applying the changes in the order
  // they were written would log the update first.
  write("mills", Json::array({{{"id", "m2"}, {"nama", "B2"}}}));
  write("mills", Json::array({{{"id", "m1"}, {"nama", "A"}, {"deletedAt", "2026-01-02T03:04:05.000Z"}}}));
  test::LogCapture log;
  auto s = pull();
  EXPECT_EQ(s.succeeded, 2);
  auto lines = log.lines();
  auto removed = line_of(lines, "Tombstone: removed from local cache: table=mills, server_id=m1");
  auto updated = line_of(lines, "Updated: table=mills, server_id=m2");
  // This check must come before the comparison, because a missing removal line gives -1 and would
  // pass it. A missing update line needs no check of its own: a found removal is at least 0, and 0
  // < -1 fails.
  ASSERT_GE(removed, 0);
  EXPECT_LT(removed, updated);
  EXPECT_TRUE(mill("m1").is_null());
  EXPECT_EQ(mill("m2")["nama"], "B2");
}

TEST(SortTombstonesFirst, DeletionsMoveAheadInTheirOrder) {
  // A change is a deletion if its operation is exactly "delete" or its data holds a non-null
  // deletedAt or deleted_at. So d3 counts although its value is false, while u2 does not because
  // of the capital D, u1 because its value is null, and u3 because its data is a string and has no
  // keys.
  std::vector<Json> changes{
      {{"serverId", "u1"}, {"operation", "update"}, {"data", {{"deletedAt", nullptr}}}},
      {{"serverId", "d1"}, {"data", {{"deletedAt", "2026-01-01"}}}},
      {{"serverId", "u2"}, {"operation", "Delete"}},
      {{"serverId", "d2"}, {"operation", "delete"}},
      Json("not an object"),
      {{"serverId", "d3"}, {"data", {{"deleted_at", false}}}},
      {{"serverId", "u3"}, {"data", "deletedAt"}},
  };
  sync::sort_tombstones_first(changes);
  std::vector<std::string> order;
  for (const auto& c : changes) order.push_back(c.is_object() ? c.value("serverId", "") : "x");
  // The sort is stable in both groups: the deletions keep d1, d2, d3 and the rest keep u1, u2, x,
  // u3. That order matters when one answer holds several changes of one record, where the last
  // must win.
  EXPECT_EQ(order, (std::vector<std::string>{"d1", "d2", "d3", "u1", "u2", "x", "u3"}));
}

// One answer applied in its batch (one existence look-up, statements reused) writes what the same
// changes applied one by one write: creates of one id twice, a record that is deleted and made
// again, keys in both spellings, a change that fails among good ones, rows that already exist.
TEST(ApplyPulledChanges, ABatchWritesWhatTheChangesOneByOneWrite) {
  auto open = [](const test::TempDir& dir) {
    auto store = db::Pool::open(dir.path() / "apply.db");
    EXPECT_TRUE(store);
    EXPECT_TRUE(db::run_bootstrap(**store));
    // The NOT NULL on nama is what makes the change "bad" fail, as it carries only a kode. The row
    // 'old' has a creator and a creation time of its own, so an update that overwrote them would
    // show.
    test::exec_ok(**store,
                  "CREATE TABLE mills (id TEXT PRIMARY KEY, nama TEXT NOT NULL, kode TEXT, is_active INTEGER, "
                  "created_by TEXT, created_by_nama TEXT, updated_by TEXT, updated_by_nama TEXT, created_at TEXT, "
                  "updated_at TEXT, deleted_at TEXT)");
    test::exec_ok(**store,
                  "INSERT INTO mills (id, nama, created_by, created_at) VALUES ('old', 'Lama', 'pembuat', '2020')");
    return *store;
  };
  // The operation is "update" for all of them, also for new and deleted records. Whether a row is
  // inserted, updated or removed must then follow from the rows already there and from deletedAt.
  auto change = [](const char* id, Json data) {
    return Json{{"table", "mills"}, {"operation", "update"}, {"serverId", id}, {"data", std::move(data)}};
  };
  // Once the deletions are moved ahead, d and e are deleted first and then written, so both end up
  // live. For d this reverses the order of the list, where the deletion comes second. The change
  // "f" carries another id in its data than its serverId and a key that has no column.
  const std::vector<Json> changes{
      change("a", {{"nama", "A"}, {"isActive", true}, {"updatedAt", "2026-01-01T00:00:00.000Z"}}),
      change("a", {{"nama", "A2"}, {"kode", "K"}, {"createdBy", "lain"}}),
      change("old", {{"nama", "Baru"}, {"is_active", false}, {"isActive", true}}),
      change("bad", {{"kode", "tanpa nama"}}),  // NOT NULL: fails alone
      change("d", {{"nama", "D"}}),
      change("d", {{"nama", "D"}, {"deletedAt", "2026-01-02T00:00:00.000Z"}}),
      change("e", {{"nama", "E"}, {"deletedAt", "2026-01-02T00:00:00.000Z"}}),
      change("e", {{"nama", "E2"}, {"deletedAt", nullptr}}),
      change("f", {{"id", "lain"}, {"nama", "F"}, {"warna", "biru"}}),
  };
  test::TempDir batch_dir, single_dir;
  auto batch = open(batch_dir);
  auto single = open(single_dir);
  // The batch gets the changes unsorted and has to put the deletions first itself. The other store
  // is fed one change at a time, which leaves no room for ordering, so the test sorts that list
  // beforehand.
  const auto counts = sync::apply_pulled_changes(*batch, changes, false);
  std::vector<Json> sorted = changes;
  sync::sort_tombstones_first(sorted);
  int failed = 0;
  for (const auto& c : sorted)
    if (!sync::apply_pull_change(*single, c["table"].get<std::string>(), c["serverId"].get<std::string>(), c["data"]))
      ++failed;
  EXPECT_EQ(counts.failed, 1);
  EXPECT_EQ(failed, 1);
  auto table = [](db::Pool& store) {
    auto rows = test::select_ok(store, "SELECT * FROM mills ORDER BY id");
    for (auto& r : rows) {
      r.erase("updated_at");  // the time of each apply
      // A creation time set during the apply differs between the two stores and is taken out, but
      // '2020' and null are kept. If only one side lost the old row's '2020', the two tables would
      // still compare as different.
      if (r["created_at"] != "2020" && !r["created_at"].is_null()) r.erase("created_at");
    }
    return Json(rows);
  };
  EXPECT_EQ(table(*batch), table(*single));
  EXPECT_EQ(test::select_ok(*batch, "SELECT * FROM sync_records ORDER BY record_id"),
            test::select_ok(*single, "SELECT * FROM sync_records ORDER BY record_id"));
  const auto a = test::select_ok(*batch, "SELECT * FROM mills WHERE id = 'a'");
  // Exactly one row for two changes of the same id: the second has to see the row the first one
  // made, although existence is looked up once for the whole batch.
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["nama"], "A2");
  EXPECT_EQ(a[0]["created_by"], "system");  // the second change of the batch is an update: its creator stays
  EXPECT_EQ(test::select_ok(*batch, "SELECT created_by FROM mills WHERE id = 'old'").at(0)["created_by"], "pembuat");
  // Deletions go first, so a record deleted and made again in one answer is there.
  EXPECT_TRUE(test::select_ok(*batch, "SELECT id FROM mills WHERE id = 'bad'").empty());
  EXPECT_EQ(test::select_ok(*batch, "SELECT nama FROM mills WHERE id = 'd'").size(), 1u);
  EXPECT_EQ(test::select_ok(*batch, "SELECT nama FROM mills WHERE id = 'e'").at(0)["nama"], "E2");
}

// A record with a local change still queued is not written over; the pull moves on all the
// same (a change that has failed for good or waits for another user's session would otherwise
// hold every later pull back), and the record is fetched again by id once its change is gone.
TEST_F(SyncPull, RecordsWithQueuedChangesAreLeftAloneAndFetchedAgainLater) {
  write("mills",
        Json::array({{{"id", "m1"}, {"nama", "A"}}, {{"id", "m2"}, {"nama", "B"}}, {{"id", "m3"}, {"nama", "C"}}}));
  // Brings the three records in and moves last_sync_at, so the later pulls answer only with what
  // was written after this point.
  auto first = pull();
  ASSERT_TRUE(first.last_sync_moved);
  // Local edits still waiting: m1 by its record id, failed for good; m2 only by the id inside
  // the data of another user's row.
  exec("UPDATE mills SET nama = 'lokal' WHERE id IN ('m1', 'm2')");
  // The local edits are made with plain SQL, which queues nothing, so the queue entry is added
  // separately. That entry is what protects the record, not the changed row.
  ASSERT_TRUE(db::add_to_sync_queue_internal(client_->store(), "mills", "UPDATE", "m1", Json{{"id", "m1"}}));
  // There is no WHERE, so this must run while m1's entry is the only one in the queue. Run after
  // the next insert, it would mark m2's entry as failed too, and the pending case would go
  // untested.
  exec("UPDATE sync_queue SET status = 'failed', retry_count = 5");
  exec(
      "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at, status) "
      "VALUES ('device-x', 'user-lain', 'mills', 'UPDATE', 'local-9', '{\"id\":\"m2\"}', '2026-01-01', 'pending')");
  write("mills",
        Json::array({{{"id", "m1"}, {"nama", "A2"}}, {{"id", "m2"}, {"nama", "B2"}}, {{"id", "m3"}, {"nama", "C2"}}}));

  test::LogCapture log;
  auto s = pull();
  // A change passed over counts as succeeded as well as skipped: m3 is applied, m1 and m2 are
  // skipped, which gives 3 and 2. None counts as failed, so last_sync_at may move.
  EXPECT_EQ(s.succeeded, 3);
  EXPECT_EQ(s.skipped, 2);
  EXPECT_TRUE(
      log.contains("Skipping pull change: table=mills, server_id=m1, reason=record has pending sync_queue "
                   "item (status=failed)"));
  EXPECT_TRUE(log.contains(
      "Skipping pull change: table=mills, server_id=m2, reason=local record local-9 has pending sync_queue item"));
  EXPECT_EQ(mill("m1")["nama"], "lokal");
  EXPECT_EQ(mill("m2")["nama"], "lokal");
  EXPECT_EQ(mill("m3")["nama"], "C2");
  EXPECT_TRUE(s.last_sync_moved);
  EXPECT_EQ(last_sync_at(), s.server_timestamp);

  // Nothing new on the server: while the changes wait, nothing is asked for by id either.
  auto quiet = pull();
  EXPECT_EQ(Json::parse(last_request()).count("records"), 0u);
  EXPECT_EQ(mill("m1")["nama"], "lokal");

  // Once the changes are gone (sent, or dropped by the user), the held-back records come again.
  exec("UPDATE sync_queue SET status = 'completed'");
  // The server has nothing new since the last pull and last_sync_at has already passed A2 and B2.
  // They can come only through the list of ids in the request, which is why moving on earlier
  // loses nothing.
  auto later = pull();
  EXPECT_EQ(Json::parse(last_request())["records"],
            Json::parse(R"([{"table":"mills","id":"m1"},{"table":"mills","id":"m2"}])"));
  EXPECT_EQ(later.refetched, 2);
  EXPECT_EQ(mill("m1")["nama"], "A2");
  EXPECT_EQ(mill("m2")["nama"], "B2");
  EXPECT_TRUE(later.last_sync_moved);
  // The pull that fetched the records must also have cleared their marks, otherwise every later
  // request would ask for them again.
  pull();
  EXPECT_EQ(Json::parse(last_request()).count("records"), 0u);
}

// Changes the user drops from the queue take their local effect with them: the records are
// fetched from the server again; a queued entry without a local table is no record to fetch.
TEST_F(SyncPull, DroppedChangesGiveWayToTheServersCopy) {
  write("mills", Json::array({{{"id", "m1"}, {"nama", "A"}}}));
  ASSERT_TRUE(pull().last_sync_moved);
  exec("UPDATE mills SET nama = 'lokal' WHERE id = 'm1'");
  ASSERT_TRUE(db::add_to_sync_queue_internal(client_->store(), "mills", "UPDATE", "m1", Json{{"id", "m1"}}));
  // The queue holds an entry whose table name is no local table. Dropping it must leave no mark
  // behind, or the next pull would ask the server for a record of a table that cannot take it.
  ASSERT_TRUE(db::add_to_sync_queue_internal(client_->store(), "reflas_bulk", "INSERT", "bulk-1",
                                             Json{{"id", "bulk-1"}, {"items", Json::array()}}));
  ASSERT_TRUE(application::sync::clear_queue(client_->store(), nullptr));
  auto s = pull();
  EXPECT_EQ(s.failed, 0);
  EXPECT_TRUE(s.last_sync_moved);
  // Nothing was written on the server since the first pull, so the return from 'lokal' to 'A' can
  // only come from this fetch by id.
  EXPECT_EQ(Json::parse(last_request())["records"], Json::parse(R"([{"table":"mills","id":"m1"}])"));
  EXPECT_EQ(mill("m1")["nama"], "A");
}

// Whoever writes the server's copy of a record into the local store (the pull, the warm pull,
// the master-data pre-warm, a list or record read, an online save's answer), a record with a
// queued change keeps it.
TEST_F(SyncPull, NoServerCopyIsWrittenOverAQueuedChange) {
  write("suppliers", Json::array({{{"id", "s1"}, {"nama", "Server"}}}));
  write("notas", Json::array({{{"id", "n1"}, {"noNota", "Server"}}}));
  ASSERT_TRUE(pull().last_sync_moved);
  exec("UPDATE suppliers SET nama = 'Lokal' WHERE id = 's1'");
  exec("UPDATE notas SET no_nota = 'Lokal' WHERE id = 'n1'");
  // The two queued changes are found in different ways: the supplier by the entry's record id, the
  // nota only by the id inside its data, as its entry has the record id q1. One is an INSERT and
  // the other a DELETE, so the protection must not depend on the operation.
  ASSERT_TRUE(db::add_to_sync_queue_internal(client_->store(), "suppliers", "INSERT", "s1",
                                             Json{{"id", "s1"}, {"nama", "Lokal"}}));
  ASSERT_TRUE(db::add_to_sync_queue_internal(client_->store(), "notas", "DELETE", "q1", Json{{"id", "n1"}}));
  write("suppliers", Json::array({{{"id", "s1"}, {"nama", "Server 2"}}}));
  write("notas", Json::array({{{"id", "n1"}, {"noNota", "Server 2"}}}));
  const ServerLink server = client_->services.server();
  auto ctx = client_->context();
  // The writers run one after another on the same store, and both records are checked after each
  // of them. The label in the failure message names the writer that overwrote the local copy.
  const std::pair<const char*, std::function<void()>> writers[] = {
      {"pull", [&] { (void)pull(); }},
      {"warm pull", [&] { sync::warm_cache_phase(ctx); }},
      {"pre-warm", [&] { (void)sync::sync_master_data_now(ctx); }},
      {"list read", [&] { (void)db::api_first_get(client_->store(), server, "suppliers", "suppliers", std::nullopt); }},
      {"record read",
       [&] { (void)db::api_first_get_single(client_->store(), server, "suppliers", "suppliers", "s1"); }},
      {"notas read", [&] { (void)db::api_first_get(client_->store(), server, "notas", "notas", std::nullopt); }},
  };
  for (const auto& [what, write_copy] : writers) {
    write_copy();
    EXPECT_EQ(rows("SELECT nama FROM suppliers WHERE id = 's1'").at(0)["nama"], "Lokal") << what;
    EXPECT_EQ(rows("SELECT no_nota FROM notas WHERE id = 'n1'").at(0)["no_nota"], "Lokal") << what;
  }
  // Six writers ran, some of them meeting the same record again, yet there are two marks: one for
  // each record held back, not one for each attempt. These marks are what makes a later pull ask
  // for the records by id.
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM sync_records WHERE refetch = 1").at(0)["n"], 2);
}

// A pull of a great many changes that cannot be applied logs a summary, not a line per change:
// the counts and the first failures; the same answer again costs no more.
TEST_F(SyncPull, AFloodOfBadChangesIsSummarisedNotLoggedChangeByChange) {
  Json bad = Json::array();
  // These changes have no operation, which is why the brackets in the expected summary lines are
  // empty.
  for (int i = 0; i < 3000; ++i) bad.push_back({{"table", "tidak_ada"}, {"serverId", fmt::format("t{}", i)}});
  inject(bad);
  write("mills", Json::array({{{"id", "m1"}, {"nama", "A"}}}));
  test::LogCapture log;
  auto s = pull();
  EXPECT_EQ(s.failed, 3000);
  EXPECT_EQ(s.succeeded, 1);
  const auto lines = log.lines();
  EXPECT_LT(lines.size(), 200u);
  EXPECT_TRUE(log.contains("[SYNC-SERVICE] ⚠️ RINGKASAN 3000 CHANGE GAGAL DITERAPKAN:"));
  EXPECT_TRUE(log.contains("[SYNC-SERVICE]   ✗ tidak_ada t0 () → Tabel tidak_ada tidak ada di database lokal"));
  // The summary lists the first 20 failures, t0 to t19, and counts the rest: 3000 - 20 = 2980. The
  // check that t20 is absent pins the limit from the other side.
  EXPECT_TRUE(log.contains("[SYNC-SERVICE]   ✗ tidak_ada t19 ()"));
  EXPECT_FALSE(log.contains("✗ tidak_ada t20 ()"));
  EXPECT_TRUE(log.contains("[SYNC-SERVICE]   … dan 2980 lainnya"));
  EXPECT_EQ(mill("m1")["nama"], "A");
  // One good change among the failures is still applied, but a single failure is enough to keep
  // last_sync_at where it is, so the next pull asks for the same span again.
  EXPECT_FALSE(s.last_sync_moved);
}

TEST_F(SyncPull, AFailedChangeKeepsLastSyncAtUntilACleanPull) {
  write("mills", Json::array({{{"id", "m5"}, {"nama", "E"}}}));
  // Two ways to be malformed: data that is no object, and a change without a serverId. The second
  // is logged with an empty id, hence the two spaces after "mills" in the expected line.
  inject(Json::array({{{"table", "mills"}, {"serverId", "bad"}, {"data", "x"}},
                      {{"table", "mills"}, {"operation", "update"}, {"data", {{"nama", "tanpa id"}}}}}));
  test::LogCapture log;
  auto s = pull();
  EXPECT_EQ(s.succeeded, 1);
  EXPECT_EQ(s.failed, 2);
  EXPECT_TRUE(log.contains("[SYNC-SERVICE] Pull changes applied: 1 succeeded, 2 failed"));
  EXPECT_TRUE(log.contains("[SYNC-SERVICE] ⚠️ RINGKASAN 2 CHANGE GAGAL DITERAPKAN:"));
  EXPECT_TRUE(log.contains("[SYNC-SERVICE]   ✗ mills bad () → Data must be an object"));
  EXPECT_TRUE(log.contains("[SYNC-SERVICE]   ✗ mills  (update) → invalid change (table/id kosong)"));
  EXPECT_EQ(mill("m5")["nama"], "E");
  EXPECT_TRUE(last_sync_at().is_null());

  // The request starts at the epoch again, because the failed pull stored nothing. The injected
  // changes are no longer in the answer and m5 is simply applied once more, so this pull has no
  // failures and may store the server's time.
  auto clean = pull();
  EXPECT_NE(last_request().find("1970-01-01T00:00:00.000Z"), std::string::npos);
  EXPECT_EQ(clean.failed, 0);
  EXPECT_EQ(last_sync_at(), clean.server_timestamp);
}

TEST_F(SyncPull, WarmPullAsksTheTransactionalTablesOfTheLastNinetyDaysAndLeavesLastSyncAt) {
  // Ninety days back from 14 December: 14 days to the end of November, 30 for November and 31 for
  // October make 75, and the remaining 15 lead to 15 September. The time of day stays, and
  // milliseconds are added.
  EXPECT_EQ(sync::warm_since(*time::parse_rfc3339("2026-12-14T05:00:00Z")), "2026-09-15T05:00:00.000Z");
  write("notas", Json::array({{{"id", "n1"}, {"noNota", "NT-1"}}}));
  auto ctx = client_->context();
  sync::warm_cache_phase(ctx);
  auto body = Json::parse(last_request());
  EXPECT_EQ(body["tables"], Json::parse(R"(["reflas","notas","nota_items","potongans","pembayarans","berita_acaras",)"
                                        R"("berita_acara_items"])"));
  auto since = time::parse_rfc3339(body["lastSyncAt"].get<std::string>());
  ASSERT_TRUE(since);
  // 90 days of 86,400 seconds are 7,776,000. The minute of tolerance covers the time between the
  // request and this check.
  EXPECT_NEAR(std::chrono::duration<double>(std::chrono::system_clock::now() - *since).count(), 7'776'000.0, 60.0);
  EXPECT_EQ(body["lastSyncAt"].get<std::string>().size(), 24u);
  EXPECT_EQ(rows("SELECT no_nota FROM notas WHERE id = 'n1'").at(0)["no_nota"], "NT-1");
  // The warm pull asks for a few tables and a limited span only. Had it stored the server's time,
  // the next full pull would start there and miss older changes of all the other tables.
  EXPECT_TRUE(last_sync_at().is_null());
  std::vector<std::string> phases;
  for (auto& [name, payload] : client_->host().events())
    if (name == "sync-progress") phases.push_back(payload["phase"]);
  EXPECT_EQ(phases, (std::vector<std::string>{"warm", "done"}));
}

TEST_F(SyncPull, RecordsLandOnTheLocalColumnsAndUpdatesKeepTheirCreator) {
  write("mills", Json::array({{{"id", "m1"}, {"nama", "A"}}}));
  ASSERT_EQ(pull().succeeded, 1);
  // Gives the row a creator and a creation time the server does not have, so the check after the
  // next pull can tell kept values from values written again.
  exec(
      "UPDATE mills SET created_at = '2020-01-01T00:00:00Z', created_by = 'pembuat', created_by_nama = 'Pembuat' "
      "WHERE id = 'm1'");
  // Sends a different creator for a row that exists, and a key with no local column. The first
  // must be ignored and the second dropped without failing the change.
  write("mills", Json::array({{{"id", "m1"}, {"nama", "A2"}, {"createdBy", "lain"}, {"warnaFavorit", "biru"}}}));
  write("mills", Json::array({{{"id", "m9"}, {"nama", "Baru"}, {"createdAt", "2026-03-04T05:06:07.000Z"}}}));
  write("kas", Json::array({{{"id", "k1"}, {"nama", "Kas Besar"}, {"saldoAwal", 5000}}}));
  write("suppliers", Json::array({{{"id", "s1"}, {"nama", "Pak Budi"}, {"hasKredit", true}, {"totalKreditAktif", 9}}}));
  auto s = pull();
  EXPECT_EQ(s.failed, 0);

  auto m1 = mill("m1");
  EXPECT_EQ(m1["nama"], "A2");
  EXPECT_EQ(m1["created_at"], "2020-01-01T00:00:00Z");
  EXPECT_EQ(m1["created_by"], "pembuat");
  EXPECT_EQ(m1["created_by_nama"], "Pembuat");
  // updated_by is the user signed in on this device, not whoever made the change on the server.
  // For the new row m9 the creator does come from the server's answer.
  EXPECT_EQ(m1["updated_by"], user_);
  EXPECT_FALSE(m1.contains("warna_favorit"));
  auto m9 = mill("m9");
  EXPECT_EQ(m9["created_by"], "user-lain");
  EXPECT_EQ(m9["updated_by"], user_);
  EXPECT_EQ(m9["created_at"], "2026-03-04T05:06:07.000Z");
  EXPECT_EQ(rows("SELECT saldo_awal FROM kas WHERE id = 'k1'").at(0)["saldo_awal"], 5000);
  auto supplier = rows("SELECT * FROM suppliers WHERE id = 's1'").at(0);
  EXPECT_EQ(supplier["nama"], "Pak Budi");
  // The 9 sent for totalKreditAktif is not stored, while the name beside it in the same record is.
  EXPECT_TRUE(supplier["total_kredit_aktif"].is_null());

  // A deletion of a table the exchange mapping leaves alone still deletes.
  write("kas", Json::array({{{"id", "k1"}, {"deletedAt", "2026-05-05T00:00:00.000Z"}}}));
  pull();
  EXPECT_TRUE(rows("SELECT id FROM kas WHERE id = 'k1'").empty());

  // A device without a local cash book passes its changes over instead of failing them forever;
  // a table it should have and lacks still fails.
  exec("DROP TABLE kas");
  write("kas", Json::array({{{"id", "k2"}, {"nama", "Kas Kecil"}}}));
  auto not_kept = pull();
  EXPECT_EQ(not_kept.failed, 0);
  // The change of k2 is written nowhere, yet it does not count as a failure, so last_sync_at moves
  // past it. For kredits the opposite holds: the failure keeps the change within reach until the
  // table exists.
  EXPECT_TRUE(not_kept.last_sync_moved);
  exec("DROP TABLE kredits");
  write("kredits", Json::array({{{"id", "kr1"}, {"sisa", 100}}}));
  auto missing = pull();
  EXPECT_EQ(missing.failed, 1);
  EXPECT_FALSE(missing.last_sync_moved);
}

TEST_F(SyncPull, HostileAnswersAreLoggedAndChangeNothing) {
  write("mills", Json::array({{{"id", "m1"}, {"nama", "A"}}}));
  // A successful pull first, so that last_sync_at has a real value. The checks below then prove
  // that it was kept, not merely that it was never set.
  ASSERT_TRUE(pull().last_sync_moved);
  const Json before = last_sync_at();
  // Well-formed JSON, but nested 5000 arrays deep. It has to end in the same logged parse failure
  // as text that is no JSON at all.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  struct Case {
    int status;
    std::string body;
    std::string line;
  };
  const Case cases[] = {
      {200, "bukan json", "Failed to parse pull response:"},
      {200, R"({"success":true,"data":{"changes":{"a":1}}})", "Failed to parse pull response: unexpected answer shape"},
      {200, R"({"success":false,"data":{"changes":[]}})", "Failed to parse pull response: unexpected answer shape"},
      {200, R"({"success":true,"data":[1]})", "Failed to parse pull response: unexpected answer shape"},
      {200, R"({"data":{"changes":)" + deep + "}}", "Failed to parse pull response:"},
      {500, "<html>boom</html>", "Pull API Error (500 Internal Server Error): <html>boom</html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 60));
    server_->control({{"action", "fail_next"}, {"path", "/sync/pull"}, {"status", c.status}, {"body", c.body}});
    // Made anew for each case, so a line logged for an earlier answer cannot satisfy the check of
    // a later one; several cases expect the same text.
    test::LogCapture log;
    auto s = pull();
    EXPECT_FALSE(s.answered);
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_EQ(last_sync_at(), before);
    EXPECT_EQ(mill("m1")["nama"], "A");
  }

  // Changes no local table may take: the device's own tables, unknown and crafted names.
  const auto settings_before = rows("SELECT COUNT(*) AS n FROM settings").at(0)["n"];
  // Four of the five must be refused. settings and sync_queue exist in the local store but are not
  // exchanged, so looking up whether a table exists is not enough. The last change is an ordinary
  // one and shows that the refusals do not stop the rest of the answer.
  inject(Json::array({
      {{"table", "settings"}, {"serverId", "s1"}, {"data", {{"key", "evil"}, {"value", "x"}, {"createdBy", "x"}}}},
      {{"table", "sync_queue"}, {"serverId", "1"}, {"data", {{"status", "completed"}}}},
      {{"table", "tidak_ada"}, {"serverId", "t1"}, {"data", Json::object()}},
      {{"table", "mills\" WHERE 1; --"}, {"serverId", "t2"}, {"data", Json::object()}},
      {{"table", "mills"}, {"serverId", "m1"}, {"data", {{"nama", "dari injeksi"}}}},
  }));
  test::LogCapture log;
  auto s = pull();
  EXPECT_EQ(s.failed, 4);
  EXPECT_EQ(s.succeeded, 1);
  EXPECT_TRUE(log.contains("✗ settings s1 () → Tabel settings tidak disinkronkan"));
  EXPECT_TRUE(log.contains("✗ tidak_ada t1 () → Tabel tidak_ada tidak ada di database lokal"));
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM settings").at(0)["n"], settings_before);
  EXPECT_EQ(mill("m1")["nama"], "dari injeksi");
  EXPECT_EQ(last_sync_at(), before);
}

TEST_F(SyncPull, A401IsRenewedOnceAndTheRetryIsAppliedQuietly) {
  write("mills", Json::array({{{"id", "m1"}, {"nama", "A"}}}));
  server_->control({{"action", "fail_next"}, {"path", "/sync/pull"}, {"status", 401}});
  {
    // The block ends this capture before the second one below is made, so the two pulls are judged
    // on separate logs.
    test::LogCapture log;
    auto s = pull();
    EXPECT_TRUE(log.contains("[SYNC-SERVICE] ✅ Token refreshed by token_manager!"));
    EXPECT_TRUE(log.contains("[SYNC-SERVICE] ✅ Pull success after refresh: 1 changes"));
    EXPECT_TRUE(log.contains("[SYNC-SERVICE] PULL phase completed (after token refresh)"));
    // The answer fetched after the token was renewed is applied without a log line for each
    // change; only the totals are logged.
    EXPECT_FALSE(log.contains("Applying change:"));
    EXPECT_EQ(s.succeeded, 1);
    EXPECT_TRUE(s.last_sync_moved);
  }
  const Json before = last_sync_at();
  write("mills", Json::array({{{"id", "m1"}, {"nama", "A2"}}}));
  // A count of 2 makes both the first request and its retry fail with 401. The pull must then give
  // up as unanswered and leave the row and last_sync_at alone, instead of renewing the token again
  // and again.
  server_->control({{"action", "fail_next"}, {"path", "/sync/pull"}, {"status", 401}, {"count", 2}});
  test::LogCapture log;
  auto s = pull();
  EXPECT_TRUE(log.contains("[SYNC-SERVICE] Retry failed (401 Unauthorized):"));
  EXPECT_FALSE(s.answered);
  EXPECT_EQ(mill("m1")["nama"], "A");
  EXPECT_EQ(last_sync_at(), before);
}

TEST_F(SyncPull, AChangeMadeOfflineOnOneDeviceReachesAnotherAfterPushAndPull) {
  test::TempDir other_dir;
  test::SyncClient other(other_dir.path(), server_->url());
  // The second device has a store of its own and another user, so the record can reach it only
  // through the server. It needs its own tables as well, since SetUp made them for the first
  // client only.
  other.login("admin");
  make_tables(other, server_->url());

  // Saved offline on this device: the row and its queued change.
  exec(
      "INSERT INTO suppliers (id, nama, alamat, created_by, created_at, updated_at) VALUES ('s-e2e', 'Pak Budi', "
      "'Siak', ?, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
      {Json(user_)});
  ASSERT_TRUE(db::add_to_sync_queue_internal(client_->store(), "suppliers", "INSERT", "s-e2e",
                                             Json{{"id", "s-e2e"}, {"nama", "Pak Budi"}, {"alamat", "Siak"}}));
  // Asserted, not just expected: if the change had not reached the server, the other device's pull
  // would have nothing to show.
  ASSERT_EQ(client_->push().completed, 1u);

  auto ctx = other.context();
  auto s = sync::pull_phase_inner(ctx);
  EXPECT_EQ(s.failed, 0);
  auto got = test::select_ok(other.store(), "SELECT nama, alamat FROM suppliers WHERE id = 's-e2e'");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["nama"], "Pak Budi");
  EXPECT_EQ(got[0]["alamat"], "Siak");
}

}  // namespace
