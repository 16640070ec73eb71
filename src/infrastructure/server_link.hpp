// The server as the reads and saves that also work offline see it: whether it can be reached
// now, and the client to ask it with.
#pragma once

#include "infrastructure/api/client.hpp"
#include "infrastructure/network_service/network_service.hpp"

#include <string>

namespace cvv {

namespace token_manager {
class SessionStore;
class TokenManager;
}  // namespace token_manager

struct ServerLink {
  api::ApiClient& api;
  network_service::NetworkService& network;
  // The idempotency key of the user's action that the write of this call carries; empty: each
  // write gets a key of its own.
  std::string action_key = {};
  // The signed-in user and the rights sealed for them: what a read answered from the local copy
  // may show when the server cannot be asked. None: such a read of a guarded table is refused.
  token_manager::SessionStore* session = nullptr;
  token_manager::TokenManager* tokens = nullptr;

  bool online() const { return network.is_online(); }
};

}  // namespace cvv
