// The rows of one read in their compact form: each shown column's value already written as the
// JSON text that dumping the rows a select answers would write, one arena for the whole read, so
// that a long list is answered without a JSON object per row. A few columns the caller looks
// rows up by also keep their plain text.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::db {

struct TextRows {
  std::vector<std::string> names;  // the shown columns, as the rows name them
  std::string arena;
  std::vector<std::size_t> starts;  // row r, column i: arena[starts[r*n+i], starts[r*n+i+1])
  // Per column asked for by name: its plain text in each row (nothing where it holds no text),
  // or no list at all when the rows have no such column.
  std::vector<std::optional<std::vector<std::optional<std::string>>>> lookups;

  std::size_t size() const { return names.empty() ? 0 : (starts.size() - 1) / names.size(); }
  std::string_view value(std::size_t row, std::size_t column) const {
    const std::size_t at = row * names.size() + column;
    return std::string_view(arena).substr(starts[at], starts[at + 1] - starts[at]);
  }
  // The plain text of lookup `k` in `row`, when the column exists and holds text.
  const std::string* text(std::size_t k, std::size_t row) const {
    const auto& list = lookups[k];
    return list && (*list)[row] ? &*(*list)[row] : nullptr;
  }
};

// A string as JSON text, the way dumping it writes it (`text` must be valid UTF-8).
void write_json_string(std::string& out, std::string_view text);

// The rows `db_select_helper` answers for the same statement, values and table, in their compact
// form, with the plain text of the columns named `lookups`. "Query execution failed: {}".
Result<TextRows> db_select_text_helper(Connection& c, std::string_view sql, const Params& params,
                                       std::optional<std::string_view> table,
                                       std::span<const std::string_view> lookups);

}  // namespace cvv::db
