/*
 * Reads the network monitor's status and probes the server; both return plain values, so a service
 * that is not set up leaves through need() as a throw.
 */
#include "interface/commands/network.hpp"

#include "application/network/network.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::network {

json::Json get_network_status(Services& services) {
  return application::network::status(need(services.network, "network"));
}

bool check_online_status(Services& services, std::optional<json::Json>) {
  return application::network::probe_server(need(services.network, "network"), need(services.transport, "transport"));
}

}  // namespace cvv::interface::network
