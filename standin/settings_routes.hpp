// The shared settings under "/kas/settings": read by any signed-in user, changed with the right
// of the key (settings_rules.hpp).
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

class SettingsRoutes {
 public:
  explicit SettingsRoutes(Records& rest);

  std::vector<Route> routes();
  // Back to the settings of a fresh server.
  void wipe();

 private:
  Records& rest_;
  std::mutex m_;
  std::map<std::string, nlohmann::json> settings_;
};

}  // namespace standin
