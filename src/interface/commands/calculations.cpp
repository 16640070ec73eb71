/*
 * Adapts the calculation use cases to commands: each function unpacks its arguments, calls one
 * function of calc and lets answer() turn the Result into the value or an IpcFailure. No function
 * takes Services, so the use cases work from the given numbers alone.
 */
#include "interface/commands/calculations.hpp"

#include "interface/commands/answer.hpp"

namespace cvv::interface {

namespace calc = application::calculations;

Answer<domain::CalculateNettoResult> calculate_netto(CalculateNettoArgs args) {
  return answer(calc::netto(args.bruto, args.gradingPersen));
}

Answer<double> calculate_margin(double harga_kontrak, double harga_ke_supplier) {
  return answer(calc::margin(harga_kontrak, harga_ke_supplier));
}

Answer<domain::NotaTotalsResult> calculate_nota_totals(CalculateNotaTotalsArgs args) {
  // All three are doubles passed by position, so a swapped pair would still compile and only the
  // figures would be wrong.
  return answer(calc::nota_totals(args.totalNilaiReflas, args.totalPotongan, args.totalTerbayar));
}

Answer<double> calculate_nilai_reflas(CalculateNilaiReflasArgs args) {
  return answer(calc::nilai_reflas(args.netto, args.hargaTbs, args.insentifHarga));
}

Answer<domain::KreditSisaResult> calculate_kredit_sisa(double nilai_awal, double total_terpotong) {
  return answer(calc::kredit_sisa(nilai_awal, total_terpotong));
}

Answer<double> calculate_saldo_after(double saldo_sekarang, std::optional<double> debit, std::optional<double> kredit) {
  // An absent debit or kredit goes on as nullopt, not as 0, which leaves it to the use case how a
  // missing side counts.
  return answer(calc::saldo_after(saldo_sekarang, debit, kredit));
}

Answer<bool> validate_saldo_cukup(double saldo_sekarang, double jumlah_keluar) {
  return answer(calc::saldo_cukup(saldo_sekarang, jumlah_keluar));
}

Answer<domain::CalculateTaxResult> calculate_tax(double dpp) { return answer(calc::tax(dpp)); }

Answer<domain::BATotalsResult> calculate_ba_totals(double total_netto, double harga_kontrak) {
  return answer(calc::ba_totals(total_netto, harga_kontrak));
}

}  // namespace cvv::interface
