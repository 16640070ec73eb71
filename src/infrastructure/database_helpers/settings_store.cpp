/*
 * Reads, upserts and deletes text values in `settings` by key, and tells whether a record belongs
 * to a session key. The Connection forms run the SQL; the Pool forms wrap them in with_connection,
 * so code that already holds a connection calls the former directly. A write first reads
 * `current_user_id` from the same table for its audit columns, so it is credited to the user
 * stored before it.
 */
#include "infrastructure/database_helpers/settings_store.hpp"

#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

namespace cvv::db {

bool is_session_record(std::string_view table, const json::Json& record) {
  if (table != "settings" || !record.is_object()) return false;
  auto k = record.find("key");
  // The is_string test must come first: get_ref throws on a value of another type.
  return k != record.end() && k->is_string() && is_session_key(k->get_ref<const std::string&>());
}

Result<std::optional<std::string>> get_setting(Connection& c, std::string_view key) {
  auto rows = c.select("SELECT value FROM settings WHERE key = ? LIMIT 1", {json::Json(std::string(key))});
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::optional<std::string>{};
  const auto& v = rows->front()["value"];
  if (!v.is_string()) return std::optional<std::string>{};
  return v.get<std::string>();
}

Result<void> set_setting(Connection& c, std::string_view key, std::string_view value) {
  // A failed read counts as no user, so a value is still written under "system". When the key
  // being set is `current_user_id` itself, the row names the previous user.
  auto who = get_setting(c, "current_user_id");
  std::string user = who && *who ? **who : "system";
  std::string now = time::rfc3339(clock().now());
  // On a conflict created_by and created_at keep their first values, and a row marked as deleted
  // becomes live again.
  auto r = c.execute(
      "INSERT INTO settings (key, value, created_by, updated_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)\n"
      "         ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_by = excluded.updated_by, "
      "updated_at = excluded.updated_at, deleted_at = NULL",
      {json::Json(std::string(key)), json::Json(std::string(value)), json::Json(user), json::Json(user),
       json::Json(now), json::Json(now)});
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<void> delete_setting(Connection& c, std::string_view key) {
  // Removes the row itself rather than setting deleted_at; a key with no row is still a success.
  auto r = c.execute("DELETE FROM settings WHERE key = ?", {json::Json(std::string(key))});
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<std::optional<std::string>> get_setting(Pool& store, std::string_view key) {
  return with_connection(store, [&](Connection& c) { return get_setting(c, key); });
}
Result<void> set_setting(Pool& store, std::string_view key, std::string_view value) {
  return with_connection(store, [&](Connection& c) { return set_setting(c, key, value); });
}
Result<void> delete_setting(Pool& store, std::string_view key) {
  return with_connection(store, [&](Connection& c) { return delete_setting(c, key); });
}

}  // namespace cvv::db
