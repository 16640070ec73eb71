#include "infrastructure/database/tables.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace cvv::db {

namespace {

// The columns each of these tables keeps from a record; everything else the server sends
// (embedded objects, computed totals) stays out of the local row.
constexpr std::string_view kPerusahaanColumns[]{"id",
                                                "nama",
                                                "email",
                                                "alamat",
                                                "kontak_pic",
                                                "no_hp",
                                                "is_active",
                                                "is_synced",
                                                "last_fetched_at",
                                                "created_by",
                                                "created_by_nama",
                                                "updated_by",
                                                "updated_by_nama",
                                                "deleted_at"};

constexpr std::string_view kSuppliersColumns[]{"id",
                                               "nama",
                                               "alamat",
                                               "no_hp",
                                               "no_rekening",
                                               "nama_bank",
                                               "nama_rekening",
                                               "total_kredit_aktif",
                                               "is_active",
                                               "supplier_default_insentif",
                                               "created_by",
                                               "created_by_nama",
                                               "updated_by",
                                               "updated_by_nama",
                                               "deleted_at"};

constexpr std::string_view kTransaksiHistoryColumns[]{"id",
                                                      "tanggal",
                                                      "kategori_alokasi_modal_id",
                                                      "jenis",
                                                      "jumlah",
                                                      "sisa",
                                                      "realisasi",
                                                      "ignore_koreksi",
                                                      "keterangan",
                                                      "created_by",
                                                      "created_by_nama",
                                                      "updated_by",
                                                      "updated_by_nama",
                                                      "deleted_at",
                                                      "created_at",
                                                      "updated_at",
                                                      "referensi_id",
                                                      "referensi_type",
                                                      "metode_bayar",
                                                      "debit",
                                                      "kredit",
                                                      "saldo",
                                                      "no_bukti",
                                                      "kategori_transaksi_id",
                                                      "bukti_file",
                                                      "is_synced",
                                                      "last_fetched_at"};

constexpr std::string_view kReflasColumns[]{"id",
                                            "no_reflas",
                                            "tanggal_reflas",
                                            "tanggal_input",
                                            "mill_id",
                                            "mill_kode",
                                            "mill_nama",
                                            "pt_id",
                                            "pt_nama",
                                            "harga_kontrak_mill",
                                            "supplier_id",
                                            "supplier_nama",
                                            "supir",
                                            "no_polisi",
                                            "jenis",
                                            "bruto",
                                            "berat_mentah",
                                            "berat_masak",
                                            "grading_persen",
                                            "grading_kg",
                                            "netto",
                                            "harga_tbs",
                                            "insentif_harga",
                                            "harga_brondolan",
                                            "harga_berat_mentah",
                                            "berat_brondolan",
                                            "nilai_reflas",
                                            "no_surat_jalan",
                                            "foto_reflas",
                                            "foto_surat_jalan",
                                            "status",
                                            "nota_id",
                                            "is_rekonsiliasi",
                                            "berita_acara_id",
                                            "tanggal_rekonsiliasi",
                                            "paid_by_mill",
                                            "tanggal_paid_by_mill",
                                            "paid_to_supplier",
                                            "tanggal_paid_to_supplier",
                                            "invoice_id",
                                            "created_by",
                                            "created_by_nama",
                                            "updated_by",
                                            "updated_by_nama",
                                            "deleted_at",
                                            "is_synced",
                                            "last_fetched_at"};

constexpr std::string_view kNotasColumns[]{"id",
                                           "no_nota",
                                           "tanggal_nota",
                                           "supplier_id",
                                           "total_nilai_reflas",
                                           "total_potongan",
                                           "total_terbayar",
                                           "total_harus_bayar",
                                           "sisa_belum_bayar",
                                           "status",
                                           "required_approvals",
                                           "is_offline_payment",
                                           "needs_verification",
                                           "offline_payment_at",
                                           "verified_after_offline",
                                           "verified_at",
                                           "foto_nota",
                                           "is_synced",
                                           "last_fetched_at",
                                           "created_by",
                                           "created_by_nama",
                                           "updated_by",
                                           "updated_by_nama",
                                           "deleted_at"};

// A bank account that belongs to a supplier is shown with the supplier, not in the list.
constexpr std::string_view kOwnBankAccountsOnly =
    " AND NOT EXISTS (SELECT 1 FROM supplier_bank_accounts s WHERE s.bank_account_id = \"bank_accounts\".id AND "
    "s.deleted_at IS NULL)";

TableTraits business(std::string_view name) { return TableTraits{.name = name, .mapped = true}; }

TableTraits with(TableTraits t, auto&& change) {
  change(t);
  return t;
}

const std::vector<TableTraits>& registry() {
  static const std::vector<TableTraits> tables = [] {
    std::vector<TableTraits> v;
    for (std::string_view plain : {"harga_tbs",
                                   "mill_pajak_rates",
                                   "harga_brondolan",
                                   "harga_berat_mentah",
                                   "jenis_potongans",
                                   "nota_items",
                                   "potongans",
                                   "users",
                                   "nota_approvals",
                                   "pembayarans",
                                   "kredits",
                                   "pelunasan_kredits",
                                   "berita_acara_items",
                                   "pembayaran_mill_manual",
                                   "invoices",
                                   "faktur_pajaks",
                                   "kategori_transaksis",
                                   "roles",
                                   "permissions",
                                   "modal",
                                   "kategori_alokasi_modal",
                                   "supplier_bank_accounts",
                                   "supplier_default_insentif"})
      v.push_back(business(plain));
    // The server works out a credit's deducted total, remainder and status: the copy keeps its answer.
    for (auto& t : v)
      if (t.name == "kredits") t.server_copy = true;
    for (auto& t : v)
      if (t.name == "harga_tbs" || t.name == "harga_brondolan" || t.name == "harga_berat_mentah") {
        t.related = kMillNames;
        t.date_column = "tanggal";
      }
    // Price rows have master-data routes of their own on the server.
    for (auto [table, path] : {std::pair<std::string_view, std::string_view>{"harga_tbs", "/masters/harga-tbs"},
                               {"harga_brondolan", "/masters/harga-brondolan"},
                               {"mill_pajak_rates", "/masters/mill-pajak-rates"}})
      for (auto& t : v)
        if (t.name == table) {
          t.push_route = PushRoute::MasterPrice;
          t.push_path = path;
        }
    for (auto [table, column] : {std::pair<std::string_view, std::string_view>{"jenis_potongans", "jenis_potongan_id"},
                                 {"pembayarans", "pembayaran_id"},
                                 {"kredits", "kredit_id"},
                                 {"invoices", "invoice_id"},
                                 {"faktur_pajaks", "faktur_pajak_id"},
                                 {"kategori_transaksis", "kategori_transaksi_id"},
                                 {"kategori_alokasi_modal", "kategori_alokasi_modal_id"}})
      for (auto& t : v)
        if (t.name == table) t.reference_column = column;

    v.push_back(with(business("mills"), [](TableTraits& t) {
      t.adapt = kMillCompany;
      t.reference_column = "mill_id";
    }));
    v.push_back(with(business("suppliers"), [](TableTraits& t) {
      t.server_copy = true;
      t.related = kSupplierIncentives;
      t.kept_columns = kSuppliersColumns;
      t.reference_column = "supplier_id";
    }));
    v.push_back(with(business("perusahaan"), [](TableTraits& t) {
      t.kept_columns = kPerusahaanColumns;
      t.reference_column = "pt_id";
    }));
    v.push_back(with(business("bank_accounts"), [](TableTraits& t) {
      t.read_condition = kOwnBankAccountsOnly;
      t.reference_column = "bank_account_id";
    }));
    v.push_back(with(business("reflas"), [](TableTraits& t) {
      t.server_copy = true;
      t.adapt = kReflasPriceColumn;
      t.kept_columns = kReflasColumns;
      t.kept_at = KeepAt::AfterId;
      t.reference_column = "reflas_id";
    }));
    v.push_back(with(business("notas"), [](TableTraits& t) {
      t.related = kNotaSupplier | kNotaApprovals;
      t.adapt = kLiftNotaSupplier | kNotaPhoto;
      t.kept_columns = kNotasColumns;
      t.kept_at = KeepAt::AfterId;
      t.reference_column = "nota_id";
    }));
    v.push_back(with(business("berita_acaras"), [](TableTraits& t) {
      t.adapt = kBeritaAcaraLists;
      t.reference_column = "berita_acara_id";
    }));
    v.push_back(with(business("transaksi_history"), [](TableTraits& t) {
      t.adapt = kHistoryCategory;
      t.kept_columns = kTransaksiHistoryColumns;
    }));
    v.push_back(TableTraits{.name = "kas", .online_only = true});
    // Deliveries entered in bulk while offline: one queued entry, no local table.
    v.push_back(TableTraits{.name = "reflas_bulk", .push_route = PushRoute::BulkDeliveries, .queue_only = true});

    v.push_back(
        TableTraits{.name = "settings", .kind = TableKind::Infrastructure, .mapped = true, .conflict_key = "key"});
    v.push_back(TableTraits{.name = "errors", .kind = TableKind::Infrastructure, .mapped = true});
    for (std::string_view sync : {"sync_queue", "sync_metadata", "sync_records", "sync_conflicts"})
      v.push_back(TableTraits{.name = sync, .kind = TableKind::Infrastructure});
    return v;
  }();
  return tables;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

const TableTraits& table_traits(std::string_view table) {
  static const TableTraits unknown{};
  const auto& all = registry();
  auto it = std::find_if(all.begin(), all.end(), [&](const TableTraits& t) { return t.name == table; });
  return it != all.end() ? *it : unknown;
}

std::span<const TableTraits> all_table_traits() { return registry(); }

bool is_infrastructure_table(std::string_view table) {
  if (std::any_of(kInfrastructureTables.begin(), kInfrastructureTables.end(),
                  [&](std::string_view t) { return iequals(t, table); }))
    return true;
  return table.size() >= 7 && iequals(table.substr(0, 7), "sqlite_");
}

bool is_session_key(std::string_view key) {
  return key.starts_with(kOfflineKeyPrefix) ||
         std::find(kSessionKeys.begin(), kSessionKeys.end(), key) != kSessionKeys.end();
}

}  // namespace cvv::db
