// The list filters of the payment and credit reads: which keys of a page's filter object reach
// the server's query, in the server's order, and in which form.
#pragma once

#include "support/json.hpp"
#include "support/percent.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cvv::application::payment {

enum class Accept { WholeNumber, NonEmptyText, Text };

struct FilterKey {
  std::string_view key;
  Accept accept;
};

// A whole number is a JSON integer (not 2.0, not "2"), never negative.
inline std::optional<std::string> accepted(Accept accept, const json::Json& v) {
  switch (accept) {
    case Accept::WholeNumber:
      if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
      if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return std::to_string(v.get<std::int64_t>());
      return std::nullopt;
    case Accept::NonEmptyText:
      if (v.is_string() && !v.get_ref<const std::string&>().empty()) return v.get<std::string>();
      return std::nullopt;
    case Accept::Text:
      if (v.is_string()) return v.get<std::string>();
      return std::nullopt;
  }
  return std::nullopt;
}

// `base`, or `base` + "?" + the accepted pairs.
inline std::string list_endpoint(std::string_view base, std::span<const FilterKey> keys,
                                 const std::optional<json::Json>& filters) {
  percent::QueryString q;
  if (filters && filters->is_object())
    for (const auto& key : keys) {
      auto it = filters->find(key.key);
      if (it == filters->end()) continue;
      if (auto value = accepted(key.accept, *it)) q.add(key.key, *value);
    }
  return q.empty() ? std::string(base) : std::string(base) + "?" + q.str();
}

}  // namespace cvv::application::payment
