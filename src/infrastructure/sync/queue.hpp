// The local queue of changes waiting for the server (`sync_queue`) and the conflicts the server
// reported (`sync_conflicts`): the records that cross the IPC boundary, the one operation that
// moves a row's status, the counts and the "sync:queue-changed" event that follows every change.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/seams.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::sync {

// One queue row. `data` stays the record's JSON text.
struct SyncQueueItem {
  std::int64_t id = 0;
  std::string device_id;
  std::string user_id;
  std::string table_name;
  std::string operation;
  std::string record_id;
  std::string data;
  std::string created_at;
  std::int64_t retry_count = 0;
  std::optional<std::string> last_error;
  std::string status;
  // The server's version the change was made on; none behind an earlier waiting change of the
  // record, and in rows queued before the device kept it.
  std::optional<std::string> base_updated_at;
};
CVV_RECORD(SyncQueueItem, id, device_id, user_id, table_name, operation, record_id, data, created_at, retry_count,
           last_error, status, base_updated_at)

struct AddToQueueParams {
  std::string device_id;
  std::string user_id;
  std::string table_name;
  std::string operation;
  std::string record_id;
  json::Json data;
};
CVV_RECORD(AddToQueueParams, device_id, user_id, table_name, operation, record_id, data)

struct CreateConflictParams {
  std::string table_name;
  std::string record_id;
  std::string device_id;
  std::string user_id;
  json::Json local_data;
  json::Json server_data;
  std::string local_updated;
  std::string server_updated;
  std::string conflict_type;
};
CVV_RECORD(CreateConflictParams, table_name, record_id, device_id, user_id, local_data, server_data, local_updated,
           server_updated, conflict_type)

// The row as JSON: snake_case keys in field order, `last_error` only when there is one.
json::OrderedJson to_json(const SyncQueueItem& item);
// A selected row; `data` must be text, so a row whose text was replaced by a number does not read.
json::Result<SyncQueueItem> read_item(const json::Json& row);

// Rows per status; the four statuses are always present.
using QueueCounts = std::map<std::string, std::int64_t>;

inline constexpr std::string_view kQueueChangedEvent = "sync:queue-changed";

// The largest record a queued change or a conflict keeps (either copy), as JSON text.
inline constexpr std::size_t kMaxRecordBytes = 4u << 20;

// "Failed to get sync queue stats: {}".
Result<QueueCounts> get_stats(db::Pool& store);

// Unsent rows (pending, syncing, or failed with tries left) of users other than `user`.
Result<std::int64_t> waiting_for_other_users(db::Pool& store, std::string_view user);

// The same for the user signed in now.
Result<std::int64_t> waiting_for_signed_in_user(db::Pool& store);

// Counts the queue and sends the counts to every page (with `waiting`, the rows that wait for
// another user's session); never fails, only logs.
void emit_queue_changed(db::Pool& store, EventSink* events);

// Sets a row's status; with an error text also stores it and adds one to the tries. The event
// follows a successful change. "Failed to update sync queue status: {}".
Result<void> update_status(db::Pool& store, EventSink* events, std::int64_t id, std::string_view status,
                           const std::optional<std::string>& error);

// Puts a row back to "pending" with the reason kept but without spending a try: the server was
// not reached or the session must be renewed, which says nothing about the change itself.
Result<void> release(db::Pool& store, EventSink* events, std::int64_t id, std::string_view reason);

// One row's move inside a write of several: `update_status` (with `error`, a try is spent) or,
// with `released`, `release` with `error` as the reason.
struct StatusChange {
  std::int64_t id = 0;
  std::string status;
  std::optional<std::string> error;
  bool released = false;
};
// The moves of several rows, with each row's lines, on the caller's connection (inside its
// transaction); the caller sends the one event once the transaction is committed.
Result<void> write_statuses(db::Connection& c, const std::vector<StatusChange>& changes);
// The same in a transaction of its own, followed by one event.
Result<void> update_statuses(db::Pool& store, EventSink* events, const std::vector<StatusChange>& changes);

// Rows left "syncing" by an ended process go back to "pending"; answers how many.
Result<std::uint64_t> reset_interrupted(db::Pool& store);

// Stores one conflict with status "unresolved"; answers its id.
Result<std::int64_t> conflict_create(db::Pool& store, const CreateConflictParams& params);

}  // namespace cvv::sync
