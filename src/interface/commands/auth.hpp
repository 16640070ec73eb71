// The session commands: login (online, with the offline fallback), logout, the current user,
// the start-up session check, the manual clean-up and the token renewal. The refresh token stays
// in the back end: no command takes it from the page or answers it.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::auth {

Answer<json::Json> login(Services& services, std::string username, std::string password);
Answer<void> logout(Services& services, std::optional<json::Json> token);
// `token` must be given (any value) though the client's own token is the one sent.
Answer<json::Json> get_me(Services& services, json::Json token);
json::Json check_session_on_startup(Services& services);
void clear_session_manual(Services& services);
Answer<json::Json> refresh_token(Services& services, std::optional<json::Json> refresh_token);
std::optional<std::string> get_stored_access_token(Services& services);

}  // namespace cvv::interface::auth
