// The mill payment routes: the billing reports, the transfers and the pool of a company, the BA
// list of the allocation dialog and the mills' effective tax rate; rows over
// mill_payment_rules.hpp and mill_pajak_rate_rules.hpp. The rights come from the caller's token.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <mutex>
#include <vector>

namespace standin {

class MillPaymentRoutes {
 public:
  // `delivery_lock` is the lock the delivery and nota routes hold while they change deliveries:
  // an allocation marks deliveries paid by the mill.
  MillPaymentRoutes(Records& rest, std::mutex& delivery_lock) : rest_(rest), m_(delivery_lock) {}

  std::vector<Route> routes();

 private:
  Records& rest_;
  std::mutex& m_;
};

}  // namespace standin
