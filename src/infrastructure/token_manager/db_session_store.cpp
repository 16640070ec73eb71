/*
 * Keeps session values as rows of the settings table, reached through a shared connection pool.
 * Each call passes through on_store, which answers the reason given at construction when there is
 * no pool, so callers need no check of their own. Writes are a single upsert statement, removals
 * run in one transaction, and counting is built on read.
 */
#include "infrastructure/token_manager/db_session_store.hpp"

#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

namespace cvv::token_manager {

namespace {
// f(db::Pool&) on the store, or why it could not be opened.
template <class F>
auto on_store(const std::shared_ptr<db::Pool>& pool, const std::string& why, F&& f)
    -> decltype(f(std::declval<db::Pool&>())) {
  if (!pool) return fail(Error::store_unavailable(why));
  return f(*pool);
}
}  // namespace

Result<std::optional<std::string>> DbSessionStore::read(std::string_view key) {
  return on_store(pool_, why_, [&](db::Pool& store) { return db::get_setting(store, key); });
}

Result<void> DbSessionStore::upsert(std::string_view key, std::string_view value, std::string_view writer) {
  // The same stamps as every other row: UTC RFC 3339 from the program's clock.
  const std::string now = time::rfc3339(clock().now());
  auto r = on_store(pool_, why_, [&](db::Pool& store) {
    // ?3 fills both user columns and ?4 both stamps. On a conflict created_by and created_at keep
    // their first values, while clearing deleted_at brings a row marked as deleted back into use.
    return db::db_execute_helper(
        store,
        "INSERT INTO settings (id, key, value, created_by, updated_by, created_at, updated_at) "
        "VALUES (lower(hex(randomblob(16))), ?1, ?2, ?3, ?3, ?4, ?4) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_by = excluded.updated_by, "
        "updated_at = excluded.updated_at, deleted_at = NULL",
        {json::Json(key), json::Json(value), json::Json(writer), json::Json(now)});
  });
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<void> DbSessionStore::remove(const std::vector<std::string>& keys) {
  return on_store(pool_, why_, [&](db::Pool& store) {
    // All keys go in one transaction; the first failing DELETE ends the loop and its error becomes
    // the result.
    return db::with_transaction(store, [&](db::Connection& c) -> Result<void> {
      for (const auto& k : keys)
        if (auto r = db::db_execute_helper(c, "DELETE FROM settings WHERE key = ?1", {json::Json(k)}); !r)
          return std::unexpected(r.error());
      return {};
    });
  });
}

Result<long long> DbSessionStore::count(const std::vector<std::string>& keys) {
  long long n = 0;
  for (const auto& k : keys) {
    // Goes through read, so a key counts only when a value comes back. The first failed read gives
    // up the whole count, and a key listed twice counts twice.
    auto v = read(k);
    if (!v) return std::unexpected(v.error());
    if (*v) ++n;
  }
  return n;
}

}  // namespace cvv::token_manager
