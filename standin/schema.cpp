#include "schema.hpp"

#include <set>
#include <sstream>
#include <string>

namespace standin {

namespace {

// One line per table: the column names separated by blanks, ":I" for INTEGER and ":R" for REAL
// (TEXT otherwise). `id` is always the text primary key; the audit and cache columns that a line
// leaves out are appended, so a new table needs only its own fields here.
struct TableSpec {
  const char* table;
  const char* columns;
};

constexpr TableSpec kTables[] = {
    {"perusahaan",
     "id nama email alamat kontak_pic no_hp is_active:I is_synced:I last_fetched_at created_by created_by_nama "
     "updated_by updated_by_nama deleted_at"},
    {"mills", "kode nama alamat kontak_pic pt_id is_active:I"},
    {"suppliers",
     "id nama alamat no_hp no_rekening nama_bank nama_rekening total_kredit_aktif:I is_active:I "
     "supplier_default_insentif created_by created_by_nama updated_by updated_by_nama deleted_at"},
    {"supplier_default_insentif", "supplier_id mill_id mill_kode mill_nama insentif_tipe default_insentif_harga:I"},
    {"supplier_bank_accounts", "supplier_id bank_account_id is_primary:I is_active:I"},
    {"bank_accounts", "nama_bank no_rekening atas_nama is_active:I"},
    {"notas",
     "id no_nota tanggal_nota supplier_id total_nilai_reflas:I total_potongan:I total_terbayar:I status "
     "required_approvals:I is_offline_payment:I needs_verification:I offline_payment_at verified_after_offline:I "
     "verified_at foto_nota is_synced:I last_fetched_at created_by created_by_nama updated_by updated_by_nama "
     "deleted_at"},
    {"nota_approvals", "nota_id urutan:I user_id status catatan approved_at"},
    {"reflas",
     "id no_reflas tanggal_reflas tanggal_input mill_id mill_kode mill_nama pt_id pt_nama harga_kontrak_mill:I "
     "supplier_id supplier_nama supir no_polisi jenis bruto:I berat_mentah:I berat_masak:I grading_persen:R "
     "grading_kg:I netto:I harga_tbs:I insentif_harga:I harga_brondolan:I harga_berat_mentah:I berat_brondolan:I "
     "nilai_reflas:I no_surat_jalan foto_reflas foto_surat_jalan status nota_id is_rekonsiliasi:I berita_acara_id "
     "tanggal_rekonsiliasi paid_by_mill:I tanggal_paid_by_mill paid_to_supplier:I tanggal_paid_to_supplier "
     "invoice_id created_by created_by_nama updated_by updated_by_nama deleted_at is_synced:I last_fetched_at"},
    {"harga_tbs", "mill_id tanggal harga_kontrak:I harga_ke_supplier:I"},
    {"harga_brondolan", "mill_id tanggal harga_kontrak:I harga_ke_supplier:I"},
    {"harga_berat_mentah", "mill_id tanggal harga_kontrak:I harga_ke_supplier:I"},
    {"transaksi_history",
     "id tanggal kategori_alokasi_modal_id jenis jumlah:I sisa:I realisasi:I ignore_koreksi:I keterangan "
     "created_by created_by_nama updated_by updated_by_nama deleted_at created_at updated_at referensi_id "
     "referensi_type metode_bayar debit:I kredit:I saldo:I no_bukti kategori_transaksi_id bukti_file is_synced:I "
     "last_fetched_at"},
    {"kategori_alokasi_modal", "kode nama keterangan is_active:I"},
    {"berita_acaras",
     "pt_id mill_id mill periode_awal periode_akhir tanggal_terima status_rekonsiliasi status_pembayaran "
     "invoice_id invoice total_netto:I dpp:I ppn:I pph:I ppn_percent:R pph_percent:R total_tagihan:I "
     "pembayaran_diterima:R tanggal_pembayaran selisih:R keterangan_selisih file_bukti_tf"},
};

constexpr const char* kCommon[] = {"created_by", "created_by_nama", "updated_by", "updated_by_nama", "created_at",
                                   "updated_at", "deleted_at", "is_synced:I", "last_fetched_at"};

nlohmann::json column(const std::string& spec) {
  auto colon = spec.find(':');
  std::string name = spec.substr(0, colon);
  std::string type = "TEXT";
  if (colon != std::string::npos) type = spec.substr(colon + 1) == "I" ? "INTEGER" : "REAL";
  return {{"name", name}, {"type", type}, {"primaryKey", name == "id"}};
}

}  // namespace

nlohmann::json schema_manifest() {
  nlohmann::json tables = nlohmann::json::array();
  for (const auto& t : kTables) {
    nlohmann::json columns = nlohmann::json::array();
    std::set<std::string> seen;
    auto add = [&](const std::string& spec) {
      auto c = column(spec);
      if (seen.insert(c["name"].get<std::string>()).second) columns.push_back(std::move(c));
    };
    add("id");
    std::istringstream in(t.columns);
    for (std::string spec; in >> spec;) add(spec);
    for (const char* spec : kCommon) add(spec);
    tables.push_back({{"table", t.table}, {"columns", std::move(columns)}});
  }
  return tables;
}

}  // namespace standin
