#include "domain/calculations/reflas.hpp"

#include "domain/calculations/nota.hpp"
#include "domain/value_objects/money.hpp"

namespace cvv::domain {

namespace {
CalculateTaxResult taxes_of(double dpp) {
  const double ppn = round_half_away(0.11 * dpp);
  const double pph = round_half_away(0.0025 * dpp);
  return CalculateTaxResult{dpp, ppn, pph, dpp + ppn - pph};
}
}  // namespace

std::expected<CalculateTaxResult, std::string> CalculateTaxCommand::execute(double dpp) {
  auto m = Money::create(dpp);
  if (!m) return std::unexpected(m.error());
  return taxes_of(static_cast<double>(m->amount()));
}

std::expected<BATotalsResult, std::string> CalculateBATotalsCommand::execute(double total_netto, double harga_kontrak) {
  if (!(total_netto >= 0) || !(harga_kontrak >= 0))
    return std::unexpected(std::string("Nilai uang tidak boleh negatif"));
  auto harga = Money::create(harga_kontrak);
  if (!harga) return std::unexpected(harga.error());
  const double dpp = round_half_away(round_half_away(total_netto) * static_cast<double>(harga->amount()));
  return taxes_of(dpp);
}

std::expected<ReflasPreview, std::string> CalculateReflasPreviewCommand::execute(
    double bruto, double grading_persen, std::int64_t harga_tbs, std::int64_t insentif_harga, double berat_brondolan,
    std::int64_t harga_brondolan, double berat_mentah, std::int64_t harga_berat_mentah) {
  // An unfinished form (no bruto yet, or a grading still being typed) previews as zeros.
  if (!(bruto > 0) || grading_persen < 0) return ReflasPreview{};
  auto netto = CalculateNettoCommand::execute(bruto, grading_persen);
  if (!netto) return std::unexpected(netto.error());

  // In doubles: prices are whole rupiah, so the sum is exact for every real price and cannot
  // overflow for absurd ones.
  const double harga_dengan_insentif = static_cast<double>(harga_tbs) + static_cast<double>(insentif_harga);
  const double netto_tbs = netto->netto - berat_mentah;
  double nilai = (harga_tbs > 0 && netto_tbs > 0) ? harga_dengan_insentif * netto_tbs : 0;
  if (berat_mentah > 0 && harga_berat_mentah > 0) nilai += berat_mentah * static_cast<double>(harga_berat_mentah);

  double grading_brondolan = 0, netto_brondolan = 0, nilai_brondolan = 0;
  if (berat_brondolan > 0 && harga_brondolan > 0) {
    auto b = CalculateNettoCommand::execute(berat_brondolan, grading_persen);
    if (!b) return std::unexpected(b.error());
    grading_brondolan = b->grading_kg;
    netto_brondolan = b->netto;
    nilai_brondolan = netto_brondolan > 0 ? static_cast<double>(harga_brondolan) * netto_brondolan : 0;
  }
  return ReflasPreview{
      round_half_away(netto->grading_kg),     round_half_away(netto->netto),      round_half_away(nilai),
      round_half_away(harga_dengan_insentif), round_half_away(grading_brondolan), round_half_away(netto_brondolan),
      round_half_away(nilai_brondolan)};
}

}  // namespace cvv::domain
