// One client installation for the push tests: a real SQLite store in a temporary directory, the
// session kept in its `settings`, the REST client, token manager, network monitor and sync
// service pointed at a stand-in server, all built here and handed over explicitly.
#pragma once

#include "helpers/standin.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/services.hpp"
#include "infrastructure/sync/push.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace cvv::test {

class SyncClient {
  // First, so it outlives the services that send it events.
  TestHost host_;

 public:
  // `dir` outlives the client; a second client on the same directory is the program started
  // again.
  SyncClient(const std::filesystem::path& dir, const std::string& url) : host_(dir), url_(url) {
    services = build_services({&host_, &host_, env::EnvConfig{url, std::nullopt}, nullptr, nullptr, nullptr});
    if (!services.store) throw std::runtime_error(services.store_error);
    pool_ = services.store;
    if (auto boot = db::run_bootstrap(*pool_); !boot) throw std::runtime_error(boot.error().text);
    network_ = services.network;
    // A first probe, as the program's start-up makes: a monitor that never probed answers
    // "offline" while the monotonic clock is younger than its cache time.
    network_->check_and_update();
    api_ = services.api;
    tm_ = services.tokens;
    tm_->init(host_);
    sync_ = services.sync;
  }

  // Signs in online as the stand-in's demo user; answers the user id.
  std::string login(const std::string& user = "owner") {
    api::HttpRequest r;
    r.method = "POST";
    r.url = url_ + "/auth/login";
    r.headers = {{"Content-Type", "application/json"}};
    r.body = json::Json{{"username", user}, {"password", Standin::kPassword}}.dump();
    auto res = api::make_curl_transport()->send(r);
    if (!res || res->status != 200) throw std::runtime_error("login failed");
    auto j = json::Json::parse(res->body)["data"];
    (void)tm_->save_token("access_token", j["accessToken"].get<std::string>());
    (void)tm_->save_token("refresh_token", j["refreshToken"].get<std::string>());
    set_user(j["user"]["id"].get<std::string>());
    api_->set_token(j["accessToken"].get<std::string>());
    return j["user"]["id"].get<std::string>();
  }
  void set_user(const std::string& id) {
    (void)db::db_execute_helper(*pool_,
                                "INSERT INTO settings (key, value, created_by) VALUES ('current_user_id', ?, 'system') "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                {json::Json(id)});
  }

  sync::SyncContext context() {
    return sync::SyncContext{*pool_, &host_, &host_, *network_, *tm_, *api_, *sync_, *services.smart_sync};
  }
  sync::PushSummary push() {
    auto ctx = context();
    return sync::push_phase(ctx);
  }

  db::Pool& store() { return *pool_; }
  TestHost& host() { return host_; }
  token_manager::TokenManager& tokens() { return *tm_; }
  Services services;

 private:
  std::string url_;
  std::shared_ptr<db::Pool> pool_;
  std::shared_ptr<network_service::NetworkService> network_;
  std::shared_ptr<api::ApiClient> api_;
  std::shared_ptr<token_manager::TokenManager> tm_;
  std::shared_ptr<sync::SyncService> sync_;
};

}  // namespace cvv::test
