// The cash-book routes: rows over the rules of the books (kas_rules.hpp); the rights come from
// the caller's token.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <mutex>
#include <vector>

namespace standin {

class KasRoutes {
 public:
  // The books are records of `rest`; `books_lock` is the lock the payment routes hold too, so
  // a nota paid in cash and a transfer never spend the same balance at once.
  KasRoutes(Records& rest, std::mutex& books_lock) : rest_(rest), m_(books_lock) {}

  std::vector<Route> routes();

 private:
  Records& rest_;
  std::mutex& m_;
};

}  // namespace standin
