// The process-wide services, built once by the setup hook and handed to whoever needs them.
// Tests build their own with fakes; nothing here is reached through a global.
#pragma once

#include "infrastructure/env/env.hpp"
#include "infrastructure/seams.hpp"
#include "support/in_flight.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace cvv {

namespace db {
class Pool;
}
namespace api {
class Transport;
class ApiClient;
}  // namespace api
namespace token_manager {
class TokenManager;
class SessionStore;
}  // namespace token_manager
namespace network_service {
class NetworkService;
}
namespace sync {
class SyncService;
class SmartSyncManager;
}  // namespace sync
namespace permission_helpers {
class Verdicts;
}
struct ServerLink;
namespace realtime {
class WebSocketClient;
}

struct Services {
  std::shared_ptr<db::Pool> store;  // the local SQLite store; empty when it could not be opened
  std::string store_error;          // why it could not, in the words a command answers
  std::shared_ptr<api::Transport> transport;
  std::shared_ptr<api::ApiClient> api;
  std::shared_ptr<token_manager::TokenManager> tokens;
  std::shared_ptr<token_manager::SessionStore> session;
  std::shared_ptr<network_service::NetworkService> network;
  std::shared_ptr<sync::SyncService> sync;  // the sync HTTP client, one push and one run at a time
  std::shared_ptr<sync::SmartSyncManager> smart_sync;
  std::shared_ptr<realtime::WebSocketClient> realtime;  // the realtime channel; none: not configured
  // The server's last verdict on the user's rights (none: every check asks the server).
  std::shared_ptr<permission_helpers::Verdicts> verdicts;
  EventSink* events = nullptr;  // events to the pages
  const DataDirectory* data_dir = nullptr;
  // Whether a path a page gave lies in the pages' file-system scope (commands that write where
  // a page says); empty permits nothing.
  std::function<bool(const std::filesystem::path&)> file_scope_permits;
  env::EnvConfig env;
  // Held by a daily return of remainders for its whole run: a second run waits, then finds the
  // rows already returned.
  std::shared_ptr<std::mutex> return_sisa_lock = std::make_shared<std::mutex>();
  // The berita acara whose invoice is being created, one creation per BA at a time.
  std::shared_ptr<InFlight> invoices_in_flight = std::make_shared<InFlight>();

  // The REST client and the network monitor together; a wiring fault (either missing) throws,
  // and the dispatcher answers it as the failed call it is.
  ServerLink server() const;
};

// What the wiring needs from outside.
struct ServiceSetup {
  EventSink* events = nullptr;
  const DataDirectory* data_dir = nullptr;
  env::EnvConfig env;
  std::shared_ptr<api::Transport> transport;                 // none: libcurl
  std::shared_ptr<token_manager::SessionStore> session;      // none: the `settings` table of the store
  std::shared_ptr<network_service::NetworkService> network;  // none: probes the base address
};

// Opens the store in the data directory and builds the REST client, the token manager that
// renews its session, the network monitor, the session store and the sync service. Nothing is probed or sent, and
// the token manager is not initialised yet (its `init` opens the session key).
Services build_services(ServiceSetup setup);

}  // namespace cvv
