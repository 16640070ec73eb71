// The session use cases' shared steps (not an interface of their own).
#pragma once

#include "infrastructure/api/transport.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvv::session::detail {

std::string base_url();
api::HttpResult post(const std::string& url, std::optional<std::string> body,
                     std::vector<std::pair<std::string, std::string>> headers);
// A protected token under its key.
std::expected<void, std::string> store_token(std::string_view key, std::string_view token, std::string_view writer);
std::optional<std::string> read_setting(std::string_view key);

// The offline login from the credentials of the last online login. NotFound: this device never
// logged in online.
Result<json::Json> offline_login(const std::string& username, const std::string& password);
void save_offline_credentials(const std::string& username, const std::string& password, const json::Json& user,
                              const std::string& writer);

}  // namespace cvv::session::detail
