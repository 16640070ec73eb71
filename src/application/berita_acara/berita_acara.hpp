// The mills' reports (berita acara, BA): their reads with the background copy of listed pages,
// their save with its item totals, and the start of a reconciliation, which the server runs and
// reports over the realtime channel.
#pragma once

#include "domain/value_objects/inputs.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_alias.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::application::berita_acara {

// The local table of the records.
inline constexpr std::string_view kTable = "berita_acaras";

// "berita-acaras", or "berita-acaras?" and the accepted filters in their fixed order
// (`periodeFrom` and `periodeTo` asked as `periodeAwalFrom` and `periodeAwalTo`).
std::string berita_acaras_endpoint(const std::optional<json::Json>& filters);

// One BA (an array of one) by id, server first with the local copy as fallback. The list comes
// from the server while it is reachable and never from the local copy then; offline from the
// local copy. A paged answer is copied into the local table in the background.
Result<json::Json> get_berita_acaras(Services& services, const std::optional<std::string>& id,
                                     const std::optional<json::Json>& filters);

// The background copy of one listed page: one transaction, each object upserted without its
// server decorations and without a queued change; a row that cannot be stored is skipped.
void cache_berita_acara_page(db::Pool& store, const db::Rows& rows);

// `totalReflas` and `totalNetto` (two decimals) stamped from `items`, a null `id` dropped,
// `fileBA` renamed `fileBa`; then the hybrid save (offline: the local row and one queued change
// that carries the items).
Result<json::Json> save_berita_acara(Services& services, const json::Json& data);

// The known fields of a BA and of its weighings, checked before the BA is saved or queued as it
// came (an item that is no record is the server's to judge).
struct BAFields {
  std::optional<domain::RecordId> ptId;
  std::optional<domain::RecordId> millId;
  std::optional<domain::CalendarDate> periodeAwal;
  std::optional<domain::CalendarDate> periodeAkhir;
  std::optional<domain::CalendarDate> tanggalTerima;
  std::optional<domain::FileAddress> fileBA;
};
CVV_RECORD(BAFields, ptId, millId, periodeAwal, periodeAkhir, tanggalTerima, fileBA)
struct BAItemFields {
  std::optional<domain::Kilogram> netto;
  std::optional<domain::CalendarDate> tanggalTimbang;
  std::optional<domain::RecordId> millId;
  std::optional<domain::RecordId> reflasId;
};
CVV_RECORD(BAItemFields, netto, tanggalTimbang, millId, reflasId)

// Starts the server's reconciliation of one BA (online only); answers the server's data.
Result<json::Json> rekonsiliasi_ba(Services& services, const std::string& ba_id);

// The lookup the reconciliation screen reads, added to one BA record as `baItemsStatus`: per
// reconciled item one flat entry under its id and under its delivery number (a later item wins
// a shared key). A record whose `items` is not an array is left as it is.
void compute_ba_items_status(json::Json& ba);

// The arguments of link_manual_ba_item.
struct ManualLink {
  std::string baId;
  std::string baItemId;
  std::string reflasId;
  std::optional<bool> updateNoReflasToBa;  // absent or null: false
};
CVV_RECORD(ManualLink, baId, baItemId, reflasId, updateNoReflasToBa)

// The request body of a manual link: one match, the correction flag only when asked.
json::Json manual_link_body(const ManualLink& link);

// Links one BA item to a reflas on the server (online only); nothing local changes.
Result<json::Json> link_manual_ba_item(Services& services, const ManualLink& link);

// Cancels a BA's reconciliation on the server, then releases the local copies of the BA and of
// its reflas in one transaction (a local failure is logged; the answer is the server's data).
Result<json::Json> batal_rekonsiliasi_ba(Services& services, const std::string& ba_id);

// Deletes a BA on the server, then marks the local row deleted; answers {"success": true}.
Result<json::Json> delete_berita_acara(Services& services, const std::string& ba_id);

// One weighing of a BA, under the keys the caller sends.
struct BAItemInput {
  domain::Kilogram netto;
  domain::CalendarDate tanggal_timbang;
};
CVV_RECORD(BAItemInput, netto, tanggal_timbang)

struct BAItemWithDPP {
  double netto = 0;
  std::string tanggal_timbang;
  double harga_kontrak = 0;
  double dpp = 0;
};
CVV_RECORD(BAItemWithDPP, netto, tanggal_timbang, harga_kontrak, dpp)

struct BADPPPerItemResult {
  std::vector<BAItemWithDPP> items;
  double total_dpp = 0;
};
CVV_RECORD(BADPPPerItemResult, items, total_dpp)

// The arguments of calculate_ba_dpp_per_item.
struct DppPerItem {
  std::vector<BAItemInput> items;
  domain::RecordId millId;
};
CVV_RECORD(DppPerItem, items, millId)

// The contract price of the mill on a day: the price row of the day, else the newest row up to
// it; that row's `hargaKontrak` (or `harga_kontrak`) when above 0.
using ContractPriceQuery = std::function<Result<db::Rows>(const json::Json& filter)>;
Result<double> lookup_harga_kontrak(const ContractPriceQuery& query, const std::string& mill_id,
                                    const std::string& tanggal);

// Each item priced at the mill's contract price of its own day: round(netto) × round(price),
// summed in item order.
Result<BADPPPerItemResult> calculate_ba_dpp_per_item(Services& services, const DppPerItem& args);

// The arguments of input_pembayaran_mill.
struct MillPayment {
  domain::RecordId baId;
  domain::CalendarDate tanggalPembayaran;
  domain::WholeRupiah jumlahDiterima;
  std::optional<domain::Label> rekeningTujuan;             // taken, not kept
  std::optional<domain::ServerFileAddress> buktiTransfer;  // the address of the uploaded proof
  std::optional<domain::Note> keterangan;
  std::string createdBy;  // taken, not kept: the session says who records it
};
CVV_RECORD(MillPayment, baId, tanggalPembayaran, jumlahDiterima, rekeningTujuan, buktiTransfer, keterangan, createdBy)

// Records in the local copy that the mill paid a BA: "lunas", the amount, the day, and the
// difference against the BA's DPP. The next pull brings the server's own state over it.
Result<json::Json> input_pembayaran_mill(Services& services, const MillPayment& payment);

// The known fields of a manual mill payment, checked before it is saved or queued as it came.
struct ManualMillPaymentFields {
  std::optional<domain::RecordId> id;
  domain::RecordId ptId;
  std::optional<domain::RecordId> millId;
  domain::CalendarDate tanggal;
  domain::Rupiah jumlah;
  std::optional<domain::Note> keterangan;
  std::optional<domain::FileAddress> buktiFile;
};
CVV_RECORD(ManualMillPaymentFields, id, ptId, millId, tanggal, jumlah, keterangan, buktiFile)

// A payment a mill made by hand (the hybrid save of "berita-acaras/pembayaran-manual"); offline
// stored with a new id and queued.
Result<json::Json> save_pembayaran_mill_manual(Services& services, const json::Json& data);

// The manual mill payments, server first: "berita-acaras/pembayaran-manual" with the texts of
// `ptId`, `millId`, `tanggalFrom` and `tanggalTo` in that order (a payment belongs to a company).
Result<json::Json> get_pembayaran_mill_manual(Services& services, const std::optional<json::Json>& filters);

}  // namespace cvv::application::berita_acara
