#pragma once

#include "support/json.hpp"

#include <expected>
#include <string>

namespace cvv::domain {

struct KreditSisaResult {
  double sisa;
  bool is_lunas;
};
CVV_RECORD(KreditSisaResult, sisa, is_lunas)

// What remains of a supplier credit after its deductions.
struct CalculateKreditSisaCommand {
  static std::expected<KreditSisaResult, std::string> execute(double nilai_awal, double total_terpotong);
};

}  // namespace cvv::domain
