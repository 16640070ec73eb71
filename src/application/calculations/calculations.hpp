// The form previews and checks: each runs one domain calculation. A value the calculation
// refuses is an invalid argument, in the calculation's own words.
#pragma once

#include "domain/calculations/kas.hpp"
#include "domain/calculations/kredit.hpp"
#include "domain/calculations/nota.hpp"
#include "domain/calculations/reflas.hpp"
#include "support/error.hpp"

#include <cstdint>
#include <optional>

namespace cvv::application::calculations {

Result<domain::CalculateNettoResult> netto(double bruto, double grading_persen);
Result<double> margin(double harga_kontrak, double harga_ke_supplier);
Result<domain::NotaTotalsResult> nota_totals(double total_nilai_reflas, double total_potongan, double total_terbayar);
Result<double> nilai_reflas(double netto, double harga_tbs, double insentif_harga);
Result<domain::KreditSisaResult> kredit_sisa(double nilai_awal, double total_terpotong);
Result<double> saldo_after(double saldo_sekarang, std::optional<double> debit, std::optional<double> kredit);
Result<bool> saldo_cukup(double saldo_sekarang, double jumlah_keluar);
Result<domain::CalculateTaxResult> tax(double dpp);
Result<domain::BATotalsResult> ba_totals(double total_netto, double harga_kontrak);

// The arguments of calculate_reflas_preview, under the keys the pages send.
struct ReflasInput {
  double bruto = 0;
  double gradingPersen = 0;
  std::int64_t hargaTbs = 0;
  std::int64_t insentifHarga = 0;
  double beratBrondolan = 0;
  std::int64_t hargaBrondolan = 0;
  std::optional<double> beratMentah;  // none: no unripe bunches were weighed
  std::optional<std::int64_t> hargaBeratMentah;
};
CVV_RECORD(ReflasInput, bruto, gradingPersen, hargaTbs, insentifHarga, beratBrondolan, hargaBrondolan, beratMentah,
           hargaBeratMentah)
Result<domain::ReflasPreview> reflas_preview(const ReflasInput& in);

}  // namespace cvv::application::calculations
