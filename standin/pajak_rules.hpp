// The tax records as the server keeps them: one e-Faktur (a faktur pajak with its invoice) over
// several finished BA, the tax office's data copied into it, the billing rows that compare the
// BA's bill with the e-Faktur, the PPN deposits, the PPN period report, the CSV of a period's
// faktur pajak and the operational tax report over the cash history. How a request reaches
// these rules is pajak_routes.cpp's.
#pragma once

#include "berita_acara_rules.hpp"
#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace standin {

inline constexpr const char* kFakturPajaks = "faktur-pajaks";
inline constexpr const char* kPembayaranPajak = "pembayaran-pajak";

Answer faktur_pajak_missing();

// What a BA bills: its own figures, else its invoice's, else worked out from its deliveries.
BaTotals pajak_ba_totals(Book& book, const nlohmann::json& ba);

// Every BA "selesai", without invoice and of one mill: one invoice and one faktur pajak over
// them, the totals the BA's own unless the body gives them; each BA points at the invoice.
Answer buat_efaktur(Book& book, const std::string& body_text, const Actor& who, const std::string& now);
// Stores the given keys of the tax office's data.
Answer patch_faktur_pajak(Book& book, nlohmann::json fp, const std::string& body_text, const Actor& who,
                          const std::string& now);
// {data: rows, total}: per faktur pajak, narrowed by ptId, millId and an overlapping period.
Answer faktur_pajak_tagihan(Book& book, std::string_view query);
Answer faktur_pajak_tagihan_detail(Book& book, const nlohmann::json& fp);

Answer create_pembayaran_pajak(Book& book, const std::string& body_text, const Actor& who, const std::string& now);
Answer laporan_ppn_masa(Book& book, std::string_view query);
Answer export_faktur_pajak_csv(Book& book, std::string_view query);
Answer laporan_pajak_operasional(Book& book, std::string_view query);

// The demo's e-Faktur, deposits and month of expenses (after the business and its books).
void seed_demo_pajak(Records& records);

}  // namespace standin
