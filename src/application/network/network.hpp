// Can the server be reached: the monitor's last answer, or a fresh probe.
#pragma once

#include "infrastructure/api/transport.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "support/json.hpp"

namespace cvv::application::network {

// {isOnline, lastChecked, apiUrl} as the monitor last saw it; never probes.
json::Json status(const network_service::NetworkService& monitor);

// Probes the configured server only (an address from a page is never fetched), within the
// monitor's probe time: true for a 2xx answer.
bool probe_server(const network_service::NetworkService& monitor, api::Transport& transport);

}  // namespace cvv::application::network
