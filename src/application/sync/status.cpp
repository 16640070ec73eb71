/*
 * Builds the sync status report from the connection state and a run of reads on the local store.
 * The steps go one after another: online flag, queue counts, last sync setting, open conflicts,
 * then the newest open rows, and an error in one of those store reads ends the report at once.
 * Small helpers turn loosely typed rows into fixed fields, so a missing or null column becomes
 * zero or an empty string. The counts cover the whole queue while the list stops at
 * kStatusOperationsLimit, so the list can be shorter than pending plus failed.
 */
#include "application/sync/status.hpp"

#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/sync/push.hpp"
#include "support/log.hpp"

#include <fmt/format.h>

namespace cvv::application::sync {

using json::Json;

namespace {

constexpr log::Logger kLog{"SYNC"};

// Reads a count that may arrive as a signed or an unsigned number. A missing key, null, text or a
// negative value gives 0, and so does a row that is not an object.
std::int64_t count_of(const Json& row, const char* key) {
  const auto& v = row.is_object() && row.contains(key) ? row[key] : Json();
  if (v.is_number_unsigned()) return static_cast<std::int64_t>(v.get<std::uint64_t>());
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return v.get<std::int64_t>();
  return 0;
}

std::string text_of(const Json& row, const char* key) {
  const auto& v = row.contains(key) ? row[key] : Json();
  return v.is_string() ? v.get<std::string>() : std::string();
}

// One open queue row as the page reads it; no member is ever null or missing. `otherUser`: the
// row waits for another user's session; `givenUp`: it failed as often as the push tries.
Json operation_entry(const Json& row, const std::string& user) {
  const auto& id = row.contains("id") ? row["id"] : Json();
  const auto& retries = row.contains("retry_count") ? row["retry_count"] : Json();
  const std::int64_t tries = retries.is_number_integer() ? retries.get<std::int64_t>() : 0;
  // With "u1" as the current user, a row owned by "u2" or by nobody has otherUser true; with no
  // user known, `user` is empty and just the rows without an owner match. givenUp needs both the
  // failed status and enough tries, so a failed row still below kMaxTries stays false.
  return Json{
      {"otherUser", text_of(row, "user_id") != user},
      {"givenUp", text_of(row, "status") == "failed" && tries >= cvv::sync::kMaxTries},
      {"id", id.is_number_integer() ? std::to_string(id.get<std::int64_t>()) : std::string("0")},
      {"entityType", text_of(row, "table_name")},
      {"entityId", text_of(row, "record_id")},
      {"operation", text_of(row, "operation")},
      {"status", text_of(row, "status")},
      {"retryCount", retries.is_number_integer() ? retries.get<std::int64_t>() : 0},
      {"createdAt", text_of(row, "created_at")},
      {"lastAttemptAt", text_of(row, "created_at")},
      {"error", text_of(row, "last_error")},
  };
}

}  // namespace

Result<Json> GetSyncStatusQuery::execute() const {
  kLog.err("Getting sync status...");
  const bool online = network.is_online();

  auto counts =
      db::db_select_helper(store,
                           "SELECT COUNT(*) FILTER (WHERE status IN ('pending', 'syncing')) AS pending_count, "
                           "COUNT(*) FILTER (WHERE status = 'failed') AS failed_count FROM sync_queue",
                           {});
  if (!counts) return fail(counts.error().prefixed("Failed to query sync stats: "));
  // An empty result becomes an empty object, so both counts read as 0 and no absent row is
  // indexed.
  const Json first = counts->empty() ? Json::object() : (*counts)[0];
  const auto pending = count_of(first, "pending_count");
  const auto failed = count_of(first, "failed_count");

  // The last synchronisation is the last pull that applied the server's changes, not the newest
  // queued change: clearing the queue does not make the device "never synchronised".
  auto last = db::get_setting(store, kLastSyncAtKey);
  if (!last) return fail(last.error().prefixed("Failed to query sync stats: "));

  auto conflicts = db::db_select_helper(
      store, "SELECT COUNT(*) AS conflict_count FROM sync_conflicts WHERE status = 'unresolved'", {});
  if (!conflicts) return fail(conflicts.error().prefixed("Failed to query conflict stats: "));
  const auto conflict_count = conflicts->empty() ? 0 : count_of((*conflicts)[0], "conflict_count");

  kLog.err("Status: online={}, pending={}, failed={}, conflict={}, last_sync={}", online, pending, failed,
           conflict_count, last->value_or("None"));

  // Rows with the same created_at are ordered by id, so it is well defined which of them the limit
  // cuts off.
  auto open =
      db::db_select_helper(store,
                           fmt::format("SELECT id, table_name, record_id, operation, status, retry_count, "
                                       "created_at, last_error, user_id FROM sync_queue WHERE status IN ('pending', "
                                       "'failed', 'syncing') ORDER BY created_at DESC, id DESC LIMIT {}",
                                       kStatusOperationsLimit),
                           {});
  if (!open) return fail(open.error().prefixed("Failed to query sync operations: "));
  Json operations = Json::array();
  const auto who = db::get_current_user_id(store);
  // A user id that cannot be read does not fail the report; the rows are then compared with an
  // empty owner.
  const std::string user = who ? *who : std::string();
  for (const auto& r : *open) operations.push_back(operation_entry(r, user));
  kLog.err("Found {} operations in queue", operations.size());

  return Json{{"isOnline", online},
              {"lastSyncTime", *last ? Json(**last) : Json(nullptr)},
              {"pendingOperations", pending},
              {"failedOperations", failed},
              {"conflictOperations", conflict_count},
              {"operations", std::move(operations)}};
}

}  // namespace cvv::application::sync
