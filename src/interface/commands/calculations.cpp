#include "interface/commands/calculations.hpp"

namespace cvv::interface {

std::expected<domain::CalculateNettoResult, std::string> calculate_netto(CalculateNettoArgs args) {
  return domain::CalculateNettoCommand::execute(args.bruto, args.gradingPersen);
}

std::expected<double, std::string> calculate_margin(double harga_kontrak, double harga_ke_supplier) {
  return domain::CalculateMarginCommand::execute(harga_kontrak, harga_ke_supplier);
}

domain::NotaTotalsResult calculate_nota_totals(CalculateNotaTotalsArgs args) {
  return domain::calculate_nota_totals(args.totalNilaiReflas, args.totalPotongan, args.totalTerbayar);
}

double calculate_nilai_reflas(CalculateNilaiReflasArgs args) {
  return domain::calculate_nilai_reflas(args.netto, args.hargaTbs, args.insentifHarga);
}

std::expected<domain::KreditSisaResult, std::string> calculate_kredit_sisa(double nilai_awal, double total_terpotong) {
  return domain::CalculateKreditSisaCommand::execute(nilai_awal, total_terpotong);
}

std::expected<double, std::string> calculate_saldo_after(double saldo_sekarang, std::optional<double> debit,
                                                         std::optional<double> kredit) {
  return domain::CalculateSaldoAfterCommand::execute(saldo_sekarang, debit, kredit);
}

std::expected<bool, std::string> validate_saldo_cukup(double saldo_sekarang, double jumlah_keluar) {
  return domain::ValidateSaldoCukupCommand::execute(saldo_sekarang, jumlah_keluar);
}

std::expected<domain::CalculateTaxResult, std::string> calculate_tax(double dpp) {
  return domain::CalculateTaxCommand::execute(dpp);
}

std::expected<domain::BATotalsResult, std::string> calculate_ba_totals(double total_netto, double harga_kontrak) {
  return domain::CalculateBATotalsCommand::execute(total_netto, harga_kontrak);
}

std::expected<domain::ReflasPreview, std::string> calculate_reflas_preview(
    double bruto, double grading_persen, std::int64_t harga_tbs, std::int64_t insentif_harga, double berat_brondolan,
    std::int64_t harga_brondolan, std::optional<double> berat_mentah, std::optional<std::int64_t> harga_berat_mentah) {
  return domain::CalculateReflasPreviewCommand::execute(bruto, grading_persen, harga_tbs, insentif_harga,
                                                         berat_brondolan, harga_brondolan, berat_mentah.value_or(0),
                                                         harga_berat_mentah.value_or(0));
}

}  // namespace cvv::interface
