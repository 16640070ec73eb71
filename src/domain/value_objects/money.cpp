#include "domain/value_objects/money.hpp"

#include <cmath>
#include <limits>

namespace cvv::domain {

double round_half_away(double v) { return std::round(v); }

std::int64_t whole_rupiah(double v) {
  if (std::isnan(v)) return 0;
  const double r = round_half_away(v);
  if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::expected<Money, std::string> Money::create(double amount) {
  // NaN is no amount at all; refusing it keeps a broken figure out of every sum.
  if (std::isnan(amount) || amount < 0) return std::unexpected(std::string("Nilai uang tidak boleh negatif"));
  double r = round_half_away(amount);
  // 2^63 is the first double beyond the 64-bit range.
  if (r >= 9223372036854775808.0) return Money(std::numeric_limits<std::int64_t>::max());
  return Money(static_cast<std::int64_t>(r));
}

std::expected<Money, std::string> Money::subtract(Money other) const {
  // Both are non-negative, so the difference cannot overflow.
  std::int64_t r = amount_ - other.amount_;
  if (r < 0) return std::unexpected(std::string("Hasil pengurangan tidak boleh negatif"));
  return Money(r);
}

std::string group_thousands(std::string text) {
  std::string sign;
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  std::string out;
  out.reserve(text.size() + text.size() / 3 + 1);
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    out += text[i];
    std::size_t from_right = n - i - 1;
    if (from_right > 0 && from_right % 3 == 0) out += '.';
  }
  return sign + out;
}

std::string Money::format_idr() const { return "Rp " + group_thousands(std::to_string(amount_)); }

}  // namespace cvv::domain
