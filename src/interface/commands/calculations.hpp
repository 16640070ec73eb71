// The calculation commands answered at once: previews and checks of the forms.
#pragma once

#include "application/calculations/calculations.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace cvv::interface {

// The CVV_RECORD line after the struct names the fields again, so a field renamed here must be
// renamed there too.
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

Answer<domain::CalculateNettoResult> calculate_netto(CalculateNettoArgs args);
// Takes loose doubles instead of a record, so only the order tells them apart: harga_kontrak
// first, harga_ke_supplier second.
Answer<double> calculate_margin(double harga_kontrak, double harga_ke_supplier);
Answer<domain::NotaTotalsResult> calculate_nota_totals(CalculateNotaTotalsArgs args);
Answer<double> calculate_nilai_reflas(CalculateNilaiReflasArgs args);
Answer<domain::KreditSisaResult> calculate_kredit_sisa(double nilai_awal, double total_terpotong);
// Either side may be left out; nullopt stays distinct from a given 0 all the way to the use case.
Answer<double> calculate_saldo_after(double saldo_sekarang, std::optional<double> debit, std::optional<double> kredit);
// An Answer<bool> that holds false still tests true in an if, since that test asks whether there
// is a value. Check for the error first, then dereference to read the verdict.
Answer<bool> validate_saldo_cukup(double saldo_sekarang, double jumlah_keluar);
Answer<domain::CalculateTaxResult> calculate_tax(double dpp);
Answer<domain::BATotalsResult> calculate_ba_totals(double total_netto, double harga_kontrak);

}  // namespace cvv::interface
