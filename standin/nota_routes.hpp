// The purchase receipts (nota) as the server keeps them: creation from deliveries, the list with
// its filters, the approval cycle with its rules (no approval of one's own nota, one approval per
// approver and round, the configured number of approvals), revisions, edits, items,
// corrections with their history and the print mark. The server computes every total and
// decides every status; the rights come from the caller's token.
#pragma once

#include "resources.hpp"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// The totals the server keeps for a nota: every figure from its items, deductions and verified
// payments.
void recompute(nlohmann::json& nota);

class NotaRoutes {
 public:
  // Notas, deliveries, suppliers and mills are records of `rest`.
  explicit NotaRoutes(Records& rest) : rest_(rest) {}

  bool serves(std::string_view path) const;
  Answer handle(std::string_view method, std::string_view path, std::string_view query, const std::string& body,
                const Actor& who, const std::vector<std::string>& rights);

  // Test control "nota_config": `requiredApprovals` (0: as the creation asks).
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
