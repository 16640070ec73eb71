#include "application/sync/queue.hpp"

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

// A table whose changes the server takes: a known business table, or one the server's schema
// made locally; never one of the device's own.
bool accepts_table(db::Pool& store, const std::string& table) {
  if (table.empty() || table.size() > 128 || db::is_infrastructure_table(table)) return false;
  const auto& t = db::table_traits(table);
  if (t.name == table) return t.synchronised() && !t.online_only;
  auto exists = db::with_connection(
      store, [&](db::Connection& c) -> std::expected<bool, std::string> { return db::local_table_exists(c, table); });
  return exists && *exists;
}

}  // namespace

Result<Json> queue_stats(db::Pool& store) {
  auto counts = q::get_stats(store);
  if (!counts) return fail(counts.error());
  Json out = Json::object();
  for (const auto& [k, v] : *counts) out[k] = v;
  auto waiting = q::waiting_for_signed_in_user(store);
  if (!waiting) return fail(waiting.error());
  out["waiting"] = *waiting;
  return out;
}

Result<std::vector<SyncQueueItem>> pending_items(db::Pool& store, std::int64_t limit) {
  kLog.err("Getting pending items: limit={}", limit);
  auto rows = db::db_select_helper(store,
                                   "SELECT id, device_id, user_id, table_name, operation, record_id, data, created_at, "
                                   "retry_count, last_error, status FROM sync_queue WHERE status = 'pending' ORDER BY "
                                   "created_at ASC, id ASC LIMIT ?",
                                   {Json(limit)});
  if (!rows) return fail(Error::local_store("Failed to get pending sync items: " + rows.error()));
  std::vector<SyncQueueItem> items;
  for (const auto& r : *rows) {
    auto item = q::read_item(r);
    if (!item) return fail(Error::local_store("Failed to deserialize sync queue items: " + item.error()));
    items.push_back(std::move(*item));
  }
  kLog.err("Found {} pending items", items.size());
  for (const auto& i : items)
    kLog.err("  - Queue ID: {}, Table: {}, Operation: {}, Record ID: {}, Retry: {}", i.id, i.table_name, i.operation,
             i.record_id, i.retry_count);
  return items;
}

Result<std::int64_t> add_item(db::Pool& store, EventSink* events, const AddToQueueParams& p) {
  if (p.record_id.empty() || p.record_id.size() > kMaxIdBytes)
    return fail(Error::invalid_argument("Failed to add to sync queue: record_id kosong atau terlalu panjang"));
  if (!accepts_table(store, p.table_name))
    return fail(Error::invalid_argument(
        fmt::format("Failed to add to sync queue: tabel {} tidak disinkronkan", p.table_name.substr(0, 128))));
  kLog.err("Adding to queue: table={}, operation={}, record_id={}", p.table_name, p.operation, p.record_id);
  std::string data;
  try {
    data = p.data.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return fail(Error::invalid_argument(fmt::format("Failed to add to sync queue: {}", e.what())));
  }
  if (data.size() > kMaxQueuedBytes)
    return fail(Error::invalid_argument("Failed to add to sync queue: data terlalu besar"));
  // Who made the change is the back end's to say, never the caller's.
  const auto ctx = db::get_sync_context(store);
  auto id = db::db_execute_insert_helper(
      store,
      "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at, status) VALUES "
      "(?, ?, ?, ?, ?, ?, ?, ?)",
      {Json(ctx.device_id), Json(ctx.user_id), Json(p.table_name), Json(p.operation), Json(p.record_id),
       Json(std::move(data)), Json(time::rfc3339(clock().now())), Json("pending")});
  if (!id) return fail(Error::local_store("Failed to add to sync queue: " + id.error()));
  kLog.err("Added to queue successfully: queue_id={}, table={}, operation={}, record_id={}", *id, p.table_name,
           p.operation, p.record_id);
  q::emit_queue_changed(store, events);
  return *id;
}

Result<void> update_status(db::Pool& store, EventSink* events, std::int64_t id, const std::string& status,
                           const std::optional<std::string>& error) {
  return q::update_status(store, events, id, status, error);
}

Result<void> retry_failed(db::Pool& store, EventSink* events, std::int64_t max_retries) {
  kLog.err("Retrying failed items: max_retries={}", max_retries);
  auto r = db::db_execute_helper(
      store, "UPDATE sync_queue SET status = 'pending', last_error = NULL WHERE status = 'failed' AND retry_count < ?",
      {Json(max_retries)});
  if (!r) return fail(Error::local_store("Failed to retry failed items: " + r.error()));
  kLog.err("Failed items retried");
  q::emit_queue_changed(store, events);
  return {};
}

Result<void> cleanup(db::Pool& store, EventSink* events, std::int64_t days) {
  kLog.err("Cleaning up completed items older than {} days", days);
  // A century either way: far beyond any queue's age, and inside the range of the clock's
  // nanoseconds, where the subtraction would otherwise overflow.
  constexpr std::int64_t kMaxDays = 36'500;
  const std::int64_t d = std::clamp<std::int64_t>(days, -kMaxDays, kMaxDays);
  const auto cutoff = time::rfc3339(clock().now() - std::chrono::seconds(d * 86'400));
  auto r = db::db_execute_helper(store, "DELETE FROM sync_queue WHERE status = 'completed' AND created_at < ?",
                                 {Json(cutoff)});
  if (!r) return fail(Error::local_store("Failed to cleanup sync queue: " + r.error()));
  kLog.err("Cleanup completed: cutoff_date={}", cutoff);
  q::emit_queue_changed(store, events);
  return {};
}

Result<void> clear_queue(db::Pool& store, EventSink* events) {
  kLog.err("Clearing all sync queue data");
  auto r = db::db_execute_helper(store, "DELETE FROM sync_queue WHERE status <> 'syncing'", {});
  if (!r) return fail(Error::local_store("Failed to clear sync queue: " + r.error()));
  kLog.err("Sync queue cleared");
  q::emit_queue_changed(store, events);
  return {};
}

}  // namespace cvv::application::sync
