/*
 * Reads and writes the sync_queue table and inserts rows into sync_conflicts. Status changes go
 * through two private writers, one that sets a status and one that puts a row back to pending,
 * which the single-row and batch functions share. The store-level status updates write first and
 * then announce fresh counts through emit_queue_changed, while write_statuses and
 * reset_interrupted change rows without an event. Database errors come back as results with a
 * prefix naming the failed step; trouble while announcing is only logged, so it can't turn a
 * finished write into a failure.
 */
#include "infrastructure/sync/queue.hpp"

#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

namespace cvv::sync {

namespace {

constexpr log::Logger kLog{"SYNC"};

std::string debug_error(const std::optional<std::string>& e) {
  return e ? fmt::format("Some(\"{}\")", *e) : std::string("None");
}

}  // namespace

// last_error is left out when there is none, so a reader must expect a missing key and not a null.
json::OrderedJson to_json(const SyncQueueItem& item) {
  json::OrderedJson o = json::OrderedJson::object();
  o["id"] = item.id;
  o["device_id"] = item.device_id;
  o["user_id"] = item.user_id;
  o["table_name"] = item.table_name;
  o["operation"] = item.operation;
  o["record_id"] = item.record_id;
  o["data"] = item.data;
  o["created_at"] = item.created_at;
  o["retry_count"] = item.retry_count;
  if (item.last_error) o["last_error"] = *item.last_error;
  o["status"] = item.status;
  return o;
}

json::Result<SyncQueueItem> read_item(const json::Json& row) { return json::decode<SyncQueueItem>(row); }

Result<QueueCounts> get_stats(db::Pool& store) {
  auto rows = db::db_select_helper(store, "SELECT status, COUNT(*) as count FROM sync_queue GROUP BY status", {});
  if (!rows) return fail(rows.error().prefixed("Failed to get sync queue stats: "));
  // GROUP BY gives no row for a status nobody has, so the four known ones start at zero. A queue
  // of three pending rows yields pending 3 and the others 0. A status outside these four is added
  // under its own name.
  QueueCounts counts{{"pending", 0}, {"syncing", 0}, {"failed", 0}, {"completed", 0}};
  for (const auto& r : *rows) {
    const auto& s = r["status"];
    const auto& n = r["count"];
    if (s.is_string() && n.is_number_integer()) counts[s.get<std::string>()] = n.get<std::int64_t>();
  }
  return counts;
}

// The outer parentheses around the OR keep the user test on both branches; without them this
// user's own failed rows would be counted too. If another user has one pending row, one failed
// with retry_count 2, one failed with 5 and one completed, the result is 2. The literal 5 has to
// stay equal to kMaxTries in push.hpp.
Result<std::int64_t> waiting_for_other_users(db::Pool& store, std::string_view user) {
  auto rows = db::db_select_helper(store,
                                   "SELECT COUNT(*) AS n FROM sync_queue WHERE user_id <> ? AND (status IN "
                                   "('pending', 'syncing') OR (status = 'failed' AND retry_count < 5))",
                                   {json::Json(std::string(user))});
  if (!rows) return fail(rows.error().prefixed("Failed to get sync queue stats: "));
  return rows->empty() ? 0 : (*rows)[0]["n"].get<std::int64_t>();
}

Result<std::int64_t> waiting_for_signed_in_user(db::Pool& store) {
  // Nobody signed in: every unsent row waits.
  auto user = db::get_current_user_id(store);
  return waiting_for_other_users(store, user ? *user : std::string());
}

void emit_queue_changed(db::Pool& store, EventSink* events) {
  auto counts = get_stats(store);
  if (!counts) {
    kLog.err("⚠️ Failed to get stats for event emission: {}", counts.error().text);
    return;
  }
  json::OrderedJson payload = json::OrderedJson::object();
  for (const char* k : {"completed", "failed", "pending", "syncing"}) payload[k] = (*counts)[k];
  payload["timestamp"] = now_rfc3339();
  // A failed count is sent as 0 so that the event still goes out with the status counts.
  payload["waiting"] = waiting_for_signed_in_user(store).value_or(0);
  if (!events) {
    kLog.err("⚠️ Failed to emit sync:queue-changed event: no window");
    return;
  }
  // A throwing sink is caught here because the queue rows are already written when this runs.
  try {
    events->emit(kQueueChangedEvent, json::Json(payload));
  } catch (const std::exception& e) {
    kLog.err("⚠️ Failed to emit sync:queue-changed event: {}", e.what());
    return;
  }
  kLog.err("✅ Event 'sync:queue-changed' emitted (pending: {}, failed: {})", (*counts)["pending"], (*counts)["failed"]);
}

namespace {

// The presence of an error, not the status, decides whether a try is spent: with one, retry_count
// rises by one and last_error is replaced; without one, both keep their old values. A row at
// retry_count 4 that fails with an error reaches 5 and drops out of the count in
// waiting_for_other_users.
Result<std::uint64_t> write_status(db::Connection& c, std::int64_t id, std::string_view status,
                                   const std::optional<std::string>& error) {
  kLog.err("Updating queue item status: id={}, status={}, error={}", id, status, debug_error(error));
  Result<std::uint64_t> r;
  if (error)
    r = c.execute("UPDATE sync_queue SET status = ?, last_error = ?, retry_count = retry_count + 1 WHERE id = ?",
                  {json::Json(std::string(status)), json::Json(*error), json::Json(id)});
  else
    r = c.execute("UPDATE sync_queue SET status = ? WHERE id = ?", {json::Json(std::string(status)), json::Json(id)});
  if (!r) return fail(r.error().prefixed("Failed to update sync queue status: "));
  kLog.err("Queue item status updated: id={}, status={}", id, status);
  return r;
}

// Puts the row back to pending and records the reason, but leaves retry_count alone, so waiting
// costs no try.
Result<std::uint64_t> write_release(db::Connection& c, std::int64_t id, std::string_view reason) {
  auto r = c.execute("UPDATE sync_queue SET status = 'pending', last_error = ? WHERE id = ?",
                     {json::Json(std::string(reason)), json::Json(id)});
  if (!r) return fail(r.error().prefixed("Failed to update sync queue status: "));
  kLog.err("Queue item status updated: id={}, status=pending", id);
  return r;
}

}  // namespace

Result<void> update_status(db::Pool& store, EventSink* events, std::int64_t id, std::string_view status,
                           const std::optional<std::string>& error) {
  auto r = db::with_connection(store, [&](db::Connection& c) { return write_status(c, id, status, error); });
  if (!r) return std::unexpected(r.error());
  emit_queue_changed(store, events);
  return {};
}

Result<void> release(db::Pool& store, EventSink* events, std::int64_t id, std::string_view reason) {
  auto r = db::with_connection(store, [&](db::Connection& c) { return write_release(c, id, reason); });
  if (!r) return std::unexpected(r.error());
  emit_queue_changed(store, events);
  return {};
}

// Works on the caller's connection, so the statuses can share a transaction with other writes. It
// stops at the first failed write and leaves undoing the earlier ones to that transaction; it
// emits nothing. For a released change the status field is ignored.
Result<void> write_statuses(db::Connection& c, const std::vector<StatusChange>& changes) {
  for (const auto& change : changes) {
    auto r = change.released ? write_release(c, change.id, change.error.value_or(std::string()))
                             : write_status(c, change.id, change.status, change.error);
    if (!r) return std::unexpected(r.error());
  }
  return {};
}

Result<void> update_statuses(db::Pool& store, EventSink* events, const std::vector<StatusChange>& changes) {
  if (changes.empty()) return {};
  auto r = db::with_transaction(store, [&](db::Connection& c) { return write_statuses(c, changes); });
  if (!r) return r;
  // One event covers the whole batch. It comes after the transaction call has returned because the
  // counts are read through the pool, not through the connection that wrote them.
  emit_queue_changed(store, events);
  return {};
}

// Takes every syncing row back, whichever user it belongs to, without spending a try. Running it
// while a push is under way would also reset the rows being sent.
Result<std::uint64_t> reset_interrupted(db::Pool& store) {
  auto r = db::db_execute_helper(store, "UPDATE sync_queue SET status = 'pending' WHERE status = 'syncing'", {});
  if (!r) return fail(r.error().prefixed("Failed to update sync queue status: "));
  return *r;
}

Result<std::int64_t> conflict_create(db::Pool& store, const CreateConflictParams& p) {
  kLog.err("Creating conflict: table={}, record_id={}, conflict_type={}", p.table_name, p.record_id, p.conflict_type);
  std::string local, server;
  try {
    // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
    // would throw, and one bad byte would keep the conflict from being stored.
    local = p.local_data.dump(-1, ' ', false, json::Json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return fail(Error::internal(fmt::format("Failed to serialize local_data: {}", e.what())));
  }
  try {
    server = p.server_data.dump(-1, ' ', false, json::Json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return fail(Error::internal(fmt::format("Failed to serialize server_data: {}", e.what())));
  }
  auto id = db::db_execute_insert_helper(
      store,
      "INSERT INTO sync_conflicts (table_name, record_id, device_id, user_id, local_data, server_data, "
      "local_updated, server_updated, conflict_type, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'unresolved')",
      {json::Json(p.table_name), json::Json(p.record_id), json::Json(p.device_id), json::Json(p.user_id),
       json::Json(local), json::Json(server), json::Json(p.local_updated), json::Json(p.server_updated),
       json::Json(p.conflict_type)});
  if (!id) return fail(id.error().prefixed("Failed to create conflict: "));
  kLog.err("Conflict created: conflict_id={}, table={}, record_id={}", *id, p.table_name, p.record_id);
  return *id;
}

}  // namespace cvv::sync
