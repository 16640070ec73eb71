#pragma once

#include "domain/value_objects/money.hpp"

#include <expected>
#include <string>

namespace cvv::domain {

// A contract price and the price paid to the supplier, never above it.
struct HargaTbs {
  Money harga_kontrak;
  Money harga_supplier;
  Money margin;

  static std::expected<HargaTbs, std::string> create(double harga_kontrak, double harga_supplier);
};

}  // namespace cvv::domain
