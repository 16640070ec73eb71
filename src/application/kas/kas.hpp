// The cash book and its capital: drawing capital, allocating and moving it between the
// allocation categories, spending it, realising a day, closing the books, and the categories
// themselves. The server keeps the books; the capital writes go to it once (never repeated by
// this program, each with an idempotency key), a closed day is the server's to refuse, and the
// local copy only follows what the server answered.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>

namespace cvv::application::kas {

using Text = std::optional<std::string>;
using Amount = std::optional<double>;
using Flag = std::optional<bool>;

// ---- the `args` records of the capital commands, under their snake_case keys ----

struct AmbilModalArgs {
  std::string tanggal;
  double jumlah = 0;
  Text bank_account_id;
  Text keterangan;
  Text bukti;
  std::string created_by;  // read, not sent: the server signs from the session
};
CVV_RECORD(AmbilModalArgs, tanggal, jumlah, bank_account_id, keterangan, bukti, created_by)

struct AlokasiModalArgs {
  std::string tanggal;
  std::string kategori_alokasi_modal_id;
  double jumlah = 0;
  std::string created_by;
  Text keterangan;
};
CVV_RECORD(AlokasiModalArgs, tanggal, kategori_alokasi_modal_id, jumlah, created_by, keterangan)

struct TransferKasArgs {
  std::string tanggal;
  std::string dari_kategori_alokasi_modal_id;
  std::string ke_kategori_alokasi_modal_id;
  double jumlah = 0;
  std::string created_by;
  Text keterangan;
  Text bukti;
};
CVV_RECORD(TransferKasArgs, tanggal, dari_kategori_alokasi_modal_id, ke_kategori_alokasi_modal_id, jumlah, created_by,
           keterangan, bukti)

struct TransferInternalArgs {
  std::string tanggal;
  double jumlah = 0;
  std::string company_bank_account_id;
  Text nama_relasi;
  Text nama_rekening;
  Text keterangan;
  Text bukti;
  Text titip_dana_supplier_id;
};
CVV_RECORD(TransferInternalArgs, tanggal, jumlah, company_bank_account_id, nama_relasi, nama_rekening, keterangan,
           bukti, titip_dana_supplier_id)

struct PengeluaranOperasionalArgs {
  std::string tanggal;
  std::string kategori;
  double jumlah = 0;
  std::string created_by;
  Text kategori_transaksi_id;
  Text metode_bayar;
  Text keterangan;
  Text bukti;
};
CVV_RECORD(PengeluaranOperasionalArgs, tanggal, kategori, jumlah, created_by, kategori_transaksi_id, metode_bayar,
           keterangan, bukti)

struct TambahRealisasiArgs {
  std::string tanggal;
  std::string kategori_alokasi_modal_id;
  Amount modal_nyata;
  Amount uang_terpakai;
  Flag ignore_koreksi;
  Text keterangan;
};
CVV_RECORD(TambahRealisasiArgs, tanggal, kategori_alokasi_modal_id, modal_nyata, uang_terpakai, ignore_koreksi,
           keterangan)

struct UpdateRealisasiArgs {
  Amount modal_nyata;
  Flag ignore_koreksi;
  Text keterangan;
};
CVV_RECORD(UpdateRealisasiArgs, modal_nyata, ignore_koreksi, keterangan)

struct UpdateTransaksiHistorySisaArgs {
  std::string history_id;
  double sisa_baru = 0;
};
CVV_RECORD(UpdateTransaksiHistorySisaArgs, history_id, sisa_baru)

struct ReturnSisaModalArgs {
  Flag force;
};
CVV_RECORD(ReturnSisaModalArgs, force)

struct TutupBukuArgs {
  std::string tanggal;
};
CVV_RECORD(TutupBukuArgs, tanggal)

// ---- the online-only capital writes (capital.cpp, realisasi.cpp, tutup_buku.cpp) ----

Result<json::Json> ambil_modal(Services& services, const AmbilModalArgs& args);
Result<json::Json> alokasi_modal(Services& services, const AlokasiModalArgs& args);
Result<json::Json> transfer_kas(Services& services, const TransferKasArgs& args);
Result<json::Json> transfer_internal(Services& services, const TransferInternalArgs& args);
Result<json::Json> pengeluaran_operasional(Services& services, const PengeluaranOperasionalArgs& args);
Result<json::Json> tambah_realisasi(Services& services, const TambahRealisasiArgs& args);
Result<json::Json> update_realisasi(Services& services, const std::string& id, const UpdateRealisasiArgs& args);
Result<json::Json> tutup_buku(Services& services, const TutupBukuArgs& args);

// The server's word on a day: closed or not, and whether cash may still be entered for it.
Result<json::Json> get_tutup_buku_status(Services& services, const std::string& tanggal);
Result<json::Json> get_tutup_buku_blocking(Services& services, const std::string& tanggal);

// The commands of the retired cash-account model: a clear refusal, nothing stored.
Result<json::Json> save_kas(const json::Json& data);
Result<json::Json> save_transaksi_kas(const json::Json& data);
Result<json::Json> initialize_default_kas();

// ---- the capital-allocation categories (kategori.cpp) ----

inline constexpr std::string_view kKategoriTable = "kategori_alokasi_modal";
inline constexpr std::string_view kKategoriPath = "kas/kategori-alokasi-modal";

// The categories, read server-first: one record (as a list of one) by id, else the page the
// filters name. The settings check of a chosen category runs it in single-record mode.
struct GetKategoriAlokasiModalQuery {
  Services& services;
  Text id;
  std::optional<json::Json> filters;

  Result<json::Json> execute() const;
};

// The endpoint of a list read: page, limit, search, sortBy and sortOrder, in this order.
std::string kategori_endpoint(const std::optional<json::Json>& filters);

Result<json::Json> get_kategori_alokasi_modal(Services& services, const Text& id,
                                              const std::optional<json::Json>& filters);
Result<json::Json> save_kategori_alokasi_modal(Services& services, const json::Json& data);
Result<json::Json> delete_kategori_alokasi_modal(Services& services, const std::string& kategori_id);

}  // namespace cvv::application::kas
