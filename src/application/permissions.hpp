// The rights the back end checks, each key written once: the use cases name these constants,
// and the table below says which right each write of a business table needs, so a change queued
// for a table needs exactly the right of the command that makes it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace cvv::application::permissions {

// ---- receipts (nota) and what hangs on them ----
inline constexpr std::string_view kNotaRead = "nota:read";  // printing and the correction history
inline constexpr std::string_view kNotaCreate = "nota:create";
inline constexpr std::string_view kNotaUpdate = "nota:update";
inline constexpr std::string_view kNotaDelete = "nota:delete";
inline constexpr std::string_view kNotaApprove = "nota:approve";
// Paying a supplier, verifying a payment, and the credit given to a supplier.
inline constexpr std::string_view kNotaPay = "nota:pay";

// ---- deliveries ----
inline constexpr std::string_view kReflasCreate = "reflas:create";
inline constexpr std::string_view kReflasUpdate = "reflas:update";
inline constexpr std::string_view kReflasDelete = "reflas:delete";

// ---- berita acara (the mills' reports) and their invoices ----
inline constexpr std::string_view kBaRead = "ba:read";  // also the manual mill payments' screen
inline constexpr std::string_view kBaCreate = "ba:create";
// Starting a reconciliation, undoing a number it corrected, and the invoice and the mill's payment
// of a reconciled berita acara.
inline constexpr std::string_view kBaReconcile = "ba:reconcile";

// ---- the ledger of debts and receivables ----
inline constexpr std::string_view kUtangPiutangWrite = "buku-kas:utang-piutang-write";

// ---- the cash book and its capital ----
inline constexpr std::string_view kKasAmbilModal = "kas:ambil-modal";
inline constexpr std::string_view kKasAllocate = "kas:allocate";
inline constexpr std::string_view kKasTransfer = "kas:transfer-antar-kas-internal";
inline constexpr std::string_view kKasTransferKeluar = "kas:transfer-keluar-non-tbs";
inline constexpr std::string_view kKasOperasional = "kas:operasional";
inline constexpr std::string_view kKasEditRealisasi = "kas:edit-realisasi";
// Closing a day's books belongs to the daily bookkeeping report.
inline constexpr std::string_view kKasLaporanHarian = "kas:laporan-harian-pembukuan";
inline constexpr std::string_view kKasKategori = "kas:kategori-alokasi-modal";
// Lowering an allocation's remainder by hand.
inline constexpr std::string_view kKasEditHistory = "kas:edit-history";
inline constexpr std::string_view kPembukuanKategori = "pembukuan:kategori-transaksi";

// ---- master data ----
inline constexpr std::string_view kSupplierCreate = "supplier:create";
inline constexpr std::string_view kSupplierUpdate = "supplier:update";
inline constexpr std::string_view kSupplierDelete = "supplier:delete";
inline constexpr std::string_view kBankAccountCreate = "bank-account:create";
inline constexpr std::string_view kBankAccountUpdate = "bank-account:update";
inline constexpr std::string_view kBankAccountDelete = "bank-account:delete";
inline constexpr std::string_view kMillCreate = "mill:create";
inline constexpr std::string_view kMillUpdate = "mill:update";
inline constexpr std::string_view kMillDelete = "mill:delete";
inline constexpr std::string_view kPerusahaanCreate = "perusahaan:create";
inline constexpr std::string_view kPerusahaanUpdate = "perusahaan:update";
inline constexpr std::string_view kPerusahaanDelete = "perusahaan:delete";
inline constexpr std::string_view kMasterManage = "master:manage";
inline constexpr std::string_view kHargaTbsCreate = "harga-tbs:create";
inline constexpr std::string_view kHargaTbsUpdate = "harga-tbs:update";
inline constexpr std::string_view kHargaTbsDelete = "harga-tbs:delete";
inline constexpr std::string_view kHargaBrondolanCreate = "harga-brondolan:create";
inline constexpr std::string_view kHargaBrondolanUpdate = "harga-brondolan:update";
inline constexpr std::string_view kHargaBrondolanDelete = "harga-brondolan:delete";
inline constexpr std::string_view kHargaBeratMentahCreate = "harga-berat-mentah:create";
inline constexpr std::string_view kHargaBeratMentahUpdate = "harga-berat-mentah:update";
inline constexpr std::string_view kHargaBeratMentahDelete = "harga-berat-mentah:delete";

// ---- reports ----
// The owner's profit report, also when it is read from the local store.
inline constexpr std::string_view kReportProfit = "report:profit";
// The tax office's data copied into an e-Faktur, and a PPN deposit of the PPN report.
inline constexpr std::string_view kReportFakturPajak = "report:faktur-pajak";
inline constexpr std::string_view kReportPajakBa = "report:pajak-ba";
// The evidence files of the deliveries and receipts, and a file attached to one of them.
inline constexpr std::string_view kReportReflasNota = "report:reflas-nota";

// ---- settings and administration ----
inline constexpr std::string_view kUserManage = "user:manage";
inline constexpr std::string_view kKasSettingsModal = "kas:settings-modal";
inline constexpr std::string_view kKasLaporanHarianPembukuan = "kas:laporan-harian-pembukuan";

// ---- the right of each write of a business table ----

enum class Action { Create, Update, Delete };

struct TableRights {
  std::string_view table;
  std::string_view create;  // empty: no client creates its records
  std::string_view update;
  std::string_view remove;
};

// A table not listed here is written by no client.
inline constexpr std::array<TableRights, 21> kTableRights{{
    {"suppliers", kSupplierCreate, kSupplierUpdate, kSupplierDelete},
    {"bank_accounts", kBankAccountCreate, kBankAccountUpdate, kBankAccountDelete},
    {"mills", kMillCreate, kMillUpdate, kMillDelete},
    {"perusahaan", kPerusahaanCreate, kPerusahaanUpdate, kPerusahaanDelete},
    // Deduction types have no menu entry; they are master data like the rest.
    {"jenis_potongans", kMasterManage, kMasterManage, kMasterManage},
    {"harga_tbs", kHargaTbsCreate, kHargaTbsUpdate, kHargaTbsDelete},
    {"harga_brondolan", kHargaBrondolanCreate, kHargaBrondolanUpdate, kHargaBrondolanDelete},
    {"harga_berat_mentah", kHargaBeratMentahCreate, kHargaBeratMentahUpdate, kHargaBeratMentahDelete},
    // The mills' tax rates share the TBS price rights.
    {"mill_pajak_rates", kHargaTbsCreate, kHargaTbsUpdate, kHargaTbsDelete},
    // A supplier's own accounts are part of the supplier.
    {"supplier_bank_accounts", kSupplierUpdate, kSupplierUpdate, kSupplierUpdate},
    {"kredits", kNotaPay, kNotaPay, kNotaPay},
    {"notas", kNotaCreate, kNotaUpdate, kNotaDelete},
    // Deliveries entered in bulk while offline wait as one queued entry.
    {"reflas_bulk", kReflasCreate, "", ""},
    // A delivery is created in bulk (above); one alone is only corrected offline.
    {"reflas", kReflasCreate, kReflasUpdate, kReflasDelete},
    {"berita_acaras", kBaCreate, kBaCreate, ""},
    {"invoices", kBaReconcile, kBaReconcile, ""},
    {"pembayaran_mill_manual", kBaRead, kBaRead, ""},
    {"kategori_alokasi_modal", kKasKategori, kKasKategori, kKasKategori},
    {"kategori_transaksis", kPembukuanKategori, kPembukuanKategori, kPembukuanKategori},
    // A remainder is only lowered; the daily return's capital entries are its only creates.
    {"transaksi_history", "", kKasEditHistory, ""},
    {"modal", kKasAllocate, "", ""},
}};

// The right, or nothing when no client makes that write.
constexpr std::optional<std::string_view> right_for(std::string_view table, Action action) {
  for (const auto& t : kTableRights) {
    if (t.table != table) continue;
    const std::string_view r = action == Action::Create ? t.create : action == Action::Update ? t.update : t.remove;
    if (r.empty()) return std::nullopt;
    return r;
  }
  return std::nullopt;
}

// The queue's operation words: "INSERT", "UPDATE", "DELETE".
constexpr std::optional<Action> action_of_operation(std::string_view operation) {
  if (operation == "INSERT") return Action::Create;
  if (operation == "UPDATE") return Action::Update;
  if (operation == "DELETE") return Action::Delete;
  return std::nullopt;
}

}  // namespace cvv::application::permissions
