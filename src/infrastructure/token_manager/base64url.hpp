// Base64 with the URL-safe alphabet and without padding, decoded strictly: padding, foreign
// characters and non-zero trailing bits are refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvv::token_manager {

std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace cvv::token_manager
