// The session commands: login (online, with the offline fallback), logout, the current user,
// the start-up session check, the manual clean-up and the token renewal. The refresh token stays
// in the back end: no command takes it from the page or answers it.
#pragma once

#include "shell/host.hpp"
#include "support/json.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace cvv::interface::auth {

std::expected<json::Json, std::string> login(shell::AppHandle app, std::string username, std::string password);
std::expected<void, std::string> logout(shell::AppHandle app, std::optional<json::Json> token);
// `token` must be given (any value) though the client's own token is the one sent.
std::expected<json::Json, std::string> get_me(shell::AppHandle app, json::Json token);
json::Json check_session_on_startup(shell::AppHandle app);
void clear_session_manual();
std::expected<json::Json, std::string> refresh_token(shell::AppHandle app, std::optional<json::Json> refresh_token);
std::optional<std::string> get_stored_access_token();

// The start-up task's first step: the stored access token into the REST client.
void load_stored_token_into_api_client();

}  // namespace cvv::interface::auth
