// The operational tax report: the cash book's operational expenses and nota payments of a month
// or a year, summed per transaction category (the base of the withholding-tax estimate). Read
// from the server's history first, which also refreshes the local copy; when neither read
// answers, one grouped statement over the local tables.
#pragma once

#include "application/laporan/laporan.hpp"
#include "infrastructure/database/pool.hpp"

#include <optional>
#include <string>

namespace cvv::application::laporan {

// The first and last day of the period, as texts.
struct TanggalRange {
  std::string first;
  std::string last;
};

// `bulan` "yyyy-MM" gives its month (the texts themselves, the day count from the numbers read
// from them); a `bulan` under 7 characters gives none; `tahun` alone its whole year.
std::optional<TanggalRange> build_tanggal_range(const Text& bulan, const Text& tahun);

// Per category id (or, without one, per name): {kategoriId, kategori, jumlahTransaksi, total},
// largest total first, equal totals in the order their groups first appeared.
Rows aggregate_by_kategori(const Rows& records);

// The fallback statement's text and parameter for the period.
struct PajakFallbackStatement {
  std::string sql;
  db::Params params;
};
PajakFallbackStatement pajak_operasional_fallback(const Text& bulan, const Text& tahun);

Result<json::Json> get_laporan_pajak_operasional(Services& services,
                                                 const std::optional<GetLaporanPajakOperasionalArgs>& args);

}  // namespace cvv::application::laporan
