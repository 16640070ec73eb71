// The program's client side as a test or benchmark needs it: the local database in a temporary
// directory with its start-up schema, the session kept in it, the online monitor, the REST
// client and the token manager, all pointed at one server.
#pragma once

#include "infrastructure/api/client.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/token_manager/db_session_store.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace cvv::test {

struct LocalClient {
  std::shared_ptr<token_manager::DbSessionStore> store;
  std::shared_ptr<network_service::NetworkService> network;
  std::shared_ptr<token_manager::TokenManager> tm;

  static std::expected<LocalClient, std::string> install(shell::AppHandle app, const std::filesystem::path& dir,
                                                         const std::string& url) {
    auto pool = db::Pool::open(db::database_path(dir));
    if (!pool) return std::unexpected(pool.error());
    db::set_pool(*pool);
    if (auto boot = db::run_bootstrap(**pool); !boot) return std::unexpected(boot.error());
    LocalClient c;
    c.store = std::make_shared<token_manager::DbSessionStore>(app);
    token_manager::set_session_store(c.store);
    c.network = std::make_shared<network_service::NetworkService>(url);
    network_service::set_network_service(c.network);
    api::set_api_client(std::make_shared<api::ApiClient>(url));
    c.tm = std::make_shared<token_manager::TokenManager>();
    token_manager::set_token_manager(c.tm);
    c.tm->init(app);
    return c;
  }

  // Business tables as the server's schema manifest declares them (needs a signed-in client).
  static std::expected<void, std::string> apply_server_schema(shell::AppHandle app) {
    auto schema = api::get_api_client()->get("/sync/schema");
    if (!schema) return std::unexpected(schema.error().text);
    if (!schema->data || !(*schema->data)["tables"].is_array()) return std::unexpected(std::string("no tables"));
    auto store = db::get_pool(app);
    if (!store) return std::unexpected(store.error());
    db::apply_manifest_tables(**store, (*schema->data)["tables"].get<std::vector<json::Json>>());
    return {};
  }

  static void uninstall() {
    token_manager::set_session_store(nullptr);
    token_manager::set_token_manager(nullptr);
    api::set_api_client(nullptr);
    network_service::set_network_service(nullptr);
    db::set_pool(nullptr);
  }
};

}  // namespace cvv::test
