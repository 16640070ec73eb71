#pragma once

#include <string>
#include <string_view>

namespace cvv {

// A random UUID of version 4 in its hyphenated lower-case form (36 characters).
std::string uuid_v4();

// The name-based UUID of version 5 (SHA-1) of `name` in the namespace `ns` (a hyphenated UUID):
// the same name always gives the same id.
std::string uuid_v5(std::string_view ns, std::string_view name);

}  // namespace cvv
