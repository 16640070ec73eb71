// The mill-delivery figures: tax amounts, berita acara totals and the preview of one delivery.
#pragma once

#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <string>

namespace cvv::domain {

// PPN 11 % and PPh 0.25 % of DPP, each in whole rupiah; total = DPP + PPN − PPh.
struct CalculateTaxResult {
  double dpp;
  double ppn;
  double pph;
  double total;
};
CVV_RECORD(CalculateTaxResult, dpp, ppn, pph, total)

using BATotalsResult = CalculateTaxResult;

struct CalculateTaxCommand {
  static std::expected<CalculateTaxResult, std::string> execute(double dpp);
};

struct CalculateBATotalsCommand {
  static std::expected<BATotalsResult, std::string> execute(double total_netto, double harga_kontrak);
};

struct ReflasPreview {
  double gradingKg = 0;
  double nettoFinal = 0;
  double nilaiReflas = 0;
  double hargaDenganInsentif = 0;
  double gradingBrondolanKg = 0;
  double nettoBrondolan = 0;
  double nilaiBrondolan = 0;
};
CVV_RECORD(ReflasPreview, gradingKg, nettoFinal, nilaiReflas, hargaDenganInsentif, gradingBrondolanKg, nettoBrondolan,
           nilaiBrondolan)

struct CalculateReflasPreviewCommand {
  static std::expected<ReflasPreview, std::string> execute(double bruto, double grading_persen, std::int64_t harga_tbs,
                                                           std::int64_t insentif_harga, double berat_brondolan,
                                                           std::int64_t harga_brondolan, double berat_mentah,
                                                           std::int64_t harga_berat_mentah);
};

// The value of a delivery as it is saved, on its JSON record: whole kilograms and whole rupiah.
// The gross weight is `bruto`, else `beratNetto`, else `beratMentah` + `beratMasak` (then written
// as `bruto` at once); taken up to the next kg. Grading is B × gradingPersen / 100 (multiplied
// first), rounded; prices are whole (a fraction rounded up); the raw weight is rounded up, paid at
// its own price and taken out of the netto paid at the TBS price (the brondolan price when the TBS
// price is 0). Writes `bruto`, `gradingKg`, `netto`, `nilaiReflas` as integers; a record without
// any weight is left as it is.
void apply_reflas_value_rule(json::Json& record);

}  // namespace cvv::domain
