// HS256 tokens: signing and checking.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace standin {

std::string b64url(std::string_view bytes);
std::optional<std::string> b64url_decode(std::string_view text);

std::string jwt_sign(const nlohmann::json& claims, std::string_view secret);
// The claims of a token whose signature is good (expiry is the caller's check).
std::optional<nlohmann::json> jwt_verify(std::string_view token, std::string_view secret);

std::string random_hex(size_t bytes);

}  // namespace standin
