/*
 * Runs the master-data reads from the constant rows in kinds.hpp: a kind supplies the table, path,
 * filter keys and log tags, so one function serves all the lists. read_rows does the work and
 * read_list wraps its rows as JSON. read_current takes a shorter way of its own, without id or
 * filters. The supplier list alone has an extra step offline, where the local deliveries stand in
 * for a filter that the server applies.
 */
#include "application/master_data/queries.hpp"

#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/server_link.hpp"
#include "support/log.hpp"

#include <array>
#include <unordered_set>

namespace cvv::application::master_data {

namespace {

using online::shown;

std::string shown_id(const std::optional<std::string>& id) { return id ? shown(*id) : std::string("none"); }
std::string shown_filters(const std::optional<json::Json>& filters) {
  if (!filters) return "none";
  // Replaces invalid UTF-8, on which a plain dump would throw.
  return shown(filters->dump(-1, ' ', false, json::Json::error_handler_t::replace));
}

// Offline the server cannot have kept only the suppliers with deliveries waiting for a nota, so
// the local deliveries decide. A failed read keeps no supplier.
void keep_suppliers_with_unnoted_deliveries(db::Pool& store, db::Rows& rows, const log::Logger& log) {
  std::unordered_set<std::string> ids;
  auto found = db::db_select_helper(store,
                                    "SELECT DISTINCT supplier_id FROM reflas WHERE status = 'belum_dinota' AND "
                                    "deleted_at IS NULL AND supplier_id IS NOT NULL",
                                    {}, "reflas");
  if (found)
    for (const auto& row : *found) {
      auto it = row.find("supplier_id");
      // The column may come back under either spelling, depending on how the rows were mapped.
      if (it == row.end()) it = row.find("supplierId");
      if (it != row.end() && it->is_string()) ids.insert(it->get<std::string>());
    }
  db::Rows kept;
  for (auto& r : rows) {
    // A row that is no object gets the end iterator and is dropped by the test below, as is one
    // without a text id. The kept rows stay in their order.
    auto id = r.is_object() ? r.find("id") : r.end();
    if (r.is_object() && id != r.end() && id->is_string() && ids.contains(id->get_ref<const std::string&>()))
      kept.push_back(std::move(r));
  }
  rows = std::move(kept);
  log.err("🔎 hasReflasBelumDinota: {} supplier lolos filter cache lokal", rows.size());
}

bool wants_unnoted_filter(const std::optional<json::Json>& filters) {
  if (!filters || !filters->is_object()) return false;
  auto it = filters->find("hasReflasBelumDinota");
  // Only a true narrows the list here. A false still goes to the server as a filter, but offline
  // it leaves the rows as they are.
  return it != filters->end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::string list_endpoint(const ListKind& kind, const std::optional<json::Json>& filters) {
  return application::list_endpoint(kind.path, kind.keys, filters);
}

Result<db::Rows> read_rows(Services& services, const ListKind& kind, const std::optional<std::string>& id,
                           const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  db::Pool& store = *services.store;
  const ServerLink server = services.server();
  const log::Logger log{kind.tag};
  // A kind with an empty tag, such as the raw-weight prices, hands a null logger on to the read.
  const bool logs = !kind.tag.empty();

  // Has its own tag and does not depend on `logs`; of the lists, the companies and the mills have
  // this line.
  if (!kind.command_tag.empty()) log::Logger{kind.command_tag}.err("📋 {} called: id={}", kind.command, shown_id(id));
  if (logs) log.err("✨ API-FIRST: {} called: id={}, filters={}", kind.words, shown_id(id), shown_filters(filters));

  const online::ReadTarget target{kind.table, kind.path, kind.single_query, logs ? &log : nullptr};
  // A lookup by id ends here, so filters sent along with an id are logged but not applied.
  if (id) return online::read_one(store, server, target, *id);

  // Decided before the read: the server is the one that filters while it is reachable.
  const bool unnoted = kind.unnoted_delivery_filter && wants_unnoted_filter(filters);
  auto rows = online::read_page(store, server, target, list_endpoint(kind, filters));
  if (!rows) return fail(std::move(rows.error()));
  // Online the rows are left as the server filtered them.
  if (unnoted && !server.online()) keep_suppliers_with_unnoted_deliveries(store, *rows, log);
  return std::move(*rows);
}

Result<json::Json> read_list(Services& services, const ListKind& kind, const std::optional<std::string>& id,
                             const std::optional<json::Json>& filters) {
  auto rows = read_rows(services, kind, id, filters);
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

Result<json::Json> read_current(Services& services, const CurrentKind& kind) {
  // Repeats the check in read_rows because this read does not pass through it, and the store is
  // dereferenced below.
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const log::Logger log{kind.tag};
  const bool logs = !kind.tag.empty();
  if (logs) log.err("✨ API-FIRST: {} called", kind.words);
  // The path is already the whole endpoint, for example "harga-tbs/current". `log` is passed by
  // address and lives until this function returns.
  auto rows = online::read_page(*services.store, services.server(), {kind.table, kind.path, {}, logs ? &log : nullptr},
                                std::string(kind.path));
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

}  // namespace cvv::application::master_data
