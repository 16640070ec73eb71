// The server's rules for its users, roles, permission catalogue and the grants of permissions to
// roles: what a write must hold, what stays unique, what cannot be removed while in use, and
// that nobody changes the roles or the status of their own account.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"
#include "store.hpp"

#include <string>

namespace standin::admin {

// "/users": page, limit, search (username or nama), role (a slug), isActive.
Answer list_users(Store& s, const QueryOptions& q);
Answer get_user(Store& s, const std::string& id);
// Creates the user when `id` is empty or new, else changes it.
Answer save_user(Store& s, const Actor& who, std::string id, const std::string& body);
Answer delete_user(Store& s, const Actor& who, const std::string& id);

// "/roles": page, limit, search, isActive, withPermissions.
Answer list_roles(Store& s, const QueryOptions& q);
Answer get_role(Store& s, const std::string& id);
Answer save_role(Store& s, std::string id, const std::string& body);
Answer delete_role(Store& s, const std::string& id);

// "/permissions": the whole catalogue unless page or limit is given; search, isActive, module.
Answer list_permissions(Store& s, const QueryOptions& q);
Answer get_permission(Store& s, const std::string& id);
Answer save_permission(Store& s, std::string id, const std::string& body);
Answer delete_permission(Store& s, const std::string& id);

Answer role_permissions(Store& s, const std::string& role_id);
Answer grant(Store& s, const std::string& role_id, const std::string& body);
Answer revoke(Store& s, const std::string& role_id, const std::string& permission_id);

}  // namespace standin::admin
