// The rows of the administration resources: users, roles, the permission catalogue and a role's
// permissions. Every write needs `user:manage`; reading the users does too.
#pragma once

#include "route_kit.hpp"

#include <vector>

namespace standin {

class Store;

std::vector<Route> admin_routes(Store& store);

}  // namespace standin
