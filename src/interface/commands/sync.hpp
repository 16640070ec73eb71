// The queue commands of the IPC bridge.
#pragma once

#include "application/done.hpp"
#include "infrastructure/services.hpp"
#include "infrastructure/sync/queue.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::sync {

Answer<cvv::sync::QueueCounts> sync_queue_get_stats(Services& services);
Answer<json::Json> sync_queue_get_pending(Services& services, std::optional<std::int64_t> limit);
Answer<std::int64_t> sync_queue_add(Services& services, cvv::sync::AddToQueueParams params);
Answer<void> sync_queue_update_status(Services& services, std::int64_t id, std::string status,
                                      std::optional<std::string> error);
Answer<void> sync_queue_retry_failed(Services& services, std::optional<std::int64_t> max_retries);
Answer<void> sync_queue_cleanup(Services& services, std::optional<std::int64_t> days);
Answer<void> clear_sync_data(Services& services);

// What the sync page is told of a run: members in the order the answer has always carried them.
struct SyncRunAnswer {
  std::uint64_t failedCount = 0;
  std::string message;
  bool success = true;
  std::uint64_t syncedCount = 0;
  std::uint64_t conflictCount = 0;
};
CVV_RECORD(SyncRunAnswer, failedCount, message, success, syncedCount, conflictCount)

// One whole synchronisation, answered when it has ended; they never fail.
SyncRunAnswer trigger_sync(Services& services);
std::string force_sync(Services& services);
application::Done pull_data(Services& services);

}  // namespace cvv::interface::sync
