// The month's production report of one company and mill: every delivery with its weights, its
// bill and the netto the mill's report (BA) gives for it. How a request reaches it is
// mill_report_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace standin {

// Query `ptId`, `tanggalFrom`, `tanggalTo` (required), `millId`: the deliveries of those days by
// date, then number; `baStatus` "ada" with `nettoBA` and `selisihNetto` (BA netto − netto) when a
// live BA item holds the delivery; the sums and the counts with and without a BA.
Answer laporan_produksi(Book& book, std::string_view query);

}  // namespace standin
