#include "interface/commands/auth.hpp"

#include "application/session/session.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::auth {

std::expected<json::Json, std::string> login(shell::AppHandle app, std::string username, std::string password) {
  return answer(session::login(app, username, password));
}

std::expected<void, std::string> logout(shell::AppHandle, std::optional<json::Json>) {
  return answer(session::logout());
}

std::expected<json::Json, std::string> get_me(shell::AppHandle, json::Json) { return answer(session::get_me()); }

json::Json check_session_on_startup(shell::AppHandle app) { return session::check_session_on_startup(app); }

void clear_session_manual() { session::clear_session_manual(); }

std::expected<json::Json, std::string> refresh_token(shell::AppHandle, std::optional<json::Json>) {
  return answer(session::refresh_token());
}

std::optional<std::string> get_stored_access_token() { return session::get_stored_access_token(); }

void load_stored_token_into_api_client() { session::load_stored_token_into_api_client(); }

}  // namespace cvv::interface::auth
