// The one reader of a request's JSON body (part of the route kit): bounded in nesting, never
// throwing; a member of the wrong type counts as absent.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace standin {

// A body nested deeper than this is refused before it is parsed.
inline bool too_deep(const std::string& text) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > 32) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

enum class Empty { Object, Refused };

// An empty body is an empty object (or nothing, where a route takes none); anything but an
// object is nothing.
inline std::optional<nlohmann::json> object_body(const std::string& text, Empty empty = Empty::Object) {
  if (too_deep(text)) return std::nullopt;
  if (text.empty() && empty == Empty::Refused) return std::nullopt;
  nlohmann::json b = nlohmann::json::parse(text.empty() ? std::string("{}") : text, nullptr, false);
  if (!b.is_object()) return std::nullopt;
  return b;
}

inline std::string text(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}
inline double number(const nlohmann::json& o, const char* key, double fallback = 0) {
  auto it = o.find(key);
  return it != o.end() && it->is_number() ? it->get<double>() : fallback;
}
inline bool truth(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace standin
