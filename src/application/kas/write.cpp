/*
 * Runs a capital write as a chain of gates, each of which ends the call with its own error, so the
 * request goes out only after every gate has passed. The link opened for the action key is the one
 * the right check, the offline check and the send all use.
 */
#include "application/kas/write.hpp"

#include "infrastructure/database_helpers/api_first.hpp"

#include <cmath>

namespace cvv::application::kas {

Result<json::Json> write_capital(Services& services, const CapitalWrite& w, std::optional<Error> invalid,
                                 const json::Json& body, const std::optional<std::string>& action_key) {
  auto linked = online::server_for(services, action_key);
  if (!linked) return fail(std::move(linked.error()));
  const ServerLink& server = *linked;
  if (!w.right.empty())
    if (auto refused = online::missing_right(services, server, w.right)) return fail(std::move(*refused));
  if (invalid) return fail(std::move(*invalid));
  if (auto stop = online::offline_refusal(server, w.offline)) return fail(std::move(*stop));
  auto sent = online::send(server, w.method, w.path, &body, w.failure);
  if (!sent) return fail(std::move(sent.error()));
  // The send itself succeeded here; an absent payload and a JSON null are both refused, which
  // keeps the double dereference below valid.
  if (!*sent || (*sent)->is_null()) return fail(Error::refused(std::string(w.no_data)));
  return std::move(**sent);
}

std::optional<Error> not_positive(double amount, std::string_view words) {
  if (domain::bookable(amount)) return std::nullopt;
  return Error::invalid_argument(std::string(words));
}

bool is_proof(const std::optional<domain::FileAddress>& bukti) { return bukti && !bukti->pending(); }

void refresh(Services& services, std::string_view table, std::string_view endpoint,
             const std::optional<json::Json>& filters) {
  // Without a local store there is nothing to refresh, so the server is not asked.
  if (!services.store) return;
  (void)db::api_first_get(*services.store, services.server(), table, endpoint, filters);
}

}  // namespace cvv::application::kas
