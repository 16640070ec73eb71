/*
 * Turns a page's JSON filters into the query string of a list request. The loop runs over the
 * known keys and not over the filters, so an unknown member never reaches the server and the order
 * does not depend on the caller. A value its key does not take drops out silently.
 */
#include "application/list_filters.hpp"

#include "domain/value_objects/no_reflas.hpp"
#include "support/percent.hpp"

#include <cstdint>

namespace cvv::application {

std::optional<std::string> accepted(Accept accept, const json::Json& v) {
  switch (accept) {
    case Accept::WholeNumber:
      // Unsigned comes first because a value above the signed 64-bit maximum would not survive the
      // signed read below.
      if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
      // Reached by integers held as signed, such as one set from an int in code; -1 is refused.
      if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return std::to_string(v.get<std::int64_t>());
      return std::nullopt;
    case Accept::NonEmptyText:
      if (v.is_string() && !v.get_ref<const std::string&>().empty()) return v.get<std::string>();
      return std::nullopt;
    case Accept::Text:
      if (v.is_string()) return v.get<std::string>();
      return std::nullopt;
    case Accept::TrimmedText: {
      if (!v.is_string()) return std::nullopt;
      std::string trimmed = domain::trim_unicode(v.get_ref<const std::string&>());
      if (trimmed.empty()) return std::nullopt;
      return trimmed;
    }
    case Accept::Flag:
      if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
      return std::nullopt;
    case Accept::TrueOnly:
      if (v.is_boolean() && v.get<bool>()) return "true";
      return std::nullopt;
    case Accept::FalseOnly:
      if (v.is_boolean() && !v.get<bool>()) return "false";
      return std::nullopt;
  }
  return std::nullopt;
}

std::string list_endpoint(std::string_view base, std::span<const FilterKey> keys,
                          const std::optional<json::Json>& filters) {
  percent::QueryString q;
  if (filters && filters->is_object())
    for (const auto& key : keys) {
      auto it = filters->find(key.key);
      if (it == filters->end()) continue;
      if (auto value = accepted(key.accept, *it)) q.add(key.sent_as.empty() ? key.key : key.sent_as, *value);
    }
  // Without an accepted pair the base stays bare, with no trailing "?".
  return q.empty() ? std::string(base) : std::string(base) + "?" + q.str();
}

}  // namespace cvv::application
