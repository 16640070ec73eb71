/*
 * Subtracts the deductions from a credit's opening value, after both have passed Money::create,
 * and reports whether it is used up.
 */
#include "domain/calculations/kredit.hpp"

#include "domain/value_objects/money.hpp"

namespace cvv::domain {

std::expected<KreditSisaResult, std::string> CalculateKreditSisaCommand::execute(double nilai_awal,
                                                                                 double total_terpotong) {
  auto awal = Money::create(nilai_awal);
  if (!awal) return std::unexpected(awal.error());
  auto terpotong = Money::create(total_terpotong);
  if (!terpotong) return std::unexpected(terpotong.error());
  // Equality passes, so the remainder below is never negative; 500 against 500 gives 0 and
  // is_lunas true.
  if (*terpotong > *awal) return std::unexpected(std::string("Total terpotong tidak boleh lebih dari nilai awal"));
  return KreditSisaResult{static_cast<double>(awal->amount() - terpotong->amount()), *awal == *terpotong};
}

}  // namespace cvv::domain
