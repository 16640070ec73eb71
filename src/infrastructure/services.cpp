/*
 * Wires the process-wide services together in dependency order: store and transport first, then
 * the REST client, network monitor and session store, and last the token manager, which takes all
 * of these but the store itself. Two callbacks are set on the REST client afterwards, since they
 * lead back to services built later than it. The realtime channel and the file scope check are
 * left unset here.
 */
#include "infrastructure/services.hpp"

#include "infrastructure/api/client.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/permission_helpers/permission_helpers.hpp"
#include "infrastructure/server_link.hpp"
#include "infrastructure/sync/smart_sync_manager.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "infrastructure/token_manager/db_session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/log.hpp"

#include <stdexcept>

namespace cvv {

ServerLink Services::server() const {
  if (!api || !network) throw std::logic_error("service not set up: the server link");
  // The link borrows references and raw pointers from this object's services, so it must not
  // outlive them; session and tokens may be null.
  return ServerLink{.api = *api, .network = *network, .session = session.get(), .tokens = tokens.get()};
}

Services build_services(ServiceSetup setup) {
  Services s;
  s.events = setup.events;
  s.data_dir = setup.data_dir;
  s.env = std::move(setup.env);
  if (s.data_dir) {
    // A store that fails to open does not stop the build: the pool stays empty and the reason is
    // kept as text.
    if (auto store = db::open_store(*s.data_dir)) s.store = *store;
    else s.store_error = ipc_text(store.error());
  } else {
    s.store_error = Error::no_data_dir("no data directory").text;
  }
  // Noted before the move below empties setup.transport; the sync service's choice further down
  // depends on it.
  const bool given_transport = setup.transport != nullptr;
  s.transport = given_transport ? std::move(setup.transport) : api::make_curl_transport();

  const std::string& url = s.env.api_base_url;
  log::err("[API-CLIENT] ✅ Using API URL: {}", url);
  s.api = std::make_shared<api::ApiClient>(url, s.transport);
  if (setup.network) {
    s.network = std::move(setup.network);
  } else {
    log::err("[NETWORK-SERVICE] ✅ Using API URL: {}", url);
    s.network = std::make_shared<network_service::NetworkService>(url, s.transport);
  }
  s.session = setup.session ? std::move(setup.session)
                            : std::make_shared<token_manager::DbSessionStore>(s.store, s.store_error);

  // Weak, so the callbacks do not prolong the monitor's life: once it is gone, the token manager
  // is told offline and the unreachable hook does nothing.
  std::weak_ptr<network_service::NetworkService> network = s.network;
  s.tokens = std::make_shared<token_manager::TokenManager>(token_manager::Deps{s.transport,
                                                                               [network] {
                                                                                 auto n = network.lock();
                                                                                 return n && n->is_online();
                                                                               },
                                                                               url, s.api, s.session, s.events});
  s.api->set_unreachable_hook([network] {
    if (auto n = network.lock()) n->report_transport_failure();
  });
  // Synchronisation has an HTTP client of its own, unless the caller gave the one to use.
  s.sync = std::make_shared<sync::SyncService>(url, given_transport ? s.transport : nullptr);
  s.smart_sync = std::make_shared<sync::SmartSyncManager>();
  s.verdicts = std::make_shared<permission_helpers::Verdicts>();
  // The client renews through the token manager; weak, so neither keeps the other alive.
  std::weak_ptr<token_manager::TokenManager> tokens = s.tokens;
  s.api->set_renewer([tokens]() -> Result<std::string> {
    if (auto t = tokens.lock()) return t->refresh_token();
    return fail(api::no_renewal());
  });
  return s;
}

}  // namespace cvv
