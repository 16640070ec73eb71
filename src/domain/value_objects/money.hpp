#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace cvv::domain {

// Round half away from zero to a whole number, as every stored amount is.
double round_half_away(double v);

// A figure as whole rupiah in 64 bits: rounded half away from zero, saturated at the type's
// limits; NaN gives 0. Unlike Money it keeps the sign (an incentive or a price as the server
// wrote it).
std::int64_t whole_rupiah(double v);

// An amount in whole rupiah, never negative.
class Money {
 public:
  // Rounds half away from zero; amounts beyond the 64-bit range become the largest amount.
  // Refuses negative amounts and NaN.
  static std::expected<Money, std::string> create(double amount);
  static Money zero() { return Money(0); }

  std::int64_t amount() const { return amount_; }
  std::expected<Money, std::string> subtract(Money other) const;
  // "Rp 1.500.000"
  std::string format_idr() const;
  std::string to_string() const { return format_idr(); }

  friend auto operator<=>(const Money&, const Money&) = default;

 private:
  explicit Money(std::int64_t amount) : amount_(amount) {}
  std::int64_t amount_;
};

// Groups the digits of a decimal text in threes with "." ("-1500" gives "-1.500").
std::string group_thousands(std::string digits);

}  // namespace cvv::domain
