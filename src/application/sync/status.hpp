// The sync status report: whether the server is reachable, when the last synchronisation pulled
// the server's changes, what still waits or failed, how many conflicts are open, and the newest
// open queue rows. It reads and never writes.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <string_view>

namespace cvv::network_service {
class NetworkService;
}

namespace cvv::application::sync {

// The settings key the full pull moves after a pull that applied everything.
inline constexpr std::string_view kLastSyncAtKey = "last_sync_at";

inline constexpr int kStatusOperationsLimit = 50;

struct GetSyncStatusQuery {
  db::Pool& store;
  network_service::NetworkService& network;

  // {conflictOperations, failedOperations, isOnline, lastSyncTime, operations, pendingOperations}.
  // A row being sent counts as waiting: it has not reached the server yet. All or nothing: a
  // failed statement answers only its error.
  Result<json::Json> execute() const;
};

}  // namespace cvv::application::sync
