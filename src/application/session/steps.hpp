// The session use cases' shared steps (not an interface of their own).
#pragma once

#include "infrastructure/api/client.hpp"
#include "infrastructure/api/transport.hpp"
#include "infrastructure/seams.hpp"
#include "infrastructure/services.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvv::session::detail {

// The services a session step works with, all present.
struct Parts {
  api::Transport& transport;
  api::ApiClient& api;
  token_manager::TokenManager& tokens;
  token_manager::SessionStore& store;
  EventSink* events;
  const std::string& base_url;
};
// A missing service is a wiring fault: it throws, and the dispatcher answers the call failed.
Parts parts_of(Services& services);

api::HttpResult post(const Parts& p, const std::string& url, std::optional<std::string> body,
                     std::vector<std::pair<std::string, std::string>> headers);
// A protected token under its key.
Result<void> store_token(const Parts& p, std::string_view key, std::string_view token, std::string_view writer);
std::optional<std::string> read_setting(const Parts& p, std::string_view key);

// The offline login from the credentials of the last online login. NotFound: this device never
// logged in online.
Result<json::Json> offline_login(const Parts& p, const std::string& username, const std::string& password);
void save_offline_credentials(const Parts& p, const std::string& username, const std::string& password,
                              const json::Json& user, const std::string& writer);

}  // namespace cvv::session::detail
