// The services every phase of a synchronisation uses, handed over explicitly.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/seams.hpp"

#include <string_view>

namespace cvv::api {
class ApiClient;
}
namespace cvv::network_service {
class NetworkService;
}
namespace cvv::token_manager {
class TokenManager;
}

namespace cvv::sync {

// The rule around a synchronisation's error lines in the log.
inline constexpr std::string_view kSeparator = "========================================";

class SyncService;
class SmartSyncManager;

struct SyncContext {
  db::Pool& store;
  EventSink* events = nullptr;
  const DataDirectory* data_dir = nullptr;  // where the offline photo store lives
  network_service::NetworkService& network;
  token_manager::TokenManager& tokens;
  api::ApiClient& api;  // the dedicated routes and the master lists
  SyncService& service;
  SmartSyncManager& smart;  // the time of the last master-data pull
};

}  // namespace cvv::sync
