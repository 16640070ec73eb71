/*
 * Turns two raw prices into a checked pair: Money rounds each one and refuses negatives and NaN,
 * and the comparison and margin then use the rounded figures.
 */
#include "domain/value_objects/harga_tbs.hpp"

namespace cvv::domain {

std::expected<HargaTbs, std::string> HargaTbs::create(double harga_kontrak, double harga_supplier) {
  auto kontrak = Money::create(harga_kontrak);
  if (!kontrak) return std::unexpected("Harga kontrak invalid: " + kontrak.error());
  auto supplier = Money::create(harga_supplier);
  if (!supplier) return std::unexpected("Harga supplier invalid: " + supplier.error());
  if (*supplier > *kontrak) return std::unexpected(std::string("Harga Supplier tidak boleh lebih dari harga kontrak"));
  // The check above rules out a negative difference, so the subtraction holds a value here.
  return HargaTbs{*kontrak, *supplier, *kontrak->subtract(*supplier)};
}

}  // namespace cvv::domain
