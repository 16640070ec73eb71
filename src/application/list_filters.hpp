// The list filters of the server-first reads: which keys of a page's filter object reach the
// server's query, in the server's order, and in which form.
#pragma once

#include "support/json.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cvv::application {

// Which JSON values a filter key takes; any other value is left out without an error.
enum class Accept {
  WholeNumber,   // a JSON integer of 0 or more (not 2.0, not "2")
  NonEmptyText,  // text that is not empty
  Text,          // any text, the empty one included
  TrimmedText,   // text that is not empty without the Unicode white space at its ends; written trimmed
  Flag,          // a JSON boolean
  TrueOnly,      // a JSON true; false is the same as leaving the key out
  FalseOnly,     // a JSON false; true is the same as leaving the key out (the server's default)
};

struct FilterKey {
  std::string_view key;
  Accept accept;
  std::string_view sent_as = {};  // the name the server is asked with; empty: the key itself
};

// The value as the query writes it, or nothing when the key takes no such value.
std::optional<std::string> accepted(Accept accept, const json::Json& v);

// `base`, or `base` + "?" + the accepted pairs in the order of `keys`.
std::string list_endpoint(std::string_view base, std::span<const FilterKey> keys,
                          const std::optional<json::Json>& filters);

}  // namespace cvv::application
