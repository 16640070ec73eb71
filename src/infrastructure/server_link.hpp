// The server as the reads and saves that also work offline see it: whether it can be reached
// now, and the client to ask it with.
#pragma once

#include "infrastructure/api/client.hpp"
#include "infrastructure/network_service/network_service.hpp"

#include <string>

namespace cvv {

struct ServerLink {
  api::ApiClient& api;
  network_service::NetworkService& network;
  // The idempotency key of the user's action that the write of this call carries; empty: each
  // write gets a key of its own.
  std::string action_key = {};

  bool online() const { return network.is_online(); }
};

}  // namespace cvv
