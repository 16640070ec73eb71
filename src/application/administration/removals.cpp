// The deletes of users, roles and permissions and the grant and revoke of one permission of a
// role: the server first; only when it cannot be reached the local copy changes together with
// its queued change, in one transaction.
#include "application/administration/administration.hpp"
#include "application/administration/steps.hpp"
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/permission_helpers/permission_helpers.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

namespace cvv::application::administration {

namespace {

// Deletes of the three record kinds share one routine driven by a constant that holds the table,
// path, log tags and messages, and grants and revokes share a second. Both check the store, the
// caller's right and the ids, then try the server unless the record still has an unsent change.
// Success there is copied to the local store, a refusal ends the call, and an unreachable server
// leads to a local change and a queue entry committed together. Each path that changes something
// ends by dropping the cached permission verdicts.
struct Removal {
  std::string_view command;
  std::string_view entry_tag;  // the entry line's tag
  std::string_view tag;        // the other lines'
  std::string_view table;
  std::string_view path;  // followed by "/" and the id
  std::string_view server_message;
  std::string_view queued_message;
};

constexpr Removal kUserRemoval{"delete_user",
                               "USER-COMMAND",
                               "USER",
                               "users",
                               "/users",
                               "User deleted successfully via API",
                               "User deleted locally (queued for sync)"};
constexpr Removal kRoleRemoval{"delete_role",
                               "ROLE",
                               "ROLE",
                               "roles",
                               "/roles",
                               "Role deleted successfully via API",
                               "Role deleted locally (queued for sync)"};
constexpr Removal kPermissionRemoval{"delete_permission",
                                     "PERMISSION",
                                     "PERMISSION",
                                     "permissions",
                                     "/permissions",
                                     "Permission deleted successfully via API",
                                     "Permission deleted locally (queued for sync)"};

Done done(std::string_view text) { return Done{std::string(text)}; }
json::Json done_json(std::string_view text) { return json::Json{{"message", text}, {"success", true}}; }

// The length is counted in bytes, not characters, and an overlong id gets the same message as an
// empty one.
std::optional<Error> id_fault(const std::string& id) {
  if (id.empty() || id.size() > online::kMaxIdBytes) return Error::invalid_argument("ID is required");
  return std::nullopt;
}

// A failure that is the user's to see: everything but a server that could not be reached.
bool passed_up(const Error& e) { return !e.is(ErrorKind::Transport); }

// Control reaches the local part in three cases: the server is offline, an earlier change of this
// record is still unsent, or the request failed in transport. Each other outcome of the request
// returns from inside the online branch.
Result<Done> remove(Services& services, const Removal& kind, const std::string& id) {
  const log::Logger log{kind.tag};
  log::Logger{kind.entry_tag}.err("{} called: id={}", kind.command, online::shown(id));
  if (!services.store) return fail(Error::local_store(services.store_error));
  db::Pool& store = *services.store;
  if (auto refused = manage_refused(services)) return fail(std::move(*refused));
  if (auto bad = id_fault(id)) return fail(std::move(*bad));
  // Only user deletes are compared with the signed-in account. The check comes before any request
  // or local write, so a refused delete leaves both sides as they were.
  if (kind.table == "users" && own_user_id(services) == id) return fail(Error::refused(std::string(kOwnAccount), 403));

  const ServerLink server = services.server();
  // Taken once, so the local mark and the queued deletedAt carry the same moment.
  const std::string when = time::rfc3339(cvv::clock().now());
  // The local delete is a mark: the row stays, with deleted_at set. A placeholder cannot stand for
  // a table name, so the name is formatted in, from the constants above; the values are bound.
  const std::string mark = fmt::format("UPDATE \"{}\" SET deleted_at = ? WHERE id = ?", kind.table);
  // A record whose earlier change waits to be sent is deleted behind it, in the queue.
  if (server.online() && !db::has_unsent_change(store, kind.table, id)) {
    auto sent = online::send(server, online::Method::Delete, online::record_path(kind.path, id), nullptr, {});
    if (sent) {
      // The server has deleted it; the local copy follows, or the next read mends it.
      (void)db::db_execute_helper(store, mark, {when, id});
      rights_changed(services);
      return done(kind.server_message);
    }
    // This refers into sent, so the text is logged before the error is moved out.
    const Error& e = sent.error();
    if (passed_up(e)) {
      log.err("API delete failed: {}", online::shown(e.text));
      return fail(std::move(sent.error()));
    }
    log.err("API delete failed: {}, falling back to local sync queue", online::shown(e.text));
  }
  const json::Json queued{{"deletedAt", when}, {"id", id}};
  // If either step fails, the error returned from the lambda fails the whole transaction. A mark
  // without its queued change would never be sent, and a queued change without the mark would
  // leave the record visible here.
  auto local = db::with_transaction(store, [&](db::Connection& c) -> Result<void> {
    if (auto r = db::db_execute_helper(c, mark, {when, id}); !r) return fail(std::move(r.error()));
    return db::add_to_sync_queue_internal(c, kind.table, "DELETE", id, queued);
  });
  if (!local) {
    log.err("Failed to delete locally with its queued change: {}", online::shown(local.error().text));
    return fail(std::move(local.error()));
  }
  // Reached only after the transaction has succeeded; a failed one returns above with the verdicts
  // kept.
  rights_changed(services);
  return done(kind.queued_message);
}

enum class Link { Grant, Revoke };

constexpr log::Logger kRoleLog{"ROLE"};

// The local grant carries its record id, so a grant made twice leaves one row.
constexpr std::string_view kGrantSql =
    "INSERT INTO role_permissions (id, role_id, permission_id) VALUES (?, ?, ?) ON CONFLICT DO NOTHING";
// Revoking matches the pair and not the row id, so it also removes a grant stored under an id of
// another form.
constexpr std::string_view kRevokeSql = "DELETE FROM role_permissions WHERE role_id = ? AND permission_id = ?";

// Follows the same route as remove, but with a real insert or delete of the local row in place of
// a deletion mark. It answers JSON because a grant may pass on the server's own data; each other
// success answers with a message and a success flag.
Result<json::Json> change_link(Services& services, Link link, const std::string& role_id,
                               const std::string& permission_id) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  db::Pool& store = *services.store;
  if (auto refused = manage_refused(services)) return fail(std::move(*refused));
  if (auto bad = id_fault(role_id)) return fail(std::move(*bad));
  if (auto bad = id_fault(permission_id)) return fail(std::move(*bad));

  // One key for the pair, used as the local row's id, in the check for unsent changes and as the
  // queue's record id: role "r-1" and permission "p-9" give "r-1_p-9". These uses must agree, or a
  // waiting grant would not hold back a later revoke.
  const std::string link_id = role_id + "_" + permission_id;
  const bool grant = link == Link::Grant;
  // Generic over its target, so the same statement runs on the pool after the server has agreed
  // and on the transaction's connection when the change is queued.
  auto local_change = [&](auto& target) {
    return grant ? db::db_execute_helper(target, kGrantSql, {link_id, role_id, permission_id})
                 : db::db_execute_helper(target, kRevokeSql, {role_id, permission_id});
  };
  const ServerLink server = services.server();
  if (server.online() && !db::has_unsent_change(store, "role_permissions", link_id)) {
    const std::string base = online::record_path("/roles", role_id, "/permissions");
    const json::Json body{{"permissionId", permission_id}};
    // A grant posts to the role's permission list with the permission in the body; a revoke has no
    // body and names the permission in the path.
    auto sent =
        grant ? online::send(server, online::Method::Post, base, &body, {})
              : online::send(server, online::Method::Delete, online::record_path(base, permission_id), nullptr, {});
    if (sent) {
      (void)local_change(store);
      rights_changed(services);
      if (!grant) return done_json("Permission removed successfully via API");
      // The server may succeed without data, as an absent value or as JSON null; both fall through
      // to the fixed message.
      if (*sent && !(*sent)->is_null()) return std::move(**sent);
      return done_json("Permission assigned successfully");
    }
    const Error& e = sent.error();
    const char* what = grant ? "assign" : "remove";
    if (passed_up(e)) {
      kRoleLog.err("API {} permission failed: {}", what, online::shown(e.text));
      return fail(std::move(sent.error()));
    }
    kRoleLog.err("API {} permission failed: {}, falling back to local sync queue", what, online::shown(e.text));
  }
  // The queued grant has the same body as the direct request, with the role present only in
  // link_id; the queued revoke names both ids.
  const json::Json queued = grant ? json::Json{{"permissionId", permission_id}}
                                  : json::Json{{"permissionId", permission_id}, {"roleId", role_id}};
  // The grant row and its queue entry are committed together or not at all, and the lambda hands
  // local_change the connection so that its write belongs to this transaction.
  auto local = db::with_transaction(store, [&](db::Connection& c) -> Result<void> {
    if (auto r = local_change(c); !r) return fail(std::move(r.error()));
    return db::add_to_sync_queue_internal(c, "role_permissions", grant ? "INSERT" : "DELETE", link_id, queued);
  });
  if (!local) {
    kRoleLog.err("Failed to change the grant locally with its queued change: {}", online::shown(local.error().text));
    return fail(std::move(local.error()));
  }
  rights_changed(services);
  return done_json(grant ? "Permission assigned locally (queued for sync)"
                         : "Permission removed locally (queued for sync)");
}

}  // namespace

// Nothing returned means the caller may go on. The saves in the catalogue use this check as well,
// so the required right is named in one place.
std::optional<Error> manage_refused(Services& services) {
  return online::missing_right(services, services.server(), permissions::kUserManage);
}

// No session, a failed read, no stored value and an empty value all give nullopt, so an empty
// string is never returned as an id.
std::optional<std::string> own_user_id(Services& services) {
  if (!services.session) return std::nullopt;
  auto id = services.session->read("current_user_id");
  if (!id || !*id || (*id)->empty()) return std::nullopt;
  return **id;
}

// Does nothing when the services hold no verdicts. Call it after a change has succeeded, so that
// later permission checks do not rest on verdicts from before it.
void rights_changed(Services& services) {
  if (services.verdicts) services.verdicts->forget();
}

Result<Done> delete_user(Services& services, const std::string& user_id) {
  return remove(services, kUserRemoval, user_id);
}
Result<Done> delete_role(Services& services, const std::string& role_id) {
  return remove(services, kRoleRemoval, role_id);
}
Result<Done> delete_permission(Services& services, const std::string& permission_id) {
  return remove(services, kPermissionRemoval, permission_id);
}

Result<json::Json> assign_permission_to_role(Services& services, const std::string& role_id,
                                             const std::string& permission_id) {
  return change_link(services, Link::Grant, role_id, permission_id);
}

Result<Done> remove_permission_from_role(Services& services, const std::string& role_id,
                                         const std::string& permission_id) {
  auto r = change_link(services, Link::Revoke, role_id, permission_id);
  if (!r) return fail(std::move(r.error()));
  // Reading "message" relies on change_link building its own answer for each successful revoke;
  // only a grant can return the server's data, which need not have that key.
  return Done{(*r)["message"].get<std::string>()};
}

}  // namespace cvv::application::administration
