// Raw SQL from a page runs under an authorizer: the two select commands only read, db_execute
// only touches business tables, and nothing attaches files, sets pragmas or reads session keys.
#include "interface/commands/database.hpp"

#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <fmt/format.h>

namespace cvv::interface {

namespace {

bool is_local_table(db::Connection& c, const std::string& name) {
  if (name.starts_with("sqlite_")) return false;
  return db::local_table_exists(c, name);
}

std::expected<db::Rows, std::string> guarded(shell::AppHandle app, const std::string& sql,
                                             const std::vector<json::Json>& params, db::Access access,
                                             std::uint64_t* changes = nullptr) {
  auto pool = db::get_pool(app);
  if (!pool) return std::unexpected(pool.error());
  return db::with_connection(**pool, [&](db::Connection& c) { return c.run_guarded(sql, params, access, changes); });
}

// f(Connection&) on a connection of the process-wide store.
template <class F>
auto with_store_connection(shell::AppHandle app, F&& f) -> decltype(f(std::declval<db::Connection&>())) {
  auto pool = db::get_pool(app);
  if (!pool) return std::unexpected(pool.error());
  return db::with_connection(**pool, f);
}

}  // namespace

std::expected<std::string, std::string> db_init(shell::AppHandle app) {
  auto pool = db::get_pool(app);
  if (!pool) return std::unexpected(pool.error());
  return db::run_bootstrap(**pool, [app](const json::Json& event) {
    if (app) app.host().emit("sync-progress", event);
  });
}

std::expected<json::Json, std::string> db_select(shell::AppHandle app, std::string query,
                                                 std::vector<json::Json> params) {
  auto rows = guarded(app, query, params, db::Access::ReadOnly);
  if (!rows) return std::unexpected(rows.error());
  return json::Json(std::move(*rows));
}

std::expected<json::Json, std::string> db_select_one(shell::AppHandle app, std::string query,
                                                     std::vector<json::Json> params) {
  auto rows = guarded(app, query, params, db::Access::ReadOnly);
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return json::Json();
  return std::move(rows->back());
}

std::expected<std::uint64_t, std::string> db_execute(shell::AppHandle app, std::string query,
                                                     std::vector<json::Json> params) {
  std::uint64_t changes = 0;
  auto rows = guarded(app, query, params, db::Access::BusinessWrite, &changes);
  if (!rows) return std::unexpected(rows.error());
  return changes;
}

std::expected<void, std::string> db_delete_from_table(shell::AppHandle app, std::string table_name, std::string id) {
  return with_store_connection(app, [&](db::Connection& c) -> std::expected<void, std::string> {
    if (!is_local_table(c, table_name))
      return std::unexpected(fmt::format("Failed to delete: Query execution failed: no such table: {}", table_name));
    std::uint64_t changes = 0;
    auto r = c.run_guarded("DELETE FROM " + db::quote_identifier(table_name) + " WHERE id = ?", {json::Json(id)},
                           db::Access::BusinessWrite, &changes);
    if (!r) return std::unexpected("Failed to delete: " + r.error());
    return {};
  });
}

std::expected<json::Json, std::string> db_check_table_data(shell::AppHandle app, std::string table_name) {
  return with_store_connection(app, [&](db::Connection& c) -> std::expected<json::Json, std::string> {
    if (!is_local_table(c, table_name))
      return std::unexpected(fmt::format("Query execution failed: no such table: {}", table_name));
    const std::string q = db::quote_identifier(table_name);
    auto count = c.run_guarded("SELECT COUNT(*) as count FROM " + q, {}, db::Access::ReadOnly);
    if (!count) return std::unexpected(count.error());
    std::uint64_t n = 0;
    if (!count->empty() && (*count)[0]["count"].is_number_integer() && (*count)[0]["count"].get<long long>() >= 0)
      n = (*count)[0]["count"].get<std::uint64_t>();
    auto sample = c.run_guarded("SELECT * FROM " + q + " ORDER BY created_at DESC LIMIT 5", {}, db::Access::ReadOnly);
    if (!sample) return std::unexpected(sample.error());
    for (auto& row : *sample) db::map_field_names_from_db(row, table_name);
    return json::Json{{"count", n}, {"sample", std::move(*sample)}, {"table", table_name}};
  });
}

}  // namespace cvv::interface
