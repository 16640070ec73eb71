/*
 * Builds the table that ties each administration method and path to a permission and a handler.
 * The handlers hold no rules: they take the path parameters, query or body out of the request and
 * pass them to the functions of `admin`, whose answer they return. POST and PUT of a resource
 * share one save function, and only PUT hands it the id of the path.
 */
#include "admin_routes.hpp"

#include "admin_rules.hpp"

namespace standin {

namespace {

constexpr const char* kManage = "user:manage";

}  // namespace

// The handlers keep a reference to `s`, so the store must outlive the returned rows.
std::vector<Route> admin_routes(Store& s) {
  using namespace admin;
  // The handlers capture this lambda by value, since the local is gone once the rows are returned.
  // Parameters go by position: in the revoke row 0 is the role and 1 the permission.
  auto id = [](const Request& q) { return q.param(0); };
  return {
      {"GET", "/users", kManage, [&s](const Request& q) { return list_users(s, query_options(q.query)); }},
      {"POST", "/users", kManage, [&s](const Request& q) { return save_user(s, q.who, "", q.body); }},
      {"GET", "/users/{id}", kManage, [&s, id](const Request& q) { return get_user(s, id(q)); }},
      {"PUT", "/users/{id}", kManage, [&s, id](const Request& q) { return save_user(s, q.who, id(q), q.body); }},
      {"DELETE", "/users/{id}", kManage, [&s, id](const Request& q) { return delete_user(s, q.who, id(q)); }},

      {"GET", "/roles", "", [&s](const Request& q) { return list_roles(s, query_options(q.query)); }},
      {"POST", "/roles", kManage, [&s](const Request& q) { return save_role(s, "", q.body); }},
      {"GET", "/roles/{id}", "", [&s, id](const Request& q) { return get_role(s, id(q)); }},
      {"PUT", "/roles/{id}", kManage, [&s, id](const Request& q) { return save_role(s, id(q), q.body); }},
      {"DELETE", "/roles/{id}", kManage, [&s, id](const Request& q) { return delete_role(s, id(q)); }},
      {"GET", "/roles/{id}/permissions", "", [&s, id](const Request& q) { return role_permissions(s, id(q)); }},
      {"POST", "/roles/{id}/permissions", kManage, [&s, id](const Request& q) { return grant(s, id(q), q.body); }},
      {"DELETE", "/roles/{id}/permissions/{permissionId}", kManage,
       [&s](const Request& q) { return revoke(s, q.param(0), q.param(1)); }},

      {"GET", "/permissions", "", [&s](const Request& q) { return list_permissions(s, query_options(q.query)); }},
      {"POST", "/permissions", kManage, [&s](const Request& q) { return save_permission(s, "", q.body); }},
      {"GET", "/permissions/{id}", "", [&s, id](const Request& q) { return get_permission(s, id(q)); }},
      {"PUT", "/permissions/{id}", kManage, [&s, id](const Request& q) { return save_permission(s, id(q), q.body); }},
      {"DELETE", "/permissions/{id}", kManage, [&s, id](const Request& q) { return delete_permission(s, id(q)); }},
  };
}

}  // namespace standin
