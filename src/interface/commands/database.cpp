#include "interface/commands/database.hpp"

#include "application/database/raw_sql.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface {

namespace sql = application::database;

namespace {

// Runs a use case on the window's store; a store that cannot be opened answers its own text.
template <class F>
auto on_store(shell::AppHandle app, F&& f) -> decltype(answer(f(std::declval<db::Pool&>()))) {
  auto pool = db::get_pool(app);
  if (!pool) return std::unexpected(pool.error());
  return answer(f(**pool));
}

}  // namespace

std::expected<std::string, std::string> db_init(shell::AppHandle app) { return db::run_bootstrap(app); }

std::expected<json::Json, std::string> db_select(shell::AppHandle app, std::string query,
                                                 std::vector<json::Json> params) {
  return on_store(app, [&](db::Pool& store) { return sql::select_rows(store, query, params); });
}

std::expected<json::Json, std::string> db_select_one(shell::AppHandle app, std::string query,
                                                     std::vector<json::Json> params) {
  return on_store(app, [&](db::Pool& store) { return sql::select_one(store, query, params); });
}

std::expected<std::uint64_t, std::string> db_execute(shell::AppHandle app, std::string query,
                                                     std::vector<json::Json> params) {
  return on_store(app, [&](db::Pool& store) { return sql::execute(store, query, params); });
}

std::expected<void, std::string> db_delete_from_table(shell::AppHandle app, std::string table_name, std::string id) {
  return on_store(app, [&](db::Pool& store) { return sql::delete_row(store, table_name, id); });
}

std::expected<json::Json, std::string> db_check_table_data(shell::AppHandle app, std::string table_name) {
  return on_store(app, [&](db::Pool& store) { return sql::table_data(store, table_name); });
}

}  // namespace cvv::interface
