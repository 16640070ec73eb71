/*
 * Builds the route rows of three reports, wrapping each rule in a handler that takes the nota lock
 * and opens a `Book` for the asking user.
 */
#include "report_routes.hpp"

#include "report_rules.hpp"

#include <functional>

namespace standin {

std::vector<Route> report_routes(Records& rest, Store& users, std::mutex& nota_lock) {
  // The handlers keep `rest`, `nota_lock` and `users` by reference, so all three must outlive the
  // returned rows. The lock is held until the rule has built its whole answer.
  auto locked = [&rest, &nota_lock](std::function<Answer(Book&, const Request&)> rule) -> Handler {
    return [&rest, &nota_lock, rule = std::move(rule)](const Request& q) {
      std::lock_guard l(nota_lock);
      Book book{rest, q.who};
      return rule(book, q);
    };
  };
  const Handler not_allowed = refused(method_not_allowed());
  return {
      {"GET", "/reports/reflas-nota", "report:reflas-nota",
       locked([](Book& b, const Request& q) { return reflas_nota_report(b, q.query); })},
      {"*", "/reports/reflas-nota", "", not_allowed},
      {"GET", "/reports/laba-per-mill", "report:profit",
       locked([](Book& b, const Request& q) { return laba_per_mill_report(b, q.query); })},
      {"*", "/reports/laba-per-mill", "", not_allowed},
      // Every user's work is a manager's view.
      {"GET", "/reports/user-activity", "user:manage",
       locked([&users](Book& b, const Request& q) { return user_activity_report(b, users, q.query); })},
      {"*", "/reports/user-activity", "", not_allowed},
  };
}

}  // namespace standin
