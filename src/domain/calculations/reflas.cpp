/*
 * Turns weights and prices into rupiah along separate paths. apply_reflas_value_rule rewrites a
 * JSON record in place, making its inputs whole first and then working in saturating 64-bit
 * integers. The preview works in doubles and rounds its figures last, so fractional weights can
 * give it a different value from the saved one. Both tax commands end in taxes_of, which keeps
 * rates and rounding the same for them.
 */
#include "domain/calculations/reflas.hpp"

#include "domain/calculations/nota.hpp"
#include "domain/value_objects/money.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace cvv::domain {

namespace {
CalculateTaxResult taxes_of(double dpp) {
  // Each tax is rounded before the total is formed, so the total always agrees with the parts
  // shown: a DPP of 1000 gives 110 and 2.5, rounded to 3, hence 1107.
  const double ppn = round_half_away(0.11 * dpp);
  const double pph = round_half_away(0.0025 * dpp);
  return CalculateTaxResult{dpp, ppn, pph, dpp + ppn - pph};
}
using I64 = std::int64_t;
constexpr I64 kMax = std::numeric_limits<I64>::max();
constexpr I64 kMin = std::numeric_limits<I64>::min();

// Up to the next whole number, saturated at the type's ends; NaN gives 0.
I64 ceil_whole(double v) {
  if (std::isnan(v)) return 0;
  const double c = std::ceil(v);
  // As a double this literal is 2^63, the first value too large for the type. The test must
  // therefore include equality, because casting an out-of-range double is undefined.
  if (c >= 9223372036854775807.0) return kMax;
  if (c <= -9223372036854775808.0) return kMin;
  return static_cast<I64>(c);
}

// A hostile record cannot make the integer steps overflow: they saturate instead.
I64 add(I64 a, I64 b) {
  I64 r;
  // A sum overflows only when both operands have the same sign, so the sign of b tells which end
  // was passed.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
  return r;
}
I64 sub(I64 a, I64 b) {
  I64 r;
  // A difference overflows upward only when b is negative.
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kMax : kMin;
  return r;
}
I64 mul(I64 a, I64 b) {
  I64 r;
  // Zero never overflows, so equal signs mean a positive product and differing signs a negative
  // one.
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) == (b < 0) ? kMax : kMin;
  return r;
}

std::optional<double> number_at(const json::Json& r, const char* key) {
  auto it = r.find(key);
  if (it == r.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// A price as a whole number: an integer as it is, anything with a fraction (or too large) up.
I64 whole_price(const json::Json& r, const char* key) {
  auto it = r.find(key);
  if (it == r.end() || !it->is_number()) return 0;
  // Tested before the general integer case, which also accepts unsigned numbers; a value above the
  // signed maximum would otherwise not survive the conversion.
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<I64>(u);
  }
  if (it->is_number_integer()) return it->get<I64>();
  return ceil_whole(it->get<double>());
}

}  // namespace

void apply_reflas_value_rule(json::Json& r) {
  if (!r.is_object()) return;
  // beratNetto is consulted when bruto is missing or not a number; a numeric bruto of 0 goes on to
  // the sum of parts instead.
  double x = number_at(r, "bruto").or_else([&] { return number_at(r, "beratNetto"); }).value_or(0);
  // Written as a negation so that NaN also takes the fallback.
  if (!(x > 0)) {
    const double parts = number_at(r, "beratMentah").value_or(0) + number_at(r, "beratMasak").value_or(0);
    if (parts > 0) {
      x = parts;
      r["bruto"] = ceil_whole(parts);
    }
  }
  // A negative weight becomes 0 and leaves the record untouched at the next line.
  const I64 b = std::max<I64>(ceil_whole(x), 0);
  if (b == 0) return;
  const double g = number_at(r, "gradingPersen").value_or(0);
  const I64 grading = whole_rupiah((static_cast<double>(b) * g) / 100);
  const I64 netto = sub(b, grading);
  const I64 harga_tbs = whole_price(r, "hargaTbs");
  const I64 harga = harga_tbs > 0 ? harga_tbs : whole_price(r, "hargaBrondolan");
  const I64 insentif = whole_price(r, "insentifHarga");
  const I64 harga_mentah = whole_price(r, "hargaBeratMentah");
  const I64 mentah = ceil_whole(number_at(r, "beratMentah").value_or(0));
  // The raw weight comes off even when it has no price of its own. With bruto 1000, grading 5 %
  // and raw weight 100, grading is 50, netto 950 and the paid weight 850.
  const I64 paid = std::max<I64>(sub(netto, mentah), 0);
  const I64 unripe = harga_mentah > 0 && mentah > 0 ? mul(harga_mentah, mentah) : 0;
  r["bruto"] = b;
  r["gradingKg"] = grading;
  r["netto"] = netto;
  // Continuing that case, a price of 2000 with incentive 50 gives 2050 × 850 = 1742500; raw weight
  // priced at 1000 adds 100000, making 1842500.
  r["nilaiReflas"] = add(mul(add(harga, insentif), paid), unripe);
}

std::expected<CalculateTaxResult, std::string> CalculateTaxCommand::execute(double dpp) {
  auto m = Money::create(dpp);
  if (!m) return std::unexpected(m.error());
  return taxes_of(static_cast<double>(m->amount()));
}

std::expected<BATotalsResult, std::string> CalculateBATotalsCommand::execute(double total_netto, double harga_kontrak) {
  // The negated comparisons refuse NaN along with negative numbers.
  if (!(total_netto >= 0) || !(harga_kontrak >= 0))
    return std::unexpected(std::string("Nilai uang tidak boleh negatif"));
  auto harga = Money::create(harga_kontrak);
  if (!harga) return std::unexpected(harga.error());
  // Netto is rounded before multiplying: 10.5 kg at 2000 is taken as 11 kg and gives 22000, not
  // 21000.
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
  // Without a TBS price the incentive alone earns nothing here, and the brondolan price is not
  // used in its place.
  double nilai = (harga_tbs > 0 && netto_tbs > 0) ? harga_dengan_insentif * netto_tbs : 0;
  if (berat_mentah > 0 && harga_berat_mentah > 0) nilai += berat_mentah * static_cast<double>(harga_berat_mentah);

  double grading_brondolan = 0, netto_brondolan = 0, nilai_brondolan = 0;
  if (berat_brondolan > 0 && harga_brondolan > 0) {
    // Brondolan is graded at the same percentage as the main weight, but its value is reported
    // separately and not added to nilai.
    auto b = CalculateNettoCommand::execute(berat_brondolan, grading_persen);
    if (!b) return std::unexpected(b.error());
    grading_brondolan = b->grading_kg;
    netto_brondolan = b->netto;
    nilai_brondolan = netto_brondolan > 0 ? static_cast<double>(harga_brondolan) * netto_brondolan : 0;
  }
  // Filled by position, so this order must match the members of ReflasPreview.
  return ReflasPreview{
      round_half_away(netto->grading_kg),     round_half_away(netto->netto),      round_half_away(nilai),
      round_half_away(harga_dengan_insentif), round_half_away(grading_brondolan), round_half_away(netto_brondolan),
      round_half_away(nilai_brondolan)};
}

}  // namespace cvv::domain
