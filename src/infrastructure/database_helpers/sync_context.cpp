/*
 * Finds the device and user behind a local change and records the change in `sync_queue`. Both ids
 * come from `settings`, where the device id is created on first need, so asking for a context can
 * itself write. Queueing filters by table and operation, takes the context, turns a copy of the
 * record into its exchange form, and inserts it with the version the change was based on. The
 * Connection forms do the work in the caller's transaction; the Pool forms supply a connection, or
 * a transaction for queueing.
 */
#include "infrastructure/database_helpers/sync_context.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "support/clock.hpp"
#include "support/text.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

#include <fmt/format.h>

namespace cvv::db {

namespace {

// A settings value read as the session code keeps it: text, else nothing.
Result<std::optional<std::string>> read_value(Connection& c, const char* sql) {
  auto rows = db_select_helper(c, sql, {});
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::optional<std::string>{};
  const auto& v = rows->front()["value"];
  if (!v.is_string()) return std::optional<std::string>{};
  return v.get<std::string>();
}

std::string device_id(Connection& c) {
  constexpr const char* kRead = "SELECT value FROM settings WHERE key = 'device_id' LIMIT 1";
  // A read error and a missing id are treated alike: both go on to the insert, which cannot
  // overwrite an id that is already there.
  if (auto v = read_value(c, kRead); v && *v) return **v;
  // The first writer wins; every later reader gets its id.
  std::string fresh = "device-" + uuid_v4();
  (void)c.execute(
      "INSERT INTO settings (key, value, created_by) VALUES ('device_id', ?, 'system') ON CONFLICT(key) DO NOTHING",
      {json::Json(fresh)});
  // Reads again instead of returning `fresh`, because DO NOTHING may have kept an id stored in
  // between. `fresh` is returned only when no stored id can be read, and then a later call may
  // give a different one.
  if (auto v = read_value(c, kRead); v && *v) return **v;
  return fresh;
}

constexpr std::string_view kQueueFailed = "Failed to add to sync queue: ";

std::optional<std::string> operation_of(std::string_view word) {
  // Case is ignored and two words share one result: "Create" and "insert" both give "INSERT",
  // while "upsert" gives nullopt, which the caller turns into an error.
  const std::string lower = text::ascii_lower(word);
  if (lower == "create" || lower == "insert") return "INSERT";
  if (lower == "update") return "UPDATE";
  if (lower == "delete") return "DELETE";
  return std::nullopt;
}

}  // namespace

SyncContext get_sync_context(Connection& c) {
  SyncContext ctx;
  ctx.device_id = device_id(c);
  auto user = read_value(c, "SELECT value FROM settings WHERE key = 'current_user_id' LIMIT 1");
  // Unlike get_current_user_id, this hides a read error behind "system", so a change can be queued
  // without a signed-in user.
  ctx.user_id = user && *user ? **user : "system";
  return ctx;
}

SyncContext get_sync_context(Pool& store) {
  auto r = with_connection(store, [](Connection& c) -> Result<SyncContext> { return get_sync_context(c); });
  if (r) return *r;
  // Reached when no connection could be used. This device id is not stored, so it differs on each
  // such call.
  return SyncContext{"device-" + uuid_v4(), "system"};
}

Result<std::string> get_current_user_id(Connection& c) {
  auto v = read_value(c, "SELECT value FROM settings WHERE key = 'current_user_id' LIMIT 1");
  if (!v) return std::unexpected(v.error());
  // Keeps a failed read apart from a missing user: the first passes on the database error, the
  // second means nobody is signed in.
  if (!*v) return fail(Error::not_signed_in());
  return **v;
}

Result<std::string> get_current_user_nama(Connection& c) {
  auto v = read_value(c, "SELECT value FROM settings WHERE key = 'current_username' LIMIT 1");
  if (!v) return std::unexpected(v.error());
  return *v ? **v : std::string("System");
}

Result<std::string> get_current_user_id(Pool& store) {
  return with_connection(store, [](Connection& c) { return get_current_user_id(c); });
}

Result<std::string> get_current_user_nama(Pool& store) {
  return with_connection(store, [](Connection& c) { return get_current_user_nama(c); });
}

Result<void> add_to_sync_queue_internal(Connection& c, std::string_view table, std::string_view operation,
                                        std::string_view record_id, const json::Json& record) {
  // Names compare exactly here: a name in another case is queued as a business table.
  if (!table_traits(table).synchronised()) return {};
  // Checked after the table, so an unknown operation is an error only for a synchronised table;
  // for others the call has already succeeded without a row.
  auto op = operation_of(operation);
  if (!op) return fail(Error::invalid_argument(fmt::format("Operation sync_queue tidak dikenal: {}", operation)));
  auto ctx = get_sync_context(c);
  std::string created_at = time::rfc3339(clock().now());
  // The renaming works in place, so it is done on a copy and the caller's record keeps its keys.
  json::Json copy = record;
  map_field_names_from_db(copy, table);
  std::string data;
  try {
    // dump() throws on text that is not valid UTF-8; caught here, it becomes an error result
    // before any row is inserted.
    data = copy.dump();
  } catch (const std::exception& e) {
    return fail(Error::invalid_argument(fmt::format("Failed to serialize data for sync queue: {}", e.what())));
  }
  // The server's version the change is made on: the one this device holds now. Behind an
  // earlier change of the record that still waits it is the same; that change's answer moves it.
  const auto base = seen_version(c, table, record_id);
  // base_updated_at is null when no version is known for the record.
  auto id = db_execute_insert_helper(
      c,
      "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at, status, "
      "base_updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {json::Json(ctx.device_id), json::Json(ctx.user_id), json::Json(std::string(table)), json::Json(*op),
       json::Json(std::string(record_id)), json::Json(std::move(data)), json::Json(created_at), json::Json("pending"),
       base ? json::Json(*base) : json::Json()});
  if (!id) return fail(id.error().prefixed(kQueueFailed));
  return {};
}

Result<void> add_to_sync_queue_internal(Pool& store, std::string_view table, std::string_view operation,
                                        std::string_view record_id, const json::Json& record) {
  // The queueing names its own failures; a connection or transaction that failed around it is
  // named here.
  bool queued_failed = false;
  auto r = with_transaction(store, [&](Connection& c) {
    auto q = add_to_sync_queue_internal(c, table, operation, record_id, record);
    // Stays false when the transaction fails before this body runs or at its commit. Those errors
    // get the prefix below, while an insert error already carries it and would otherwise show it
    // twice.
    queued_failed = !q;
    return q;
  });
  if (!r && !queued_failed) return fail(r.error().prefixed(kQueueFailed));
  return r;
}

}  // namespace cvv::db
