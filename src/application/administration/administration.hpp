// Users, roles, the permission catalogue and the grants of permissions to roles. Users live on
// the server only; roles, permissions and grants are mirrored locally and their writes also work
// offline, queued for the server. Every write needs `user:manage`, checked here; a refusal of
// the server or an ended session changes nothing locally, and only a server that cannot be
// reached sends a change to the local copy together with its queued change. Nobody changes
// the roles or the status of their own account, nor deletes it.
#pragma once

#include "application/done.hpp"
#include "application/list_filters.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>

namespace cvv::application::administration {

// The filter keys each list sends to the server, in the server's order.
inline constexpr FilterKey kUserFilters[]{{"page", Accept::WholeNumber},
                                          {"limit", Accept::WholeNumber},
                                          {"search", Accept::NonEmptyText},
                                          {"role", Accept::Text},
                                          {"isActive", Accept::Flag}};
inline constexpr FilterKey kRoleFilters[]{{"page", Accept::WholeNumber},        {"limit", Accept::WholeNumber},
                                          {"search", Accept::NonEmptyText},     {"sortBy", Accept::Text},
                                          {"sortOrder", Accept::Text},          {"isActive", Accept::Flag},
                                          {"withPermissions", Accept::TrueOnly}};
// Only an explicit false narrows the catalogue: the server lists active permissions by default.
inline constexpr FilterKey kPermissionFilters[]{{"page", Accept::WholeNumber},
                                                {"limit", Accept::WholeNumber},
                                                {"search", Accept::NonEmptyText},
                                                {"isActive", Accept::FalseOnly},
                                                {"module", Accept::Text}};

inline constexpr std::string_view kOwnAccount = "Anda tidak bisa mengubah role atau status akun Anda sendiri.";

// ---- users (server only) ----
// With `id` a list of the one user; else one page of users.
Result<json::Json> get_users(Services& services, std::optional<std::string> id, std::optional<json::Json> filters);
// The saved user as the server answers it: PUT by id (the server creates a new id), POST without.
Result<json::Json> save_user(Services& services, json::Json data);
Result<Done> delete_user(Services& services, const std::string& user_id);

// ---- roles ----
Result<json::Json> get_roles(Services& services, std::optional<std::string> id, std::optional<json::Json> filters);
Result<json::Json> save_role(Services& services, json::Json data);
Result<Done> delete_role(Services& services, const std::string& role_id);

// ---- the permission catalogue ----
// With `id` a list of the one permission; else the catalogue grouped by module (keys in byte
// order), each entry marked `isAssigned` when a role is given.
Result<json::Json> get_permissions(Services& services, std::optional<std::string> id, std::optional<json::Json> filters,
                                   std::optional<std::string> role_id);
Result<json::Json> save_permission(Services& services, json::Json data);
Result<Done> delete_permission(Services& services, const std::string& permission_id);

// ---- grants ----
// Online the server's `data`, or {"message", "success"} without one.
Result<json::Json> assign_permission_to_role(Services& services, const std::string& role_id,
                                             const std::string& permission_id);
Result<Done> remove_permission_from_role(Services& services, const std::string& role_id,
                                         const std::string& permission_id);

// The catalogue grouped by module, marked from the role's permission list when one is given.
json::Json group_catalogue(const json::Json& list, const std::optional<json::Json>& role_permissions);

}  // namespace cvv::application::administration
