#include "interface/commands/network.hpp"

#include "application/network/network.hpp"

namespace cvv::interface::network {

json::Json get_network_status() { return application::network::status(*network_service::get_network_service()); }

bool check_online_status(std::optional<json::Json>) {
  return application::network::probe_server(*network_service::get_network_service(), *api::default_transport());
}

}  // namespace cvv::interface::network
