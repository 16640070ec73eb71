/*
 * Runs one statement with bound values for a caller, on a Connection it already holds or on one
 * leased from the Pool for the length of the call. The Pool forms pass the work through
 * with_connection, so a failed acquire comes back in the same Result as a failed statement. A read
 * may name a table, which decides whether its rows carry exchange names or stored ones. The schema
 * lookups check a name against the local database, and quote_identifier gives the form in which it
 * enters statement text.
 */
#include "infrastructure/database/sql_helpers.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/statement.hpp"

namespace cvv::db {

// The answer points at a static object, so it outlives the call and is not the caller's to free.
const ColumnNaming* exchange_naming(std::optional<std::string_view> table) {
  // The exchange names are those map_field_names_from_db gives, decided once per statement.
  static constexpr ColumnNaming kExchange{
      [](std::string_view column) { return snake_to_camel(column); },
      [](std::string_view column) { return is_flag_column(column); },
  };
  return table && is_mapped_table(*table) ? &kExchange : nullptr;
}

Result<Rows> db_select_helper(Connection& c, std::string_view sql, const Params& params,
                              std::optional<std::string_view> table) {
  if (const ColumnNaming* naming = exchange_naming(table)) return c.select(sql, params, *naming);
  return c.select(sql, params);
}

Result<std::uint64_t> db_execute_helper(Connection& c, std::string_view sql, const Params& params) {
  return c.execute(sql, params);
}

Result<std::int64_t> db_execute_insert_helper(Connection& c, std::string_view sql, const Params& params) {
  return c.execute_insert(sql, params);
}

Result<Rows> db_select_helper(Pool& store, std::string_view sql, Params params, std::optional<std::string_view> table) {
  return with_connection(store, [&](Connection& c) { return db_select_helper(c, sql, params, table); });
}

Result<std::uint64_t> db_execute_helper(Pool& store, std::string_view sql, Params params) {
  return with_connection(store, [&](Connection& c) { return c.execute(sql, params); });
}

Result<std::int64_t> db_execute_insert_helper(Pool& store, std::string_view sql, Params params) {
  // the row id is read on the connection that ran the INSERT
  return with_connection(store, [&](Connection& c) { return c.execute_insert(sql, params); });
}

bool local_table_exists(Connection& c, std::string_view table) {
  // The '!' makes the underscore literal. Unescaped it would stand for one character of whatever
  // kind, and a table named sqliteX would be hidden too.
  auto rows = c.select(
      "SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = ? AND name NOT LIKE 'sqlite!_%' ESCAPE '!'",
      {json::Json(std::string(table))});
  // sqlite_master compares names exactly; the LIKE above is case-insensitive only for the prefix
  return rows && !rows->empty();
}

std::vector<std::string> local_table_columns(Connection& c, std::string_view table) {
  std::vector<std::string> out;
  if (!local_table_exists(c, table)) return out;
  auto rows = c.select("SELECT name FROM pragma_table_info(?)", {json::Json(std::string(table))});
  if (!rows) return out;
  for (const auto& row : *rows)
    if (auto it = row.find("name"); it != row.end() && it->is_string()) out.push_back(it->get<std::string>());
  return out;
}

std::vector<std::string> local_table_columns(Pool& store, std::string_view table) {
  // The lambda spells out a Result because with_connection returns an acquire error through the
  // same type.
  auto r = with_connection(
      store, [&](Connection& c) -> Result<std::vector<std::string>> { return local_table_columns(c, table); });
  return r ? std::move(*r) : std::vector<std::string>{};
}

std::string quote_identifier(std::string_view name) {
  std::string out = "\"";
  for (char ch : name) {
    // An inner quote is doubled so that it stays part of the name: a"b becomes "a""b".
    if (ch == '"') out.push_back('"');
    out.push_back(ch);
  }
  out.push_back('"');
  return out;
}

}  // namespace cvv::db
