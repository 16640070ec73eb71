// Supplier payments, their verification, supplier credit with its deductions, and the ledger of
// debts and receivables, as the server keeps them. The rules live here: a payment only on a nota
// that is ready to pay or partly paid, never above what is left to pay, one verification per
// payment, and a credit's deductions never above its remainder. Rights come from the caller's
// token.
#pragma once

#include "resources.hpp"

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class PaymentRoutes {
 public:
  // Notas, payments, credits and ledger entries are records of `rest`; `nota_lock` is the lock
  // the nota routes hold while they change a nota.
  PaymentRoutes(Records& rest, std::mutex& nota_lock) : rest_(rest), m_(nota_lock) {}

  bool serves(std::string_view path) const;
  Answer handle(std::string_view method, std::string_view path, std::string_view query, const std::string& body,
                const Actor& who);

 private:
  Records& rest_;
  std::mutex& m_;
};

}  // namespace standin
