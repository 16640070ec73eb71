// The tax routes: rows over pajak_rules.hpp. The e-Faktur writes BA records, so they work under
// the lock the nota and delivery routes hold; the rights come from the caller's token.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <mutex>
#include <vector>

namespace standin {

class PajakRoutes {
 public:
  PajakRoutes(Records& rest, std::mutex& nota_lock) : rest_(rest), m_(nota_lock) {}

  std::vector<Route> routes();

 private:
  Records& rest_;
  std::mutex& m_;
};

}  // namespace standin
