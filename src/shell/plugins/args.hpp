// Reading a plugin call's arguments. A missing required key throws; the router turns the
// exception into the call's error answer.
#pragma once

#include "support/json.hpp"

#include <fmt/format.h>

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

inline int int_arg(const json::Json& obj, const char* key, int fallback) {
  if (obj.is_object() && obj.contains(key) && obj[key].is_number()) return obj[key].get<int>();
  return fallback;
}

}  // namespace cvv::shell::plugin_args
