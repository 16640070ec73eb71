// The helpers every local statement of the system goes through. Values are always bound; a name
// enters statement text only after it was found in the local schema.
//
// A helper on the store (Pool&) takes a connection of the pool for its one statement; one on a
// Connection runs on a connection the caller holds, e.g. inside with_transaction. Code inside a
// transaction is handed only its Connection, never the store: a second connection there would
// wait on the write lock of the caller's own transaction.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cvv::db {

Result<Rows> db_select_helper(Pool& store, std::string_view sql, Params params,
                              std::optional<std::string_view> table = std::nullopt);
Result<std::uint64_t> db_execute_helper(Pool& store, std::string_view sql, Params params);
Result<std::int64_t> db_execute_insert_helper(Pool& store, std::string_view sql, Params params);

Result<Rows> db_select_helper(Connection& c, std::string_view sql, const Params& params,
                              std::optional<std::string_view> table = std::nullopt);
Result<std::uint64_t> db_execute_helper(Connection& c, std::string_view sql, const Params& params);
Result<std::int64_t> db_execute_insert_helper(Connection& c, std::string_view sql, const Params& params);

// Whether a table of exactly this name exists locally (not SQLite's own).
bool local_table_exists(Connection& c, std::string_view table);
// The table's column names in column order; empty when it does not exist or cannot be read.
std::vector<std::string> local_table_columns(Connection& c, std::string_view table);
std::vector<std::string> local_table_columns(Pool& store, std::string_view table);

// A table or column name as it is written into statement text.
std::string quote_identifier(std::string_view name);

// Runs f(Connection&) on one connection of the pool.
template <class F>
auto with_connection(Pool& store, F&& f) -> decltype(f(std::declval<Connection&>())) {
  auto lease = store.acquire();
  if (!lease) return std::unexpected(lease.error());
  return f(**lease);
}

// Runs f(Connection&) in one write transaction on a connection the caller holds: committed
// when f answers a value, rolled back when it answers an error. f answers a Result<T>.
template <class F>
auto with_transaction_on(Connection& c, F&& f) -> decltype(f(c)) {
  if (auto b = c.execute("BEGIN IMMEDIATE", {}); !b) return std::unexpected(b.error());
  auto r = f(c);
  if (r) {
    if (auto done = c.execute("COMMIT", {}); !done) {
      (void)c.execute("ROLLBACK", {});
      return std::unexpected(done.error());
    }
  } else {
    (void)c.execute("ROLLBACK", {});
  }
  return r;
}

// The same on a connection of the pool.
template <class F>
auto with_transaction(Pool& store, F&& f) -> decltype(f(std::declval<Connection&>())) {
  return with_connection(store, [&](Connection& c) -> decltype(f(c)) { return with_transaction_on(c, f); });
}

}  // namespace cvv::db
