// What every synchronisation request uses: is the server reachable, the bearer token (read and
// renewed through the token manager), and the sync service's own HTTP client, separate from the
// REST client. One push and one run at a time.
#pragma once

#include "infrastructure/api/transport.hpp"
#include "support/error.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace cvv::network_service {
class NetworkService;
}
namespace cvv::token_manager {
class TokenManager;
}

namespace cvv::sync {

// The token an offline login stores: no server accepts it, so nothing is sent with it.
inline constexpr std::string_view kOfflineToken = "OFFLINE";

class SyncService {
 public:
  // `http` replaces the client built on first use (tests).
  explicit SyncService(std::string base_url, std::shared_ptr<api::Transport> http = nullptr);

  // Callers form an address as this base followed directly by the path.
  const std::string& base_url() const { return base_url_; }
  // Built once on first use; "Failed to create HTTP client" when the platform cannot make one.
  Result<std::shared_ptr<api::Transport>> http_client();

  // Held for a whole push phase.
  std::mutex& push_lock() { return push_m_; }
  // Held for a whole synchronisation run, so two runs never overlap.
  std::mutex& run_lock() { return run_m_; }

  // Work of a synchronisation that nobody waits for (the sign-in's warm-up) is counted, so that
  // whoever tears the services down can first wait until it has ended.
  void begin_background() {
    std::lock_guard l(bg_m_);
    ++background_;
  }
  void end_background() {
    std::lock_guard l(bg_m_);
    if (--background_ == 0) bg_cv_.notify_all();
  }
  void wait_background() {
    std::unique_lock l(bg_m_);
    bg_cv_.wait(l, [this] { return background_ == 0; });
  }

  static constexpr std::chrono::seconds kRequestTimeout{30};

 private:
  std::string base_url_;
  std::mutex http_m_;
  std::shared_ptr<api::Transport> http_;
  std::mutex push_m_;
  std::mutex run_m_;
  std::mutex bg_m_;
  std::condition_variable bg_cv_;
  int background_ = 0;
};

// True when the server is reachable, as the network monitor says.
bool check_online(network_service::NetworkService& network);

// The stored access token (never logged, only its length), or nothing.
std::optional<std::string> get_access_token(token_manager::TokenManager& tokens);

}  // namespace cvv::sync
