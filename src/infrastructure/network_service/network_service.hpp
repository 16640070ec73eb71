// Can the server be reached now? The last answer is kept with its time and reused for a few
// seconds; otherwise "/health" is probed. A change is announced as "network:status-changed",
// and coming back online starts the back-online hook.
#pragma once

#include "infrastructure/api/transport.hpp"
#include "infrastructure/seams.hpp"
#include "support/json.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

namespace cvv::network_service {

// What runs when the server comes back (the synchronisation wires its run here).
using ReconnectHook = std::function<void()>;

class NetworkService : public std::enable_shared_from_this<NetworkService> {
 public:
  explicit NetworkService(std::string api_url, std::shared_ptr<api::Transport> transport = nullptr);

  bool is_online();
  bool check_and_update();
  bool do_health_check(const std::string& base_url);
  // Events go to `events` from now on; then one probe.
  void init(EventSink* events);
  void start_monitoring();

  // {isOnline, lastChecked (seconds), apiUrl}; never probes.
  json::Json status_json() const;
  const std::string& api_url() const { return api_url_; }

  void set_reconnect_hook(ReconnectHook hook);
  // Starts the back-online hook as a detached task.
  void spawn_reconnect_sync();

  // A call got no answer: the server counts as away, and a task probes every kProbeInterval
  // until it answers, which starts the back-online hook. One such task at a time; a service not
  // owned by a shared_ptr only marks itself offline.
  void report_transport_failure();

  static constexpr std::chrono::seconds kCacheDuration{5};
  static constexpr std::chrono::seconds kProbeTimeout{3};
  static constexpr std::chrono::seconds kProbeInterval{2};

 private:
  bool get_ok(const std::string& url);
  // Keeps the probe's answer and announces a change.
  bool update(bool now_online);

  std::string api_url_;
  std::shared_ptr<api::Transport> transport_;
  mutable std::shared_mutex status_m_;
  bool online_ = false;
  std::chrono::steady_clock::time_point last_check_;
  std::uint64_t probes_ = 0;  // finished probes, so a waiting caller can see one ended
  std::mutex probe_m_;        // one probe at a time: callers arriving meanwhile take its answer
  mutable std::shared_mutex handle_m_;
  EventSink* events_ = nullptr;
  ReconnectHook hook_;
  std::atomic<bool> probing_{false};
};

// The long-lived network task of the setup hook: init, then start_monitoring.
void run_network_task(NetworkService& service, EventSink* events);

}  // namespace cvv::network_service
