// A `settings` table in a real SQLite file, for tests that look at what reaches the disk.
#pragma once

#include "infrastructure/token_manager/session_store.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>

namespace cvv::test {

// Keeps session values as key and value rows through the SQLite C API, behind the interface the
// token manager uses. The constructor opens the file and makes the table if it is absent, so a
// second store on the same file finds the earlier rows. Reads and writes take m_ and finalize
// their statement before they return.
class SqliteSessionStore final : public token_manager::SessionStore {
 public:
  explicit SqliteSessionStore(const std::filesystem::path& file) {
    sqlite3_open(file.c_str(), &db_);
    sqlite3_exec(db_,
                 "CREATE TABLE IF NOT EXISTS settings (id TEXT PRIMARY KEY, key TEXT NOT NULL UNIQUE, value TEXT, "
                 "created_by TEXT, created_at TEXT, updated_at TEXT, updated_by TEXT)",
                 nullptr, nullptr, nullptr);
  }
  // sqlite3_close refuses while statements are open, which is why the methods finalize theirs.
  ~SqliteSessionStore() override { sqlite3_close(db_); }

  std::expected<std::optional<std::string>, std::string> read(std::string_view key) override {
    std::lock_guard l(m_);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ? LIMIT 1", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::optional<std::string> v;
    // A missing row and a NULL value both come back as an empty optional, not as an error.
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_TEXT)
      v = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return v;
  }
  std::expected<void, std::string> upsert(std::string_view key, std::string_view value,
                                          std::string_view writer) override {
    std::lock_guard l(m_);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT INTO settings (id, key, value, created_by, created_at, updated_at, updated_by) "
                       "VALUES (lower(hex(randomblob(16))), ?1, ?2, ?3, datetime('now'), datetime('now'), ?3) "
                       "ON CONFLICT(key) DO UPDATE SET value = ?2, updated_at = datetime('now'), updated_by = ?3",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, writer.data(), static_cast<int>(writer.size()), SQLITE_TRANSIENT);
    // The result is kept because the statement is gone after finalize.
    int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return std::unexpected(std::string(sqlite3_errmsg(db_)));
    return {};
  }
  std::expected<void, std::string> remove(const std::vector<std::string>& keys) override {
    std::lock_guard l(m_);
    // A key without a row deletes nothing and still counts as success.
    for (const auto& k : keys) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?", -1, &s, nullptr);
      sqlite3_bind_text(s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(s);
      sqlite3_finalize(s);
    }
    return {};
  }
  std::expected<long long, std::string> count(const std::vector<std::string>& keys) override {
    long long n = 0;
    // read locks m_ for every key, so taking the lock here too would deadlock. An empty string
    // counts as present, a NULL does not.
    for (const auto& k : keys)
      if (auto v = read(k); v && *v) ++n;
    return n;
  }
  std::expected<std::optional<json::Json>, std::string> user_permissions(std::string_view) override {
    return std::optional<json::Json>{};
  }

 private:
  std::mutex m_;
  sqlite3* db_ = nullptr;
};

}  // namespace cvv::test
