/*
 * Derives netto, margin, nota totals and delivery value, keeping no state. The two commands
 * validate through Berat or Money and pass a refusal on; the two free functions are bare
 * arithmetic and cannot fail.
 */
#include "domain/calculations/nota.hpp"

#include "domain/value_objects/berat.hpp"
#include "domain/value_objects/money.hpp"

namespace cvv::domain {

std::expected<CalculateNettoResult, std::string> CalculateNettoCommand::execute(double bruto, double grading_persen) {
  auto berat = Berat::create(bruto, grading_persen);
  if (!berat) return std::unexpected(berat.error());
  return CalculateNettoResult{berat->grading_kg, berat->netto};
}

std::expected<double, std::string> CalculateMarginCommand::execute(double harga_kontrak, double harga_supplier) {
  auto kontrak = Money::create(harga_kontrak);
  if (!kontrak) return std::unexpected(kontrak.error());
  auto supplier = Money::create(harga_supplier);
  if (!supplier) return std::unexpected(supplier.error());
  // Compared as Money, after conversion; equal prices pass and give a margin of 0.
  if (*supplier > *kontrak) return std::unexpected(std::string("Harga supplier tidak boleh lebih dari harga kontrak"));
  return static_cast<double>(kontrak->amount() - supplier->amount());
}

NotaTotalsResult calculate_nota_totals(double total_nilai_reflas, double total_potongan, double total_terbayar) {
  const double harus_bayar = total_nilai_reflas - total_potongan;
  const double sisa = harus_bayar - total_terbayar;
  // Overpaying also counts as settled: 1000 − 200 leaves 800 due, and 900 paid gives a remainder
  // of −100 with is_lunas true.
  return NotaTotalsResult{harus_bayar, sisa, sisa <= 0};
}

double calculate_nilai_reflas(double netto, double harga_tbs, double insentif_harga) {
  return (harga_tbs + insentif_harga) * netto;
}

}  // namespace cvv::domain
