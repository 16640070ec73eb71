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
  if (!pool) return std::unexpected(why);
  return f(*pool);
}
}  // namespace

std::expected<std::optional<std::string>, std::string> DbSessionStore::read(std::string_view key) {
  return on_store(pool_, why_, [&](db::Pool& store) { return db::get_setting(store, key); });
}

std::expected<void, std::string> DbSessionStore::upsert(std::string_view key, std::string_view value,
                                                        std::string_view writer) {
  // The same stamps as every other row: UTC RFC 3339 from the program's clock.
  const std::string now = time::rfc3339(clock().now());
  auto r = on_store(pool_, why_, [&](db::Pool& store) {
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

std::expected<void, std::string> DbSessionStore::remove(const std::vector<std::string>& keys) {
  return on_store(pool_, why_, [&](db::Pool& store) {
    return db::with_transaction(store, [&](db::Connection& c) -> std::expected<void, std::string> {
      for (const auto& k : keys)
        if (auto r = db::db_execute_helper(c, "DELETE FROM settings WHERE key = ?1", {json::Json(k)}); !r)
          return std::unexpected(r.error());
      return {};
    });
  });
}

std::expected<long long, std::string> DbSessionStore::count(const std::vector<std::string>& keys) {
  long long n = 0;
  for (const auto& k : keys) {
    auto v = read(k);
    if (!v) return std::unexpected(v.error());
    if (*v) ++n;
  }
  return n;
}

std::expected<std::optional<json::Json>, std::string> DbSessionStore::user_permissions(std::string_view user_id) {
  return on_store(pool_, why_, [&](db::Pool& store) {
    return db::with_connection(store, [&](db::Connection& c) -> std::expected<std::optional<json::Json>, std::string> {
      // The users table comes from the server's manifest and may not exist yet.
      if (!db::local_table_exists(c, "users")) return std::optional<json::Json>{};
      const auto columns = db::local_table_columns(c, "users");
      if (std::find(columns.begin(), columns.end(), "permissions") == columns.end()) return std::optional<json::Json>{};
      const bool soft_delete = std::find(columns.begin(), columns.end(), "deleted_at") != columns.end();
      auto rows = db::db_select_helper(
          c,
          soft_delete ? "SELECT permissions FROM users WHERE id = ?1 AND deleted_at IS NULL LIMIT 1"
                      : "SELECT permissions FROM users WHERE id = ?1 LIMIT 1",
          {json::Json(user_id)});
      if (!rows) return std::unexpected(rows.error());
      if (rows->empty() || !rows->front().contains("permissions") || rows->front()["permissions"].is_null())
        return std::optional<json::Json>{};
      return std::optional<json::Json>{rows->front()["permissions"]};
    });
  });
}

}  // namespace cvv::token_manager
