// The database copy and size commands against a real SQLite file that stays open and written.
#include "helpers/dispatch.hpp"
#include "helpers/test_host.hpp"
#include "helpers/test_services.hpp"
#include "support/clock.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>

namespace {

using namespace cvv;
using test::call;
namespace fs = std::filesystem;

// SQLite creates a missing file on open, so a wrong path gives an empty database rather than an
// error. A failed open is recorded with EXPECT, since gtest's ASSERT macros need a void function.
// The caller owns the handle and must close it.
sqlite3* open_db(const fs::path& p) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  return db;
}

// A failed ASSERT leaves just this helper, so the calling test records the failure and runs on.
void exec(sqlite3* db, const char* sql) {
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

// Reads through a second connection of its own. If the table is missing, prepare leaves the
// statement null, the step does not return SQLITE_ROW and the result is -1, which no expected
// count can equal.
long long count_rows(const fs::path& p) {
  sqlite3* db = open_db(p);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM notas", -1, &st, nullptr);
  long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

// Members are built from top to bottom and destroyed in reverse. host and db_path are both made
// from dir.path(), so dir has to stay declared before them.
class Backup : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::TestHost host{dir.path()};
  Runtime rt{1, 2};
  Services services;
  commands::Dispatcher d{rt, services};
  fs::path db_path = dir.path() / "cv_varlo_local.db";
  sqlite3* live = nullptr;

  // Leaves the connection open on purpose: closing the last connection would normally fold the
  // write-ahead log into the main file and delete it. The 500 inserts share one transaction, so
  // they are committed together.
  void make_live_database() {
    live = open_db(db_path);
    exec(live, "PRAGMA journal_mode=WAL");
    exec(live, "CREATE TABLE notas(id TEXT PRIMARY KEY, total INTEGER)");
    exec(live, "BEGIN");
    for (int i = 0; i < 500; ++i)
      exec(live, ("INSERT INTO notas VALUES('n" + std::to_string(i) + "', " + std::to_string(i * 1000) + ")").c_str());
    exec(live, "COMMIT");
  }
  void SetUp() override { test::attach_host(services, host); }
  // Runs before the members are destroyed, so the database is closed while its directory still
  // exists. A test may have handed set_clock the address of a local ManualClock, and clearing it
  // keeps that pointer from reaching the next test.
  void TearDown() override {
    if (live) sqlite3_close(live);
    set_clock(nullptr);
  }
};

TEST_F(Backup, BeforeTheDatabaseExistsThereIsNothingToCopyAndTheSizeIsZero) {
  EXPECT_EQ(call(d, "backup_database", "{}").error, "Database file not found");
  EXPECT_EQ(call(d, "get_database_size", "{}").value, 0);
}

TEST_F(Backup, CopiesCommittedRowsStillInTheWriteAheadLogWhileTheStoreIsOpen) {
  make_live_database();
  // The premise of the test: with the log file present, a copy of the main file alone could miss
  // committed rows.
  ASSERT_TRUE(fs::exists(dir.path() / "cv_varlo_local.db-wal"));
  // The fixed time is 2025-01-31 14:25:01, which must show up in the default file name as
  // 20250131_142501.
  ManualClock clock(std::chrono::sys_days{std::chrono::year{2025} / 1 / 31} + std::chrono::hours(14) +
                    std::chrono::minutes(25) + std::chrono::seconds(1));
  set_clock(&clock);
  // A null backupPath means the same as a missing one: the copy goes beside the database under a
  // name made from the clock.
  auto a = call(d, "backup_database", R"({"backupPath":null})");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, (dir.path() / "cv_varlo_backup_20250131_142501.db").string());
  EXPECT_EQ(count_rows(a.value.get<std::string>()), 500);

  // The same second names the same file: the newer copy replaces it.
  exec(live, "INSERT INTO notas VALUES('late', 1)");
  auto again = call(d, "backup_database", "{}");
  EXPECT_EQ(again.value, a.value);
  // 500 rows plus the late one, so the second call made a fresh copy instead of returning the old
  // file.
  EXPECT_EQ(count_rows(again.value.get<std::string>()), 501);

  auto size = call(d, "get_database_size", "{}");
  // The size is that of the main file alone; the log beside it is not added.
  EXPECT_EQ(size.value.get<std::uint64_t>(), fs::file_size(db_path));
}

TEST_F(Backup, AGivenPathIsWrittenOrRefusedWithoutTouchingOtherFiles) {
  make_live_database();
  test::TempDir picked;  // a folder the user picked in a dialog
  // Without this the folder lies outside the file scope and the copy would be refused as a
  // forbidden path.
  host.file_scope().allow(picked.path());
  auto target = picked.path() / "copy.db";
  auto ok = call(d, "backup_database", json::Json{{"backupPath", target.string()}}.dump());
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(count_rows(target), 500);

  // An empty string counts as a given path, unlike null, so it fails instead of falling back to
  // the default name.
  EXPECT_EQ(call(d, "backup_database", R"({"backupPath":""})").error,
            "Failed to backup database: No such file or directory (os error 2)");
  auto missing_dir = picked.path() / "nope" / "copy.db";
  EXPECT_EQ(call(d, "backup_database", json::Json{{"backupPath", missing_dir.string()}}.dump()).error,
            "Failed to backup database: No such file or directory (os error 2)");
  // Missing parent folders are not created on the way to the error.
  EXPECT_FALSE(fs::exists(picked.path() / "nope"));

  auto precious = picked.path() / "notes.db";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the command sees it.
  std::ofstream(precious) << "not a database";
  auto refused = call(d, "backup_database", json::Json{{"backupPath", precious.string()}}.dump());
  EXPECT_TRUE(refused.error.starts_with("Failed to backup database: ")) << refused.error;
  std::ifstream in(precious);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "not a database");

  auto wrong_name = call(d, "backup_database", json::Json{{"backupPath", (picked.path() / "x.txt").string()}}.dump());
  EXPECT_TRUE(wrong_name.error.starts_with("Failed to backup database: ")) << wrong_name.error;
  EXPECT_FALSE(fs::exists(picked.path() / "x.txt"));
  // No temporary file is left behind by the refused or failed copies.
  for (const auto& e : fs::directory_iterator(picked.path()))
    EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
}

// A failed stat gives 01000, a value outside the 0777 mask, so a missing file cannot pass for one
// with the expected mode.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
}

// A path from a page lands only inside its file-system scope, never on the live database, and
// the copy (which holds the sealed session) is its owner's alone.
TEST_F(Backup, APathOutsideTheRulesIsRefusedAndTheStoreKeepsWorking) {
  make_live_database();
  test::TempDir picked, elsewhere;
  host.file_scope().allow(picked.path());
  // Three aliases of the live database. The two symlinks can be resolved to the real path, but a
  // hard link is an equal name for the same file and can be recognised only by file identity, not
  // by comparing paths.
  fs::create_symlink(db_path, picked.path() / "link.db");
  fs::create_hard_link(db_path, picked.path() / "hard.db");
  fs::create_directory_symlink(dir.path(), picked.path() / "data");

  const std::string live_db = "Failed to backup database: the backup cannot replace the live database";
  const std::string relative = picked.path().filename().string() + ".db";  // would land in the working directory
  // The cases pair a path with its exact error. A path below "data" starts with the allowed folder
  // yet resolves into the database's own folder, so it is judged by where it leads: the live file
  // or a forbidden path. The forbidden message repeats the path as given, not as resolved.
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {relative, "Failed to backup database: the backup path must be absolute"},
      {"./copy.db", "Failed to backup database: the backup path must be absolute"},
      {"../copy.db", "Failed to backup database: the backup path must be absolute"},
      {(picked.path() / "nul").string() + std::string(1, '\0') + ".db",
       "Failed to backup database: the backup path must not contain a NUL byte"},
      {(picked.path() / "nul.db").string() + std::string(1, '\0'),
       "Failed to backup database: the backup path must not contain a NUL byte"},
      {db_path.string(), live_db},
      {(dir.path() / "." / "cv_varlo_local.db").string(), live_db},
      {(picked.path() / ".." / dir.path().filename() / "cv_varlo_local.db").string(), live_db},
      {(picked.path() / "link.db").string(), live_db},
      {(picked.path() / "hard.db").string(), live_db},
      {(picked.path() / "data" / "cv_varlo_local.db").string(), live_db},
      {(dir.path() / "other.db").string(),
       "Failed to backup database: forbidden path: " + (dir.path() / "other.db").string()},
      {(picked.path() / "data" / "other.db").string(),
       "Failed to backup database: forbidden path: " + (picked.path() / "data" / "other.db").string()},
      {(elsewhere.path() / "copy.db").string(),
       "Failed to backup database: forbidden path: " + (elsewhere.path() / "copy.db").string()},
      {(picked.path() / ".." / elsewhere.path().filename() / "copy.db").string(),
       "Failed to backup database: forbidden path: " +
           (picked.path() / ".." / elsewhere.path().filename() / "copy.db").string()},
  };
  for (const auto& c : cases) {
    auto a = call(d, "backup_database", json::Json{{"backupPath", c.path}}.dump());
    EXPECT_EQ(a.error, c.error) << c.path;
  }
  // Read as a C string, the two paths with a NUL byte would end at "nul" and "nul.db", so these
  // names would appear if a path were cut short.
  for (const char* name : {"copy.db", "nul", "nul.db"}) EXPECT_FALSE(fs::exists(picked.path() / name)) << name;
  EXPECT_FALSE(fs::exists(fs::current_path() / relative));
  EXPECT_FALSE(fs::exists(dir.path() / "other.db"));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));

  // the store still takes writes, and the copies are the owner's alone
  exec(live, "INSERT INTO notas VALUES('after', 1)");
  // 500 rows plus the new one: the refused calls left the live file intact, even those that
  // reached it through a link.
  EXPECT_EQ(count_rows(db_path), 501);
  auto ok = call(d, "backup_database", json::Json{{"backupPath", (picked.path() / "copy.db").string()}}.dump());
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(mode_of(picked.path() / "copy.db"), 0600u);
  EXPECT_EQ(count_rows(picked.path() / "copy.db"), 501);
  auto own = call(d, "backup_database", "{}");
  ASSERT_TRUE(own.ok) << own.error;
  // The default path gets the same owner-only mode as a path chosen by the caller.
  EXPECT_EQ(mode_of(own.value.get<std::string>()), 0600u);
}

}  // namespace
