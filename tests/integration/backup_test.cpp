// The database copy and size commands against a real SQLite file that stays open and written.
#include "helpers/dispatch.hpp"
#include "helpers/test_host.hpp"
#include "support/clock.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

namespace {

using namespace cvv;
using test::call;
namespace fs = std::filesystem;

sqlite3* open_db(const fs::path& p) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  return db;
}

void exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

long long count_rows(const fs::path& p) {
  sqlite3* db = open_db(p);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM notas", -1, &st, nullptr);
  long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

class Backup : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::TestHost host{dir.path()};
  Runtime rt{1, 2};
  commands::Dispatcher d{rt};
  fs::path db_path = dir.path() / "cv_varlo_local.db";
  sqlite3* live = nullptr;

  void make_live_database() {
    live = open_db(db_path);
    exec(live, "PRAGMA journal_mode=WAL");
    exec(live, "CREATE TABLE notas(id TEXT PRIMARY KEY, total INTEGER)");
    exec(live, "BEGIN");
    for (int i = 0; i < 500; ++i)
      exec(live, ("INSERT INTO notas VALUES('n" + std::to_string(i) + "', " + std::to_string(i * 1000) + ")").c_str());
    exec(live, "COMMIT");
  }
  void TearDown() override {
    if (live) sqlite3_close(live);
    set_clock(nullptr);
  }
};

TEST_F(Backup, BeforeTheDatabaseExistsThereIsNothingToCopyAndTheSizeIsZero) {
  EXPECT_EQ(call(d, "backup_database", "{}", host.handle()).error, "Database file not found");
  EXPECT_EQ(call(d, "get_database_size", "{}", host.handle()).value, 0);
}

TEST_F(Backup, CopiesCommittedRowsStillInTheWriteAheadLogWhileTheStoreIsOpen) {
  make_live_database();
  ASSERT_TRUE(fs::exists(dir.path() / "cv_varlo_local.db-wal"));
  ManualClock clock(std::chrono::sys_days{std::chrono::year{2025} / 1 / 31} + std::chrono::hours(14) +
                    std::chrono::minutes(25) + std::chrono::seconds(1));
  set_clock(&clock);
  auto a = call(d, "backup_database", R"({"backupPath":null})", host.handle());
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, (dir.path() / "cv_varlo_backup_20250131_142501.db").string());
  EXPECT_EQ(count_rows(a.value.get<std::string>()), 500);

  // The same second names the same file: the newer copy replaces it.
  exec(live, "INSERT INTO notas VALUES('late', 1)");
  auto again = call(d, "backup_database", "{}", host.handle());
  EXPECT_EQ(again.value, a.value);
  EXPECT_EQ(count_rows(again.value.get<std::string>()), 501);

  auto size = call(d, "get_database_size", "{}", host.handle());
  EXPECT_EQ(size.value.get<std::uint64_t>(), fs::file_size(db_path));
}

TEST_F(Backup, AGivenPathIsWrittenOrRefusedWithoutTouchingOtherFiles) {
  make_live_database();
  auto target = dir.path() / "copy.db";
  auto ok = call(d, "backup_database", json::Json{{"backupPath", target.string()}}.dump(), host.handle());
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(count_rows(target), 500);

  EXPECT_EQ(call(d, "backup_database", R"({"backupPath":""})", host.handle()).error,
            "Failed to backup database: No such file or directory (os error 2)");
  auto missing_dir = dir.path() / "nope" / "copy.db";
  EXPECT_EQ(call(d, "backup_database", json::Json{{"backupPath", missing_dir.string()}}.dump(), host.handle()).error,
            "Failed to backup database: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(dir.path() / "nope"));

  auto precious = dir.path() / "notes.db";
  std::ofstream(precious) << "not a database";
  auto refused = call(d, "backup_database", json::Json{{"backupPath", precious.string()}}.dump(), host.handle());
  EXPECT_TRUE(refused.error.starts_with("Failed to backup database: ")) << refused.error;
  std::ifstream in(precious);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "not a database");

  auto wrong_name = call(d, "backup_database", json::Json{{"backupPath", (dir.path() / "x.txt").string()}}.dump(),
                         host.handle());
  EXPECT_TRUE(wrong_name.error.starts_with("Failed to backup database: ")) << wrong_name.error;
  EXPECT_FALSE(fs::exists(dir.path() / "x.txt"));
  // No temporary file is left behind by the refused or failed copies.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace
