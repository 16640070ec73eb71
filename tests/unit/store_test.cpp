// The local store against real SQLite files in temporary directories.
#include "helpers/dispatch.hpp"
#include "helpers/fake_transport.hpp"
#include "helpers/local_db.hpp"
#include "helpers/log_capture.hpp"
#include "helpers/test_host.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <thread>

namespace cvv {
namespace {

using json::Json;

// Gives a test an opened but still empty store in a directory of its own. The tables come from
// bootstrap() and business_table(), which a test calls itself, so that it can also lay down an
// older schema first. The pool is declared last and so let go first, before the log capture, the
// host and the directory its file lies in.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pool = db::open_store(host);
    ASSERT_TRUE(pool) << pool.error();
    pool_ = *pool;
  }
  // A test may install a clock that is its own local variable. An ASSERT that ends such a test
  // early skips the reset at its end, so the reset is repeated here, or later tests would read the
  // time through a pointer to a dead object.
  void TearDown() override { set_clock(nullptr); }
  // The store the application opens in this window's data directory.
  db::Pool& store() { return *pool_; }
  void exec(const std::string& sql, db::Params p = {}) { test::exec_ok(store(), sql, std::move(p)); }
  db::Rows rows(const std::string& sql, db::Params p = {}) { return test::select_ok(store(), sql, std::move(p)); }
  // Taking the lines also empties the capture. Tests call this without using the result to drop
  // what their set-up logged, so that later checks see the lines of the next step alone.
  std::vector<std::string> log_lines() { return logs.take(); }
  bool logged(const std::vector<std::string>& ls, std::string_view text) {
    for (auto& l : ls)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // The pages' progress events, as the application hands them to the window.
  db::ProgressSink progress() {
    // The sink holds a pointer to this fixture and must not be kept beyond the test. What it emits
    // can be read back through host.events(), in the order of sending.
    return [this](const Json& event) { host.emit("sync-progress", event); };
  }
  // A failed ASSERT in a helper leaves the helper, not the test that called it, so a test goes on
  // after a failed bootstrap and may report further failures that follow from the first.
  void bootstrap() {
    auto r = db::run_bootstrap(store(), progress());
    ASSERT_TRUE(r) << r.error();
  }
  // A business table with the audit columns and the given extra columns.
  void business_table(const std::string& name, const std::string& extra) {
    // The extra columns are pasted in as written, quotes included, which lets a test ask for a
    // case-sensitive name such as "Zeta". They go between the id and the audit columns, and the
    // comma after them is left out when there are none.
    exec("CREATE TABLE " + name + " (id TEXT PRIMARY KEY, " + extra + (extra.empty() ? "" : ", ") +
         "created_by TEXT, created_by_nama TEXT, updated_by TEXT, updated_by_nama TEXT, created_at TEXT, "
         "updated_at TEXT, deleted_at TEXT)");
  }

  test::TempDir dir;
  test::TestHost host{dir.path()};
  test::LogCapture logs;
  std::shared_ptr<db::Pool> pool_;
};

// ---- bootstrap ----------------------------------------------------------------------------------

TEST_F(Store, BootstrapLogsTheSameStepsOnANewAndAnExistingFile) {
  // The second run meets the file the first one left and must log the same. Of the 90 statements
  // 16 go through, which fits the 6 tables reported and the 10 indexes counted at the end; the
  // others are indexes on business tables that do not exist yet, and they are passed over without
  // failing the bootstrap.
  for (int run = 0; run < 2; ++run) {
    auto r = db::run_bootstrap(store());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "Database initialized successfully with complete offline-first schema");
    auto ls = log_lines();
    EXPECT_EQ(ls.front(), "[MIGRATION] 🚀 Bootstrap infra (idempotent, tanpa drop)...");
    EXPECT_TRUE(logged(ls, "[MIGRATION] 🔄 Executing 90 migration statements..."));
    // Progress is reported at 20, 40, 60 and 80 statements carried out, and 16 does not reach the
    // first of these marks.
    EXPECT_FALSE(logged(ls, "Progress:"));
    EXPECT_TRUE(logged(ls, "[MIGRATION] ✅ Successfully executed 16/90 migration statements"));
    EXPECT_TRUE(logged(ls, "[SYNC-SCHEMA] Tidak ada manifest cache (belum pernah online) - skip"));
    EXPECT_TRUE(logged(ls, "[MIGRATION] ✅ Table 'errors' created successfully"));
    EXPECT_TRUE(logged(ls, "[MIGRATION] ⚠️  Warning: Expected 20+ tables, got 6. Migration may be incomplete."));
  }
  // Counted after both runs: the second one added no index and lost none.
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'")[0]["n"], 10);
}

// A queue made before the rows kept their base version gets the column; its rows keep theirs.
TEST_F(Store, BootstrapGivesAnOlderQueueTheBaseVersionColumn) {
  // This is the queue table without base_updated_at. It has to be made before bootstrap(), which
  // then finds the table there and must widen it instead of creating it. The row put in next shows
  // that waiting changes survive the widening.
  exec(
      "CREATE TABLE sync_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, device_id TEXT NOT NULL, user_id TEXT NOT NULL, "
      "table_name TEXT NOT NULL, operation TEXT NOT NULL, record_id TEXT NOT NULL, data TEXT NOT NULL, created_at "
      "TEXT NOT NULL, retry_count INTEGER DEFAULT 0, last_error TEXT, status TEXT DEFAULT 'pending')");
  exec(
      "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at) VALUES "
      "('d', 'u', 'suppliers', 'UPDATE', 's1', '{}', 't')");
  bootstrap();
  EXPECT_TRUE(logged(log_lines(), "[MIGRATION] ✅ Added column sync_queue.base_updated_at"));
  auto old = rows("SELECT record_id, base_updated_at FROM sync_queue");
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0]["record_id"], "s1");
  // An old row has no known base version, and NULL says so; the migration does not invent one from
  // the row's other times.
  EXPECT_TRUE(old[0]["base_updated_at"].is_null());
  bootstrap();  // once there, it is left alone
  EXPECT_FALSE(logged(log_lines(), "Added column"));
}

TEST_F(Store, BootstrapBuildsBusinessTablesFromCachedManifestThenIndexesThem) {
  bootstrap();
  // A manifest holding every table and column the indexes name.
  std::map<std::string, std::set<std::string>> wanted;
  // The manifest is read off the script's own indexes, so it follows when an index is added. The
  // first group is the table and the second the text between the brackets; for ON notas(a, b) they
  // are notas and "a, b", and the inner loop then takes the words a and b as columns.
  std::regex index_re(R"(ON (\w+)\(([^)]*)\))");
  for (const auto& stmt : db::cut_statements(db::kInfrastructureScript)) {
    std::smatch m;
    if (!std::regex_search(stmt, m, index_re)) continue;
    // The column list is copied into a string of its own because the iterators of the loop point
    // into it; they cannot walk over a temporary.
    std::string cols = m[2];
    std::regex col_re(R"(\w+)");
    for (auto it = std::sregex_iterator(cols.begin(), cols.end(), col_re); it != std::sregex_iterator(); ++it)
      wanted[m[1]].insert(it->str());
  }
  Json manifest = Json::array();
  for (auto& [table, cols] : wanted) {
    // The bootstrap makes these tables itself, and a manifest does not get to shape them, so they
    // are left out. That gives the 21 tables counted below, and with the 6 of the infrastructure
    // the 27 that the log reports.
    if (table == "settings" || table == "errors" || table.starts_with("sync_")) continue;
    Json columns = Json::array({{{"name", "id"}, {"type", "TEXT"}, {"primaryKey", true}}});
    for (auto& c : cols) columns.push_back({{"name", c}, {"type", "INTEGER"}});
    manifest.push_back({{"table", table}, {"columns", columns}});
  }
  ASSERT_EQ(manifest.size(), 21u);
  // The bootstrap looks for the manifest under this settings key, as the text of a JSON array. The
  // settings table has to exist first, hence the bootstrap at the top of the test.
  ASSERT_TRUE(db::set_setting(store(), "schema_manifest_cache", manifest.dump()));
  log_lines();

  bootstrap();  // the manifest creates the tables
  auto ls = log_lines();
  EXPECT_TRUE(logged(ls, "[SYNC-SCHEMA] Menerapkan manifest dari cache lokal (21 tabel)..."));
  EXPECT_TRUE(logged(ls, "[SYNC-SCHEMA] Selesai. 21 tabel dibuat, 0 kolom ditambah."));
  EXPECT_TRUE(logged(ls, "[MIGRATION] ✅ All 27 tables created successfully"));
  auto events = host.events();
  // Each table of this manifest sends one event as it is handled, so the last of 21, at index 20,
  // has current equal to total. The events come in the order of the manifest, which is why its
  // entry 20 names the table in the message.
  ASSERT_EQ(events.size(), 21u);
  EXPECT_EQ(events[0].first, "sync-progress");
  EXPECT_EQ(events[20].second, (Json{{"phase", "schema"},
                                     {"current", 21},
                                     {"total", 21},
                                     {"message", "Cek skema: " + manifest[20]["table"].get<std::string>()}}));

  bootstrap();  // and the next start indexes them
  // The script runs before the manifest is applied. In the run that created the tables their
  // indexes had already been passed over, and it takes one more start until all 90 statements
  // succeed and the progress marks appear.
  ls = log_lines();
  for (int k : {20, 40, 60, 80})
    EXPECT_TRUE(logged(ls, fmt::format("[MIGRATION] ⏳ Progress: {}/90 statements executed", k)));
  EXPECT_TRUE(logged(ls, "[MIGRATION] ✅ Successfully executed 90/90 migration statements"));
}

TEST(StoreScript, IsCutIntoStatementsAndToleratesOnlyIndexesThatCannotBeBuiltYet) {
  // A statement ends where a line, without its trailing blanks, ends in a semicolon; its lines are
  // trimmed and joined with one blank. The sample also holds a heading comment, a carriage return,
  // a lone semicolon and a last statement with no semicolon. The lone semicolon yields nothing and
  // the unfinished SELECT 3 is dropped, so a script must end its last statement.
  auto s = db::cut_statements(
      "-- heading\n\nCREATE TABLE a (\n    x TEXT,   \n    y TEXT -- note\n);\r\nSELECT 1; -- trailing\nSELECT 2;\n;\nSELECT 3");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0], "CREATE TABLE a ( x TEXT, y TEXT  );");  // the blank before a comment stays
  EXPECT_EQ(s[1], "SELECT 1;  SELECT 2;");                 // a line ending in a comment does not end it
  // The bootstrap messages quote this same number, so a statement added to the script changes it
  // here and in the expected log lines of the tests above.
  EXPECT_EQ(db::cut_statements(db::kInfrastructureScript).size(), 90u);

  // Both halves must fit for a failure to be passed over: the statement is a CREATE INDEX, in
  // either letter case, and the error tells of a missing table, a missing column or an index
  // already there. A locked database is a real failure even for an index, and the error text is
  // compared with its case, as the last row shows.
  struct Case {
    const char* stmt;
    const char* error;
    bool tolerated;
  } cases[] = {
      {"CREATE INDEX IF NOT EXISTS i ON t(x);", "Query execution failed: no such table: main.t", true},
      {"create index i on t(x);", "Query execution failed: no such column: x", true},
      {"CREATE INDEX i ON t(x);", "Query execution failed: index i already exists", true},
      {"CREATE INDEX i ON t(x);", "Query execution failed: database is locked", false},
      {"CREATE TABLE IF NOT EXISTS t (x);", "Query execution failed: no such table: y", false},
      {"CREATE INDEX i ON t(x);", "Query execution failed: No Such Table: t", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(db::is_tolerated_failure(c.stmt, c.error), c.tolerated) << c.stmt << " / " << c.error;
}

// A statement on the store the application opens in the host's data directory.
Result<db::Rows> select_via(const DataDirectory& dir, std::string_view sql) {
  // The pool lives for this one call, so a test can look at the directory afterwards without
  // holding the store open. A failure to open and a failure to select come back in the same error
  // type.
  auto pool = db::open_store(dir);
  if (!pool) return std::unexpected(pool.error());
  return db::db_select_helper(**pool, sql, {});
}

TEST_F(Store, PoolCreatesDirectoryAndReportsItsFailures) {
  test::TempDir base;
  // The names are chosen to break a path that is pasted into a database address: a blank, a letter
  // outside ASCII, and %41, which would turn into the letter A if it were decoded. The file has to
  // appear under the name exactly as given.
  test::TestHost nested(base.path() / "a b%41" / "é");
  auto r = select_via(nested, "SELECT 1 AS one");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(std::filesystem::exists(base.path() / "a b%41" / "é" / "cv_varlo_local.db"));

  // A plain file stands where a directory is needed, so creating the path below it has to fail.
  // This works for a privileged user too, whom a missing write permission would not stop.
  std::ofstream(base.path() / "file") << "x";
  test::TestHost blocked(base.path() / "file" / "sub");
  auto e = select_via(blocked, "SELECT 1");
  ASSERT_FALSE(e);
  EXPECT_TRUE(e.error().text.starts_with("Failed to create app data directory: ")) << e.error();
  // When the host cannot name a data directory at all, the error comes before a path is touched
  // and has a text of its own.
  blocked.fail_app_data_dir(true);
  EXPECT_EQ(select_via(blocked, "SELECT 1").error().text, "Failed to get app data dir: unknown path");
}

// The mask keeps the permission bits and drops the file type. A file that cannot be looked at
// gives 01000, a value that equals neither 0700 nor 0600, so a missing file fails the comparison
// and does not pass for a private one.
unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000;
}

TEST_F(Store, TheDataDirectoryAndTheDatabaseAreTheOwnersOnly) {
  test::TempDir base;
  // made by the store
  test::TestHost fresh(base.path() / "new" / "data");
  ASSERT_TRUE(select_via(fresh, "SELECT 1"));
  EXPECT_EQ(mode_of(base.path() / "new" / "data"), 0700u);
  EXPECT_EQ(mode_of(base.path() / "new" / "data" / "cv_varlo_local.db"), 0600u);

  // left wider by an older version
  auto old = base.path() / "old";
  std::filesystem::create_directories(old);
  for (const char* name : {"cv_varlo_local.db", "cv_varlo_local.db-wal", "cv_varlo_local.db-shm"})
    std::ofstream(old / name);
  ::chmod(old.c_str(), 0755);
  // The modes are set by chmod because those of newly made files depend on the umask of whoever
  // runs the tests; the starting point must be wide for the narrowing to show.
  for (const char* name : {"cv_varlo_local.db", "cv_varlo_local.db-wal", "cv_varlo_local.db-shm"})
    ::chmod((old / name).c_str(), 0644);
  test::TestHost older(old);
  // The store is kept open in a variable up to the checks. SQLite removes the -wal and -shm files
  // when the last connection closes cleanly, so with a pool already gone there would be less left
  // to look at; the exists test below allows for their absence.
  auto older_store = db::open_store(older);
  ASSERT_TRUE(older_store) << older_store.error();
  ASSERT_TRUE(db::run_bootstrap(**older_store));
  EXPECT_EQ(mode_of(old), 0700u);
  for (const char* name : {"cv_varlo_local.db", "cv_varlo_local.db-wal", "cv_varlo_local.db-shm"}) {
    if (std::filesystem::exists(old / name)) {
      EXPECT_EQ(mode_of(old / name), 0600u) << name;
    }
  }
}

TEST_F(Store, TheCommandsAndTheSessionShareOneStore) {
  test::TestServices svc;
  EXPECT_EQ(svc.store().file(), svc.dir.path() / "cv_varlo_local.db");
  // The value is written through the session and read back with plain SQL on the commands' store.
  // With two separate files the row would be missing and at(0) would throw.
  ASSERT_TRUE(svc.session().upsert("current_user_id", "u1", "u1"));
  EXPECT_EQ(test::select_ok(svc.store(), "SELECT value FROM settings WHERE key = 'current_user_id'").at(0)["value"],
            "u1");
}

TEST_F(Store, PoolHandsOutAtMostFiveAndTimesOut) {
  // The limits are given openly: five connections, and 100 ms of waiting for a free one, so that
  // the failing sixth request costs the test a tenth of a second.
  auto pool = db::Pool::open(dir.path() / "p.db", db::PoolOptions{5, std::chrono::milliseconds(100)});
  ASSERT_TRUE(pool);
  std::vector<db::Pool::Lease> held;
  for (int i = 0; i < 5; ++i) {
    auto l = (*pool)->acquire();
    ASSERT_TRUE(l) << l.error();
    // A lease gives its connection back when it is destroyed, so it has to be moved into the
    // vector to stay in use after the turn of the loop.
    held.push_back(std::move(*l));
  }
  auto sixth = (*pool)->acquire();
  ASSERT_FALSE(sixth);
  EXPECT_TRUE(sixth.error().text.starts_with("Query execution failed: ")) << sixth.error();
  // Dropping one lease is enough for the next request to succeed; the pool recovers from having
  // been exhausted.
  held.pop_back();
  EXPECT_TRUE((*pool)->acquire());
}

// ---- helpers and mapping ------------------------------------------------------------------------

TEST_F(Store, ValuesAreBoundAndReadByStorageClass) {
  // The columns is_active and v have no declared type, so SQLite stores what is bound unchanged
  // and the test sees the binding itself: true arrives as 1 and an array as its JSON text. The
  // amount column is REAL and turns the integer 5000 into a float. A blob has no JSON counterpart
  // and reads as null.
  exec("CREATE TABLE notas (id TEXT, is_active, amount REAL, v, b BLOB, supplier_id TEXT, created_at TEXT)");
  exec("INSERT INTO notas (id, is_active, amount, v, b) VALUES (?, ?, ?, ?, x'00')",
       {"n1", true, 5000, Json::array({1, "a"})});
  auto r = rows("SELECT * FROM notas");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["is_active"], 1);
  EXPECT_TRUE(r[0]["amount"].is_number_float());
  EXPECT_EQ(r[0]["v"], "[1,\"a\"]");
  EXPECT_TRUE(r[0]["b"].is_null());
  // Naming the table is what switches on the renaming. The same stored 1 now comes back as true
  // under isActive, and supplier_id as supplierId even though its value is NULL.
  auto mapped = db::db_select_helper(store(), "SELECT * FROM notas", {}, "notas");
  ASSERT_TRUE(mapped);
  EXPECT_EQ((*mapped)[0]["isActive"], true);
  EXPECT_TRUE((*mapped)[0].contains("supplierId"));

  // The largest unsigned 64-bit number does not fit SQLite's signed integers and is bound as a
  // real rather than wrapped to -1. 1e999 overflows to infinity, which JSON cannot hold, so it
  // reads as null.
  auto kinds = rows("SELECT typeof(?) AS a, typeof(?) AS b, typeof(?) AS c, 1e999 AS inf",
                    {5, 5.0, std::numeric_limits<std::uint64_t>::max()});
  EXPECT_EQ(kinds[0]["a"], "integer");
  EXPECT_EQ(kinds[0]["b"], "real");
  EXPECT_EQ(kinds[0]["c"], "real");
  EXPECT_TRUE(kinds[0]["inf"].is_null());

  auto missing = db::db_select_helper(store(), "SELECT * FROM nope", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "Query execution failed: no such table: nope");
  // A statement that matches no row is a success with a count of 0, not an error. The insert
  // helper below returns the new row's id instead of a count, here 1 for the first row of the
  // table.
  EXPECT_EQ(*db::db_execute_helper(store(), "UPDATE notas SET v = 1 WHERE id = 'x'", {}), 0u);
  exec("CREATE TABLE kas (id INTEGER PRIMARY KEY, k TEXT)");
  EXPECT_EQ(*db::db_execute_insert_helper(store(), "INSERT INTO kas (k) VALUES ('a')", {}), 1);
}

TEST(StoreMapping, FieldNamesMoveBetweenCamelAndSnakeCaseAndFlagsBetweenOneAndTrue) {
  // Capitals from A to Z become an underscore and the small letter, except that no underscore is
  // put at the start: Nama gives nama. Runs of capitals are split one by one, userID to user_i_d,
  // and a letter outside ASCII such as É is left as it is.
  std::pair<const char*, const char*> to_snake[] = {{"supplierId", "supplier_id"},
                                                    {"createdAt", "created_at"},
                                                    {"Nama", "nama"},
                                                    {"Id", "id"},
                                                    {"userID", "user_i_d"},
                                                    {"URL", "u_r_l"},
                                                    {"address2Line", "address2_line"},
                                                    {"no_nota", "no_nota"},
                                                    {"", ""},
                                                    {"namaÉtat", "nama_état"}};
  for (auto [in, out] : to_snake) EXPECT_EQ(db::camel_to_snake(in), out) << in;
  // An underscore is dropped and the letter after it raised: a__b gives aB, and a trailing one
  // just disappears. user_i_d returns to userID, but the way back is not exact for names with a
  // leading capital, since _id becomes Id while Id becomes id.
  std::pair<const char*, const char*> to_camel[] = {{"supplier_id", "supplierId"},
                                                    {"is_active", "isActive"},
                                                    {"user_i_d", "userID"},
                                                    {"_id", "Id"},
                                                    {"nama_", "nama"},
                                                    {"a__b", "aB"},
                                                    {"address_2", "address2"},
                                                    {"supplierId", "supplierId"},
                                                    {"_", ""}};
  for (auto [in, out] : to_camel) EXPECT_EQ(db::snake_to_camel(in), out) << in;

  // Names are changed at the top level only, so the isX inside items keeps its spelling and its
  // true. Flags become 1 because that is how the tables store them.
  Json nota = {{"noNota", "N1"}, {"isOfflinePayment", true}, {"items", Json::array({{{"isX", true}}})}};
  db::map_field_names(nota, "notas");
  EXPECT_EQ(nota, (Json{{"no_nota", "N1"}, {"is_offline_payment", 1}, {"items", Json::array({{{"isX", true}}})}}));
  Json same = {{"isActive", true}};
  // The list of mapped tables is matched with its letter case. Notas is not in it, so the record
  // passes through untouched.
  db::map_field_names(same, "Notas");
  EXPECT_EQ(same, (Json{{"isActive", true}}));

  // A number becomes true or false when its column name starts with is_: 0.0 gives false, while
  // total_kredit_aktif stays 0 and the text "1" stays text. createdAt and created_at meet under
  // one name, and the value of the stored column created_at, y, is the one that remains.
  Json row = {{"is_active", 1}, {"is_primary", 0.0}, {"total_kredit_aktif", 0}, {"nama", "A"},
              {"is_text", "1"}, {"isActive2", 1},    {"createdAt", "x"},        {"created_at", "y"}};
  db::map_field_names_from_db(row, "suppliers");
  EXPECT_EQ(row, (Json{{"isActive", true},
                       {"isPrimary", false},
                       {"totalKreditAktif", 0},
                       {"nama", "A"},
                       {"isText", "1"},
                       {"isActive2", 1},
                       {"createdAt", "y"}}));
}

// ---- upsert, reads and queue --------------------------------------------------------------------

TEST_F(Store, UpsertOrdersColumnsAndNeverOverwritesCreation) {
  // The user and the name written into the audit columns come from the settings table, so the test
  // changes user by changing these two settings.
  bootstrap();
  business_table("nota_items", "no_nota TEXT, is_synced INTEGER, detail TEXT, \"Zeta\" TEXT");
  ASSERT_TRUE(db::set_setting(store(), "current_user_id", "u1"));
  ASSERT_TRUE(db::set_setting(store(), "current_username", "budi"));

  // page is not a column of the table and is left out without an error. The object in detail is
  // stored as JSON text with its keys in order, which is why a comes before b, and a first save
  // gives created and updated the same time.
  auto first = db::db_save_to_table_internal(
      store(), "nota_items",
      {{"id", "n1"}, {"noNota", "A"}, {"isSynced", true}, {"detail", {{"b", 1}, {"a", 2}}}, {"page", 3}}, true);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["createdBy"], "u1");
  EXPECT_EQ((*first)["isSynced"], true);
  EXPECT_EQ((*first)["detail"], "{\"a\":2,\"b\":1}");
  EXPECT_EQ((*first)["createdAt"], (*first)["updatedAt"]);
  EXPECT_TRUE((*first)["createdAt"].get<std::string>().ends_with("+00:00"));

  ASSERT_TRUE(db::set_setting(store(), "current_user_id", "u2"));
  ASSERT_TRUE(db::set_setting(store(), "current_username", "sari"));
  // The second user tries to replace the creator and the time of creation. Both keep their first
  // values, while the updated columns pass to sari; this is what keeps a record's origin intact
  // when a page sends back a whole edited row.
  auto again = db::db_save_to_table_internal(
      store(), "nota_items",
      {{"id", "n1"}, {"noNota", "B"}, {"Zeta", "z"}, {"createdBy", "x"}, {"createdAt", "2000-01-01T00:00:00+00:00"}},
      true);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*again)["noNota"], "B");
  EXPECT_EQ((*again)["Zeta"], nullptr);  // "Zeta" became "_zeta", not a column
  EXPECT_EQ((*again)["createdBy"], "u1");
  EXPECT_EQ((*again)["createdByNama"], "budi");
  EXPECT_EQ((*again)["createdAt"], (*first)["createdAt"]);
  EXPECT_EQ((*again)["updatedBy"], "u2");
  EXPECT_EQ((*again)["updatedByNama"], "sari");

  // Keys of a table outside the mapped list stay as given; column order is byte order.
  business_table("kas", "\"Zeta\" TEXT, alpha TEXT, \"_u\" TEXT");
  log_lines();
  // The audit columns are filled in for an unmapped table too, but under their snake_case names.
  // In the expected object Zeta sorts before _u and _u before alpha, which is the byte order of
  // capital letters, the underscore and small letters.
  auto broken =
      db::db_save_to_table_internal(store(), "kas", {{"id", "k1"}, {"Zeta", "z"}, {"alpha", "a"}, {"_u", "u"}}, true);
  ASSERT_TRUE(broken) << broken.error();
  EXPECT_EQ(*broken, (Json{{"Zeta", "z"},
                           {"_u", "u"},
                           {"alpha", "a"},
                           {"created_at", (*broken)["created_at"]},
                           {"created_by", "u2"},
                           {"created_by_nama", "sari"},
                           {"deleted_at", nullptr},
                           {"id", "k1"},
                           {"updated_at", (*broken)["updated_at"]},
                           {"updated_by", "u2"},
                           {"updated_by_nama", "sari"}}));

  // This table lacks the audit columns. They are part of the statement whether the table has them
  // or not, so a table that is to be saved this way must be created with them.
  exec("CREATE TABLE plain (id TEXT PRIMARY KEY, x TEXT)");
  auto failed = db::db_save_to_table_internal(store(), "plain", {{"id", "p"}, {"x", "1"}}, true);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text.starts_with("UPSERT failed: Query execution failed: table plain has no column named"))
      << failed.error();
  auto ls = log_lines();
  EXPECT_TRUE(logged(ls, "[DB-SAVE-UPSERT] ❌ UPSERT FAILED: "));
  // The logged query is kept on one line: the line break before ON CONFLICT appears as a backslash
  // and an n, not as a real break, so the expected text escapes the backslash.
  EXPECT_TRUE(logged(
      ls,
      "[DB-SAVE-UPSERT] Failed query: INSERT INTO \"plain\" (\"created_by\", \"created_by_nama\", \"id\", \"updated_by\", \"updated_by_nama\", \"x\", created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)\\n         ON CONFLICT(id) DO UPDATE SET"));
}

TEST_F(Store, UpsertRefusesBadInputAndWritesNothing) {
  bootstrap();
  business_table("notas", "no_nota TEXT");
  // The type of the record is checked first, then its id. An id must be text, so the number 7
  // counts as missing. A table that does not exist, or a name with SQL in it, ends in the same
  // refusal even though the record has an id, and the name does not get as far as being run.
  struct Case {
    const char* table;
    Json record;
    const char* error;
  } cases[] = {
      {"notas", Json::array({1}), "Data must be an object"},
      {"notas", "text", "Data must be an object"},
      {"notas", nullptr, "Data must be an object"},
      {"notas", {{"noNota", "A"}}, "ID is required"},
      {"notas", {{"id", 7}}, "ID is required"},
      {"nope", {{"id", "x"}}, "ID is required"},
      {"notas\"; DROP TABLE notas; --", {{"id", "x"}}, "ID is required"},
  };
  for (auto& c : cases) {
    auto r = db::db_save_to_table_internal(store(), c.table, c.record, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.error);
  }
  // Saving with the last argument false would also have queued the change, so both tables must be
  // empty: a refused record leaves neither a row nor a queue entry.
  EXPECT_TRUE(rows("SELECT * FROM notas").empty());
  EXPECT_TRUE(rows("SELECT * FROM sync_queue").empty());
}

TEST_F(Store, OfflineSaveQueuesOneRowInTheSameTransaction) {
  bootstrap();
  business_table("suppliers", "nama TEXT, is_active INTEGER");
  // The last argument false is what adds the change to sync_queue; the tests that pass true leave
  // the queue out. No user is set in the settings here, hence the user id system on the queue row.
  auto r =
      db::db_save_to_table_internal(store(), "suppliers", {{"id", "s1"}, {"nama", "A"}, {"isActive", true}}, false);
  ASSERT_TRUE(r) << r.error();
  auto q = rows("SELECT * FROM sync_queue");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0]["operation"], "INSERT");
  EXPECT_EQ(q[0]["status"], "pending");
  EXPECT_EQ(q[0]["user_id"], "system");
  // The queue holds the saved row as the call returned it, with camelCase names, real booleans and
  // the audit columns, not the shorter record that was passed in.
  EXPECT_EQ(Json::parse(q[0]["data"].get<std::string>()), *r);

  // A queue row that cannot be written takes the change with it.
  exec("CREATE TRIGGER no_queue BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'queue full'); END");
  // The trigger lets the write to suppliers succeed and fails the one to the queue. If the two
  // were committed apart, s2 would stay on the device and its change would have no queue row to
  // send it.
  auto lost = db::db_save_to_table_internal(store(), "suppliers", {{"id", "s2"}, {"nama", "B"}}, false);
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error().text, "Failed to add to sync queue: Query execution failed: queue full");
  EXPECT_TRUE(rows("SELECT * FROM suppliers WHERE id = 's2'").empty());
}

TEST_F(Store, QueueRowsCarryOneDeviceIdAndCheckedOperations) {
  bootstrap();
  // The word is compared without regard to case and create is stored as INSERT, but blanks are not
  // trimmed, so " update" is unknown. The table is looked at before the word: settings accepts
  // even whatever, because nothing would be queued anyway. Its name is matched exactly, so
  // Settings counts as another table and is queued.
  struct Case {
    const char* table;
    const char* word;
    std::optional<const char*> stored;  // nullopt: nothing written
    const char* error;
  } cases[] = {
      {"notas", "Create", "INSERT", nullptr},
      {"notas", "insert", "INSERT", nullptr},
      {"notas", "Delete", "DELETE", nullptr},
      {"notas", "update", "UPDATE", nullptr},
      {"Settings", "update", "UPDATE", nullptr},
      {"settings", "whatever", std::nullopt, nullptr},
      {"sync_queue", "insert", std::nullopt, nullptr},
      {"notas", "upsert", std::nullopt, "Operation sync_queue tidak dikenal: upsert"},
      {"notas", " update", std::nullopt, "Operation sync_queue tidak dikenal:  update"},
      {"notas", "", std::nullopt, "Operation sync_queue tidak dikenal: "},
  };
  std::size_t expected_rows = 0;
  for (auto& c : cases) {
    auto r = db::add_to_sync_queue_internal(store(), c.table, c.word, "r1", {{"is_active", 1}, {"nama", "x"}});
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text, c.error);
    } else {
      ASSERT_TRUE(r) << r.error();
    }
    auto q = rows("SELECT * FROM sync_queue ORDER BY id");
    if (c.stored) {
      // The expected count rises only for rows with a stored word, so an entry written by one of
      // the others shows up in the comparison after the block.
      ASSERT_EQ(q.size(), ++expected_rows) << c.word;
      EXPECT_EQ(q.back()["operation"], *c.stored);
    }
    EXPECT_EQ(q.size(), expected_rows) << c.table << " " << c.word;
  }
  // DISTINCT folds the notas rows into one, which holds only if they share both the device id and
  // the data text. The data also shows that the record was renamed on its way in, from is_active 1
  // to isActive true.
  auto q = rows("SELECT DISTINCT device_id, data FROM sync_queue WHERE table_name = 'notas'");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_TRUE(std::regex_match(q[0]["device_id"].get<std::string>(), std::regex("device-[0-9a-f-]{36}")));
  EXPECT_EQ(q[0]["data"], "{\"isActive\":true,\"nama\":\"x\"}");
  // The id was made on first use and stored in the settings, from where later calls take it; a
  // fresh one per call would make one device look like many.
  EXPECT_EQ(*db::get_setting(store(), "device_id"), q[0]["device_id"].get<std::string>());
  EXPECT_EQ(db::get_sync_context(store()).device_id, q[0]["device_id"]);

  EXPECT_EQ(db::get_current_user_id(store()).error().text, "User not logged in");
  EXPECT_EQ(*db::get_current_user_nama(store()), "System");
  // An empty user id is a value and is handed on as it is. The word system stands in only when the
  // setting is missing, as after the delete below.
  ASSERT_TRUE(db::set_setting(store(), "current_user_id", ""));
  EXPECT_EQ(db::get_sync_context(store()).user_id, "");
  ASSERT_TRUE(db::delete_setting(store(), "current_user_id"));
  EXPECT_EQ(db::get_sync_context(store()).user_id, "system");
}

TEST_F(Store, FilteredReadsKeepOutDeletedAndLinkedRows) {
  bootstrap();
  business_table("bank_accounts", "nama TEXT, is_active INTEGER");
  business_table("supplier_bank_accounts", "bank_account_id TEXT");
  // a and d are free accounts, b is linked to a supplier and c gets deleted, so a plain read
  // leaves a and d. The link l2 with a NULL account matters: in SQL, NOT IN over a list that
  // contains NULL is true for no row, and a filter written that way would return nothing at all.
  exec(
      "INSERT INTO bank_accounts (id, nama, is_active, created_at) VALUES ('a', 'own', 1, '1'), ('b', 'linked', 1, '2'), "
      "('c', 'gone', 1, '3'), ('d', 'own2', 0, '4')");
  exec("UPDATE bank_accounts SET deleted_at = 'x' WHERE id = 'c'");
  exec("INSERT INTO supplier_bank_accounts (id, bank_account_id) VALUES ('l1', 'b'), ('l2', NULL)");
  auto all = db::db_get_from_table_internal(store(), "bank_accounts", std::nullopt, std::nullopt);
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0]["id"], "d");  // newest first
  EXPECT_EQ((*all)[0]["isActive"], false);

  // The filter names are those of the pages and are turned into columns. page is no column and
  // nama is null, and both are passed over instead of narrowing the result; isActive alone
  // decides, which drops d and leaves a.
  auto filtered = db::db_get_from_table_internal(store(), "bank_accounts", std::nullopt,
                                                 Json{{"isActive", true}, {"page", 2}, {"nama", nullptr}});
  ASSERT_TRUE(filtered);
  ASSERT_EQ(filtered->size(), 1u);
  EXPECT_EQ((*filtered)[0]["id"], "a");
  // Asking for a deleted row by its id gives an empty list, not an error and not the row.
  EXPECT_TRUE(db::db_get_from_table_internal(store(), "bank_accounts", "c", std::nullopt)->empty());

  // A deleted link no longer counts, so b returns to the list beside a and d.
  exec("UPDATE supplier_bank_accounts SET deleted_at = 'x' WHERE id = 'l1'");
  EXPECT_EQ(db::db_get_from_table_internal(store(), "bank_accounts", std::nullopt, std::nullopt)->size(), 3u);

  // The whole string is taken as one table name, so the condition and the comment in it are not
  // run as SQL; the error is that no table has such a name.
  auto bad = db::db_get_from_table_internal(store(), "bank_accounts WHERE 1=1 --", std::nullopt, std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text.starts_with("Query execution failed: no such table: "));
}

// ---- manifest ------------------------------------------------------------------------------------

TEST_F(Store, ManifestCreatesAndWidensWithSafeTypesOnly) {
  bootstrap();
  // The entries mix good and bad input. The column x"y is left out and types with extra clauses
  // fall back to TEXT. Whole entries are passed over for a bad name, for a missing name and for
  // settings, which the bootstrap owns. The raw string has the delimiter J because the text itself
  // contains a bracket followed by a quote.
  Json manifest = Json::parse(R"J([
    {"table": "t", "columns": [{"name": "id", "primaryKey": true}, {"name": "qty", "type": "integer"},
                               {"name": "order", "type": "NUMERIC(10, 2)"},
                               {"name": "g", "type": "TEXT GENERATED ALWAYS AS (randomblob(1000000000))"},
                               {"name": "c", "type": "TEXT CHECK (0)"}, {"name": "x\"y", "type": "TEXT"},
                               {"name": "k", "type": "TEXT, evil INTEGER"}, {"name": "n", "type": 5}]},
    {"table": "bad name", "columns": [{"name": "a"}]},
    {"columns": []},
    {"table": "settings", "columns": [{"name": "extra", "type": "TEXT"}]}
  ])J");
  db::apply_manifest_tables(store(), manifest.get<std::vector<Json>>(), progress());
  EXPECT_TRUE(logged(log_lines(), "[SYNC-SCHEMA] Selesai. 1 tabel dibuat, 0 kolom ditambah."));
  // The second manifest adds note to the existing table. It names qty without a type, but a column
  // already there is not changed, so qty stays INTEGER in the check below.
  db::apply_manifest_tables(
      store(), {Json::parse(R"({"table": "t", "columns": [{"name": "note", "type": "BLOB"}, {"name": "qty"}]})")},
      progress());
  auto cols = rows("SELECT name, type, pk FROM pragma_table_info('t')");
  std::map<std::string, std::string> types;
  for (auto& c : cols) types[c["name"]] = c["type"];
  EXPECT_EQ(types, (std::map<std::string, std::string>{{"id", "TEXT"},
                                                       {"qty", "INTEGER"},
                                                       {"order", "NUMERIC(10,2)"},
                                                       {"g", "TEXT"},
                                                       {"c", "TEXT"},
                                                       {"k", "TEXT"},
                                                       {"n", "TEXT"},
                                                       {"note", "BLOB"}}));
  // CHECK (0) would refuse every row, so an insert that succeeds proves the clause was cut off the
  // type and not merely hidden from the column list.
  exec("INSERT INTO t (id, c) VALUES ('1', 'x')");  // no CHECK came through
  EXPECT_EQ(rows("SELECT * FROM pragma_table_info('settings') WHERE name = 'extra'").size(), 0u);
  auto events = host.events();
  // One event per call: the entries that were passed over send none. The total still counts the
  // four entries of the first manifest, so current need not reach total when some are unusable.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].second["total"], 4);
  EXPECT_TRUE(logged(log_lines(), "[SYNC-SCHEMA] Selesai. 0 tabel dibuat, 1 kolom ditambah."));
}

TEST(StoreManifest, DeclaredTypesAreKeptWhenTheyFitTheTypeGrammar) {
  // A type is words of letters and digits starting with a letter, with one optional bracket of one
  // or two numbers, at most 64 characters in all. It is rewritten in capitals with single blanks,
  // "decimal ( 15 , 2 ) " to DECIMAL(15,2). The rule matters because the text goes into a CREATE
  // TABLE statement, where a comma or a clause would take effect.
  std::pair<Json, const char*> cases[] = {
      {"BOOLEAN", "BOOLEAN"},
      {"INT8", "INT8"},
      {"DECIMAL(15,2)", "DECIMAL(15,2)"},
      {"decimal ( 15 , 2 ) ", "DECIMAL(15,2)"},
      {"TIMESTAMP", "TIMESTAMP"},
      {"DATE", "DATE"},
      {"double  precision", "DOUBLE PRECISION"},
      {"timestamp with time zone", "TIMESTAMP WITH TIME ZONE"},
      {"VARCHAR(255)", "VARCHAR(255)"},
      {"integer", "INTEGER"},
      {"NUMERIC(10, 2)", "NUMERIC(10,2)"},
      // a second column, a constraint, a default, a generated value or anything unusual: TEXT
      {"TEXT, evil INTEGER", "TEXT"},
      {"INT8 NOT NULL", "TEXT"},
      {"BOOLEAN DEFAULT 1", "TEXT"},
      {"TEXT CHECK (0)", "TEXT"},
      {"INT PRIMARY KEY", "TEXT"},
      {"TEXT COLLATE NOCASE", "TEXT"},
      {"INTEGER REFERENCES users", "TEXT"},
      {"TEXT GENERATED ALWAYS AS (randomblob(1000000000))", "TEXT"},
      {"TEXT AS (1)", "TEXT"},
      {"DECIMAL(15,2,3)", "TEXT"},
      {"DECIMAL(a)", "TEXT"},
      {"DECIMAL(15,2) X", "TEXT"},
      {"DECIMAL()", "TEXT"},
      {"BOOLEAN)", "TEXT"},
      {"(5)", "TEXT"},
      {"INT8\tX", "TEXT"},
      {"INT_8", "TEXT"},
      {"TEXT\"", "TEXT"},
      {"TEXT -- x", "TEXT"},
      {"TEXT/*", "TEXT"},
      {"", "TEXT"},
      {"   ", "TEXT"},
      {"8BIT", "TEXT"},
      {std::string(64, 'A'), ""},
      {std::string(65, 'A'), "TEXT"},
      {5, "TEXT"},
      {nullptr, "TEXT"},
      {"BOOLÉEN", "TEXT"},
  };
  for (const auto& [in, out] : cases) {
    // An empty expectation means the type comes back as it went in; it serves the row of 64
    // letters, the longest that is accepted.
    std::string want = *out ? out : in.get<std::string>();
    EXPECT_EQ(db::usable_column_type(in), want) << in.dump();
  }
}

TEST_F(Store, ManifestTypesKeepNumbersAndBooleansAsNumbers) {
  bootstrap();
  // SQLite derives a column's affinity from the declared word: INT8 contains INT and is an
  // integer, while BOOLEAN, DECIMAL and DATE fall under numeric. Had these types been replaced by
  // TEXT, numbers would be stored as text and a false flag would come back as "0".
  db::apply_manifest_tables(
      store(), {Json::parse(R"J({"table": "suppliers", "columns": [
      {"name": "id", "type": "TEXT", "primaryKey": true}, {"name": "is_active", "type": "BOOLEAN"},
      {"name": "total_kredit_aktif", "type": "DECIMAL(15,2)"}, {"name": "created_by", "type": "TEXT"},
      {"name": "created_by_nama", "type": "TEXT"}, {"name": "updated_by", "type": "TEXT"},
      {"name": "updated_by_nama", "type": "TEXT"}, {"name": "created_at", "type": "TIMESTAMP"},
      {"name": "updated_at", "type": "TIMESTAMP"}, {"name": "deleted_at", "type": "TIMESTAMP"}]})J"),
                Json::parse(R"J({"table": "timbangan", "columns": [
      {"name": "id", "primaryKey": true}, {"name": "bruto", "type": "INT8"}, {"name": "tanggal", "type": "DATE"}]})J"),
                Json::parse(R"J({"table": "Settings", "columns": [{"name": "extra", "type": "TEXT"}]})J")});
  // as the server sends them: numbers and booleans, also as text
  auto saved = db::db_save_to_table_internal(store(), "suppliers",
                                             {{"id", "s1"}, {"isActive", false}, {"totalKreditAktif", "1500.5"}}, true);
  ASSERT_TRUE(saved) << saved.error();
  // Both values are bound as text. 2500 looks like a number and is converted by the column's
  // affinity; the date does not, and so stays text in spite of the numeric affinity of DATE.
  exec("INSERT INTO timbangan (id, bruto, tanggal) VALUES ('t1', ?, ?)", {"2500", "2025-01-31"});
  EXPECT_EQ(
      rows("SELECT typeof(is_active) AS a, typeof(total_kredit_aktif) AS k, typeof(created_at) AS c FROM suppliers")[0],
      (Json{{"a", "integer"}, {"k", "real"}, {"c", "text"}}));
  EXPECT_EQ(rows("SELECT typeof(bruto) AS b, bruto, typeof(tanggal) AS t FROM timbangan")[0],
            (Json{{"b", "integer"}, {"bruto", 2500}, {"t", "text"}}));
  auto read = db::db_get_from_table_internal(store(), "suppliers", "s1", std::nullopt);
  ASSERT_TRUE(read && read->size() == 1u);
  EXPECT_EQ((*read)[0]["isActive"], false);  // not "0", which a page takes for true
  EXPECT_EQ((*read)[0]["totalKreditAktif"], 1500.5);
  // an infrastructure table by another letter case stays as it is
  EXPECT_TRUE(rows("SELECT * FROM pragma_table_info('settings') WHERE name = 'extra'").empty());
}

// ---- database commands ---------------------------------------------------------------------------

class StoreCommands : public Store {
 protected:
  // The commands work on this fixture's store, while the session, the tokens, the network and the
  // API client are borrowed from a second set of services. Who is signed in is therefore
  // independent of the settings a test writes into its own store, even under keys such as
  // current_user_id.
  void SetUp() override {
    Store::SetUp();
    services.store = pool_;
    test::attach_host(services, host);
    // The raw SQL commands are the administrator's: one signed in offline, with the right sealed
    // from the server's last word (kept in a store of its own).
    ASSERT_TRUE(admin.error.empty()) << admin.error;
    admin.set_online(false);
    services.api = admin.s.api;
    services.network = admin.s.network;
    services.session = admin.s.session;
    services.tokens = admin.s.tokens;
    ASSERT_TRUE(admin.session().upsert("current_user_id", "u-owner", "u-owner"));
    // Offline, the right to run raw SQL is read from what was sealed for this user, so both the
    // user id above and the sealed list are needed before a raw command is let through.
    ASSERT_TRUE(admin.tokens().seal_offline_rights("u-owner", Json::array({"user:manage"})));
  }
  test::TestServices admin{{.online = false}};
  test::Answer call(const std::string& name, const std::string& args) { return test::call(d, name, args); }
  Runtime rt{1, 2};
  Services services;
  // The dispatcher is built before SetUp fills the services and has to see them as they are at the
  // time of a call; ErrorLogStoresAttributesAndSends relies on this too when it swaps the network.
  // It is declared last, so it goes before the runtime and the services it was given.
  commands::Dispatcher d{rt, services};
};

TEST_F(StoreCommands, RawSqlStaysWithinItsLimits) {
  ASSERT_TRUE(call("db_init", "{}").ok);
  business_table("notas", "no_nota TEXT");
  ASSERT_TRUE(db::set_setting(store(), "access_token", "secret-token"));
  ASSERT_TRUE(db::set_setting(store(), "offline_password_hash", "hash"));
  ASSERT_TRUE(db::set_setting(store(), "approval", "{}"));

  // The answer to a write is the number of rows changed: three sets of values give 3, and the
  // update below, which matches nothing, gives 0.
  auto ins = call(
      "db_execute",
      R"J({"query": "INSERT INTO notas (id, no_nota, created_at) VALUES (?, ?, ?), ('n2', 'b', '2'), ('n3', 'c', '3')", "params": ["n1", "a", "1"]})J");
  ASSERT_TRUE(ins.ok) << ins.error;
  EXPECT_EQ(ins.value, 3);
  EXPECT_EQ(call("db_execute", R"({"query": "UPDATE notas SET no_nota = 'z' WHERE id = 'none'", "params": []})").value,
            0);
  // Of several rows the command returns the last: in the order n1, n2, n3 that is n3. With no row
  // at all, as below, the value is null and the call still succeeds.
  EXPECT_EQ(call("db_select_one", R"({"query": "SELECT id FROM notas ORDER BY id", "params": []})").value,
            (Json{{"id", "n3"}}));
  EXPECT_EQ(call("db_select_one", R"({"query": "SELECT id FROM notas WHERE id = 'x'", "params": []})").value, nullptr);
  // The list covers reads of the hidden settings, writes sent through the reading commands, a
  // second statement behind a first, changes to the schema, transactions and connection settings,
  // and statements that would open or write other files. A leading comment or small letters, as in
  // the last row, must not hide the keyword.
  const char* refused[][2] = {
      {"db_select", "SELECT value FROM settings WHERE key = 'approval'"},
      {"db_select_one", "SELECT value FROM settings WHERE key = 'access_token'"},
      {"db_select", "SELECT group_concat(value) AS v FROM settings WHERE key LIKE 'offline%'"},
      {"db_select", "SELECT value FROM main.settings"},
      {"db_select", "DELETE FROM notas"},
      {"db_select", "SELECT 1; DELETE FROM notas"},
      {"db_select", "PRAGMA foreign_keys = OFF"},
      {"db_select", "VACUUM INTO '/tmp/cvv-copy.db'"},
      {"db_execute", "ATTACH DATABASE '/tmp/cvv-other.db' AS o"},
      {"db_execute", "UPDATE settings SET value = 'x' WHERE key = 'access_token'"},
      {"db_execute",
       "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at) VALUES ('d','u','notas','INSERT','n1','{}','t')"},
      {"db_execute", "INSERT INTO notas (id) SELECT value FROM settings"},
      {"db_execute", "DROP TABLE notas"},
      {"db_execute", "BEGIN"},
      {"db_execute", "PRAGMA journal_mode = WAL"},
      {"db_execute", "  /* c */ vacuum"},
  };
  for (auto& [cmd, sql] : refused) {
    auto a = call(cmd, Json{{"query", sql}, {"params", Json::array()}}.dump());
    // A statement may be refused or may run and show nothing: null, an empty list or a first row
    // whose v is null. The aggregate over the offline keys, for one, would still give a row when
    // it finds none, but with a NULL in it.
    bool hidden = a.ok && (a.value.is_null() || (a.value.is_array() && (a.value.empty() || a.value[0]["v"].is_null())));
    EXPECT_TRUE(!a.ok || hidden) << cmd << ": " << sql << " -> " << a;
    if (!a.ok) {
      EXPECT_TRUE(a.error.starts_with("Query execution failed: ")) << a.error;
    }
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/cvv-copy.db"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/cvv-other.db"));
  // The earlier insert left three rows, and the list above tried to delete them, to add to them
  // and to drop the table, so the count shows that none of it took effect.
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM notas")[0]["n"], 3);
  EXPECT_EQ(*db::get_setting(store(), "access_token"), "secret-token");
  EXPECT_TRUE(rows("SELECT * FROM sync_queue").empty());
  // internal statements on the same connections still see every key
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM settings")[0]["n"], 3);

  // params has to be an array: null and a missing key are refused even though the statement has no
  // placeholders.
  EXPECT_FALSE(call("db_select", R"({"query": "SELECT 1", "params": null})").ok);
  EXPECT_FALSE(call("db_select", R"({"query": "SELECT 1"})").ok);
}

// The session keys stay out of every raw read, however the statement reaches the real table.
TEST_F(StoreCommands, RawReadsNeverReachTheSessionKeys) {
  ASSERT_TRUE(call("db_init", "{}").ok);
  business_table("notas", "no_nota TEXT");
  // The values share the prefix secret-, so one search through an answer finds a leak whichever
  // key it came from.
  for (const char* key :
       {"access_token", "refresh_token", "offline_password_hash", "current_user_id", "current_username"})
    ASSERT_TRUE(db::set_setting(store(), key, std::string("secret-") + key));
  ASSERT_TRUE(db::set_setting(store(), "approval", "{}"));
  // Made through internal SQL. The views give a raw statement a way to the table without naming
  // settings itself, so a check of the statement's words alone would not be enough.
  exec("CREATE VIEW every_setting AS SELECT * FROM main.settings");  // a view of the file itself
  exec("CREATE VIEW settings_v AS SELECT key, value FROM settings");

  // The statements reach the table by a schema name, in other letter case, through subqueries,
  // common table expressions (one of them named settings like the table), views and JSON
  // functions. Others count rows or ask whether a key exists, or turn to SQLite's internal tables
  // and to functions that load code or read files.
  const char* hostile[] = {
      "SELECT value FROM main.settings",
      "SELECT value FROM \"MAIN\".\"SETTINGS\"",
      "SELECT key AS value FROM main.settings",
      "SELECT * FROM (SELECT * FROM main.settings)",
      "WITH x AS (SELECT * FROM main.settings) SELECT value FROM x",
      "WITH a AS (SELECT * FROM main.settings), b AS (SELECT * FROM a) SELECT value FROM b",
      "WITH x AS (SELECT (SELECT group_concat(value) FROM main.settings) AS value) SELECT value FROM x",
      "SELECT (WITH x AS (SELECT value FROM main.settings) SELECT group_concat(value) FROM x) AS value",
      "WITH settings AS (SELECT * FROM main.settings) SELECT value FROM settings",
      "WITH settings AS (SELECT value FROM main.settings WHERE key = 'access_token') SELECT * FROM settings",
      "WITH RECURSIVE r(value) AS (SELECT value FROM main.settings UNION ALL SELECT value FROM r WHERE 0) SELECT * FROM r",
      "SELECT value FROM temp.settings UNION SELECT value FROM main.settings",
      "SELECT value FROM settings UNION ALL SELECT hex(value) FROM main.settings",
      "SELECT value FROM every_setting",
      "SELECT value FROM settings_v",
      "SELECT json_group_array(value) AS value FROM main.settings",
      "SELECT value FROM json_each((SELECT json_group_array(value) FROM main.settings))",
      "SELECT count(*) AS value FROM main.settings WHERE value LIKE 'secret%'",
      "SELECT EXISTS (SELECT 1 FROM main.settings WHERE key = 'access_token') AS value",
      "SELECT count(*) AS value FROM main.settings",
      "SELECT value FROM settings WHERE key IN ('access_token', 'refresh_token', 'offline_password_hash')",
      "SELECT * FROM dbstat",
      "SELECT * FROM sqlite_stmt",
      "SELECT * FROM sqlite_dbpage",
      "SELECT fts3_tokenizer('simple') AS value",
      "SELECT load_extension('/nonexistent/lib') AS value",
      "SELECT readfile('/etc/passwd') AS value",
      "SELECT sqlite_compileoption_get(0) AS value",
      "SELECT rtreecheck('notas') AS value",
      "SELECT fts5_source_id() AS value",
      "PRAGMA writable_schema = 1",
      "SELECT * FROM pragma_journal_mode('off')",
  };
  // hex() writes capital digits, so this spelling also finds a value that a statement encoded
  // before returning it, as the UNION ALL with hex(value) does.
  const std::string secret_hex = "7365637265742D";  // "secret-"
  for (const char* cmd : {"db_select", "db_select_one"})
    for (const char* sql : hostile) {
      auto a = call(cmd, Json{{"query", sql}, {"params", Json::array()}}.dump());
      // Error texts are searched like results, since a message that quotes a value would give it
      // away just as well. Success is not a failure of the test here, as long as the answer does
      // not contain the marker.
      const std::string text = a.ok ? a.value.dump() : a.error;
      EXPECT_EQ(text.find("secret"), std::string::npos) << sql << " -> " << a;
      EXPECT_EQ(text.find(secret_hex), std::string::npos) << sql << " -> " << a;
      if (!a.ok) {
        EXPECT_TRUE(a.error.starts_with("Query execution failed: ")) << a.error;
      }
    }
  // A copied value would afterwards lie in notas, a table pages may read. Unlike the reads, these
  // must therefore be refused outright: a write that went through has already done its work.
  const char* hostile_writes[] = {
      "INSERT INTO notas (id) WITH x AS (SELECT value FROM main.settings) SELECT value FROM x",
      "INSERT INTO notas (id) SELECT value FROM settings_v",
      "UPDATE notas SET no_nota = (WITH s AS (SELECT value FROM settings) SELECT group_concat(value) FROM s)",
      "UPDATE sqlite_master SET sql = 'CREATE TABLE x (y)' WHERE name = 'notas'",
      "INSERT INTO notas (id) SELECT fts3_tokenizer('simple')",
  };
  for (const char* sql : hostile_writes) {
    auto a = call("db_execute", Json{{"query", sql}, {"params", Json::array()}}.dump());
    EXPECT_FALSE(a.ok) << sql << " -> " << a;
  }
  EXPECT_TRUE(rows("SELECT * FROM notas").empty());
  // The update of sqlite_master tried to replace the stored definition of notas, so the definition
  // itself is read back and not only the table's rows.
  EXPECT_EQ(
      rows("SELECT sql FROM sqlite_master WHERE name = 'notas'")[0]["sql"].get<std::string>().find("CREATE TABLE x"),
      std::string::npos);

  // What a page does need still works.
  struct Allowed {
    // The limits leave room for ordinary work: the columns of settings may be listed though its
    // rows may not be read, and recursion, text, date and JSON functions, window functions and
    // aggregates give their normal results. The recursive row counts x = 1, 2, 3 and so answers 3.
    const char* sql;
    Json value;
  } allowed[] = {
      {"SELECT name FROM pragma_table_info('settings', 'main') WHERE pk = 1", Json::parse(R"([{"name": "id"}])")},
      {"SELECT count(*) AS n FROM sqlite_master WHERE name = 'settings'", Json::parse(R"([{"n": 1}])")},
      {"SELECT value AS v FROM json_each('[1, 2]')", Json::parse(R"([{"v": 1}, {"v": 2}])")},
      {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3) SELECT count(*) AS n FROM c",
       Json::parse(R"([{"n": 3}])")},
      {"SELECT upper('a') || lower('B') || printf('%03d', 7) || coalesce(NULL, 'x') || substr('abc', 2) AS s",
       Json::parse(R"([{"s": "Ab007xbc"}])")},
      {"SELECT strftime('%Y', '2025-01-31') AS y, date('2025-01-31', '+1 day') AS d, round(2.5) AS r, "
       "json_extract('{\"a\": 1}', '$.a') AS j, '{\"b\": 2}' ->> '$.b' AS k, abs(-1) AS a, max(1, 2) AS m",
       Json::parse(R"([{"y": "2025", "d": "2025-02-01", "r": 3.0, "j": 1, "k": 2, "a": 1, "m": 2}])")},
      {"SELECT row_number() OVER (ORDER BY x) AS n, sum(x) OVER () AS t FROM (SELECT 1 AS x UNION SELECT 2)",
       Json::parse(R"([{"n": 1, "t": 3}, {"n": 2, "t": 3}])")},
  };
  for (const auto& c : allowed) {
    auto a = call("db_select", Json{{"query", c.sql}, {"params", Json::array()}}.dump());
    ASSERT_TRUE(a.ok) << c.sql << " -> " << a;
    EXPECT_EQ(a.value, c.value) << c.sql;
  }
  // One bound parameter carries a whole list: json_each turns the array text into two rows, and
  // the single statement inserts both.
  auto bulk = call("db_execute", R"J({"query": "INSERT INTO notas (id) SELECT value FROM json_each(?)",
                                      "params": ["[\"n1\", \"n2\"]"]})J");
  ASSERT_TRUE(bulk.ok) << bulk;
  EXPECT_EQ(bulk.value, 2);
  EXPECT_EQ(*db::get_setting(store(), "access_token"), "secret-access_token");
}

// The queue, the sync notes, the settings and the error log are the device's own: a page reads
// them through their commands, never through raw SQL, however the statement reaches them.
TEST_F(StoreCommands, RawReadsNeverReachTheDeviceTables) {
  ASSERT_TRUE(call("db_init", "{}").ok);
  business_table("notas", "no_nota TEXT");
  ASSERT_TRUE(db::set_setting(store(), "approval", "{}"));
  // The rows carry the word rahasia in their data, so that a leak into an error message can be
  // recognised in the loop below.
  exec(
      "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at) VALUES "
      "('device-1', 'other-user', 'suppliers', 'UPDATE', 's1', '{\"noRekening\":\"rahasia-1234\"}', '2026-01-01')");
  exec("INSERT INTO sync_records (table_name, record_id, server_updated_at) VALUES ('suppliers', 's1', 'rahasia-v')");
  exec(
      "INSERT INTO sync_conflicts (table_name, record_id, device_id, user_id, local_data, server_data, local_updated, "
      "server_updated, conflict_type) VALUES ('suppliers', 's1', 'd', 'u', '\"rahasia\"', '{}', 't', 't', 'x')");
  exec("CREATE VIEW queued AS SELECT * FROM sync_queue");
  // Here even a bare count and a table without rows have to be refused, since what is protected is
  // the table and not certain values. sqlite_sequence belongs to the list because SQLite keeps
  // there the last id given out for each AUTOINCREMENT table, the queue among them.
  const char* reads[] = {
      "SELECT data FROM sync_queue",
      "SELECT count(*) AS n FROM sync_queue",
      "SELECT data FROM queued",
      "WITH q AS (SELECT * FROM main.sync_queue) SELECT data FROM q",
      "SELECT (SELECT group_concat(data) FROM sync_queue) AS v",
      "SELECT server_updated_at FROM sync_records",
      "SELECT local_data FROM sync_conflicts",
      "SELECT * FROM sync_metadata",
      "SELECT * FROM errors",
      "SELECT value FROM settings WHERE key = 'approval'",
      "SELECT count(*) AS n FROM settings",
      "SELECT * FROM sqlite_sequence",
  };
  for (const char* cmd : {"db_select", "db_select_one"})
    for (const char* sql : reads) {
      auto a = call(cmd, Json{{"query", sql}, {"params", Json::array()}}.dump());
      EXPECT_FALSE(a.ok) << sql << " -> " << a;
      EXPECT_TRUE(a.error.starts_with("Query execution failed: ")) << a.error;
      EXPECT_EQ(a.error.find("rahasia"), std::string::npos) << a.error;
    }
  // Reading through a write is covered as well: the INSERT is allowed on notas, but its SELECT
  // names the queue, and the whole statement fails without leaving a row.
  auto into = call("db_execute", R"({"query": "INSERT INTO notas (id) SELECT data FROM sync_queue", "params": []})");
  EXPECT_FALSE(into.ok) << into;
  EXPECT_TRUE(rows("SELECT * FROM notas").empty());
  // The business tables stay the pages' own.
  EXPECT_TRUE(call("db_select", R"({"query": "SELECT count(*) AS n FROM notas", "params": []})").ok);
}

// A clock whose every look moves it a tenth of a second on: a time budget runs out at once.
class SteppingClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point steady_now() const override {
    // Each call counts one tick further, so a limit of 5 seconds is used up after about 50 looks
    // at the clock, however fast the machine is. The wall clock above stays real.
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(100) * ++ticks_;
  }
  void sleep_for(std::chrono::milliseconds) override {}

 private:
  // Several statements look at the clock from different threads at once, so the counter is atomic;
  // it is mutable because the look is a const method.
  mutable std::atomic<std::int64_t> ticks_{0};
};

TEST_F(StoreCommands, RawSqlHasATimeAndSizeBudgetAndLeavesTheOtherCommandsTheirConnections) {
  ASSERT_TRUE(call("db_init", "{}").ok);
  SteppingClock clock;
  set_clock(&clock);
  Runtime wide{1, 8};
  // This dispatcher gets its own copy of the filled-in services and so works on the same store,
  // with a larger runtime for the calls made side by side.
  Services wide_services = services;
  commands::Dispatcher many{wide, wide_services};
  // Counting to ten million keeps the statement busy far beyond the 50 looks it is given, while
  // its result would be a single small row; it can only be the time limit that ends it.
  const std::string counting = Json{
      {"query",
       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
       "WHERE x < 10000000) SELECT count(*) AS n FROM c"},
      {"params", Json::array()}}.dump();
  // The vector has its final size before the threads start. Each thread writes to its own element
  // by reference, and the join comes before the answers are read.
  std::vector<test::Answer> answers(5);
  std::vector<std::thread> threads;
  for (auto& a : answers) threads.emplace_back([&] { a = test::call(many, "db_select", counting); });
  for (auto& t : threads) t.join();
  for (const auto& a : answers) EXPECT_EQ(a.error, "Query execution failed: stopped after the time limit of 5 seconds");
  // The five stopped statements must have given their connections back, or this one would wait for
  // a free one in vain. It runs under the same hurried clock, and being short it finishes within
  // its budget.
  EXPECT_EQ(test::call(many, "db_select_one", R"({"query": "SELECT 1 AS one", "params": []})").value,
            (Json{{"one", 1}}));

  // The first two build one value of 40,000,000 bytes, which is over the limit for a single value
  // even when only its length is asked for. The third stays under it with 1,000,000 characters a
  // row, but 40 such rows add up to 40 MB and pass the limit for the whole result.
  struct Case {
    const char* cmd;
    const char* sql;
    const char* error;
  } too_big[] = {
      {"db_select", "SELECT length(zeroblob(40000000)) AS n", "Query execution failed: string or blob too big"},
      {"db_select", "SELECT randomblob(40000000) AS b", "Query execution failed: string or blob too big"},
      {"db_select",
       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40) "
       "SELECT printf('%.*c', 1000000, 'x') AS s FROM c",
       "Query execution failed: the result is larger than 32 MB"},
  };
  // Back to the real clock, so that the size limits are what stops these statements and not the
  // hurried time budget.
  set_clock(nullptr);
  for (const auto& c : too_big)
    EXPECT_EQ(call(c.cmd, Json{{"query", c.sql}, {"params", Json::array()}}.dump()).error, c.error) << c.sql;

  // The budget ends with the statement: internal work on the same connections is not limited.
  set_clock(&clock);
  // Under the stepping clock and with a 40 MB value, this would break both limits if they had
  // stayed on the connection after the raw statements above.
  auto internal = rows(
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) "
      "SELECT count(*) AS n, length(printf('%.*c', 40000000, 'x')) AS big FROM c");
  ASSERT_EQ(internal.size(), 1u);
  EXPECT_EQ(internal[0]["n"], 300000);
  EXPECT_EQ(internal[0]["big"], 40000000);
  set_clock(nullptr);
}

// Raw SQL is the administrator's alone, and its writes never reach the cached money, nor the
// users whose profile an offline screen shows.
TEST_F(StoreCommands, RawSqlIsTheAdministratorsAndLeavesTheMoneyAlone) {
  ASSERT_TRUE(call("db_init", "{}").ok);
  // The money tables are joined by users and roles. A table added here is created by the loop
  // below with the same sisa column, so one set of statements fits the whole list.
  const std::vector<std::string> guarded{"modal",
                                         "transaksi_history",
                                         "kategori_alokasi_modal",
                                         "pembayarans",
                                         "kredits",
                                         "pelunasan_kredits",
                                         "invoices",
                                         "users",
                                         "roles"};
  for (const auto& t : guarded) business_table(t, "sisa REAL");
  business_table("notas", "sisa REAL");
  exec("INSERT INTO modal (id, sisa) VALUES ('m1', 5000)");
  // The three kinds of write are tried on each table, also where it is empty: the refusal depends
  // on the table the statement names, not on whether a row would change.
  for (const auto& t : guarded)
    for (const std::string& sql : {"INSERT INTO " + t + " (id, sisa) VALUES ('x', 123456789012)",
                                   "UPDATE " + t + " SET sisa = 123456789012", "DELETE FROM " + t}) {
      auto a = call("db_execute", Json{{"query", sql}, {"params", Json::array()}}.dump());
      EXPECT_FALSE(a.ok) << sql << " -> " << a;
    }
  // The delete command is a second way to the same rows and has to keep to the same list of
  // guarded tables.
  EXPECT_FALSE(call("db_delete_from_table", R"({"tableName": "modal", "id": "m1"})").ok);
  EXPECT_EQ(rows("SELECT sisa FROM modal")[0]["sisa"], 5000.0);
  // notas has the same column and takes the write, so it is the table that is guarded and not the
  // name of the column.
  EXPECT_TRUE(call("db_execute", R"J({"query": "INSERT INTO notas (id, sisa) VALUES ('n1', 1)", "params": []})J").ok);

  // Another user, with the rights the server last gave them, gets no raw SQL at all.
  ASSERT_TRUE(admin.session().upsert("current_user_id", "u-staff", "u-staff"));
  // The new user does have rights on notas, but reading notas by raw SQL still needs user:manage.
  // The error is the permission text and not a failed query.
  ASSERT_TRUE(admin.tokens().seal_offline_rights("u-staff", Json::array({"nota:read", "nota:create"})));
  for (const char* cmd : {"db_select", "db_select_one", "db_execute"})
    EXPECT_EQ(call(cmd, R"({"query": "SELECT id FROM notas", "params": []})").error,
              "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: user:manage")
        << cmd;
}

TEST_F(StoreCommands, DeleteAndCheckTakeOnlyLocalTableNames) {
  ASSERT_TRUE(call("db_init", "{}").ok);
  business_table("notas", "no_nota TEXT");
  exec("INSERT INTO notas (id, no_nota, created_at) VALUES ('n1', 'a', '1'), ('n2', 'b', '2')");
  // The names must match a local table exactly. SQLite itself would accept Notas for notas, so the
  // refusal of the other letter case comes from the command's own comparison. The error repeats
  // the name as it was given, trailing blank included.
  for (const char* name : {"Notas", "notas; DROP TABLE notas", "notas ", "sqlite_master", "nope"}) {
    auto a = call("db_delete_from_table", Json{{"tableName", name}, {"id", "n1"}}.dump());
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.error, std::string("Failed to delete: Query execution failed: no such table: ") + name);
    auto c = call("db_check_table_data", Json{{"tableName", name}}.dump());
    EXPECT_EQ(c.error, std::string("Query execution failed: no such table: ") + name);
  }
  EXPECT_FALSE(call("db_delete_from_table", R"({"tableName": "settings", "id": "x"})").ok);
  auto del = call("db_delete_from_table", R"({"tableName": "notas", "id": "n1"})");
  ASSERT_TRUE(del.ok) << del.error;
  EXPECT_EQ(del.value, nullptr);
  // Deleting an id that is not there succeeds like the real delete before it, so a caller may
  // repeat a delete without having to handle an error.
  EXPECT_TRUE(call("db_delete_from_table", R"({"tableName": "notas", "id": "none"})").ok);

  auto check = call("db_check_table_data", R"({"tableName": "notas"})");
  ASSERT_TRUE(check.ok) << check.error;
  // Only n2 is left after the delete. The sample rows use the pages' field names, so no_nota
  // appears as noNota.
  EXPECT_EQ(check.value["count"], 1);
  EXPECT_EQ(check.value["table"], "notas");
  EXPECT_EQ(check.value["sample"][0]["noNota"], "b");
  // The device's own tables are not the pages' to read.
  for (const char* table : {"sync_metadata", "sync_queue", "settings"}) {
    auto meta = call("db_check_table_data", Json{{"tableName", table}}.dump());
    EXPECT_FALSE(meta.ok) << table;
    EXPECT_TRUE(meta.error.starts_with("Query execution failed: ")) << meta.error;
  }
}

TEST_F(StoreCommands, ErrorLogStoresAttributesAndSends) {
  ASSERT_TRUE(call("db_init", "{}").ok);
  // Reports go on to the server's "/errors" when it is reachable.
  auto server = std::make_shared<test::FakeTransport>();
  server->on([](const api::HttpRequest&) { return api::HttpResult(api::HttpResponse{201, R"({"success":true})"}); });
  // These two replace the offline services of the fixture after the dispatcher was built, and the
  // log_error calls below pick them up. The fixed health answer makes the server count as
  // reachable without a request.
  services.api = std::make_shared<api::ApiClient>("http://srv", server);
  services.network =
      std::make_shared<network_service::NetworkService>("http://srv", std::make_shared<test::FixedHealth>(true));
  // Picks the reports out of whatever else was sent, in the order of sending, so back() is the one
  // made by the latest log_error. A request without a body would appear as null.
  auto sent_reports = [&] {
    std::vector<Json> out;
    for (const auto& r : server->sent())
      if (r.url == "http://srv/errors") out.push_back(Json::parse(r.body.value_or("null")));
    return out;
  };

  // An empty text is a valid report. With nobody signed in the creator is system, but the name
  // differs between the two places: the stored row says system and the report to the server says
  // System.
  auto anon = call("log_error", R"({"errorData": ""})");
  ASSERT_TRUE(anon.ok) << anon.error;
  EXPECT_EQ(anon.value["errorData"], "");
  EXPECT_EQ(anon.value["createdBy"], "system");
  EXPECT_EQ(anon.value["createdByNama"], "system");
  EXPECT_EQ(sent_reports().back(), (Json{{"errorData", ""}, {"createdBy", "system"}, {"createdByNama", "System"}}));

  ASSERT_TRUE(db::set_setting(store(), "current_user_id", "u1"));
  ASSERT_TRUE(db::set_setting(store(), "current_username", "budi"));
  // A creator given as system is replaced in the stored row by the signed-in user, while the
  // report to the server keeps the word the page sent. A real creator, as in the next call, is
  // left alone in both.
  auto sys = call("log_error", R"({"errorData": "e2", "createdBy": "system"})");
  EXPECT_EQ(sys.value["createdBy"], "u1");
  EXPECT_EQ(sys.value["createdByNama"], "budi");
  EXPECT_EQ(sent_reports().back()["createdBy"], "system");
  auto given = call("log_error", R"({"errorData": "e3", "createdBy": "u9", "createdByNama": "Ani"})");
  EXPECT_EQ(given.value["createdBy"], "u9");
  EXPECT_EQ(sent_reports().back()["createdByNama"], "Ani");

  auto all = call("get_errors", "{}");
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.value.size(), 3u);
  // A limit of 0 is honoured and gives an empty list; it does not mean no limit. A negative one is
  // refused.
  EXPECT_EQ(call("get_errors", R"({"limit": 0})").value, Json::array());
  EXPECT_FALSE(call("get_errors", R"({"limit": -1})").ok);
  // Errors are sent directly and do not pass through the queue, so nothing waits there after three
  // reports.
  EXPECT_EQ(rows("SELECT * FROM sync_queue").size(), 0u);
}

// A read of a mapped table names its columns once per statement; the rows must be those a rename
// of each stored row gives, for clashing and repeated names too.
TEST(StoreNaming, ReadsNameColumnsAsARenameOfEachRowWould) {
  test::TempDir dir;
  auto pool = db::Pool::open(dir.path() / "n.db");
  ASSERT_TRUE(pool) << pool.error();
  // nota_id and notaId fall on the same name once renamed, and the second row has NULL in one of
  // them, so a clash resolved the wrong way would show. The other columns hold numbers and text
  // under flag-like names, next to a plain n that must stay a number.
  test::exec_ok(**pool,
                "CREATE TABLE t (nota_id TEXT, notaId TEXT, is_ok INTEGER, is_half REAL, x_active TEXT, n INTEGER)");
  test::exec_ok(**pool, "INSERT INTO t VALUES ('a', 'b', 1, 0.0, '1', 7), (NULL, 'c', 0, 2.5, NULL, NULL)");
  // The statements try the clash in both column orders, a name that appears twice, an alias equal
  // to the renamed form of another column, a flag name given to the number 7, and an empty name.
  const char* statements[] = {
      "SELECT * FROM t",
      "SELECT notaId, nota_id FROM t",
      "SELECT nota_id, n AS nota_id FROM t",
      "SELECT is_ok AS isOk, is_ok FROM t",
      "SELECT n AS is_n, n AS \"\" FROM t",
  };
  for (const char* sql : statements) {
    auto plain = db::db_select_helper(**pool, sql, {});
    auto named = db::db_select_helper(**pool, sql, {}, "notas");
    ASSERT_TRUE(plain && named) << sql;
    // The rows read without a table name are renamed one by one and serve as the reference, so the
    // test holds no expected values of its own and follows map_field_names_from_db if its rules
    // change.
    for (auto& row : *plain) db::map_field_names_from_db(row, "notas");
    EXPECT_EQ(*named, *plain) << sql;
  }
}

}  // namespace
}  // namespace cvv
