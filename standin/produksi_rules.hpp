// The month's production report of one company and mill: every delivery with its weights, its
// bill and the netto the mill's report (BA) gives for it. How a request reaches it is
// mill_report_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace standin {

// One delivery's bill in whole rupiah: DPP = netto × contract price, PPN and PPh at the BA's
// rates (else the mill's of the day, else 11 and 0.25), each rounded up; total = DPP + PPN − PPh.
struct DeliveryBill {
  long long dpp = 0, ppn = 0, pph = 0, total = 0;
};
DeliveryBill delivery_bill(Book& book, const nlohmann::json& reflas, const std::optional<nlohmann::json>& ba);

// Query `ptId`, `tanggalFrom`, `tanggalTo` (required), `millId`: the deliveries of those days by
// date, then number; `baStatus` "ada" with `nettoBA` and `selisihNetto` (BA netto − netto) when a
// live BA item holds the delivery; the sums and the counts with and without a BA.
Answer laporan_produksi(Book& book, std::string_view query);

}  // namespace standin
