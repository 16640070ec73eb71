#pragma once

#include <string>

namespace cvv {

// A random UUID of version 4 in its hyphenated lower-case form (36 characters).
std::string uuid_v4();

}  // namespace cvv
