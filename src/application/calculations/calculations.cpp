/*
 * Passes the outcome of each domain calculation through checked, which turns a refusal text into
 * an invalid-argument error and then has all_finite search the value for infinities and NaN.
 * all_finite picks its branch at compile time from the type and calls itself for optionals,
 * records and lists, so nested figures are reached too. Nothing is kept between calls.
 */
#include "application/calculations/calculations.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>

namespace cvv::application::calculations {

namespace {

// Every figure of a result, members of records and lists included, is a finite number.
template <class T>
bool all_finite(const T& v) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::isfinite(v);
  } else if constexpr (json::is_optional_v<T>) {
    // An empty optional holds no figure and passes; testing it first keeps the dereference valid.
    return !v || all_finite(*v);
  } else if constexpr (json::Record<T>) {
    bool ok = true;
    // Only members described to Boost.Describe as public are visited. Once ok is false, the &&
    // skips the check of the remaining members.
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
        [&](auto D) { ok = ok && all_finite(v.*D.pointer); });
    return ok;
  } else if constexpr (requires {
                         v.begin();
                         typename T::value_type;
                       } &&
                       !std::is_convertible_v<T, std::string_view>) {
    // The first bad item ends the walk; an empty list passes.
    for (const auto& item : v)
      if (!all_finite(item)) return false;
    return true;
  } else {
    // Integers, booleans and text end here, since none of them can hold an infinity or NaN.
    return true;
  }
}

// A figure that overflowed is no answer: refused, never written as null.
template <class T>
Result<T> checked(std::expected<T, std::string>&& r) {
  // The refusal has to be handled first: *r may only be read when r holds a value.
  if (!r) return fail(Error::invalid_argument(std::move(r.error())));
  if (!all_finite(*r))
    return fail(Error::invalid_argument("Hasil perhitungan terlalu besar untuk dihitung; periksa angka yang diisi"));
  return std::move(*r);
}

}  // namespace

Result<domain::CalculateNettoResult> netto(double bruto, double grading_persen) {
  return checked(domain::CalculateNettoCommand::execute(bruto, grading_persen));
}

Result<double> margin(double harga_kontrak, double harga_ke_supplier) {
  return checked(domain::CalculateMarginCommand::execute(harga_kontrak, harga_ke_supplier));
}

Result<domain::NotaTotalsResult> nota_totals(double total_nilai_reflas, double total_potongan, double total_terbayar) {
  // This calculation returns a plain value and has no refusal of its own. Wrapping it in an
  // expected lets it share checked, where only a non-finite total can turn it into an error.
  return checked(std::expected<domain::NotaTotalsResult, std::string>(
      domain::calculate_nota_totals(total_nilai_reflas, total_potongan, total_terbayar)));
}

Result<double> nilai_reflas(double netto, double harga_tbs, double insentif_harga) {
  return checked(std::expected<double, std::string>(domain::calculate_nilai_reflas(netto, harga_tbs, insentif_harga)));
}

Result<domain::KreditSisaResult> kredit_sisa(double nilai_awal, double total_terpotong) {
  return checked(domain::CalculateKreditSisaCommand::execute(nilai_awal, total_terpotong));
}

Result<double> saldo_after(double saldo_sekarang, std::optional<double> debit, std::optional<double> kredit) {
  return checked(domain::CalculateSaldoAfterCommand::execute(saldo_sekarang, debit, kredit));
}

Result<bool> saldo_cukup(double saldo_sekarang, double jumlah_keluar) {
  return checked(domain::ValidateSaldoCukupCommand::execute(saldo_sekarang, jumlah_keluar));
}

Result<domain::CalculateTaxResult> tax(double dpp) { return checked(domain::CalculateTaxCommand::execute(dpp)); }

Result<domain::BATotalsResult> ba_totals(double total_netto, double harga_kontrak) {
  return checked(domain::CalculateBATotalsCommand::execute(total_netto, harga_kontrak));
}

Result<domain::ReflasPreview> reflas_preview(const ReflasInput& in) {
  // An absent unripe weight or price goes in as 0; the two are defaulted separately, so a weight
  // without a price is calculated at price 0.
  return checked(domain::CalculateReflasPreviewCommand::execute(
      in.bruto, in.gradingPersen, in.hargaTbs, in.insentifHarga, in.beratBrondolan, in.hargaBrondolan,
      in.beratMentah.value_or(0), in.hargaBeratMentah.value_or(0)));
}

}  // namespace cvv::application::calculations
