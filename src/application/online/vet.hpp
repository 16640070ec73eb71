// A free record that a save passes on as it came, checked first by a described record of the
// value types its known fields must have: the first value not of its type is refused with its
// sentence, before anything is sent, queued or stored.
#pragma once

#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_checked.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace cvv::application::online {

template <json::Record R>
std::optional<Error> vet(const json::Json& data) {
  auto read = json::decode<R>(data);
  if (!read) return Error::invalid_argument(std::move(read.error()));
  return std::nullopt;
}

// One member checked by its type only when it holds JSON of the type's kind: a value of another
// kind is left to the command's own rule and sentence. Absent or null: nothing to check.
template <json::Checked T>
std::optional<Error> vet_if_kind(const json::Json& obj, const std::string& key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end()) return std::nullopt;
  if (std::is_same_v<typename T::wire_type, std::string> ? !it->is_string() : !it->is_number()) return std::nullopt;
  if (auto r = json::read_checked<T>(*it, key); !r) return Error::invalid_argument(std::move(r.error()));
  return std::nullopt;
}

// One member that may hold a number or a decimal text (as a weight is sometimes sent), checked by
// its numeric type either way. Absent or null: nothing to check.
template <json::Checked T>
std::optional<Error> vet_number_or_decimal(const json::Json& obj, const std::string& key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  double v = 0;
  if (it->is_number()) {
    v = it->get<double>();
  } else if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return Error::invalid_argument(T::wrong_kind(key));
  } else {
    return Error::invalid_argument(T::wrong_kind(key));
  }
  if (auto r = T::read(v, key); !r) return Error::invalid_argument(std::move(r.error()));
  return std::nullopt;
}

}  // namespace cvv::application::online
