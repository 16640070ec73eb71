// The queue's management: counts, the pending rows, a new row, a row's status, failed rows sent
// back, old completed rows removed, the queue emptied. Every change is followed by the counts
// event. Besides the counts, each command sees and touches only the signed-in user's rows;
// nobody signed in, nobody's rows.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/seams.hpp"
#include "infrastructure/services.hpp"
#include "infrastructure/sync/queue.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvv::application::sync {

using cvv::sync::AddToQueueParams;
using cvv::sync::QueueCounts;
using cvv::sync::SyncQueueItem;

// The four statuses, `waiting` (unsent rows of other users) and `others` (their pending and
// failed rows, which clearing leaves).
Result<QueueCounts> queue_stats(db::Pool& store);
Result<std::vector<SyncQueueItem>> pending_items(db::Pool& store, std::int64_t limit);
// Device and user are this installation's and the signed-in user's, whatever the caller said. A
// change needs a session and the right of the command that writes its table; a table no
// command writes is refused.
Result<std::int64_t> add_item(Services& services, const AddToQueueParams& params);
// Only the steps the push itself takes: pending -> syncing, failed -> pending, and from syncing
// to completed, failed (the only step with an error text) or back to pending.
Result<void> update_status(db::Pool& store, EventSink* events, std::int64_t id, const std::string& status,
                           const std::optional<std::string>& error);
Result<void> retry_failed(db::Pool& store, EventSink* events, std::int64_t max_retries);
Result<void> cleanup(db::Pool& store, EventSink* events, std::int64_t days);
// Rows of a push under way stay: the push is sending them. The records of the dropped changes
// are fetched from the server again, so the local copies lose the changes too.
Result<void> clear_queue(db::Pool& store, EventSink* events);

// Limits of a queued change from a caller.
inline constexpr std::size_t kMaxQueuedBytes = cvv::sync::kMaxRecordBytes;

}  // namespace cvv::application::sync
