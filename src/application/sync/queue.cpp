/*
 * Manages sync_queue, the local list of changes on their way to the server. Apart from the counts,
 * the functions ask the store who is signed in and use that id to choose rows or to compare with a
 * row's owner. A new row starts as pending, a single status moves only along the steps in
 * engine_step, and retry, cleanup and clearing work on groups of rows picked by status. The change
 * event is sent after the statement or transaction has succeeded; for a single status, writing is
 * left to the sync layer's function of the same name.
 */
#include "application/sync/queue.hpp"

#include "application/online/limits.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/permission_helpers/permission_helpers.hpp"

#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace cvv::application::sync {

namespace q = cvv::sync;
using json::Json;

namespace {

constexpr log::Logger kLog{"SYNC"};

// The signed-in user; nobody signed in sees and touches no row.
std::optional<std::string> signed_in(db::Pool& store) {
  // A missing user and an empty id give the same answer, so callers have one case to test.
  auto user = db::get_current_user_id(store);
  if (!user || user->empty()) return std::nullopt;
  return *user;
}

// The steps of a row the push takes, by status before and after.
bool engine_step(std::string_view from, std::string_view to, bool with_error) {
  // An error text narrows the choice to this one step. Without a text syncing -> failed is still
  // allowed, by the rule below.
  if (with_error) return from == "syncing" && to == "failed";
  // completed appears only as a target, so a finished row cannot move again. A step to the same
  // status, such as pending -> pending, is refused too.
  return (from == "pending" && to == "syncing") || (from == "failed" && to == "pending") ||
         (from == "syncing" && (to == "completed" || to == "failed" || to == "pending"));
}

}  // namespace

Result<QueueCounts> queue_stats(db::Pool& store) {
  auto counts = q::get_stats(store);
  if (!counts) return fail(counts.error());
  QueueCounts out = std::move(*counts);
  auto waiting = q::waiting_for_signed_in_user(store);
  if (!waiting) return fail(waiting.error());
  out["waiting"] = *waiting;
  // What clearing leaves: the unsent changes of other users.
  const auto user = signed_in(store);
  // For example, if another user has one pending, one failed and one completed row, `others` is 2,
  // whatever the signed-in user has queued.
  auto others = db::db_select_helper(
      store, "SELECT COUNT(*) AS n FROM sync_queue WHERE status IN ('pending', 'failed') AND user_id <> ?",
      {Json(user.value_or(""))});
  if (!others) return fail(others.error().prefixed("Failed to get sync queue stats: "));
  out["others"] = others->empty() ? 0 : (*others)[0]["n"].get<std::int64_t>();
  return out;
}

Result<std::vector<SyncQueueItem>> pending_items(db::Pool& store, std::int64_t limit) {
  kLog.err("Getting pending items: limit={}", limit);
  const auto user = signed_in(store);
  // Having nobody signed in is not an error here: the caller gets an empty list.
  if (!user) return std::vector<SyncQueueItem>{};
  // Ascending ids with a limit give the rows with the lowest ids, so a short limit cuts off the
  // later ones.
  auto rows = db::db_select_helper(store,
                                   "SELECT id, device_id, user_id, table_name, operation, record_id, data, created_at, "
                                   "retry_count, last_error, status FROM sync_queue WHERE status = 'pending' AND "
                                   "user_id = ? ORDER BY id ASC LIMIT ?",
                                   {Json(*user), Json(limit)});
  if (!rows) return fail(rows.error().prefixed("Failed to get pending sync items: "));
  std::vector<SyncQueueItem> items;
  for (const auto& r : *rows) {
    auto item = q::read_item(r);
    // A single unreadable row fails the whole call, so a caller never takes a shortened list for
    // the full queue.
    if (!item) return fail(Error::local_store("Failed to deserialize sync queue items: " + item.error()));
    items.push_back(std::move(*item));
  }
  kLog.err("Found {} pending items", items.size());
  for (const auto& i : items)
    kLog.err("  - Queue ID: {}, Table: {}, Operation: {}, Record ID: {}, Retry: {}", i.id, i.table_name, i.operation,
             i.record_id, i.retry_count);
  return items;
}

Result<std::int64_t> add_item(Services& services, const AddToQueueParams& p) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  db::Pool& store = *services.store;
  if (p.record_id.empty() || p.record_id.size() > online::kMaxIdBytes)
    return fail(Error::invalid_argument("Failed to add to sync queue: record_id kosong atau terlalu panjang"));
  // The operation gives an action, and the table with that action gives the right to check. Both
  // lookups come before the session is asked, so a wrong operation or table is reported as such
  // even when nobody is signed in.
  const auto action = permissions::action_of_operation(p.operation);
  if (!action)
    return fail(Error::invalid_argument("Failed to add to sync queue: operation harus INSERT, UPDATE atau DELETE"));
  const auto right = permissions::right_for(p.table_name, *action);
  if (!right)
    return fail(Error::invalid_argument(
        fmt::format("Failed to add to sync queue: tabel {} tidak disinkronkan", p.table_name.substr(0, 128))));
  // A change waits for the user who made it: nobody signed in makes none.
  if (!signed_in(store)) return fail(Error::not_signed_in().prefixed("Failed to add to sync queue: "));
  if (!services.session || !services.tokens) return fail(Error::internal("service not set up: session"));
  if (auto held =
          permission_helpers::require_permission(*services.session, *services.tokens, services.server(), *right);
      !held) {
    // An expired session is passed on without the prefix, so its text reaches the caller
    // unchanged; other refusals are marked as queue failures.
    if (held.error().is(ErrorKind::SessionExpired)) return fail(std::move(held.error()));
    return fail(held.error().prefixed("Failed to add to sync queue: "));
  }
  kLog.err("Adding to queue: table={}, operation={}, record_id={}", p.table_name, p.operation, p.record_id);
  std::string data;
  try {
    // The size limit below applies to this text, which is exactly what gets stored. Invalid UTF-8
    // is replaced; whatever else the dump throws becomes an ordinary error.
    data = p.data.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return fail(Error::invalid_argument(fmt::format("Failed to add to sync queue: {}", e.what())));
  }
  if (data.size() > kMaxQueuedBytes)
    return fail(Error::invalid_argument("Failed to add to sync queue: data terlalu besar"));
  // Who made the change is the back end's to say, never the caller's.
  const auto ctx = db::get_sync_context(store);
  // retry_count and last_error are not named, so they take the table's defaults. created_at is
  // written in the same text form as the cutoff that cleanup compares it with.
  auto id = db::db_execute_insert_helper(
      store,
      "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at, status) VALUES "
      "(?, ?, ?, ?, ?, ?, ?, ?)",
      {Json(ctx.device_id), Json(ctx.user_id), Json(p.table_name), Json(p.operation), Json(p.record_id),
       Json(std::move(data)), Json(time::rfc3339(clock().now())), Json("pending")});
  if (!id) return fail(id.error().prefixed("Failed to add to sync queue: "));
  kLog.err("Added to queue successfully: queue_id={}, table={}, operation={}, record_id={}", *id, p.table_name,
           p.operation, p.record_id);
  q::emit_queue_changed(store, services.events);
  return *id;
}

Result<void> update_status(db::Pool& store, EventSink* events, std::int64_t id, const std::string& status,
                           const std::optional<std::string>& error) {
  // Owner and status are read in one query, because both must be approved before the write.
  auto rows = db::db_select_helper(store, "SELECT user_id, status FROM sync_queue WHERE id = ?", {Json(id)});
  if (!rows) return fail(rows.error().prefixed("Failed to update sync queue status: "));
  // A row that is not there changes nothing.
  if (rows->empty()) return q::update_status(store, events, id, status, error);
  const auto user = signed_in(store);
  // A row whose owner is not text belongs to nobody and is refused like another user's row.
  const Json& owner = (*rows)[0]["user_id"];
  if (!user || !owner.is_string() || owner.get<std::string>() != *user)
    return fail(Error::refused("Failed to update sync queue status: baris antrian milik pengguna lain"));
  const Json& now = (*rows)[0]["status"];
  // A stored status that is not text matches no step, so the change is refused below.
  const std::string from = now.is_string() ? now.get<std::string>() : std::string();
  // For example, pending -> completed is refused because the row has to pass through syncing, and
  // failed -> pending is refused when an error text comes with it.
  if (!engine_step(from, status, error.has_value()))
    return fail(Error::invalid_argument(
        fmt::format("Failed to update sync queue status: {} -> {} tidak diizinkan", from, status.substr(0, 32))));
  return q::update_status(store, events, id, status, error);
}

Result<void> retry_failed(db::Pool& store, EventSink* events, std::int64_t max_retries) {
  kLog.err("Retrying failed items: max_retries={}", max_retries);
  const auto user = signed_in(store);
  if (!user) return {};
  // The comparison is strict: with max_retries 3, rows tried 0, 1 or 2 times go back to pending
  // and a row tried 3 times stays failed. retry_count is not reset, so earlier tries still count
  // against the limit next time.
  auto r = db::db_execute_helper(store,
                                 "UPDATE sync_queue SET status = 'pending', last_error = NULL WHERE status = 'failed' "
                                 "AND retry_count < ? AND user_id = ?",
                                 {Json(max_retries), Json(*user)});
  if (!r) return fail(r.error().prefixed("Failed to retry failed items: "));
  kLog.err("Failed items retried");
  // Sent after every successful update, even when no row matched.
  q::emit_queue_changed(store, events);
  return {};
}

Result<void> cleanup(db::Pool& store, EventSink* events, std::int64_t days) {
  kLog.err("Cleaning up completed items older than {} days", days);
  // A century either way: far beyond any queue's age, and inside the range of the clock's
  // nanoseconds, where the subtraction would otherwise overflow.
  constexpr std::int64_t kMaxDays = 36'500;
  const std::int64_t d = std::clamp<std::int64_t>(days, -kMaxDays, kMaxDays);
  // A day is 86,400 seconds, so 7 days set the cutoff 604,800 seconds back. A negative number puts
  // the cutoff in the future, and completed rows of any age up to now are then deleted.
  const auto cutoff = time::rfc3339(clock().now() - std::chrono::seconds(d * 86'400));
  const auto user = signed_in(store);
  if (!user) return {};
  // Age runs from when the change was queued, not from when it was completed. The comparison
  // relies on created_at and the cutoff having the same format.
  auto r = db::db_execute_helper(store,
                                 "DELETE FROM sync_queue WHERE status = 'completed' AND created_at < ? AND user_id = ?",
                                 {Json(cutoff), Json(*user)});
  if (!r) return fail(r.error().prefixed("Failed to cleanup sync queue: "));
  kLog.err("Cleanup completed: cutoff_date={}", cutoff);
  q::emit_queue_changed(store, events);
  return {};
}

Result<void> clear_queue(db::Pool& store, EventSink* events) {
  kLog.err("Clearing all sync queue data");
  const auto user = signed_in(store);
  if (!user) return {};
  // Reading, marking and deleting share one transaction, so a change is not dropped without its
  // record being marked. The select has to come first, since the delete removes the rows that name
  // the records.
  auto r = db::with_transaction(store, [&](db::Connection& c) -> Result<void> {
    // The dropped changes' records: the server's copies replace the local ones at the next pull.
    auto dropped = c.select(
        "SELECT table_name, record_id, data FROM sync_queue WHERE status IN ('pending', 'failed') AND user_id = ?",
        {Json(*user)});
    if (!dropped) return std::unexpected(dropped.error());
    for (const auto& row : *dropped) {
      // Without a table name there is nothing to mark, but the delete below still removes the row.
      if (!row["table_name"].is_string()) continue;
      const std::string table = row["table_name"].get<std::string>();
      if (row["record_id"].is_string()) db::mark_refetch(c, table, row["record_id"].get<std::string>());
      // The data can carry an id that differs from record_id, so that record is marked as well.
      // Data that does not parse, is not an object or has no text id adds no mark and does not
      // stop the clearing.
      if (row["data"].is_string())
        if (auto data = json::parse(row["data"].get<std::string>());
            data && data->value.is_object() && data->value.contains("id") && data->value["id"].is_string())
          db::mark_refetch(c, table, data->value["id"].get<std::string>());
    }
    // This covers more than the select above: completed rows go too, without a mark, because only
    // unsent changes leave the local copy ahead of the server.
    auto gone = c.execute("DELETE FROM sync_queue WHERE status <> 'syncing' AND user_id = ?", {Json(*user)});
    if (!gone) return std::unexpected(gone.error());
    return {};
  });
  if (!r) return fail(r.error().prefixed("Failed to clear sync queue: "));
  kLog.err("Sync queue cleared");
  q::emit_queue_changed(store, events);
  return {};
}

}  // namespace cvv::application::sync
