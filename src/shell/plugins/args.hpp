// Reading a plugin call's arguments. A missing required key throws; the router turns the
// exception into the call's error answer.
#pragma once

#include "support/json.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace cvv::shell::plugin_args {

inline std::string str_arg(const json::Json& args, const char* key, bool required = true) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  if (required) throw std::runtime_error(fmt::format("missing required key {}", key));
  return {};
}

inline const json::Json& obj_arg(const json::Json& args, const char* key) {
  static const json::Json empty = json::Json::object();
  if (args.is_object() && args.contains(key) && args[key].is_object()) return args[key];
  return empty;
}

// A number outside int's range (or not finite) would be undefined behaviour to convert, so it
// counts as absent.
inline int int_arg(const json::Json& obj, const char* key, int fallback) {
  if (!obj.is_object() || !obj.contains(key)) return fallback;
  const auto& v = obj[key];
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    const auto n = v.get<std::int64_t>();
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) return static_cast<int>(n);
  } else if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(n);
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
      return static_cast<int>(d);
  }
  return fallback;
}

}  // namespace cvv::shell::plugin_args
