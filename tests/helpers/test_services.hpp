// The services a test runs against, wired by the program's own `build_services`: a real SQLite
// store in a temporary directory with its start-up schema, the session kept in it (or in the
// given store), the given transport (a fake, or libcurl to the stand-in) and the events recorded
// by a test host. Each test builds its own, so nothing carries over from one test to the next.
#pragma once

#include "application/session/session.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/server_link.hpp"
#include "infrastructure/services.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"

#include <atomic>
#include <memory>
#include <string>

namespace cvv::test {

// A network monitor that answers what the test says, without probing.
class FixedHealth final : public api::Transport {
 public:
  explicit FixedHealth(bool up) : up_(up) {}
  api::HttpResult send(const api::HttpRequest&) override {
    if (up_) return api::HttpResponse{200, "{}"};
    return std::unexpected(api::TransportError{api::TransportFailure::Connect, "failed to connect"});
  }
  std::atomic<bool> up_;
};

struct ServicesOptions {
  std::string url = "http://srv";
  std::shared_ptr<api::Transport> transport;             // none: libcurl
  std::shared_ptr<token_manager::SessionStore> session;  // none: the store's `settings`
  // The monitor's answer without probing; none: it probes `url` through `transport`.
  std::optional<bool> online;
  std::shared_ptr<api::Transport> health;  // the monitor's probes go here instead, when set
  bool bootstrap = true;                   // run the start-up schema
  bool init_tokens = true;                 // open the session key
};

class TestServices {
 public:
  explicit TestServices(ServicesOptions o = {}) {
    ServiceSetup setup{&host, &host, env::EnvConfig{o.url, std::nullopt}, o.transport, o.session, nullptr};
    if (o.online) {
      health = std::make_shared<FixedHealth>(*o.online);
      setup.network = std::make_shared<network_service::NetworkService>(o.url, health);
    } else if (o.health) {
      setup.network = std::make_shared<network_service::NetworkService>(o.url, o.health);
    }
    s = build_services(std::move(setup));
    s.file_scope_permits = [this](const std::filesystem::path& p) { return host.file_scope_permits(p); };
    if (!s.store) error = s.store_error;
    else if (o.bootstrap)
      if (auto boot = db::run_bootstrap(*s.store); !boot) error = boot.error().text;
    if (o.init_tokens) s.tokens->init(host);
  }
  // A sign-in's background warm-up uses this host and store: it ends first.
  ~TestServices() {
    if (s.sync) s.sync->wait_background();
  }
  TestServices(const TestServices&) = delete;
  TestServices& operator=(const TestServices&) = delete;

  db::Pool& store() { return *s.store; }
  api::ApiClient& api() { return *s.api; }
  token_manager::TokenManager& tokens() { return *s.tokens; }
  token_manager::SessionStore& session() { return *s.session; }
  network_service::NetworkService& network() { return *s.network; }
  ServerLink server() { return s.server(); }
  // Switches a fixed monitor (set with `online`) and forgets its last answer.
  void set_online(bool up) {
    if (health) health->up_ = up;
    (void)s.network->check_and_update();
  }

  // Business tables as the server's schema manifest declares them (needs a signed-in client).
  std::expected<void, std::string> apply_server_schema() {
    auto schema = s.api->get("/sync/schema");
    if (!schema) return std::unexpected(schema.error().text);
    if (!schema->data || !(*schema->data)["tables"].is_array()) return std::unexpected(std::string("no tables"));
    db::apply_manifest_tables(*s.store, (*schema->data)["tables"].get<std::vector<json::Json>>());
    return {};
  }

  // Signs in online and makes the business tables of the server's manifest, with their indexes
  // as at the program's next start; the error says which step failed.
  std::expected<void, std::string> sign_in_with_server_schema(const std::string& user, const std::string& password) {
    if (auto in = session::login(s, user, password); !in) return std::unexpected("login failed: " + in.error().text);
    if (auto schema = apply_server_schema(); !schema) return schema;
    if (auto boot = db::run_bootstrap(*s.store); !boot) return std::unexpected(boot.error().text);
    return {};
  }

  TempDir dir;
  TestHost host{dir.path()};
  std::shared_ptr<FixedHealth> health;
  Services s;
  std::string error;  // why the store or its schema is missing; empty when all went well
};

// Fills the seams of `s` from a test host: its events, its data directory, its file scope.
inline void attach_host(Services& s, TestHost& host) {
  s.events = &host;
  s.data_dir = &host;
  s.file_scope_permits = [&host](const std::filesystem::path& p) { return host.file_scope_permits(p); };
}

}  // namespace cvv::test
