// The queue's management: counts, the pending rows, a new row, a row's status, failed rows sent
// back, old completed rows removed, the queue emptied. Every change is followed by the counts
// event.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/seams.hpp"
#include "infrastructure/sync/queue.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvv::application::sync {

using cvv::sync::AddToQueueParams;
using cvv::sync::SyncQueueItem;

// The four statuses and `waiting` (rows of other users).
Result<json::Json> queue_stats(db::Pool& store);
Result<std::vector<SyncQueueItem>> pending_items(db::Pool& store, std::int64_t limit);
// Device and user are this installation's and the signed-in user's, whatever the caller said;
// only business tables are taken.
Result<std::int64_t> add_item(db::Pool& store, EventSink* events, const AddToQueueParams& params);
Result<void> update_status(db::Pool& store, EventSink* events, std::int64_t id, const std::string& status,
                           const std::optional<std::string>& error);
Result<void> retry_failed(db::Pool& store, EventSink* events, std::int64_t max_retries);
Result<void> cleanup(db::Pool& store, EventSink* events, std::int64_t days);
// Rows of a push under way stay: the push is sending them.
Result<void> clear_queue(db::Pool& store, EventSink* events);

// Limits of a queued change from a caller.
inline constexpr std::size_t kMaxQueuedBytes = 4u << 20;
inline constexpr std::size_t kMaxIdBytes = 256;

}  // namespace cvv::application::sync
