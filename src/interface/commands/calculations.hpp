// The calculation commands answered at once: previews and checks of the forms.
#pragma once

#include "application/calculations/calculations.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace cvv::interface {

struct CalculateNettoArgs {
  double bruto;
  double gradingPersen;
};
CVV_RECORD(CalculateNettoArgs, bruto, gradingPersen)

struct CalculateNotaTotalsArgs {
  double totalNilaiReflas;
  double totalPotongan;
  double totalTerbayar;
};
CVV_RECORD(CalculateNotaTotalsArgs, totalNilaiReflas, totalPotongan, totalTerbayar)

struct CalculateNilaiReflasArgs {
  double netto;
  double hargaTbs;
  double insentifHarga;
};
CVV_RECORD(CalculateNilaiReflasArgs, netto, hargaTbs, insentifHarga)

std::expected<domain::CalculateNettoResult, std::string> calculate_netto(CalculateNettoArgs args);
std::expected<double, std::string> calculate_margin(double harga_kontrak, double harga_ke_supplier);
domain::NotaTotalsResult calculate_nota_totals(CalculateNotaTotalsArgs args);
double calculate_nilai_reflas(CalculateNilaiReflasArgs args);
std::expected<domain::KreditSisaResult, std::string> calculate_kredit_sisa(double nilai_awal, double total_terpotong);
std::expected<double, std::string> calculate_saldo_after(double saldo_sekarang, std::optional<double> debit,
                                                         std::optional<double> kredit);
std::expected<bool, std::string> validate_saldo_cukup(double saldo_sekarang, double jumlah_keluar);
std::expected<domain::CalculateTaxResult, std::string> calculate_tax(double dpp);
std::expected<domain::BATotalsResult, std::string> calculate_ba_totals(double total_netto, double harga_kontrak);

}  // namespace cvv::interface
