/*
 * Hands out the monitor's stored status, or sends one request to its API address and judges the
 * reply.
 */
#include "application/network/network.hpp"

namespace cvv::application::network {

json::Json status(const network_service::NetworkService& monitor) { return monitor.status_json(); }

bool probe_server(const network_service::NetworkService& monitor, api::Transport& transport) {
  api::HttpRequest r;
  r.url = monitor.api_url();
  r.timeout = network_service::NetworkService::kProbeTimeout;
  auto res = transport.send(r);
  // A failed send also gives false.
  return res && res->status >= 200 && res->status <= 299;
}

}  // namespace cvv::application::network
