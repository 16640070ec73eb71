// What the readers and writers of this layer share about one prepared statement: how its
// columns are named in the rows it answers, and how a JSON value is bound to it.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/json.hpp"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::db {

struct Column {
  std::string name;
  bool flag = false;  // its numbers read as booleans
  bool shown = true;  // false: another column of the same name wins
};

// The statement's columns as its rows name them. When several columns get one name, the row
// holds the one a rename of the stored row would keep: the greatest source name, the last of equals.
std::vector<Column> columns_of(sqlite3_stmt* stmt, const ColumnNaming* naming);

// Binds one value at position i (from 1): null, a boolean as 1 or 0, a number, a text; anything
// else as its JSON text. SQLite's result code.
int bind_value(sqlite3_stmt* stmt, int i, const json::Json& v);

// The names rows of `table` carry across the exchange (camelCase, flags as booleans) when the
// table is one the exchange mapping covers; else none (the stored names).
const ColumnNaming* exchange_naming(std::optional<std::string_view> table);

}  // namespace cvv::db
