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

// The session's keys in the given store's `settings`.
class PoolSessionStore final : public token_manager::SessionStore {
 public:
  explicit PoolSessionStore(std::shared_ptr<db::Pool> pool) : pool_(std::move(pool)) {}
  std::expected<std::optional<std::string>, std::string> read(std::string_view key) override {
    auto r = db::db_select_helper(*pool_, "SELECT value FROM settings WHERE key = ?", {json::Json(key)});
    if (!r) return std::unexpected(r.error());
    if (r->empty() || !(*r)[0]["value"].is_string()) return std::optional<std::string>{};
    return (*r)[0]["value"].get<std::string>();
  }
  std::expected<void, std::string> upsert(std::string_view key, std::string_view value,
                                          std::string_view writer) override {
    auto r = db::db_execute_helper(*pool_,
                                   "INSERT INTO settings (key, value, created_by) VALUES (?1, ?2, ?3) ON CONFLICT(key) "
                                   "DO UPDATE SET value = excluded.value",
                                   {json::Json(key), json::Json(value), json::Json(writer)});
    if (!r) return std::unexpected(r.error());
    return {};
  }
  std::expected<void, std::string> remove(const std::vector<std::string>& keys) override {
    for (const auto& k : keys)
      (void)db::db_execute_helper(*pool_, "DELETE FROM settings WHERE key = ?", {json::Json(k)});
    return {};
  }
  std::expected<long long, std::string> count(const std::vector<std::string>& keys) override {
    long long n = 0;
    for (const auto& k : keys)
      if (auto v = read(k); v && *v) ++n;
    return n;
  }
  std::expected<std::optional<json::Json>, std::string> user_permissions(std::string_view) override {
    return std::optional<json::Json>{};
  }

 private:
  std::shared_ptr<db::Pool> pool_;
};

class SyncClient {
 public:
  // `dir` outlives the client; a second client on the same directory is the program started
  // again.
  SyncClient(const std::filesystem::path& dir, const std::string& url) : host_(dir), url_(url) {
    auto pool = db::Pool::open(db::database_path(dir));
    if (!pool) throw std::runtime_error(pool.error());
    pool_ = *pool;
    if (auto boot = db::run_bootstrap(*pool_); !boot) throw std::runtime_error(boot.error());
    auto transport = api::make_curl_transport();
    network_ = std::make_shared<network_service::NetworkService>(url, transport);
    // A first probe, as the program's start-up makes: a monitor that never probed answers
    // "offline" while the monotonic clock is younger than its cache time.
    network_->check_and_update();
    api_ = std::make_shared<api::ApiClient>(url, transport, [this] { return tm_->refresh_token(); });
    // The token manager reads the session through the process's session store.
    token_manager::set_session_store(std::make_shared<PoolSessionStore>(pool_));
    tm_ = std::make_shared<token_manager::TokenManager>(token_manager::Deps{
        transport, [this] { return network_->is_online(); }, [url] { return url; }, [this] { return api_; }});
    tm_->init(host_.handle());
    sync_ = std::make_shared<sync::SyncService>(url);
    services.store = pool_;
    services.transport = transport;
    services.api = api_;
    services.tokens = tm_;
    services.network = network_;
    services.sync = sync_;
    services.events = &host_;
    services.data_dir = &host_;
  }
  ~SyncClient() { token_manager::set_session_store(nullptr); }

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

  sync::PushSummary push() {
    sync::PushContext ctx{*pool_, &host_, &host_, *network_, *tm_, *api_, *sync_};
    return sync::push_phase(ctx);
  }

  db::Pool& store() { return *pool_; }
  TestHost& host() { return host_; }
  token_manager::TokenManager& tokens() { return *tm_; }
  Services services;

 private:
  TestHost host_;
  std::string url_;
  std::shared_ptr<db::Pool> pool_;
  std::shared_ptr<network_service::NetworkService> network_;
  std::shared_ptr<api::ApiClient> api_;
  std::shared_ptr<token_manager::TokenManager> tm_;
  std::shared_ptr<sync::SyncService> sync_;
};

}  // namespace cvv::test
