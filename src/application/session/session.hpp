// The session use cases: login (online, with the offline fallback), logout, the current user,
// the start-up session check, the manual clean-up and the token renewal. Failures are coded
// errors; their text is the answer the page sees. The refresh token never leaves the back end.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>

namespace cvv::session {

// The login answer's `data` without the refresh token; offline: {accessToken "OFFLINE", ...}.
Result<json::Json> login(Services& services, const std::string& username, const std::string& password);
// Ends the session locally even when the server refuses; only an unreachable server fails it.
Result<void> logout(Services& services);
Result<json::Json> get_me(Services& services);
json::Json check_session_on_startup(Services& services);
void clear_session_manual(Services& services);
// Renews with the stored refresh token; the answer's `data` without the refresh token.
Result<json::Json> refresh_token(Services& services);
std::optional<std::string> get_stored_access_token(Services& services);
// The start-up task's first step: the stored access token into the REST client.
void load_stored_token_into_api_client(Services& services);

}  // namespace cvv::session
