// The money between the business and its mills, as the server keeps it: a reflas's bill, the
// three billing reports of a company (PT), and per PT one pool of the mills' transfers that is
// drawn by allocations to reconciled BA in whole reflas. How a request reaches these rules is
// mill_payment_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace standin {

// The manual mill payments, which the pool and the payment checklist both read.
inline constexpr std::string_view kManualPayments = "berita-acaras/pembayaran-manual";

// What one reflas bills, in whole rupiah: DPP = netto × the mill's contract price, PPN and PPh
// by its BA's rates (else the mill's in force on its day, else 11 % and 0.25 %), each rounded up;
// the bill is DPP + PPN − PPh, of which DPP − PPh is the fruit ("tbs") part and PPN the "ppn" part.
struct ReflasBill {
  long long dpp = 0, ppn = 0, pph = 0;
  long long ppn_rate = 1100, pph_rate = 25;  // hundredths of a percent
  long long total() const { return dpp + ppn - pph; }
  long long tbs() const { return dpp - pph; }
};
ReflasBill bill_of(double netto, double harga_kontrak, long long ppn_rate, long long pph_rate);
// Every live reflas's bill by its id, the rates found as above (no percentages sent).
std::map<std::string, ReflasBill> reflas_bills(Book& book);

inline constexpr std::array<const char*, 12> kBulanNama{"Januari",   "Februari", "Maret",    "April",
                                                        "Mei",       "Juni",     "Juli",     "Agustus",
                                                        "September", "Oktober",  "November", "Desember"};

// ---- the billing reports (queries: ptId, millId, tanggalFrom, tanggalTo, pembayaranManualOnly) ----
Answer tagihan_mill(Book& book, std::string_view query);
Answer tagihan_mill_rincian(Book& book, std::string_view query);
// ptId, tahun, tanggalFrom, tanggalTo: per month the company's BA and their settlement, and the
// transfers of the year with the reflas each paid for.
Answer laporan_checklist_pembayaran(Book& book, std::string_view query);

// ---- the transfers and the pool ----
Answer list_mill_payments(Book& book, std::string_view query);
// {ptId, tanggal, jumlah, keterangan?, buktiPath}: a transfer into the company's pool.
Answer create_mill_payment(Book& book, const std::string& body, const Actor& who, const std::string& now);
// Soft delete; allocations are released, newest first, until the pool is not negative.
Answer delete_mill_payment(Book& book, nlohmann::json transfer, const Actor& who, const std::string& now);
Answer mill_payment_pool(Book& book, const std::string& pt, std::string_view query);
// {beritaAcaraId, jumlah, komponen}: what an allocation would close, and the allocation itself.
Answer preview_pool_snap(Book& book, const std::string& pt, const std::string& body);
Answer allocate_pool(Book& book, const std::string& pt, const std::string& body, const Actor& who,
                     const std::string& now);
Answer release_ba_from_pool(Book& book, const std::string& pt, const std::string& ba, const Actor& who,
                            const std::string& now);
// komponen, millId: the unpaid reconciled BA of the company, oldest period first.
Answer auto_allocate_pool(Book& book, const std::string& pt, std::string_view query, bool write, const Actor& who,
                          const std::string& now);

// GET /berita-acara: the BA list with what each bills and has received.
Answer list_ba_with_bills(Book& book, std::string_view query);

// The demo's mill money: PKS-SMS's tax rates (11 % / 0.25 %, and 12 % / 0 % from this month's
// 1st), a reconciled BA of PT Sawit Makmur Sejahtera not yet paid, a delivery without a BA, and
// two transfers in the company's pool.
void seed_demo_mill_payments(Records& records);

}  // namespace standin
