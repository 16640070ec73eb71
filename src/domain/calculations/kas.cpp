/*
 * Checks whether a balance covers a payment and works out the balance after a movement. Each
 * amount first goes through Money::create, and its first refusal is returned unchanged; comparison
 * and arithmetic then run on whole amounts.
 */
#include "domain/calculations/kas.hpp"

#include "domain/value_objects/money.hpp"

#include <cstdint>
#include <limits>

namespace cvv::domain {

std::expected<bool, std::string> ValidateSaldoCukupCommand::execute(double saldo, double jumlah_keluar) {
  auto s = Money::create(saldo);
  if (!s) return std::unexpected(s.error());
  auto j = Money::create(jumlah_keluar);
  if (!j) return std::unexpected(j.error());
  return *s >= *j;
}

std::expected<double, std::string> CalculateSaldoAfterCommand::execute(double saldo_sekarang,
                                                                       std::optional<double> debit,
                                                                       std::optional<double> kredit) {
  auto saldo = Money::create(saldo_sekarang);
  if (!saldo) return std::unexpected(saldo.error());
  // An absent side counts as 0, so with neither side given the balance comes back as Money holds
  // it.
  auto d = Money::create(debit.value_or(0));
  if (!d) return std::unexpected(d.error());
  auto k = Money::create(kredit.value_or(0));
  if (!k) return std::unexpected(k.error());
  // Amounts are clamped to the 64-bit range, so a sum beyond it saturates instead of wrapping.
  std::int64_t sum;
  if (__builtin_add_overflow(saldo->amount(), d->amount(), &sum)) sum = std::numeric_limits<std::int64_t>::max();
  const std::int64_t r = sum - k->amount();
  // Exactly 0 passes: 100 + 50 − 150 gives 0, while 100 + 50 − 200 gives −50 and is refused.
  if (r < 0) return std::unexpected(std::string("Saldo tidak boleh negatif"));
  return static_cast<double>(r);
}

}  // namespace cvv::domain
