/*
 * Passes the sync status report and the conflict commands on to the sync use cases. The use cases
 * run inside on_store, which hands them the database pool, and their value or error goes back to
 * the bridge as an Answer. No state is kept here between calls.
 */
#include "interface/commands/sync_status.hpp"

#include "application/sync/conflicts.hpp"
#include "application/sync/status.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::sync {

namespace uc = application::sync;

Answer<json::Json> get_sync_status(Services& s) {
  auto& network = need(s.network, "network");
  return on_store(s, [&](db::Pool& store) { return uc::GetSyncStatusQuery{store, network}.execute(); });
}

Answer<std::int64_t> conflict_create(Services& s, cvv::sync::CreateConflictParams params) {
  return on_store(s, [&](db::Pool& store) { return uc::record_conflict(store, std::move(params)); });
}

Answer<json::OrderedJson> conflict_get_unresolved(Services& s) {
  auto items = on_store(s, [](db::Pool& store) { return uc::unresolved_conflicts(store); });
  // A failed read leaves here with its error, since there is no list to walk in that case.
  if (!items) return std::unexpected(items.error());
  // Starting from an explicit array makes the answer an empty list when there are no unresolved
  // conflicts.
  json::OrderedJson out = json::OrderedJson::array();
  for (const auto& i : *items) out.push_back(uc::to_json(i));
  return out;
}

Answer<void> conflict_resolve(Services& s, std::int64_t id, std::string status, std::string resolved_by) {
  return on_store(s, [&](db::Pool& store) { return uc::resolve_conflict(store, id, status, resolved_by); });
}

Answer<void> clear_sync_conflicts(Services& s) {
  return on_store(s, [](db::Pool& store) { return uc::clear_conflicts(store); });
}

}  // namespace cvv::interface::sync
