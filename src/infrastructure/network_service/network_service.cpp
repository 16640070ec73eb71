/*
 * Answers whether the server can be reached from the last probe's result, and probes over HTTP
 * when that result cannot be reused. A probe ends in update, which stores the answer with its time
 * and count and, when the answer changed and a sink is set, emits an event; going from offline to
 * online also starts the hook. probe_m_ lines up the probes of is_online, init and the failure
 * path, status_m_ guards the stored answer, and handle_m_ guards the sink and the hook. After a
 * reported failure one detached task repeats the probe until it succeeds.
 */
#include "infrastructure/network_service/network_service.hpp"

#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"
#include "support/time.hpp"

#include <thread>

namespace cvv::network_service {

namespace {

constexpr log::Logger kLog{"NETWORK-SERVICE"};

}  // namespace

NetworkService::NetworkService(std::string api_url, std::shared_ptr<api::Transport> transport)
    : api_url_(std::move(api_url)), transport_(transport ? std::move(transport) : api::make_curl_transport()),
      last_check_(clock().steady_now()) {}

bool NetworkService::is_online() {
  auto fresh = [this](std::uint64_t* seen) -> std::optional<bool> {
    std::shared_lock l(status_m_);
    // Read under the same lock as the age check, so a later difference proves that a probe ended
    // after this look.
    if (seen) *seen = probes_;
    // A monitor that never probed knows nothing yet: it asks instead of answering "offline".
    if (probes_ == 0) return std::nullopt;
    auto age = clock().steady_now() - last_check_;
    if (online_ && age < kCacheDuration) return true;
    // With a five-second cache, an offline answer 2 s old is reused, while one 0.4 s or 6 s old
    // makes the caller probe.
    if (!online_ && age >= std::chrono::seconds(1) && age < kCacheDuration) return false;
    return std::nullopt;
  };
  std::uint64_t seen = 0;
  if (auto v = fresh(&seen)) return *v;
  std::lock_guard probe(probe_m_);
  {
    // A probe that ended while this caller waited has just answered the question.
    std::shared_lock l(status_m_);
    if (probes_ != seen) return online_;
  }
  return check_and_update();
}

bool NetworkService::get_ok(const std::string& url) {
  api::HttpRequest r;
  r.url = url;
  r.timeout = kProbeTimeout;
  auto res = transport_->send(r);
  return res && res->status >= 200 && res->status <= 299;
}

// A status outside 200 to 299 from "/health" is an answer and means offline. The bare address is
// tried only when no response came at all, so one probe can use up kProbeTimeout twice.
bool NetworkService::do_health_check(const std::string& base_url) {
  api::HttpRequest r;
  r.url = base_url + "/health";
  r.timeout = kProbeTimeout;
  auto res = transport_->send(r);
  if (res) return res->status >= 200 && res->status <= 299;
  return get_ok(base_url);
}

bool NetworkService::check_and_update() { return update(do_health_check(api_url_)); }

bool NetworkService::update(bool now_online) {
  bool previous;
  {
    std::shared_lock l(status_m_);
    previous = online_;
  }
  {
    std::unique_lock l(status_m_);
    online_ = now_online;
    last_check_ = clock().steady_now();
    // Counted under the same lock as online_, so whoever sees the count move also reads the answer
    // that belongs to it.
    ++probes_;
  }
  // The time and count above are renewed even without a change. As online_ starts false, a first
  // failing probe announces nothing and a first successful one counts as a change.
  if (now_online == previous) return now_online;
  kLog.err("Status changed: {} -> {}", previous, now_online);
  std::shared_lock l(handle_m_);
  if (!events_) return now_online;
  try {
    events_->emit("network:status-changed",
                  json::Json{{"isOnline", now_online}, {"timestamp", time::rfc3339(clock().now())}});
    kLog.err("✅ Event 'network:status-changed' emitted");
  } catch (const std::exception& e) {
    kLog.err("⚠️ Failed to emit event: {}", e.what());
  }
  if (!previous && now_online) spawn_reconnect_sync();
  return now_online;
}

void NetworkService::report_transport_failure() {
  {
    std::lock_guard probe(probe_m_);
    update(false);
  }
  std::weak_ptr<NetworkService> self = weak_from_this();
  // exchange tests and sets the flag in one step, so two calls failing together start one task.
  // The flag is cleared when a probe finds the server up.
  if (self.expired() || probing_.exchange(true)) return;
  kLog.err("⚠️ A call got no answer - probing until the server answers");
  runtime().spawn([self] {
    for (;;) {
      // A real pause: a test clock that does not wait would turn this into a busy loop.
      std::this_thread::sleep_for(kProbeInterval);
      // The strong reference lasts for one round and not through the sleep, so the task does not
      // keep the service alive and ends at its next wake-up once the owners are gone.
      auto me = self.lock();
      if (!me) return;
      bool up;
      {
        std::lock_guard probe(me->probe_m_);
        up = me->check_and_update();
      }
      if (up) {
        me->probing_ = false;
        return;
      }
    }
  });
}

void NetworkService::init(EventSink* events) {
  {
    std::unique_lock l(handle_m_);
    // Set before the probe below, so that a change found by it already reaches this sink. The
    // pointer is not owned.
    events_ = events;
    kLog.err("✅ Initialized with AppHandle");
  }
  std::lock_guard probe(probe_m_);
  check_and_update();
}

void NetworkService::start_monitoring() {
  kLog.err("🚀 Background monitoring disabled (WebSocket is primary indicator)");
}

json::Json NetworkService::status_json() const {
  std::shared_lock l(status_m_);
  // An age, not a point in time; before the first probe it counts from construction.
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(clock().steady_now() - last_check_).count();
  return json::Json{
      {"isOnline", online_}, {"lastChecked", static_cast<std::uint64_t>(secs < 0 ? 0 : secs)}, {"apiUrl", api_url_}};
}

void NetworkService::set_reconnect_hook(ReconnectHook hook) {
  std::unique_lock l(handle_m_);
  hook_ = std::move(hook);
}

void NetworkService::spawn_reconnect_sync() {
  ReconnectHook hook;
  {
    std::shared_lock l(handle_m_);
    // The task works on its own copy, so replacing the hook later does not touch a run already
    // started.
    hook = hook_;
  }
  runtime().spawn([hook] {
    kLog.err("🔄 Online kembali - auto sync (flush queue + pull)...");
    if (hook) hook();
  });
}

void run_network_task(NetworkService& service, EventSink* events) {
  service.init(events);
  service.start_monitoring();
}

}  // namespace cvv::network_service
