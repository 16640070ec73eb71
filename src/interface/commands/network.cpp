#include "interface/commands/network.hpp"

#include "infrastructure/network_service/network_service.hpp"

namespace cvv::interface::network {

json::Json get_network_status() { return network_service::get_network_service()->status_json(); }

bool check_online_status(std::optional<json::Json>) {
  auto service = network_service::get_network_service();
  api::HttpRequest r;
  r.url = service->api_url();
  r.timeout = network_service::NetworkService::kProbeTimeout;
  auto res = api::default_transport()->send(r);
  return res && res->status >= 200 && res->status <= 299;
}

}  // namespace cvv::interface::network
