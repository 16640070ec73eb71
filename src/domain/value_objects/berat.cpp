#include "domain/value_objects/berat.hpp"

#include "domain/value_objects/money.hpp"

#include <cmath>

namespace cvv::domain {

std::expected<Berat, std::string> Berat::create(double bruto, double grading_persen) {
  // Written as "not within" so that NaN is refused too.
  if (!(bruto > 0)) return std::unexpected(std::string("Bruto harus lebih dari 0"));
  if (!(grading_persen >= 0 && grading_persen <= 100))
    return std::unexpected(std::string("Grading harus antara 0-100%"));
  const double b = std::ceil(bruto);
  // In doubles, in this order: (2500 kg, 0.7 %) is 17 kg, not 18.
  const double grading_kg = round_half_away((grading_persen / 100.0) * b);
  return Berat{b, grading_persen, grading_kg, b - grading_kg};
}

}  // namespace cvv::domain
