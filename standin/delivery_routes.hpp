// The delivery (reflas), berita acara and invoice routes: rows over reflas_rules.hpp and
// berita_acara_rules.hpp. A path that names a record answers its "not found" before any right
// is asked; the rights come from the caller's token.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <mutex>
#include <vector>

namespace standin {

class DeliveryRoutes {
 public:
  // Deliveries, BA and invoices are records of `rest`; `nota_lock` is the lock the nota routes
  // hold while a nota takes or frees deliveries.
  DeliveryRoutes(Records& rest, std::mutex& nota_lock) : rest_(rest), m_(nota_lock) {}

  std::vector<Route> routes();

 private:
  Records& rest_;
  std::mutex& m_;
};

}  // namespace standin
