/*
 * Keeps a date range in order: create refuses an end before the start but accepts equal dates, for
 * which days gives 0 and to_string writes the day twice.
 */
#include "domain/value_objects/periode.hpp"

namespace cvv::domain {

std::expected<Periode, std::string> Periode::create(time::Date awal, time::Date akhir) {
  if (akhir < awal) return std::unexpected(std::string("Tanggal akhir harus >= tanggal awal"));
  return Periode{awal, akhir};
}

std::int64_t Periode::days() const {
  return time::days_since_epoch(tanggal_akhir) - time::days_since_epoch(tanggal_awal);
}

std::string Periode::to_string() const {
  return time::format_date(tanggal_awal, "%d/%m/%Y") + " - " + time::format_date(tanggal_akhir, "%d/%m/%Y");
}

}  // namespace cvv::domain
