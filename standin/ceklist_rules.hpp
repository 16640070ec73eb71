// Deliveries a company paid by direct transfer, without a mill report (BA), ticked as paid by the
// mill against the money it sent that is not used yet. How a request reaches it is
// mill_report_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The internal record of one accepted tick: {ptId, reflasIds, jumlah, tanggal, tahun, by}.
inline constexpr std::string_view kCeklistResource = "ceklist-pembayaran-mill";

// What the ticks of the company's year have used of its manual money of that year.
double ceklist_used(Book& book, const std::string& pt_id, long long tahun);

// Body {ptId, reflasIds, tanggalVerifikasi, tahun}: every delivery must be a live one of the
// company, outside any BA and not yet paid by the mill (else 409), and their bills together must
// not pass the unused manual money (409). Accepted: the deliveries are marked paid by the mill
// on `tanggalVerifikasi` and the tick is kept; {updated: n}.
Answer ceklist_pembayaran_mill(Book& book, const std::string& body_text, const Actor& who, const std::string& now);

// The checklist report's share of the money sent without a BA: `sisaUangUntukCeklis`,
// `totalPembayaranManual` and `totalSudahDialokasi` of the year, the manual payments among the
// payments with the deliveries their ticks paid, and per month a row "Tanpa BA" of the
// company's deliveries outside any BA with how many of them are ticked.
void add_manual_checklist(Book& book, nlohmann::json& report, const std::string& pt_id, long long tahun,
                          const std::optional<std::string>& from, const std::optional<std::string>& to);

// The demo's money sent without a BA: a manual payment of PT Sawit Makmur Sejahtera this month,
// with a PDF proof, and one more of its deliveries outside any BA to tick against it.
void seed_demo_ceklist(Records& records);

}  // namespace standin
