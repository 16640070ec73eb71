#include "infrastructure/network_service/network_service.hpp"

#include "infrastructure/env/env.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"
#include "support/service_slot.hpp"
#include "support/time.hpp"

namespace cvv::network_service {

namespace {

constexpr log::Logger kLog{"NETWORK-SERVICE"};

ServiceSlot<NetworkService> g_service;
std::mutex g_hook_m;
ReconnectHook g_hook;

}  // namespace

NetworkService::NetworkService(std::string api_url, std::shared_ptr<api::Transport> transport)
    : api_url_(std::move(api_url)), transport_(std::move(transport)), last_check_(clock().steady_now()) {}

bool NetworkService::is_online() {
  auto fresh = [this](std::uint64_t* seen) -> std::optional<bool> {
    std::shared_lock l(status_m_);
    if (seen) *seen = probes_;
    auto age = clock().steady_now() - last_check_;
    if (online_ && age < kCacheDuration) return true;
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
  auto t = transport_ ? transport_ : api::default_transport();
  auto res = t->send(r);
  return res && res->status >= 200 && res->status <= 299;
}

bool NetworkService::do_health_check(const std::string& base_url) {
  api::HttpRequest r;
  r.url = base_url + "/health";
  r.timeout = kProbeTimeout;
  auto t = transport_ ? transport_ : api::default_transport();
  auto res = t->send(r);
  if (res) return res->status >= 200 && res->status <= 299;
  return get_ok(base_url);
}

bool NetworkService::check_and_update() {
  bool previous;
  {
    std::shared_lock l(status_m_);
    previous = online_;
  }
  const bool now_online = do_health_check(api_url_);
  {
    std::unique_lock l(status_m_);
    online_ = now_online;
    last_check_ = clock().steady_now();
    ++probes_;
  }
  if (now_online == previous) return now_online;
  kLog.err("Status changed: {} -> {}", previous, now_online);
  std::shared_lock l(handle_m_);
  if (!app_) return now_online;
  try {
    app_->host().emit("network:status-changed",
                      json::Json{{"isOnline", now_online}, {"timestamp", time::rfc3339(clock().now())}});
    kLog.err("✅ Event 'network:status-changed' emitted");
  } catch (const std::exception& e) {
    kLog.err("⚠️ Failed to emit event: {}", e.what());
  }
  if (!previous && now_online) spawn_reconnect_sync(*app_);
  return now_online;
}

void NetworkService::init(shell::AppHandle app) {
  {
    std::unique_lock l(handle_m_);
    app_ = app;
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
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(clock().steady_now() - last_check_).count();
  return json::Json{
      {"isOnline", online_}, {"lastChecked", static_cast<std::uint64_t>(secs < 0 ? 0 : secs)}, {"apiUrl", api_url_}};
}

std::shared_ptr<NetworkService> get_network_service() {
  return g_service.get([] {
    std::string url = env::get_api_base_url_safe();
    kLog.err("✅ Using API URL: {}", url);
    return std::make_shared<NetworkService>(url);
  });
}

void set_network_service(std::shared_ptr<NetworkService> service) { g_service.set(std::move(service)); }

bool is_online() { return get_network_service()->is_online(); }

void set_reconnect_hook(ReconnectHook hook) {
  std::lock_guard l(g_hook_m);
  g_hook = std::move(hook);
}

void spawn_reconnect_sync(shell::AppHandle app) {
  ReconnectHook hook;
  {
    std::lock_guard l(g_hook_m);
    hook = g_hook;
  }
  runtime().spawn([app, hook] {
    kLog.err("🔄 Online kembali - auto sync (flush queue + pull)...");
    if (hook) hook(app);
  });
}

void run_network_task(shell::AppHandle app) {
  auto service = get_network_service();
  service->init(app);
  service->start_monitoring();
}

}  // namespace cvv::network_service
