/*
 * Binds the session commands to their use cases. Login, logout, the current user and the renewal
 * pass through answer(), so a failure reaches the page as an IpcFailure; the start-up check, the
 * manual clean-up and the stored-token read return their value directly and have no error side.
 */
#include "interface/commands/auth.hpp"

#include "application/session/session.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::auth {

Answer<json::Json> login(Services& services, std::string username, std::string password) {
  return answer(session::login(services, username, password));
}

Answer<void> logout(Services& services, std::optional<json::Json>) { return answer(session::logout(services)); }

// The JSON argument is unnamed because it is dropped here: the use case gets only the services.
Answer<json::Json> get_me(Services& services, json::Json) { return answer(session::get_me(services)); }

json::Json check_session_on_startup(Services& services) { return session::check_session_on_startup(services); }

void clear_session_manual(Services& services) { session::clear_session_manual(services); }

Answer<json::Json> refresh_token(Services& services, std::optional<json::Json>) {
  return answer(session::refresh_token(services));
}

std::optional<std::string> get_stored_access_token(Services& services) {
  return session::get_stored_access_token(services);
}

}  // namespace cvv::interface::auth
