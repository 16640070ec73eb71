/*
 * Records errors in the local store and reads the newest back. Recording also hands errors::record
 * a callback that sends a report over the server link, so storing and sending stay separate steps.
 */
#include "interface/commands/error_log.hpp"

#include "application/error_log/error_log.hpp"
#include "infrastructure/server_link.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface {

namespace errors = application::error_log;

Answer<json::Json> log_error(Services& services, std::string error_data, std::optional<std::string> created_by,
                             std::optional<std::string> created_by_nama) {
  auto store = store_of(services);
  if (!store) return std::unexpected(store.error());
  // Taken only once the store is known to be open. The callback holds it by reference, so that
  // callback is valid only until this function returns.
  const ServerLink server = services.server();
  return answer(errors::record(**store, {std::move(error_data), std::move(created_by), std::move(created_by_nama)},
                               [&server](const json::Json& report) { errors::send_to_server(server, report); }));
}

Answer<json::Json> get_errors(Services& services, std::optional<std::uint32_t> limit) {
  return on_store(services, [&](db::Pool& store) { return errors::newest(store, limit); });
}

}  // namespace cvv::interface
