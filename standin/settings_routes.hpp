// The shared settings under "/kas/settings": read by any signed-in user, changed with the right
// of the key (settings_rules.hpp). They are records of "kas/settings", one per key with the key as
// its id, the same records the cash book's rules read.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <vector>

namespace standin {

class SettingsRoutes {
 public:
  explicit SettingsRoutes(Records& rest);

  std::vector<Route> routes();

 private:
  Records& rest_;
};

}  // namespace standin
