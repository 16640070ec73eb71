/*
 * Renames the top-level keys of a record between camelCase and snake_case and converts flag values
 * along the way. Both mapping functions leave a record untouched unless it is an object of a
 * mapped table; otherwise they build a new object and replace the record with it at the end. The
 * two name converters share one UTF-8 walker, so letters outside ASCII change case through ICU.
 */
#include "infrastructure/database/field_names.hpp"

#include "infrastructure/database/tables.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

namespace cvv::db {

namespace {

// A value that is not a valid code point sets err, and nothing is appended.
void append_utf8(std::string& out, UChar32 c) {
  char buf[U8_MAX_LENGTH];
  int32_t n = 0;
  UBool err = false;
  U8_APPEND(buf, n, U8_MAX_LENGTH, c, err);
  if (!err) out.append(buf, static_cast<std::size_t>(n));
}

// Visits code points; invalid bytes pass through unchanged.
template <class F>
void each_code_point(std::string_view s, F&& f) {
  // ICU works with 32-bit offsets, so the text must be shorter than 2 GiB. U8_NEXT moves i forward
  // and gives a negative c for malformed bytes.
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    f(c, s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
}

}  // namespace

// Each capital gets its own underscore except at the start: "UserId" becomes "user_id", but
// "userID" becomes "user_i_d".
std::string camel_to_snake(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  bool first = true;
  each_code_point(text, [&](UChar32 c, std::string_view raw) {
    if (c < 0) {
      out.append(raw);
    } else if (c < 0x80) {
      char ch = static_cast<char>(c);
      if (ch >= 'A' && ch <= 'Z') {
        if (!first) out.push_back('_');
        out.push_back(static_cast<char>(ch - 'A' + 'a'));
      } else {
        out.push_back(ch);
      }
    } else {
      if (u_isUUppercase(c) && !first) out.push_back('_');
      append_utf8(out, u_tolower(c));
    }
    first = false;
  });
  return out;
}

// Underscores are dropped and the next character is raised, so "user_id" gives "userId" and "_id"
// gives "Id". Digits have no upper case: "line_1" gives "line1", which camel_to_snake cannot turn
// back.
std::string snake_to_camel(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool upper = false;
  each_code_point(text, [&](UChar32 c, std::string_view raw) {
    if (c == '_') {
      upper = true;
      return;
    }
    if (upper && c >= 0) {
      if (c < 0x80) {
        char ch = static_cast<char>(c);
        out.push_back(ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
      } else {
        append_utf8(out, u_toupper(c));
      }
    } else {
      out.append(raw);
    }
    upper = false;
  });
  return out;
}

bool is_mapped_table(std::string_view table) { return table_traits(table).mapped; }

bool is_flag_column(std::string_view name) {
  return name.starts_with("is_") || name.ends_with("_active") || name.ends_with("_default");
}

void map_field_names(json::Json& record, std::string_view table) {
  if (!record.is_object() || !is_mapped_table(table)) return;
  json::Json out = json::Json::object();
  for (auto& [key, value] : record.items()) {
    json::Json v = value.is_boolean() ? json::Json(value.get<bool>() ? 1 : 0) : std::move(value);
    // If two keys map to the same column name, the one visited later wins.
    out[camel_to_snake(key)] = std::move(v);
  }
  record = std::move(out);
}

void map_field_names_from_db(json::Json& record, std::string_view table) {
  if (!record.is_object() || !is_mapped_table(table)) return;
  json::Json out = json::Json::object();
  for (auto& [key, value] : record.items()) {
    json::Json v;
    // The test needs the snake_case key, so it comes before the renaming. Null and text in a flag
    // column pass through unchanged.
    if (value.is_number() && is_flag_column(key)) {
      v = value.is_number_float() ? value.get<double>() != 0.0 : value.get<std::int64_t>() != 0;
    } else {
      v = std::move(value);
    }
    out[snake_to_camel(key)] = std::move(v);
  }
  record = std::move(out);
}

}  // namespace cvv::db
