// How a user name is compared: blanks of every script trimmed, small letters without the rules
// of one language, so the offline login recognises the account the server knew.
#pragma once

#include <string>
#include <string_view>

namespace cvv::session {

// Without the White_Space characters at either end (no-break and ideographic spaces included).
std::string trim(std::string_view s);
// Small letters in every script, without the rules of one language ("İ" is not Turkish here).
std::string lower(std::string_view s);

}  // namespace cvv::session
