// The process-wide facts about background synchronisation: whether the realtime channel is
// connected, when the fallback polling last found a sync due, when the master data was last
// pulled. Nothing here is stored: after a restart every time is empty.
#pragma once

#include "infrastructure/sync/context.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::sync {

class SmartSyncManager {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  static constexpr std::chrono::seconds kSyncInterval{30};
  static constexpr std::chrono::seconds kMasterDataInterval{86400};
  static constexpr std::chrono::seconds kPollInterval{10};

  // Called by the realtime channel when its connection comes up or goes down.
  void set_websocket_connected(bool connected);
  bool websocket_connected() const { return websocket_connected_.load(); }

  // {isSyncing, lastSync, lastSyncSuccess, pendingOperations, websocketConnected}
  json::Json get_status() const;
  // "Never synced" or "{} seconds ago".
  std::string last_master_sync_text() const;

  std::optional<Instant> last_master_sync() const;
  void set_last_master_sync(Instant at);

  // Whether the fallback polling should stamp now: not during a stamp, not while the server is
  // unreachable, not while the realtime channel is up, and at most once per sync interval. The
  // monitor is asked first, whatever the channel's state.
  bool should_sync(network_service::NetworkService& network) const;
  // One check of the fallback polling; answers whether it stamped. It only records the time of
  // the decision: runs are started elsewhere.
  bool poll_once(network_service::NetworkService& network);

  // Spawns the fallback polling loop, a task on the runtime until the process ends; a second
  // call starts nothing.
  static void start_monitoring(const std::shared_ptr<SmartSyncManager>& self,
                               const std::shared_ptr<network_service::NetworkService>& network);

 private:
  std::atomic<bool> websocket_connected_{false};
  std::atomic<bool> is_syncing_{false};
  std::atomic<bool> monitoring_{false};
  mutable std::mutex m_;
  std::optional<Instant> last_sync_;
  std::optional<Instant> last_master_sync_;
};

// The setup hook's start: the loop is started from a task of its own, so the hook does not wait.
void start_smart_sync_manager(std::shared_ptr<SmartSyncManager> manager,
                              std::shared_ptr<network_service::NetworkService> network);

// The master tables the pre-warm copies, in the order they are read.
struct MasterTable {
  std::string_view table;
  std::string_view path;
};
inline constexpr MasterTable kMasterTables[] = {
    {"suppliers", "/suppliers"},
    {"mills", "/mills"},
    {"perusahaan", "/perusahaan"},
    {"harga_tbs", "/harga-tbs"},
    {"mill_pajak_rates", "/mill-pajak-rates"},
    {"harga_brondolan", "/harga-brondolan"},
    {"harga_berat_mentah", "/harga-berat-mentah"},
    {"jenis_potongans", "/jenis-potongans"},
    {"bank_accounts", "/bank-accounts"},
    {"kategori_transaksis", "/kategori-transaksi"},
};
// Rows per table: only the newest page is read.
inline constexpr std::size_t kMasterDataLimit = 100;

// The master-data pre-warm: "Master data sync completed successfully", or "Offline - cannot pull
// master data". Skipped within a day of the last successful one.
Result<std::string> sync_master_data_now(SyncContext& ctx);

}  // namespace cvv::sync
