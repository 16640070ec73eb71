// The pull phase: the server's changes since a starting time, deletions first, applied to the
// local tables; a record with a local change still queued is left alone.
#pragma once

#include "infrastructure/sync/context.hpp"
#include "support/time.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace cvv::sync {

struct PullSummary {
  bool answered = false;  // a readable 2xx answer arrived
  std::int32_t succeeded = 0;
  std::int32_t failed = 0;
  std::int32_t skipped = 0;    // held back for a queued local change (counted in `succeeded` too)
  std::int32_t refetched = 0;  // held-back records fetched again by id and now current
  std::string server_timestamp;
  bool last_sync_moved = false;  // `last_sync_at` now holds `server_timestamp`
};

// No starting time: the full pull of every synchronised table from `last_sync_at`. A starting
// time: the warm pull of the transactional tables, which leaves `last_sync_at` alone. Never
// throws; failures are logged.
PullSummary pull_phase_inner(SyncContext& ctx, const std::optional<std::string>& since = std::nullopt);

// The warm pull's starting time: 90 days before `now`, with milliseconds and "Z".
std::string warm_since(time::SysTime now);

// The warm pull of the last 90 days between a "warm" and a "done" progress event.
void warm_cache_phase(SyncContext& ctx);

}  // namespace cvv::sync
