// The process-wide facts about background synchronisation: whether the realtime channel is
// connected, when the fallback polling last found a sync due, when the master data was last
// pulled. Nothing here is stored: after a restart every time is empty.
#pragma once

#include "infrastructure/sync/context.hpp"
#include "support/json.hpp"

#include <atomic>
#include <chrono>
#include <expected>
#include <mutex>
#include <optional>
#include <string>

namespace cvv::sync {

class SmartSyncManager {
 public:
  static constexpr std::chrono::seconds kSyncInterval{30};
  static constexpr std::chrono::seconds kMasterDataInterval{86400};

  void set_websocket_connected(bool connected);
  bool websocket_connected() const { return websocket_connected_.load(); }

  // {isSyncing, lastSync, lastSyncSuccess, pendingOperations, websocketConnected}
  json::Json get_status() const;
  // "Never synced" or "{} seconds ago".
  std::string last_master_sync_text() const;

  std::optional<std::chrono::steady_clock::time_point> last_master_sync() const;
  void set_last_master_sync(std::chrono::steady_clock::time_point at);

  // The fallback polling loop, a task on the runtime until the process ends.
  void start_monitoring(network_service::NetworkService& network);

 private:
  std::atomic<bool> websocket_connected_{false};
  std::atomic<bool> is_syncing_{false};
  mutable std::mutex m_;
  std::optional<std::chrono::steady_clock::time_point> last_sync_;
  std::optional<std::chrono::steady_clock::time_point> last_master_sync_;
};

// The master-data pre-warm: "Master data sync completed successfully", or "Offline - cannot pull
// master data". Skipped within a day of the last successful one.
std::expected<std::string, std::string> sync_master_data_now(SyncContext& ctx);

}  // namespace cvv::sync
