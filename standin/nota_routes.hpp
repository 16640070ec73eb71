// The nota routes: rows over the nota rules (nota_rules.hpp). A path that names a nota answers
// "Nota tidak ditemukan" for an unknown one before any right is asked; the rights come from the
// caller's token.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <vector>

namespace standin {

class NotaRoutes {
 public:
  // Notas, deliveries, suppliers and mills are records of `rest`.
  explicit NotaRoutes(Records& rest) : rest_(rest) {}

  std::vector<Route> routes();

  // Test control "nota_config": `requiredApprovals` (0: as the server's approval setting says).
  std::optional<Answer> control(const nlohmann::json& b);

  // Held while a nota changes; the payment routes change notas too.
  std::mutex& lock() { return m_; }

 private:
  Records& rest_;
  std::mutex m_;
  int required_approvals_ = 0;
  long sequence_ = 0;
};

}  // namespace standin
