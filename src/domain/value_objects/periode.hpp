#pragma once

#include "support/time.hpp"

#include <cstdint>
#include <expected>
#include <string>

namespace cvv::domain {

// A range of calendar dates, the end never before the start.
struct Periode {
  time::Date tanggal_awal;
  time::Date tanggal_akhir;

  static std::expected<Periode, std::string> create(time::Date tanggal_awal, time::Date tanggal_akhir);
  // Days from start to end, not counting both ends: one day gives 0.
  std::int64_t days() const;
  // "01/01/2025 - 31/01/2025"
  std::string to_string() const;
};

}  // namespace cvv::domain
