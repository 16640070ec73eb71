// The rows of the server's reports over report_rules.hpp; each asks the right of its menu entry.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <mutex>
#include <vector>

namespace standin {

class Store;

// Read under `nota_lock`, so a report never sees a nota half taken or freed.
std::vector<Route> report_routes(Records& rest, Store& users, std::mutex& nota_lock);

}  // namespace standin
