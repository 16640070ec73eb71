/*
 * Runs the store's bootstrap and the pages' raw SQL. Each command first gets the pool, through
 * on_store or store_of; when the store could not be opened, it answers that reason as a LocalStore
 * failure and no SQL function is called.
 */
#include "interface/commands/database.hpp"

#include "application/database/raw_sql.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface {

namespace sql = application::database;

Answer<std::string> db_init(Services& services) {
  auto store = store_of(services);
  if (!store) return std::unexpected(store.error());
  // Events may be null, so the sink is checked at each progress event: without one the progress is
  // dropped and the bootstrap runs on.
  EventSink* events = services.events;
  return answer(db::run_bootstrap(**store, [events](const json::Json& event) {
    if (events) events->emit("sync-progress", event);
  }));
}

Answer<json::Json> db_select(Services& services, std::string query, std::vector<json::Json> params) {
  // Capturing by reference works because on_store calls the lambda before it returns, while query
  // and params are still alive.
  return on_store(services, [&](db::Pool& store) { return sql::select_rows(services, store, query, params); });
}

Answer<json::Json> db_select_one(Services& services, std::string query, std::vector<json::Json> params) {
  return on_store(services, [&](db::Pool& store) { return sql::select_one(services, store, query, params); });
}

Answer<std::uint64_t> db_execute(Services& services, std::string query, std::vector<json::Json> params) {
  return on_store(services, [&](db::Pool& store) { return sql::execute(services, store, query, params); });
}

Answer<void> db_delete_from_table(Services& services, std::string table_name, std::string id) {
  return on_store(services, [&](db::Pool& store) { return sql::delete_row(services, store, table_name, id); });
}

Answer<json::Json> db_check_table_data(Services& services, std::string table_name) {
  return on_store(services, [&](db::Pool& store) { return sql::table_data(store, table_name); });
}

}  // namespace cvv::interface
