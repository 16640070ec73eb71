/*
 * Runs SQL on the local store, either statements handed in as text or ones built here around a
 * table name. select_rows, select_one, execute and delete_row begin with the administrator check.
 * Each statement then runs through run_guarded on a connection leased from the pool, with ReadOnly
 * access for reads and BusinessWrite for changes, and failures come back as error results.
 */
#include "application/database/raw_sql.hpp"

#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <fmt/format.h>

namespace cvv::application::database {

namespace {

// A name enters statement text only when it is a table of ours (SQLite's own are not).
bool is_local_table(db::Connection& c, const std::string& name) {
  // SQLite reserves this prefix for its internal tables, such as sqlite_master, so these names are
  // turned away before the lookup.
  if (name.starts_with("sqlite_")) return false;
  return db::local_table_exists(c, name);
}

// Takes its return type from f, so f must return a Result that can also carry the error of a
// failed lease. The lease lasts until f has returned; f must not let references to the connection
// outlive it.
template <class F>
auto on_connection(db::Pool& store, F&& f) -> decltype(f(std::declval<db::Connection&>())) {
  auto lease = store.acquire();
  if (!lease) return fail(std::move(lease.error()));
  return f(**lease);
}

Result<db::Rows> guarded(db::Pool& store, const std::string& sql, const std::vector<json::Json>& params,
                         db::Access access, std::uint64_t* changes = nullptr) {
  // changes is an optional output: reads leave it null, execute passes a counter.
  return on_connection(store, [&](db::Connection& c) -> Result<db::Rows> {
    auto rows = c.run_guarded(sql, params, access, changes);
    if (!rows) return fail(std::move(rows.error()));
    return std::move(*rows);
  });
}

// COUNT(*) of a readable table; a negative or missing count (never expected) reads as 0.
std::uint64_t count_of(const db::Rows& rows) {
  // The order of the tests matters: rows[0] may only be touched when there is a row, and the value
  // is read as a number only once it is known to be an integer.
  if (rows.empty() || !rows[0]["count"].is_number_integer() || rows[0]["count"].get<long long>() < 0) return 0;
  return rows[0]["count"].get<std::uint64_t>();
}

// Raw statements are the administrator's; offline the right sealed from the server's last word.
std::optional<Error> not_administrator(Services& services) {
  // Both parts of the server link are tested before services.server() is called; without them the
  // answer is an internal error, not a missing right.
  if (!services.api || !services.network) return Error::internal("service not set up: the server link");
  return online::missing_right(services, services.server(), permissions::kUserManage);
}

}  // namespace

Result<json::Json> select_rows(Services& services, db::Pool& store, const std::string& sql,
                               const std::vector<json::Json>& params) {
  if (auto refused = not_administrator(services)) return fail(std::move(*refused));
  auto rows = guarded(store, sql, params, db::Access::ReadOnly);
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

Result<json::Json> select_one(Services& services, db::Pool& store, const std::string& sql,
                              const std::vector<json::Json>& params) {
  if (auto refused = not_administrator(services)) return fail(std::move(*refused));
  auto rows = guarded(store, sql, params, db::Access::ReadOnly);
  if (!rows) return fail(std::move(rows.error()));
  // No match is a success with JSON null, so callers can tell it from a failed statement. When
  // several rows match, the last one is returned.
  if (rows->empty()) return json::Json();
  return std::move(rows->back());
}

Result<std::uint64_t> execute(Services& services, db::Pool& store, const std::string& sql,
                              const std::vector<json::Json>& params) {
  if (auto refused = not_administrator(services)) return fail(std::move(*refused));
  // Filled by run_guarded through the pointer; any rows the statement yields are dropped and only
  // this number is returned.
  std::uint64_t changes = 0;
  auto rows = guarded(store, sql, params, db::Access::BusinessWrite, &changes);
  if (!rows) return fail(std::move(rows.error()));
  return changes;
}

Result<void> delete_row(Services& services, db::Pool& store, const std::string& table, const std::string& id) {
  if (auto refused = not_administrator(services)) return fail(std::move(*refused));
  return on_connection(store, [&](db::Connection& c) -> Result<void> {
    // SQL cannot bind a table name as a parameter, so the name must match a local table and is
    // quoted before it joins the text. The id is a value and is bound.
    if (!is_local_table(c, table))
      return fail(Error::no_such_table(table, ErrorKind::NotFound).prefixed("Failed to delete: "));
    std::uint64_t changes = 0;
    auto r = c.run_guarded("DELETE FROM " + db::quote_identifier(table) + " WHERE id = ?", {json::Json(id)},
                           db::Access::BusinessWrite, &changes);
    if (!r) return fail(r.error().prefixed("Failed to delete: "));
    // An id that matches no row also ends here as a success.
    return {};
  });
}

Result<json::Json> table_data(db::Pool& store, const std::string& table) {
  return on_connection(store, [&](db::Connection& c) -> Result<json::Json> {
    if (!is_local_table(c, table)) return fail(Error::no_such_table(table, ErrorKind::NotFound));
    const std::string q = db::quote_identifier(table);
    auto count = c.run_guarded("SELECT COUNT(*) as count FROM " + q, {}, db::Access::ReadOnly);
    if (!count) return fail(std::move(count.error()));
    // The table needs a created_at column: without one this statement fails, and the whole call
    // with it.
    auto sample = c.run_guarded("SELECT * FROM " + q + " ORDER BY created_at DESC LIMIT 5", {}, db::Access::ReadOnly);
    if (!sample) return fail(std::move(sample.error()));
    for (auto& row : *sample) db::map_field_names_from_db(row, table);
    // count covers the whole table while sample stops at five rows, so a table of 12 rows gives
    // count 12 and the 5 newest.
    return json::Json{{"count", count_of(*count)}, {"sample", std::move(*sample)}, {"table", table}};
  });
}

}  // namespace cvv::application::database
