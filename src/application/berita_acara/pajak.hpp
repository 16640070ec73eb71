// The tax side of the berita acara: the pulled copy of the tax invoices (faktur pajak), the
// server's billing rows that compare a BA's bill with its e-Faktur, the e-Faktur made for several
// finished BA and the tax office's data copied into it, the PPN deposits and the PPN period
// report. Everything but the pulled copy lives on the server: those commands are online only,
// write nothing locally and answer the server's payload as it came.
#pragma once

#include "domain/value_objects/inputs.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvv::application::berita_acara {

// ---- the pulled tax invoices (faktur_pajak_reads.cpp) ----

// The list statement for the arguments, with its parameters in order.
struct FakturPajakStatement {
  std::string sql;
  db::Params params;
};
FakturPajakStatement faktur_pajaks_statement(const std::optional<std::string>& id,
                                             const std::optional<json::Json>& filters);

// The local copy, newest first unless `sortBy` names a column; a faktur pajak without invoice,
// BA, company or mill is listed all the same. Offline and online alike; no right needed.
Result<json::Json> get_faktur_pajaks(Services& services, const std::optional<std::string>& id,
                                     const std::optional<json::Json>& filters);
Result<json::Json> get_faktur_pajak_by_id(Services& services, const std::string& id);

// ---- the server's tax records (pajak_online.cpp) ----

struct FakturPajakTagihanArgs {
  std::optional<std::string> ptId;
  std::optional<std::string> millId;
  std::optional<std::string> periodeAwal;
  std::optional<std::string> periodeAkhir;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
};
CVV_RECORD(FakturPajakTagihanArgs, ptId, millId, periodeAwal, periodeAkhir, limit, offset)

// "/berita-acara/faktur-pajak-tagihan", with "?" and the given keys in their fixed order.
std::string faktur_pajak_tagihan_path(const FakturPajakTagihanArgs& args);
Result<json::Json> get_faktur_pajak_tagihan(Services& services, const FakturPajakTagihanArgs& args);
// The row with its faktur pajak and BA; null when the server has none.
Result<json::Json> get_faktur_pajak_tagihan_detail(Services& services, const std::string& id);

// The amounts are sent as given, unrounded. The ids are each checked as a record id.
struct CreateEfakturArgs {
  std::vector<std::string> baIds;
  std::optional<domain::Rupiah> totalTagihan;
  std::optional<domain::Rupiah> dpp;
  std::optional<domain::Rupiah> ppn;
  std::optional<domain::Rupiah> pph;
};
CVV_RECORD(CreateEfakturArgs, baIds, totalTagihan, dpp, ppn, pph)

// {baIds, then totalTagihan, dpp, ppn, pph when given}.
json::Json create_efaktur_body(const CreateEfakturArgs& args);
// One e-Faktur and its invoice over the BA; the server refuses a BA that is not finished or
// already has an invoice. Needs `ba:reconcile`.
Result<json::Json> create_efaktur_for_multiple_ba(Services& services, const CreateEfakturArgs& args);

struct UpdateEfakturArgs {
  domain::RecordId fakturPajakId;
  std::optional<domain::Label> noFakturPajakDjp;
  std::optional<domain::CalendarDate> eFakturTanggal;
  // A path on the user's machine, kept as text: nothing here opens, reads or uploads it.
  std::optional<domain::LocalPath> eFakturPath;
  // The server keeps a number or a text of one, as it was sent.
  std::optional<domain::RupiahOrNumeral> totalTagihanEfaktur;
};
CVV_RECORD(UpdateEfakturArgs, fakturPajakId, noFakturPajakDjp, eFakturTanggal, eFakturPath, totalTagihanEfaktur)

// Only the given keys, values unchanged; none given is {}.
json::Json update_efaktur_body(const UpdateEfakturArgs& args);
// PATCH of the faktur pajak with the tax office's data. Needs `report:faktur-pajak`.
Result<json::Json> update_faktur_pajak_efaktur(Services& services, const UpdateEfakturArgs& args);

struct CreatePembayaranPajakArgs {
  domain::CalendarDate tanggalBayar;
  std::optional<domain::CalendarDate> masaPajak;  // the first day of the tax month
  domain::WholeRupiah jumlahBayar;                // the tax office books whole rupiah
  std::optional<domain::Note> keterangan;
  std::optional<domain::ServerFileAddress> buktiPembayaranUrl;
};
CVV_RECORD(CreatePembayaranPajakArgs, tanggalBayar, masaPajak, jumlahBayar, keterangan, buktiPembayaranUrl)

json::Json pembayaran_pajak_body(const CreatePembayaranPajakArgs& args);
// One PPN deposit on the server. Needs `report:pajak-ba`.
Result<json::Json> create_pembayaran_pajak(Services& services, const CreatePembayaranPajakArgs& args);

// "/berita-acara/laporan-ppn-masa?tahun=" and the year.
std::string laporan_ppn_masa_path(std::int64_t tahun);
Result<json::Json> get_laporan_ppn_masa(Services& services, std::int64_t tahun);

}  // namespace cvv::application::berita_acara
