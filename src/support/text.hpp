#pragma once

#include <string>
#include <string_view>

namespace cvv::text {

bool is_valid_utf8(std::string_view s);
// Invalid sequences replaced by U+FFFD.
std::string utf8_lossy(std::string_view s);
// Only the ASCII capitals become small letters; every other byte stays.
std::string ascii_lower(std::string_view s);
// Equal apart from the case of ASCII letters.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace cvv::text
