// The payment, credit, ledger and payment-record routes: rows over the payment rules
// (payment_rules.hpp); the rights come from the caller's token.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <mutex>
#include <vector>

namespace standin {

class PaymentRoutes {
 public:
  // Notas, payments, credits and ledger entries are records of `rest`; `nota_lock` is the lock
  // the nota routes hold while they change a nota.
  PaymentRoutes(Records& rest, std::mutex& nota_lock) : rest_(rest), m_(nota_lock) {}

  std::vector<Route> routes();

 private:
  Records& rest_;
  std::mutex& m_;
};

}  // namespace standin
