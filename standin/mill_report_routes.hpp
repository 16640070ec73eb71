// The mill billing report rows: the month's production report and the payment checklist's
// tick, over produksi_rules.hpp and ceklist_rules.hpp. Rights come from the caller's token.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <mutex>
#include <vector>

namespace standin {

class MillReportRoutes {
 public:
  // `delivery_lock`: the lock under which notas and reconciliations change deliveries.
  MillReportRoutes(Records& rest, std::mutex& delivery_lock) : rest_(rest), m_(delivery_lock) {}

  std::vector<Route> routes();

 private:
  Records& rest_;
  std::mutex& m_;
};

}  // namespace standin
