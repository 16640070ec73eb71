// bcrypt through libxcrypt: "$2b$" hashes of cost 10, and their verification.
#pragma once

#include "support/error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace cvv::token_manager {

Result<std::string> bcrypt_hash(std::string_view password, int cost = 10);
// true / false for a well-formed hash; an error when the hash cannot be used.
Result<bool> bcrypt_verify(std::string_view password, std::string_view hash);

}  // namespace cvv::token_manager
