// The purchase-receipt figures: netto of one weighing, the price margin, the totals of a nota
// and the value of one delivery.
#pragma once

#include "support/json.hpp"

#include <expected>
#include <string>

namespace cvv::domain {

struct CalculateNettoResult {
  double grading_kg;
  double netto;
};
CVV_RECORD(CalculateNettoResult, grading_kg, netto)

struct CalculateNettoCommand {
  static std::expected<CalculateNettoResult, std::string> execute(double bruto, double grading_persen);
};

struct CalculateMarginCommand {
  static std::expected<double, std::string> execute(double harga_kontrak, double harga_supplier);
};

struct NotaTotalsResult {
  double total_harus_bayar;
  double sisa_belum_bayar;
  bool is_lunas;
};
CVV_RECORD(NotaTotalsResult, total_harus_bayar, sisa_belum_bayar, is_lunas)

// Plain floating point: no rounding, no lower bound.
NotaTotalsResult calculate_nota_totals(double total_nilai_reflas, double total_potongan, double total_terbayar);

// (price + incentive) × netto, unrounded.
double calculate_nilai_reflas(double netto, double harga_tbs, double insentif_harga);

}  // namespace cvv::domain
