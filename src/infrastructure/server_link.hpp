// The server as the reads and saves that also work offline see it: whether it can be reached
// now, and the client to ask it with.
#pragma once

#include "infrastructure/api/client.hpp"
#include "infrastructure/network_service/network_service.hpp"

namespace cvv {

struct ServerLink {
  api::ApiClient& api;
  network_service::NetworkService& network;

  bool online() const { return network.is_online(); }
};

}  // namespace cvv
