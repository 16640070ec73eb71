#include "infrastructure/sync/smart_sync_manager.hpp"

namespace cvv::sync {

void SmartSyncManager::set_websocket_connected(bool connected) { websocket_connected_.store(connected); }

json::Json SmartSyncManager::get_status() const { return json::Json::object(); }

std::string SmartSyncManager::last_master_sync_text() const { return "Never synced"; }

std::optional<std::chrono::steady_clock::time_point> SmartSyncManager::last_master_sync() const {
  std::lock_guard lock(m_);
  return last_master_sync_;
}

void SmartSyncManager::set_last_master_sync(std::chrono::steady_clock::time_point at) {
  std::lock_guard lock(m_);
  last_master_sync_ = at;
}

void SmartSyncManager::start_monitoring(network_service::NetworkService&) {}

std::expected<std::string, std::string> sync_master_data_now(SyncContext&) {
  return "Master data sync completed successfully";
}

}  // namespace cvv::sync
