/*
 * Records, lists, closes and deletes rows of the local sync_conflicts table. Each function takes
 * the store pool and keeps nothing between calls, so the table is the only state they share. A new
 * row is checked for size and stamped with device and user before the sync layer inserts it;
 * reading goes the other way, from rows to typed items, which to_json turns into output. Errors
 * from the statements run here get a prefix naming the operation.
 */
#include "application/sync/conflicts.hpp"

#include "application/sync/queue.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

namespace cvv::application::sync {

using json::Json;

namespace {

constexpr log::Logger kLog{"SYNC"};

// Counts bytes, not letters; a text of exactly 1024 bytes still passes.
bool too_long(const std::string& s) { return s.size() > kMaxConflictTextBytes; }

// Measures the compact JSON text. Invalid UTF-8 is replaced during the dump instead of throwing,
// so a badly encoded value is still measured.
std::size_t dumped_size(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace).size(); }

}  // namespace

json::OrderedJson to_json(const ConflictItem& c) {
  json::OrderedJson o = json::OrderedJson::object();
  o["id"] = c.id;
  o["table_name"] = c.table_name;
  o["record_id"] = c.record_id;
  o["device_id"] = c.device_id;
  o["user_id"] = c.user_id;
  // Both data members go out as strings holding JSON text, not as nested objects, so a reader has
  // to parse them a second time.
  o["local_data"] = c.local_data;
  o["server_data"] = c.server_data;
  o["local_updated"] = c.local_updated;
  o["server_updated"] = c.server_updated;
  o["conflict_type"] = c.conflict_type;
  if (c.resolved_by) o["resolved_by"] = *c.resolved_by;
  if (c.resolved_at) o["resolved_at"] = *c.resolved_at;
  o["status"] = c.status;
  return o;
}

Result<std::int64_t> record_conflict(db::Pool& store, CreateConflictParams p) {
  // The device and user ids are not measured, because both are overwritten below. `p` is a copy,
  // so the caller's own values stay as they were.
  for (const auto* text : {&p.table_name, &p.record_id, &p.local_updated, &p.server_updated, &p.conflict_type})
    if (too_long(*text)) return fail(Error::invalid_argument("Failed to create conflict: teks terlalu panjang"));
  if (dumped_size(p.local_data) > kMaxQueuedBytes || dumped_size(p.server_data) > kMaxQueuedBytes)
    return fail(Error::invalid_argument("Failed to create conflict: data terlalu besar"));
  const auto ctx = db::get_sync_context(store);
  p.device_id = ctx.device_id;
  p.user_id = ctx.user_id;
  return cvv::sync::conflict_create(store, p);
}

Result<std::vector<ConflictItem>> unresolved_conflicts(db::Pool& store) {
  kLog.err("Getting unresolved conflicts...");
  auto rows = db::db_select_helper(store,
                                   "SELECT id, table_name, record_id, device_id, user_id, local_data, server_data, "
                                   "local_updated, server_updated, conflict_type, resolved_by, resolved_at, status "
                                   "FROM sync_conflicts WHERE status = 'unresolved' ORDER BY local_updated DESC",
                                   {});
  if (!rows) return fail(rows.error().prefixed("Failed to get unresolved conflicts: "));
  std::vector<ConflictItem> items;
  items.reserve(rows->size());
  for (const auto& r : *rows) {
    auto item = json::decode<ConflictItem>(r);
    // One row that cannot be decoded fails the whole list; it is not left out silently.
    if (!item) return fail(Error::local_store("Failed to deserialize conflicts: " + item.error()));
    items.push_back(std::move(*item));
  }
  kLog.err("Found {} unresolved conflicts", items.size());
  for (const auto& i : items)
    kLog.err("  - Conflict ID: {}, Table: {}, Record ID: {}, Type: {}", i.id, i.table_name, i.record_id,
             i.conflict_type);
  return items;
}

Result<void> resolve_conflict(db::Pool& store, std::int64_t id, const std::string& status,
                              const std::string& resolved_by) {
  kLog.err("Resolving conflict: id={}, status={}, resolved_by={}", id, status, resolved_by);
  if (too_long(status) || too_long(resolved_by))
    return fail(Error::invalid_argument("Failed to resolve conflict: teks terlalu panjang"));
  const auto at = time::rfc3339(clock().now());
  // The update does not look at the current status, so resolving a row again replaces the earlier
  // status, name and time.
  auto r = db::db_execute_helper(store,
                                 "UPDATE sync_conflicts SET status = ?, resolved_by = ?, resolved_at = ? WHERE id = ?",
                                 {Json(status), Json(resolved_by), Json(at), Json(id)});
  if (!r) return fail(r.error().prefixed("Failed to resolve conflict: "));
  kLog.err("Conflict resolved: id={}, status={}, resolved_at={}", id, status, at);
  return {};
}

Result<void> clear_conflicts(db::Pool& store) {
  kLog.err("Clearing sync conflicts");
  auto r = db::db_execute_helper(store, "DELETE FROM sync_conflicts", {});
  if (!r) return fail(r.error().prefixed("Failed to clear sync conflicts: "));
  kLog.err("Sync conflicts cleared");
  return {};
}

}  // namespace cvv::application::sync
