// The network monitor's commands.
#pragma once

#include "infrastructure/services.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>

namespace cvv::interface::network {

json::Json get_network_status(Services& services);
// Probes the configured server only (a given address is not fetched), within 3 seconds.
bool check_online_status(Services& services, std::optional<json::Json> api_url);

}  // namespace cvv::interface::network
