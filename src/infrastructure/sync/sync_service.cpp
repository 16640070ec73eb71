/*
 * Gives synchronisation code its HTTP client, built on first demand, and answers whether the
 * server is reachable and which token to send.
 */
#include "infrastructure/sync/sync_service.hpp"

#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/log.hpp"

namespace cvv::sync {

namespace {
constexpr log::Logger kLog{"SYNC-SERVICE"};
}

SyncService::SyncService(std::string base_url, std::shared_ptr<api::Transport> http)
    : base_url_(std::move(base_url)), http_(std::move(http)) {}

Result<std::shared_ptr<api::Transport>> SyncService::http_client() {
  // Held across both the test and the build, so simultaneous first callers end up sharing one
  // transport.
  std::lock_guard l(http_m_);
  if (!http_) {
    try {
      http_ = api::make_curl_transport();
    } catch (const std::exception&) {
      // A throw ends in the same null test as an empty result; `http_` stays null, so the next
      // call tries again.
      http_.reset();
    }
    if (!http_) return fail(Error::internal("Failed to create HTTP client"));
  }
  return http_;
}

bool check_online(network_service::NetworkService& network) { return network.is_online(); }

std::optional<std::string> get_access_token(token_manager::TokenManager& tokens) {
  auto token = tokens.get_access_token();
  if (!token) {
    kLog.err("No access_token found in settings table (user may not be logged in)");
    return std::nullopt;
  }
  kLog.err("Access token found (length: {} chars)", token->size());
  return token;
}

}  // namespace cvv::sync
