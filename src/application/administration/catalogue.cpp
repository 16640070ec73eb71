// Roles (read server-first with the local copy as fallback, saved through the hybrid save) and
// the permission catalogue (read from the server only, saved through the hybrid save).
#include "application/administration/administration.hpp"
#include "application/administration/steps.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"

#include <set>

namespace cvv::application::administration {

namespace {

// Reads of roles go through the shared server-or-local reader, while reads of permissions need a
// connection and are reshaped into groups by module. Both kinds of save run through one helper
// that checks the right and the record id, saves, and then drops the remembered permission
// verdicts. A catalogue read for a role makes a second request for that role's permissions, whose
// ids decide the mark on each entry.
constexpr log::Logger kRoleQueryLog{"ROLE-QUERY"};
constexpr log::Logger kPermissionQueryLog{"PERMISSION-QUERY"};
constexpr std::string_view kPermissionsOffline =
    "Offline mode not supported for permissions query. Please check your internet connection.";

// Tolerates odd answers: anything but an array gives an empty set, and entries without a string id
// are skipped.
std::set<std::string> ids_of(const json::Json& list) {
  std::set<std::string> out;
  if (list.is_array())
    for (const auto& p : list)
      if (p.is_object())
        if (auto it = p.find("id"); it != p.end() && it->is_string()) out.insert(it->get<std::string>());
  return out;
}

// The right is checked before the store, so a caller without it learns nothing about the store's
// state.
Result<json::Json> hybrid(Services& services, std::string_view table, const json::Json& data) {
  if (auto refused = manage_refused(services)) return fail(std::move(*refused));
  if (!services.store) return fail(Error::local_store(services.store_error));
  // Only an object can carry a record id to check; other JSON goes on to hybrid_save as it is.
  if (data.is_object())
    if (auto bad = online::record_id_fault(table, data)) return fail(std::move(*bad));
  auto saved = db::hybrid_save(*services.store, services.server(), table, table, data);
  // A role or permission change can alter what users may do, so cached verdicts are dropped, but
  // only after a successful save.
  if (saved) rights_changed(services);
  return saved;
}

}  // namespace

// An absent role list and an empty one differ: with nullopt the entries get no isAssigned key,
// with an empty array each gets isAssigned false. If the role holds "p-1", entry "p-1" is marked
// true and "p-2" false.
json::Json group_catalogue(const json::Json& list, const std::optional<json::Json>& role_permissions) {
  const std::set<std::string> held = role_permissions ? ids_of(*role_permissions) : std::set<std::string>{};
  json::Json grouped = json::Json::object();  // its keys come out in byte order
  if (!list.is_array()) return grouped;
  for (const auto& p : list) {
    if (!p.is_object()) continue;
    auto module = p.find("module");
    // Entries with a missing or non-string module are kept, under "other".
    const std::string group = module != p.end() && module->is_string() ? module->get<std::string>() : "other";
    json::Json copy = p;
    if (role_permissions) {
      auto id = p.find("id");
      copy["isAssigned"] = id != p.end() && id->is_string() && held.contains(id->get<std::string>());
    }
    // Indexing a new key creates a null, which is turned into an array before the first push.
    auto& members = grouped[group];
    if (members.is_null()) members = json::Json::array();
    members.push_back(std::move(copy));
  }
  return grouped;
}

Result<json::Json> get_roles(Services& services, std::optional<std::string> id, std::optional<json::Json> filters) {
  kRoleQueryLog.err("✨ API-FIRST: Get roles called: id={}, filters={}", online::shown_option(id),
                    online::shown_option(filters));
  // The store is required even when the server can be reached, since the reader takes it by
  // reference for its fallback.
  if (!services.store) return fail(Error::local_store(services.store_error));
  const online::ReadTarget target{"roles", "roles", {}, &kRoleQueryLog};
  return online::read_one_or_list(*services.store, services.server(), target, id,
                                  list_endpoint("roles", kRoleFilters, filters));
}

Result<json::Json> save_role(Services& services, json::Json data) { return hybrid(services, "roles", data); }

Result<json::Json> get_permissions(Services& services, std::optional<std::string> id, std::optional<json::Json> filters,
                                   std::optional<std::string> role_id) {
  kPermissionQueryLog.err("✨ Direct API: Get permissions called: id={}, filters={}, role_id={}",
                          online::shown_option(id), online::shown_option(filters), online::shown_option(role_id));
  const ServerLink server = services.server();
  if (!server.online()) return fail(Error::transport(std::string(kPermissionsOffline)));
  if (id) {
    kPermissionQueryLog.err("Single record mode: id={}", online::shown(*id));
    // The id becomes part of the request path, so it is checked before the path is built.
    if (auto bad = online::bad_id("permissions", *id)) return fail(std::move(*bad));
    auto got = online::send(server, online::Method::Get, online::record_path("/permissions", *id), nullptr, {});
    if (!got) return fail(std::move(got.error()));
    if (!*got || (*got)->is_null()) return fail(Error::not_found("Permission not found"));
    // Wrapped in an array so that a lookup by id answers with a list; it is neither grouped nor
    // marked.
    return json::Json::array({std::move(**got)});
  }
  const std::string endpoint = list_endpoint("/permissions", kPermissionFilters, filters);
  kPermissionQueryLog.err("🚀 Direct API endpoint: {}", online::shown(endpoint));
  auto got = online::send(server, online::Method::Get, endpoint, nullptr, {});
  if (!got) return fail(std::move(got.error()));
  // An empty answer gives an empty object, the same shape as a catalogue without groups.
  if (!*got || (*got)->is_null()) return json::Json::object();
  if (!(*got)->is_array()) return fail(Error::refused("Failed to parse response (200): Invalid JSON format"));
  // The role's permissions are read once and mark every entry; a failed read marks none.
  std::optional<json::Json> held;
  if (role_id) {
    // Set to an empty array before the request: if the role's list can't be had, the entries still
    // carry isAssigned, as false, and the catalogue itself is still returned.
    held = json::Json::array();
    // bad_id returns an error when the id is unfit, so the request is made only when it returns
    // nothing; an unfit role id does not fail the call.
    if (!online::bad_id("roles", *role_id)) {
      auto list = online::send(server, online::Method::Get, online::record_path("/roles", *role_id, "/permissions"),
                               nullptr, {});
      if (list && *list && (*list)->is_array()) held = std::move(**list);
    }
  }
  return group_catalogue(**got, held);
}

Result<json::Json> save_permission(Services& services, json::Json data) {
  return hybrid(services, "permissions", data);
}

}  // namespace cvv::application::administration
