#pragma once

#include <expected>
#include <string>

namespace cvv::domain {

// One weighing: bruto taken up to the next whole kilogram, the grading deduction and netto.
struct Berat {
  double bruto;
  double grading_persen;
  double grading_kg;
  double netto;

  static std::expected<Berat, std::string> create(double bruto, double grading_persen);
};

}  // namespace cvv::domain
