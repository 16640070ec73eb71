/*
 * Runs a SELECT and writes its values straight into one JSON text buffer, without building a JSON
 * object for each row. db_select_text_helper prepares and binds the statement, settles the shown
 * columns, then steps through the rows while write_value appends each value to the arena. Values
 * lie row by row in the order of names: with n names, value c of row r begins at starts[r * n + c]
 * and ends at the next start. Columns named in lookups are also copied out as plain strings.
 */
#include "infrastructure/database/text_rows.hpp"

#include "infrastructure/database/statement.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace cvv::db {

namespace {

// One column value as JSON text: what reading it into a row and dumping the row would write.
void write_value(std::string& out, sqlite3_stmt* stmt, int i, bool flag) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: {
      const std::int64_t v = sqlite3_column_int64(stmt, i);
      if (flag) out += v != 0 ? "true" : "false";
      else out += fmt::format_int(v).c_str();
      return;
    }
    case SQLITE_FLOAT: {
      const double d = sqlite3_column_double(stmt, i);
      // JSON has no form for NaN or infinity, and to_chars expects a finite number, so this test
      // comes first.
      if (!std::isfinite(d)) {
        out += "null";
      } else if (flag) {
        out += d != 0.0 ? "true" : "false";
      } else {
        // The digits dumping writes (the shortest that read back as the same number).
        std::array<char, 64> buf{};
        // to_chars writes no closing zero; the returned end is what bounds the digits.
        char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), d);
        out.append(buf.data(), end);
      }
      return;
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      // The text is fetched before its byte count because fetching may convert the value, and the
      // count must be that of the result.
      std::string_view s(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
      if (!text::is_valid_utf8(s)) out += "null";
      else write_json_string(out, s);
      return;
    }
    // NULL and BLOB values end up here.
    default: out += "null";
  }
}

struct Finalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Start of the run not yet copied. For a"b the quote at 1 copies a, moves this to 2 and writes
  // the escape; the append after the loop adds b.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // With a signed char, bytes from 0x80 up would be negative and pass for control characters.
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch >= 0x20 && ch != '"' && ch != '\\') continue;
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[ch >> 4];
        out += kHex[ch & 0xf];
    }
  }
  out.append(text.substr(plain));
  out += '"';
}

Result<TextRows> db_select_text_helper(Connection& c, std::string_view sql, const Params& params,
                                       std::optional<std::string_view> table,
                                       std::span<const std::string_view> lookups) {
  sqlite3* db = c.raw();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return fail(Error::query_failed(sqlite3_errmsg(db)));
  }
  std::unique_ptr<sqlite3_stmt, Finalize> stmt(raw);
  // Blank or comment-only SQL prepares with SQLITE_OK but yields no statement.
  if (!raw) return fail(Error::query_failed("empty statement"));
  for (std::size_t i = 0; i < params.size(); ++i)
    if (bind_value(raw, static_cast<int>(i + 1), params[i]) != SQLITE_OK)
      return fail(Error::query_failed(sqlite3_errmsg(db)));

  const auto columns = columns_of(raw, exchange_naming(table));
  TextRows out;
  std::vector<int> source;  // the statement column of each shown column
  std::vector<bool> flags;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].shown) {
      out.names.push_back(columns[i].name);
      source.push_back(static_cast<int>(i));
      flags.push_back(columns[i].flag);
    }
  std::vector<int> looked_up;  // the statement column of each lookup, or -1
  for (std::string_view name : lookups) {
    auto it = std::find(out.names.begin(), out.names.end(), name);
    looked_up.push_back(it == out.names.end() ? -1 : source[static_cast<std::size_t>(it - out.names.begin())]);
    out.lookups.emplace_back();
    // A column that is present gets a list even if no row follows; a missing one stays unset.
    if (looked_up.back() >= 0) out.lookups.back().emplace();
  }
  for (;;) {
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return fail(Error::query_failed(sqlite3_errmsg(db)));
    for (std::size_t i = 0; i < source.size(); ++i) {
      out.starts.push_back(out.arena.size());
      write_value(out.arena, raw, source[i], flags[i]);
    }
    for (std::size_t k = 0; k < looked_up.size(); ++k) {
      if (looked_up[k] < 0) continue;
      // Stays empty for a value that is not valid text, yet is still pushed, so entry r belongs to
      // row r.
      std::optional<std::string> text;
      if (sqlite3_column_type(raw, looked_up[k]) == SQLITE_TEXT) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(raw, looked_up[k]));
        std::string_view v(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, looked_up[k])));
        if (text::is_valid_utf8(v)) text.emplace(v);
      }
      out.lookups[k]->push_back(std::move(text));
    }
  }
  // The closing start ends the last value: three rows of two columns give 7 starts, no rows give
  // 1.
  out.starts.push_back(out.arena.size());
  return out;
}

}  // namespace cvv::db
