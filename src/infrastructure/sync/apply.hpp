// Pulled changes applied to the local tables: a record with a local change still queued is left
// alone, a server tombstone deletes the local row, anything else updates or inserts it by id
// over the columns the local table has. Each change is one statement; a failed change leaves
// its row as it was.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::sync {

// NotKept: a table this device reads from the server only (the cash book) and has no local copy of.
enum class Applied { Skipped, Deleted, Updated, Inserted, NotKept };

// One change, on a connection of its own; "the id" is the server's id of the record. Skipped:
// a local change of the record still waits in `sync_queue`.
Result<Applied> apply_pull_change(db::Pool& store, std::string_view table, std::string_view id,
                                  const json::Json& record);

// Reorders in place, stably: every deletion before every other change.
void sort_tombstones_first(std::vector<json::Json>& changes);

// The failures one pull lists; the rest are counted.
inline constexpr std::size_t kFailureLines = 20;

// What applying one answer's changes did.
struct ApplyCounts {
  std::int32_t succeeded = 0;
  std::int32_t failed = 0;
  std::int32_t skipped = 0;                // held back for a queued change; in `succeeded` too
  std::vector<std::string> failure_lines;  // the first failed changes, in order
  std::set<db::RecordKey> watched;         // of the watched records, those written or removed
};

// Orders the changes deletions first and applies every one exactly once, in batches of one
// transaction each. `verbose` adds the per-change lines of an answer to the first request (for
// the first changes only). The watched records that land are answered in `watched`.
ApplyCounts apply_pulled_changes(db::Pool& store, std::vector<json::Json> changes, bool verbose,
                                 const std::set<db::RecordKey>* watched = nullptr);

// Stores the server's time of the last full pull; false (logged) when it could not be written.
bool save_last_sync_at(db::Pool& store, std::string_view stamp);

}  // namespace cvv::sync
