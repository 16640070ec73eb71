// The cash book and its capital: drawing capital, allocating and moving it between the
// allocation categories, spending it, realising a day, closing the books, and the categories
// themselves. The server keeps the books; the capital writes go to it once (never repeated by
// this program, each with an idempotency key), a closed day is the server's to refuse, and the
// local copy only follows what the server answered.
#pragma once

#include "domain/value_objects/inputs.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>

namespace cvv::application::kas {

using Text = std::optional<std::string>;
using Amount = std::optional<double>;
// What the capital commands read, each checked at the door.
using Day = domain::CalendarDate;
using Id = domain::RecordId;
using Rupiah = domain::Rupiah;  // sent as given: the server takes it to whole rupiah
using Remark = std::optional<domain::Note>;
using Name = std::optional<domain::Label>;
using Proof = std::optional<domain::FileAddress>;
using Flag = std::optional<bool>;
// The idempotency key of the user's action (none: the write gets one of its own).
using ActionKey = std::optional<std::string>;

// ---- the `args` records of the capital commands, under their snake_case keys ----

struct AmbilModalArgs {
  Day tanggal;
  Rupiah jumlah;
  std::optional<Id> bank_account_id;
  Remark keterangan;
  Proof bukti;
  std::string created_by;  // read, not sent: the server signs from the session
};
CVV_RECORD(AmbilModalArgs, tanggal, jumlah, bank_account_id, keterangan, bukti, created_by)

struct AlokasiModalArgs {
  Day tanggal;
  Id kategori_alokasi_modal_id;
  Rupiah jumlah;
  std::string created_by;
  Remark keterangan;
};
CVV_RECORD(AlokasiModalArgs, tanggal, kategori_alokasi_modal_id, jumlah, created_by, keterangan)

struct TransferKasArgs {
  Day tanggal;
  Id dari_kategori_alokasi_modal_id;
  Id ke_kategori_alokasi_modal_id;
  Rupiah jumlah;
  std::string created_by;
  Remark keterangan;
  Proof bukti;
};
CVV_RECORD(TransferKasArgs, tanggal, dari_kategori_alokasi_modal_id, ke_kategori_alokasi_modal_id, jumlah, created_by,
           keterangan, bukti)

struct TransferInternalArgs {
  Day tanggal;
  Rupiah jumlah;
  Id company_bank_account_id;
  Name nama_relasi;
  Name nama_rekening;
  Remark keterangan;
  Proof bukti;
  std::optional<Id> titip_dana_supplier_id;
};
CVV_RECORD(TransferInternalArgs, tanggal, jumlah, company_bank_account_id, nama_relasi, nama_rekening, keterangan,
           bukti, titip_dana_supplier_id)

struct PengeluaranOperasionalArgs {
  Day tanggal;
  domain::Label kategori;
  Rupiah jumlah;
  std::string created_by;
  Name kategori_transaksi_id;  // empty: none
  Name metode_bayar;
  Remark keterangan;
  Proof bukti;
};
CVV_RECORD(PengeluaranOperasionalArgs, tanggal, kategori, jumlah, created_by, kategori_transaksi_id, metode_bayar,
           keterangan, bukti)

struct TambahRealisasiArgs {
  Day tanggal;
  Id kategori_alokasi_modal_id;
  std::optional<Rupiah> modal_nyata;
  std::optional<Rupiah> uang_terpakai;
  Flag ignore_koreksi;
  Remark keterangan;
};
CVV_RECORD(TambahRealisasiArgs, tanggal, kategori_alokasi_modal_id, modal_nyata, uang_terpakai, ignore_koreksi,
           keterangan)

struct UpdateRealisasiArgs {
  std::optional<Rupiah> modal_nyata;
  Flag ignore_koreksi;
  Remark keterangan;
};
CVV_RECORD(UpdateRealisasiArgs, modal_nyata, ignore_koreksi, keterangan)

struct UpdateTransaksiHistorySisaArgs {
  Id history_id;
  Rupiah sisa_baru;
};
CVV_RECORD(UpdateTransaksiHistorySisaArgs, history_id, sisa_baru)

struct ReturnSisaModalArgs {
  Flag force;
};
CVV_RECORD(ReturnSisaModalArgs, force)

struct TutupBukuArgs {
  Day tanggal;
};
CVV_RECORD(TutupBukuArgs, tanggal)

// ---- the online-only capital writes (capital.cpp, realisasi.cpp, tutup_buku.cpp); the money
// writes take the page's key of the user's action ----

Result<json::Json> ambil_modal(Services& services, const AmbilModalArgs& args, const ActionKey& idempotencyKey);
Result<json::Json> alokasi_modal(Services& services, const AlokasiModalArgs& args, const ActionKey& idempotencyKey);
Result<json::Json> transfer_kas(Services& services, const TransferKasArgs& args, const ActionKey& idempotencyKey);
Result<json::Json> transfer_internal(Services& services, const TransferInternalArgs& args,
                                     const ActionKey& idempotencyKey);
Result<json::Json> pengeluaran_operasional(Services& services, const PengeluaranOperasionalArgs& args,
                                           const ActionKey& idempotencyKey);
Result<json::Json> tambah_realisasi(Services& services, const TambahRealisasiArgs& args,
                                    const ActionKey& idempotencyKey);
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

// ---- cash accounts, the transaction history and the capital totals (history.cpp) ----

inline constexpr std::string_view kHistoryTable = "transaksi_history";
inline constexpr std::string_view kHistoryPath = "kas/transaksi-history";

// The cash positions of the categories: server only (an empty list while it cannot be reached;
// by id, a refusal). The dashboard reads it too.
struct GetKasQuery {
  Services& services;
  Text id;
  std::optional<json::Json> filters;

  Result<json::Json> execute() const;
};

// "kas", or "kas?" + page, limit, sortBy and sortOrder in this order.
std::string kas_endpoint(const std::optional<json::Json>& filters);

// The history: {"data": rows, "meta"?}. By id one record as a list of one; else the server's
// page (its `meta` passed through) or, while it cannot be reached or answers an error, every
// matching local row without `meta`.
struct GetTransaksiHistoryQuery {
  Services& services;
  Text id;
  std::optional<json::Json> filters;

  Result<json::Json> execute() const;
};

// "/kas/transaksi-history", or with tanggalFrom, tanggalTo, kategoriAlokasiModalId, jenis,
// sisaGreaterThan, page and limit in this order.
std::string history_path(const std::optional<json::Json>& filters);

Result<json::Json> get_kas(Services& services, const Text& id, const std::optional<json::Json>& filters);
Result<json::Json> get_transaksi_history(Services& services, const Text& id, const std::optional<json::Json>& filters);
// The retired name: the history's rows alone, `kasId` dropped from the filters.
Result<json::Json> get_transaksi_kas(Services& services, const Text& id, const std::optional<json::Json>& filters);

// The capital not yet allocated: the server's figure, or offline the sum over the local copy.
struct GetTotalSisaModalQuery {
  Services& services;

  Result<double> execute() const;
};
Result<double> get_total_sisa_modal(Services& services);
Result<json::Json> get_rekap_saldo_harian(Services& services, const std::string& tanggal);
Result<json::Json> get_laporan_harian_pembukuan(Services& services, const std::string& tanggal);

// ---- the remainder of an allocation (remainder.cpp) ----

// Lowers one history row's remainder; online on the server, offline locally with one queued change.
Result<json::Json> update_transaksi_history_sisa(Services& services, const UpdateTransaksiHistorySisaArgs& args);

// Returns yesterday's unspent allocations to capital. Each capital entry's id is derived from
// its history row, so a run repeated after a failure sends the same entry again, which the
// server applies once.
Result<json::Json> return_sisa_modal(Services& services, const ReturnSisaModalArgs& args);

// The id of the capital entry that returns a history row's remainder.
std::string return_entry_id(std::string_view history_id);

// ---- the transaction categories and the cash book (pembukuan.cpp) ----

inline constexpr std::string_view kKategoriTransaksiTable = "kategori_transaksis";

// "kategori-transaksi", or with search, tipe and isActive in this order.
std::string kategori_transaksi_endpoint(const std::optional<json::Json>& filters);
// "buku-kas", or with page, limit, search, tanggalFrom, tanggalTo and kategoriId in this order.
std::string buku_kas_endpoint(const std::optional<json::Json>& filters);

Result<json::Json> get_kategori_transaksi(Services& services, const std::optional<json::Json>& filters);
Result<json::Json> save_kategori_transaksi(Services& services, const json::Json& data);
Result<json::Json> delete_kategori_transaksi(Services& services, const std::string& id);
// {"data": entries, "meta"}: the server's own page, or the rows as one page.
Result<json::Json> get_buku_kas(Services& services, const std::optional<json::Json>& filters);

}  // namespace cvv::application::kas
