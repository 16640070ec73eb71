// The schema patch and the master-data pre-warm against the stand-in over loopback, on a real
// SQLite file.
#include "application/sync/context.hpp"
#include "helpers/error_of.hpp"
#include "helpers/local_db.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/sync/schema_patch.hpp"
#include "infrastructure/sync/smart_sync_manager.hpp"
#include "infrastructure/token_manager/token_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cvv;
using json::Json;

namespace {

// Runs the schema patch and the master-data pull against a live test server, then checks what they
// leave in SQLite, the host's progress events, the log and the server's request counts. The
// fixture signs in, wipes what that sign-in left behind, and gives the tests short helpers for
// SQL, progress events, going offline and arming canned answers. The derived fixture for the
// pre-warm reuses all of this but goes through dispatcher commands, where the schema tests call
// the patch function directly. Counts and events add up over a test, so tests that compare before
// and after must take their baseline first.
class SyncSchema : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so without this check the lines
    // below would run on a half-built client.
    if (HasFatalFailure()) return;
    // The sign-in already patched the schema and pre-warmed: each test starts from a device that
    // has done neither.
    svc_.host.clear_events();
    // The time of the last master sync lives in this object, so a new one puts the device back to
    // "Never synced" and lifts the wait before the next pull.
    svc_.s.smart_sync = std::make_shared<sync::SmartSyncManager>();
    exec("DELETE FROM settings WHERE key = 'schema_manifest_cache'");
    ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
    (void)logs_.take();
  }
  // ASSERT macros need a void function, so a missing context is thrown instead; GoogleTest reports
  // the exception as a failure of the running test.
  sync::SyncContext context() {
    auto ctx = application::sync::sync_context(svc_.s);
    if (!ctx) throw std::runtime_error(ctx.error().text);
    return *ctx;
  }
  // Builds a new context on each call, so a test can change the token or the network between two
  // patches without reusing an earlier context.
  Result<void> patch() {
    auto ctx = context();
    return sync::patch_schema_from_manifest(ctx);
  }
  void exec(const std::string& sql, db::Params p = {}) { test::exec_ok(svc_.store(), sql, std::move(p)); }
  db::Rows rows(const std::string& sql, db::Params p = {}) { return test::select_ok(svc_.store(), sql, std::move(p)); }
  bool has_table(const std::string& t) {
    return !rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", {Json(t)}).empty();
  }
  // Gives a null Json when there is no row, which lets a test tell "never cached" from a cached
  // empty list. The key is unique, so the first row is the whole answer.
  Json cache_row() {
    auto r = rows("SELECT * FROM settings WHERE key = 'schema_manifest_cache'");
    return r.empty() ? Json() : r[0];
  }
  // This is itself a request to /sync/schema, so a test that counts those requests has to call it
  // before taking its baseline.
  Json server_tables() {
    auto r = svc_.api().get("/sync/schema");
    EXPECT_TRUE(r && r->data);
    return r && r->data ? (*r->data)["tables"] : Json();
  }
  // Returns the payloads of every sync-progress event since SetUp cleared the list, in the order
  // they were sent. Events from an earlier patch in the same test are still included.
  std::vector<Json> progress() {
    std::vector<Json> out;
    for (auto& [name, payload] : svc_.host.events())
      if (name == "sync-progress") out.push_back(payload);
    return out;
  }
  // Cutting the transport is followed by a network check so that the service notices the loss; the
  // code under test then takes its offline path without trying a request first.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  // Arms the server to answer the next count requests for the path with this status and body. With
  // status 200 it also serves to swap in a made-up successful answer. A failed ASSERT here leaves
  // only this helper, not the calling test.
  void fail_next(const std::string& path, int status, const std::string& body, int count = 1) {
    ASSERT_FALSE(
        server_
            ->control({{"action", "fail_next"}, {"path", path}, {"status", status}, {"body", body}, {"count", count}})
            .is_null());
  }
};

TEST_F(SyncSchema, OnlinePatchStoresTheManifestThenCreatesTablesAndAddsColumns) {
  // The dropped table covers creation, and the two-column bank_accounts covers adding columns to a
  // table that already exists. The BRI row shows that the table is extended in place and keeps its
  // data.
  exec("DROP TABLE kategori_transaksis");
  exec("DROP TABLE bank_accounts");
  exec("CREATE TABLE bank_accounts (id TEXT PRIMARY KEY, nama_bank TEXT)");
  exec("INSERT INTO bank_accounts (id, nama_bank) VALUES ('b1', 'BRI')");

  auto r = patch();
  ASSERT_TRUE(r) << test::error_of(r);

  const Json tables = server_tables();
  Json cache = cache_row();
  ASSERT_TRUE(cache.is_object());
  // The cached value is the text of the tables array alone, without the envelope the server wraps
  // around it.
  EXPECT_EQ(cache["value"], tables.dump());
  EXPECT_EQ(cache["created_by"], "system");
  EXPECT_EQ(cache["created_by_nama"], "System");
  EXPECT_NE(cache["created_at"].get<std::string>().find("+00:00"), std::string::npos);
  EXPECT_TRUE(has_table("kategori_transaksis"));
  auto cols = db::get_local_columns(svc_.store(), "bank_accounts");
  EXPECT_TRUE(cols.contains("atas_nama") && cols.contains("deleted_at"));
  EXPECT_EQ(rows("SELECT nama_bank FROM bank_accounts WHERE id = 'b1'").at(0)["nama_bank"], "BRI");

  // The start event, then one per manifest entry in manifest order.
  auto events = progress();
  // The extra event is the start one, sent with total 0. With three manifest entries there would
  // be four events, and events[1] would carry current 1 and total 3.
  ASSERT_EQ(events.size(), tables.size() + 1);
  EXPECT_EQ(events[0],
            (Json{{"phase", "schema"}, {"current", 0}, {"total", 0}, {"message", "Menyinkronkan skema database..."}}));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i + 1]["phase"], "schema");
    EXPECT_EQ(events[i + 1]["current"], i + 1);
    EXPECT_EQ(events[i + 1]["total"], tables.size());
    EXPECT_EQ(events[i + 1]["message"], "Cek skema: " + tables[i]["table"].get<std::string>());
  }

  // A later patch replaces the value and keeps the first write's time.
  exec("UPDATE settings SET value = '[]' WHERE key = 'schema_manifest_cache'");
  // The value was just overwritten with an empty list, so finding the full manifest again proves
  // that this patch wrote it, while created_at shows that the row was updated and not inserted
  // anew.
  ASSERT_TRUE(patch());
  Json again = cache_row();
  EXPECT_EQ(again["value"], tables.dump());
  EXPECT_EQ(again["created_at"], cache["created_at"]);
}

TEST_F(SyncSchema, OfflinePatchAppliesTheCachedManifestWithoutAsking) {
  ASSERT_TRUE(patch());
  exec("DROP TABLE kategori_transaksis");
  const auto entries = server_tables().size();
  const long asked = server_->count("/sync/schema");
  // Marks where the second patch's events begin. If the first patch sent four events, this is 4
  // and events[4] is the start event of the offline run.
  const auto before = progress().size();
  go_offline();

  auto r = patch();
  ASSERT_TRUE(r) << test::error_of(r);
  EXPECT_EQ(server_->count("/sync/schema"), asked);
  EXPECT_TRUE(has_table("kategori_transaksis"));
  EXPECT_TRUE(logs_.contains("[SYNC-SCHEMA] Offline - pakai manifest cache lokal"));
  auto events = progress();
  ASSERT_EQ(events.size() - before, entries + 1);
  EXPECT_EQ(events[before]["current"], 0);
}

TEST_F(SyncSchema, WithoutTokenOrCacheOnlyTheMissingCacheIsLogged) {
  exec("DELETE FROM settings WHERE key IN ('access_token', 'schema_manifest_cache')");
  const long asked = server_->count("/sync/schema");
  // Having neither a token nor a cache counts as success, so a device that has never been online
  // is not stopped by the schema step.
  auto r = patch();
  ASSERT_TRUE(r) << test::error_of(r);
  EXPECT_EQ(server_->count("/sync/schema"), asked);
  EXPECT_TRUE(logs_.contains("[SYNC-SCHEMA] No access token - pakai manifest cache lokal"));
  EXPECT_TRUE(logs_.contains("[SYNC-SCHEMA] Tidak ada manifest cache (belum pernah online) - skip"));
  EXPECT_TRUE(cache_row().is_null());
}

TEST_F(SyncSchema, FailedOrEmptyAnswersLeaveCacheAndTablesAlone) {
  // A manifest that would create sentinel_t if it were applied. It shows both that the cache text
  // is untouched and that a failed or empty online answer does not fall back to the cache.
  const std::string sentinel = R"([{"columns":[{"name":"id"}],"table":"sentinel_t"}])";
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string error;  // empty: success with the empty-manifest line
  } cases[] = {
      {"server error", 500, "oops", "Schema manifest HTTP 500: oops"},
      {"not json", 200, "<html>", "Schema manifest parse failed: "},
      {"empty list", 200, R"({"data":{"tables":[]}})", ""},
      {"tables without data", 200, R"({"tables":[{"table":"x_t","columns":[{"name":"id"}]}]})", ""},
      {"root array", 200, R"([{"table":"x_t","columns":[]}])", ""},
      {"tables not a list", 200, R"({"data":{"tables":{"table":"x_t"}}})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Upserts so that each case starts from the same cached text, whether or not the row is
    // already there.
    exec(
        "INSERT INTO settings (key, value, created_by) VALUES ('schema_manifest_cache', ?, 'system') "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        {Json(sentinel)});
    logs_.clear();
    fail_next("/sync/schema", c.status, c.body);
    auto r = patch();
    if (c.error.empty()) {
      EXPECT_TRUE(r) << test::error_of(r);
      EXPECT_TRUE(logs_.contains("[SYNC-SCHEMA] Manifest kosong - tidak ada yang di-patch"));
    } else {
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().text.starts_with(c.error)) << test::error_of(r);
    }
    EXPECT_EQ(cache_row()["value"], sentinel);
    EXPECT_FALSE(has_table("sentinel_t"));
    EXPECT_FALSE(has_table("x_t"));
  }
}

TEST_F(SyncSchema, RefusedTokenAndLostAnswerAreReportedWithoutRenewal) {
  // An offline login's token is sent as it is; the server's refusal is the error.
  exec("DELETE FROM settings WHERE key = 'schema_manifest_cache'");
  ASSERT_TRUE(svc_.tokens().save_token("access_token", "OFFLINE"));
  const long refreshes = server_->count("/auth/refresh");
  auto refused = patch();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text.starts_with("Schema manifest HTTP 401: ")) << refused.error();
  EXPECT_NE(refused.error().text.find("UNAUTHORIZED"), std::string::npos);
  // An unchanged count shows that the 401 did not set off a token refresh followed by a second
  // try.
  EXPECT_EQ(server_->count("/auth/refresh"), refreshes);

  // Twice: libcurl sends a request once more when a reused connection closes unanswered.
  ASSERT_FALSE(
      server_->control({{"action", "fail_next"}, {"path", "/sync/schema"}, {"drop", true}, {"status", 0}, {"count", 2}})
          .is_null());
  auto lost = patch();
  ASSERT_FALSE(lost);
  EXPECT_TRUE(lost.error().text.starts_with("Schema manifest request failed: ")) << lost.error();
  // Neither the refusal nor the lost answer may leave a cache row behind.
  EXPECT_TRUE(cache_row().is_null());
}

TEST_F(SyncSchema, HostileManifestNamesAndTypesArePassedOver) {
  // One usable table with a bad column name and a bad type among good ones, one table whose name
  // is not a plain identifier, and one entry that tries to add a column to the existing settings
  // table.
  Json tables = Json::array({Json{{"table", "ok_t"},
                                  {"columns", Json::array({Json{{"name", "id"}, {"primaryKey", true}},
                                                           Json{{"name", "qty"}, {"type", "INTEGER"}},
                                                           Json{{"name", "x; DROP TABLE settings"}, {"type", "TEXT"}},
                                                           Json{{"name", "note"}, {"type", "TEXT DEFAULT 1"}}})}},
                             Json{{"table", "bad name"}, {"columns", Json::array({Json{{"name", "id"}}})}},
                             Json{{"table", "settings"}, {"columns", Json::array({Json{{"name", "evil"}}})}}});
  fail_next("/sync/schema", 200, Json{{"success", true}, {"data", {{"tables", tables}}}}.dump());
  ASSERT_TRUE(patch());
  auto cols = db::get_local_columns(svc_.store(), "ok_t");
  // Only the column with the bad name is dropped. The bad type does not cost note its place, and
  // the rest of the table is still created.
  EXPECT_EQ(cols, (std::set<std::string>{"id", "qty", "note"}));
  auto types = rows("SELECT name, type FROM pragma_table_info('ok_t')");
  for (const auto& t : types)
    if (t["name"] == "note") {
      // "TEXT DEFAULT 1" ends up as plain TEXT, so nothing after the type name reaches the column
      // definition.
      EXPECT_EQ(t["type"], "TEXT");
    }
  EXPECT_FALSE(has_table("bad name"));
  // The settings table holds the tokens and the manifest cache, so a manifest must not be able to
  // change its columns.
  EXPECT_FALSE(db::get_local_columns(svc_.store(), "settings").contains("evil"));
  EXPECT_TRUE(has_table("settings"));
}

// ---- the master-data pre-warm ----------------------------------------------------------------

class MasterPrewarm : public SyncSchema {
 protected:
  test::Answer call(const std::string& name) { return test::call(dispatcher_, name, "{}"); }
  // Sums over the same table list the pull uses, so the total follows that list if it changes.
  long master_requests() {
    long n = 0;
    for (const auto& t : sync::kMasterTables) n += server_->count(std::string(t.path));
    return n;
  }
  // One row in every master table, under the resource the pre-warm reads.
  void seed_every_master_table() {
    seed("suppliers", Json::array({Json{{"id", "sup-1"},
                                        {"nama", "Pak Budi"},
                                        {"hasKredit", true},
                                        {"totalKreditAktif", 1500000},
                                        {"isActive", true}}}));
    seed("mills", Json::array({Json{{"id", "mill-1"}, {"kode", "M1"}, {"nama", "PKS Satu"}}}));
    seed("perusahaan", Json::array({Json{{"id", "pt-1"}, {"nama", "PT Sawit"}}}));
    // The three price resources share one row shape; prefixing the id with the resource gives ids
    // such as harga-tbs-1.
    for (const char* r : {"harga-tbs", "harga-brondolan", "harga-berat-mentah"})
      seed(r, Json::array({Json{{"id", std::string(r) + "-1"},
                                {"millId", "mill-1"},
                                {"tanggal", "2025-01-02"},
                                {"hargaKontrak", 2500},
                                {"hargaKeSupplier", 2400}}}));
    seed("mill-pajak-rates", Json::array({Json{{"id", "rate-1"},
                                               {"millId", "mill-1"},
                                               {"tanggal", "2025-01-01"},
                                               {"ppnPercent", 11},
                                               {"pphPercent", 0.25}}}));
    seed("jenis-potongans", Json::array({Json{{"id", "jp-1"}, {"nama", "Sortasi"}}}));
    seed("bank-accounts", Json::array({Json{{"id", "ba-1"}, {"namaBank", "BRI"}, {"noRekening", "123"}}}));
    seed("kategori-transaksi",
         Json::array({Json{{"id", "kt-1"}, {"kode", "BIAYA-GAJI"}, {"tipe", "biaya_operasional"}}}));
  }
};

TEST_F(MasterPrewarm, FirstCallStoresTheTenTablesInOrderAndTheSecondIsSkipped) {
  seed_every_master_table();
  EXPECT_EQ(call("get_last_master_sync").value, "Never synced");

  auto first = call("sync_master_data_now");
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.value, "Master data sync completed successfully");

  std::vector<std::string> pulled;
  for (const auto& l : logs_.lines())
    if (l.starts_with("[SmartSync] Pulled 1 records from ")) pulled.push_back(l);
  // Only lines that report exactly one record were collected, so a table that stored none or more
  // would bring this below ten. The ASSERT also guards the indexing in the loop.
  ASSERT_EQ(pulled.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    const auto table = std::string(sync::kMasterTables[i].table);
    EXPECT_EQ(pulled[i], "[SmartSync] Pulled 1 records from " + table + " (limit 100 latest)");
    EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM " + table)[0]["n"], 1) << table;
  }
  EXPECT_TRUE(logs_.contains("[SmartSync] Pulling master data..."));
  EXPECT_TRUE(logs_.contains("[SmartSync] Master data sync complete!"));
  // The server's credit figures are not kept, and nothing is queued for the push.
  auto supplier = rows("SELECT * FROM suppliers WHERE id = 'sup-1'").at(0);
  EXPECT_EQ(supplier["nama"], "Pak Budi");
  EXPECT_TRUE(supplier["total_kredit_aktif"].is_null());
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM sync_queue")[0]["n"], 0);
  EXPECT_EQ(rows("SELECT mill_id FROM mill_pajak_rates")[0]["mill_id"], "mill-1");
  EXPECT_EQ(call("get_last_master_sync").value, "0 seconds ago");

  const long asked = master_requests();
  logs_.clear();
  auto second = call("sync_master_data_now");
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(second.value, "Master data sync completed successfully");
  // The skipped call answers with the same success text as a real one; only the unchanged request
  // count and the log tell them apart.
  EXPECT_EQ(master_requests(), asked);
  // The wait left is a day less the time since the first sync, however slow the machine.
  const std::string skipped = "[SmartSync] Master data sync skipped - next sync in ";
  // Starts at 0 so that a missing skip line fails the lower bound. If 2.5 seconds have passed,
  // 86397.5 lies between 86280 and 86400 and passes.
  double left = 0;
  for (const auto& l : logs_.lines())
    if (l.starts_with(skipped)) left = std::stod(l.substr(skipped.size()));
  EXPECT_GT(left, 86'400 - 120) << "no skip line with the wait left";
  EXPECT_LT(left, 86'400);
  EXPECT_FALSE(logs_.contains("[SmartSync] Pulling master data..."));
}

TEST_F(MasterPrewarm, OfflineCallFailsAndLeavesTheStampEmpty) {
  go_offline();
  auto r = call("sync_master_data_now");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Offline - cannot pull master data");
  EXPECT_EQ(call("get_last_master_sync").value, "Never synced");
  EXPECT_EQ(master_requests(), 0);

  transport_->down_ = false;
  (void)svc_.network().check_and_update();
  // Succeeds at once because a failed offline attempt sets no stamp and so does not start the
  // day-long wait. The pull then makes one request for each of the ten tables.
  ASSERT_TRUE(call("sync_master_data_now").ok);
  EXPECT_EQ(master_requests(), 10);
  EXPECT_EQ(call("get_last_master_sync").value, "0 seconds ago");
}

TEST_F(MasterPrewarm, StampOnlyWhenDataCameInWithTheServerThereThroughout) {
  struct Case {
    const char* name;
    std::vector<std::string> refused;  // answered 500
    std::vector<std::string> lost;     // no answer at all
    long failed_lines;
    bool stamped;
  } cases[] = {
      {"every table refused",
       {"/suppliers", "/mills", "/perusahaan", "/harga-tbs", "/mill-pajak-rates", "/harga-brondolan",
        "/harga-berat-mentah", "/jenis-potongans", "/bank-accounts", "/kategori-transaksi"},
       {},
       10,
       false},
      {"connection lost on one table", {}, {"/mills"}, 1, false},
      {"one table refused", {"/jenis-potongans"}, {}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    svc_.s.smart_sync = std::make_shared<sync::SmartSyncManager>();  // as after a restart
    for (const auto& path : c.refused) fail_next(path, 500, "down for maintenance");
    // Twice: libcurl sends a request once more when a reused connection closes unanswered.
    for (const auto& path : c.lost)
      ASSERT_FALSE(
          server_->control({{"action", "fail_next"}, {"path", path}, {"drop", true}, {"status", 0}, {"count", 2}})
              .is_null());
    logs_.clear();
    auto r = call("sync_master_data_now");
    // The command reports success in all three cases, so the failures show only in the log lines
    // and the missing stamp.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, "Master data sync completed successfully");
    long failures = 0;
    for (const auto& l : logs_.lines()) failures += l.starts_with("[SmartSync] Failed to pull ") ? 1 : 0;
    EXPECT_EQ(failures, c.failed_lines);
    EXPECT_EQ(logs_.contains("[SmartSync] Master data sync complete!"), c.stamped);
    EXPECT_EQ(call("get_last_master_sync").value, c.stamped ? "0 seconds ago" : "Never synced");
    // Clears any armed failure that was not used up, such as the second drop, so that it cannot
    // reach the next case.
    ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
  }
}

TEST_F(MasterPrewarm, OnlyTheHundredNewestRowsOfALongTableAreStored) {
  Json records = Json::array();
  // Row i is stamped i seconds after midnight, so jp-150 gets 00:02:30 and jp-249 gets 00:04:09.
  // The newest hundred are therefore 150 to 249, and the zero-padded ids make text order match
  // number order.
  for (int i = 0; i < 250; ++i)
    records.push_back(Json{{"id", fmt::format("jp-{:03}", i)},
                           {"nama", fmt::format("Potongan {}", i)},
                           {"updatedAt", fmt::format("2025-01-01T00:{:02}:{:02}.000Z", i / 60, i % 60)}});
  seed("jenis-potongans", records);
  ASSERT_TRUE(call("sync_master_data_now").ok);
  auto stored = rows("SELECT id FROM jenis_potongans ORDER BY id");
  ASSERT_EQ(stored.size(), 100u);
  EXPECT_EQ(stored.front()["id"], "jp-150");
  EXPECT_EQ(stored.back()["id"], "jp-249");
  EXPECT_TRUE(logs_.contains("[SmartSync] Pulled 100 records from jenis_potongans (limit 100 latest)"));
}

TEST_F(MasterPrewarm, RowsTheStoreRefusesAreCountedPerTable) {
  // RAISE(ABORT) undoes only the insert that fired the trigger, so the refused row does not take
  // the good one with it.
  exec(
      "CREATE TRIGGER refuse_closed BEFORE INSERT ON bank_accounts WHEN NEW.nama_bank = 'TUTUP' "
      "BEGIN SELECT RAISE(ABORT, 'rekening ditutup'); END");
  seed("bank-accounts",
       Json::array({Json{{"id", "ba-1"}, {"namaBank", "BRI"}}, Json{{"id", "ba-2"}, {"namaBank", "TUTUP"}}}));
  ASSERT_TRUE(call("sync_master_data_now").ok);
  EXPECT_TRUE(logs_.contains("[SmartSync] Failed to upsert record to bank_accounts: "));
  EXPECT_TRUE(logs_.contains("[SmartSync] ⚠️ bank_accounts: 1/2 record GAGAL di-cache (lihat error di atas)"));
  // A table with a refused row gets the 1/2 warning in place of the usual "Pulled" line.
  EXPECT_FALSE(logs_.contains("from bank_accounts (limit"));
  EXPECT_EQ(rows("SELECT id FROM bank_accounts")[0]["id"], "ba-1");
}

}  // namespace
