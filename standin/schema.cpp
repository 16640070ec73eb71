/*
 * Turns a compact text table of column names and type codes into the JSON manifest that tells a
 * client which tables and columns to expect. schema_manifest walks kTables in order, splits each
 * line at its blanks, has column translate one spec at a time and then adds the shared columns of
 * kCommon. Nothing is kept between calls: the whole array is built anew from constants, so calls
 * need no lock and no order. A change to the manifest is normally a change to the two constant
 * tables alone.
 */
#include "schema.hpp"

#include <set>
#include <sstream>
#include <string>

namespace standin {

namespace {

// One line per table: the column names separated by blanks, each with the type the server's own
// schema declares: ":B" BOOLEAN, ":I" INTEGER, ":8" INT8 (weights in kg), ":M" DECIMAL(15,2)
// (money), ":P" DECIMAL(5,2) (percentages), ":D" DATE, ":T" TIMESTAMP, TEXT otherwise. `id` is
// always the text primary key; the audit and cache columns that a line leaves out are appended,
// so a new table needs only its own fields here.
struct TableSpec {
  // Both pointers refer to string literals, which live as long as the program, so a TableSpec owns
  // nothing and kTables can be constexpr.
  const char* table;
  const char* columns;
};

// Neighbouring literals of one entry are joined by the compiler with nothing between them, so a
// line that is continued must end in a blank before its closing quote. Without it
// "created_by_nama" and "updated_by" would melt into one column name, and no error would tell. The
// order of the entries, and of the names inside one, is the order the client receives.
constexpr TableSpec kTables[] = {
    {"perusahaan",
     "id nama email alamat kontak_pic no_hp is_active:B is_synced:B last_fetched_at:T created_by created_by_nama "
     "updated_by updated_by_nama deleted_at:T"},
    {"mills", "kode nama alamat kontak_pic pt_id is_active:B"},
    {"suppliers",
     "id nama alamat no_hp no_rekening nama_bank nama_rekening total_kredit_aktif:M is_active:B "
     "supplier_default_insentif created_by created_by_nama updated_by updated_by_nama deleted_at:T"},
    {"supplier_default_insentif", "supplier_id mill_id mill_kode mill_nama insentif_tipe default_insentif_harga:M"},
    {"supplier_bank_accounts", "supplier_id bank_account_id is_primary:B is_active:B"},
    {"bank_accounts", "nama_bank no_rekening atas_nama is_active:B"},
    {"jenis_potongans", "nama keterangan is_default:B is_active:B"},
    {"notas",
     "id no_nota tanggal_nota:D supplier_id total_nilai_reflas:M total_potongan:M total_terbayar:M total_harus_bayar:M "
     "sisa_belum_bayar:M status "
     "required_approvals:I is_offline_payment:B needs_verification:B offline_payment_at:T verified_after_offline:B "
     "verified_at:T foto_nota is_synced:B last_fetched_at:T created_by created_by_nama updated_by updated_by_nama "
     "deleted_at:T"},
    {"nota_approvals", "nota_id urutan:I user_id status catatan approved_at:T"},
    {"nota_items",
     "nota_id reflas_id no_reflas tanggal_reflas:D mill_id mill_kode supir bruto:8 grading_persen:P grading_kg:8 "
     "netto:8 harga:M harga_standar:M insentif_harga:M jumlah:M berat_masak:8 berat_mentah:8 harga_berat_mentah:M "
     "foto_reflas"},
    {"potongans", "nota_id jenis_potongan keterangan nominal:M kredit_id utang_piutang_id pembayaran_id"},
    {"pembayarans",
     "nota_id urutan:I tanggal_bayar:T jumlah_bayar:M metode_bayar keterangan bukti_transfer needs_verification:B "
     "verified_at:T"},
    {"kredits", "supplier_id tanggal_kredit:D jenis_kredit nilai_awal:M total_terpotong:M sisa:M status keterangan"},
    {"pelunasan_kredits", "kredit_id nota_id no_nota tanggal:D nominal:M"},
    {"reflas",
     "id no_reflas tanggal_reflas:D tanggal_input:D mill_id mill_kode mill_nama pt_id pt_nama harga_kontrak_mill:M "
     "supplier_id supplier_nama supir no_polisi jenis bruto:8 berat_mentah:8 berat_masak:8 grading_persen:P "
     "grading_kg:8 netto:8 harga_tbs:M insentif_harga:M harga_brondolan:M harga_berat_mentah:M berat_brondolan:8 "
     "nilai_reflas:M no_surat_jalan foto_reflas foto_surat_jalan status nota_id is_rekonsiliasi:B berita_acara_id "
     "tanggal_rekonsiliasi:D paid_by_mill:B tanggal_paid_by_mill:D paid_to_supplier:B tanggal_paid_to_supplier:D "
     "invoice_id locked_at:T locked_by created_by created_by_nama updated_by updated_by_nama deleted_at:T is_synced:B "
     "last_fetched_at:T"},
    {"harga_tbs", "mill_id tanggal:D harga_kontrak:M harga_ke_supplier:M"},
    {"harga_brondolan", "mill_id tanggal:D harga_kontrak:M harga_ke_supplier:M"},
    {"harga_berat_mentah", "mill_id tanggal:D harga_kontrak:M harga_ke_supplier:M"},
    {"mill_pajak_rates", "mill_id tanggal:D ppn_percent:P pph_percent:P"},
    {"kategori_transaksis", "kode nama tipe is_active:B"},
    {"transaksi_history",
     "id tanggal:D kategori_alokasi_modal_id jenis jumlah:M sisa:M realisasi:M ignore_koreksi:B keterangan "
     "created_by created_by_nama updated_by updated_by_nama deleted_at:T created_at:T updated_at:T referensi_id "
     "referensi_type metode_bayar debit:M kredit:M saldo:M no_bukti kategori_transaksi_id bukti_file is_synced:B "
     "last_fetched_at:T"},
    {"kategori_alokasi_modal", "kode nama keterangan is_active:B"},
    {"modal", "tanggal:D jumlah:M bank_account_id keterangan bukti sisa:M"},
    {"buku_kas",
     "tanggal:T no_bukti jenis keterangan debit:M kredit:M saldo:M kategori_transaksi_id referensi_id referensi_type"},
    // The retired cash-account movements: the table is kept, nothing fills it.
    {"transaksi_kas", "kas_id tanggal:D jenis jumlah:M keterangan"},
    {"berita_acaras",
     "pt_id mill_id mill periode_awal:D periode_akhir:D tanggal_terima:D status_rekonsiliasi status_pembayaran "
     "invoice_id invoice total_netto:8 dpp:M ppn:M pph:M ppn_percent:P pph_percent:P total_tagihan:M "
     "pembayaran_diterima:M tanggal_pembayaran:D selisih:M keterangan_selisih file_bukti_tf total_reflas:I file_ba "
     "pt_nama status_faktur_pajak"},
    {"berita_acara_items",
     "berita_acara_id mill_id no_reflas tanggal_timbang:D supir no_polisi netto:8 janjang:I urutan:I status_match "
     "reflas_id harga_kontrak:M dpp:M"},
    {"invoices",
     "berita_acara_id mill_id mill_kode mill_nama no_invoice tanggal_invoice:D status tanggal_kirim:D periode_awal:D "
     "periode_akhir:D total_netto:8 dpp:M ppn:M pph:M total_tagihan:M"},
    {"pembayaran_mill_manual", "pt_id mill_id tanggal:D jumlah:M keterangan bukti_file"},
    {"faktur_pajaks",
     "invoice_id no_faktur_pajak tanggal_faktur:D status tanggal_kirim:D file_faktur_pajak no_faktur_pajak_djp "
     "e_faktur_tanggal:D e_faktur_path total_tagihan_efaktur:M"},
    {"users", "username nama email is_active:B roles permissions"},
    {"roles", "name slug description is_active:B is_system:B permissions"},
    {"permissions", "name slug module description is_active:B"},
    {"role_permissions", "role_id permission_id"},
};

// These follow a table's own columns, in this order. A table that names one of them itself keeps
// it at its own place: perusahaan lists seven of the nine, so only created_at and updated_at are
// appended there, while mills lists none and gets all nine, 16 columns with id.
constexpr const char* kCommon[] = {"created_by",   "created_by_nama", "updated_by",  "updated_by_nama",  "created_at:T",
                                   "updated_at:T", "deleted_at:T",    "is_synced:B", "last_fetched_at:T"};

// An unknown code falls through to TEXT without an error, so a mistyped letter in kTables shows up
// only as a wrong type in the manifest.
std::string declared_type(const std::string& code) {
  if (code == "B") return "BOOLEAN";
  if (code == "I") return "INTEGER";
  if (code == "8") return "INT8";
  if (code == "M") return "DECIMAL(15,2)";
  if (code == "P") return "DECIMAL(5,2)";
  if (code == "D") return "DATE";
  if (code == "T") return "TIMESTAMP";
  return "TEXT";
}

nlohmann::json column(const std::string& spec) {
  // Splits at the first colon: "bruto:8" gives the name "bruto" and type INT8. Without a colon
  // find returns npos, substr then takes the whole spec, and the type is TEXT. Only the exact name
  // "id" becomes the primary key, so "nota_id" stays an ordinary column.
  auto colon = spec.find(':');
  std::string name = spec.substr(0, colon);
  std::string type = colon == std::string::npos ? "TEXT" : declared_type(spec.substr(colon + 1));
  return {{"name", name}, {"type", type}, {"primaryKey", name == "id"}};
}

}  // namespace

nlohmann::json schema_manifest() {
  nlohmann::json tables = nlohmann::json::array();
  for (const auto& t : kTables) {
    nlohmann::json columns = nlohmann::json::array();
    // Holds the names already written for this table. It is created anew for each table, since the
    // same name may well occur in several.
    std::set<std::string> seen;
    auto add = [&](const std::string& spec) {
      auto c = column(spec);
      // The first spec of a name decides both its position and its type; a later one is dropped
      // silently, even if its type code differs. This is what lets kTables and kCommon overlap
      // without sending a column twice.
      if (seen.insert(c["name"].get<std::string>()).second) columns.push_back(std::move(c));
    };
    // Added before the table's own line so that the key comes first even where the line leaves it
    // out; a line that does start with "id" has that entry skipped as a duplicate.
    add("id");
    std::istringstream in(t.columns);
    // Extraction with >> skips runs of blanks, so extra spacing in a line yields no empty column
    // names.
    for (std::string spec; in >> spec;) add(spec);
    for (const char* spec : kCommon) add(spec);
    // The columns are moved into the entry, so the local array must not be read after this.
    tables.push_back({{"table", t.table}, {"columns", std::move(columns)}});
  }
  return tables;
}

}  // namespace standin
