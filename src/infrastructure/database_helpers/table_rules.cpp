#include "infrastructure/database_helpers/table_rules.hpp"

#include "infrastructure/database_helpers/company_lookup.hpp"

#include "infrastructure/api/client.hpp"
#include "infrastructure/database_helpers/company_cache.hpp"
#include "infrastructure/database_helpers/manifest.hpp"
#include "infrastructure/database_helpers/sql_helpers.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace cvv::db {

namespace {

using Columns = std::vector<std::string_view>;

// The columns each of these tables keeps from a record; everything else the server sends
// (embedded objects, computed totals) stays out of the local row.
const Columns kPerusahaanColumns{
    "id", "nama", "email", "alamat", "kontak_pic", "no_hp", "is_active", "is_synced", "last_fetched_at",
    "created_by", "created_by_nama", "updated_by", "updated_by_nama", "deleted_at"};

const Columns kSuppliersColumns{
    "id", "nama", "alamat", "no_hp", "no_rekening", "nama_bank", "nama_rekening", "total_kredit_aktif",
    "is_active", "supplier_default_insentif", "created_by", "created_by_nama", "updated_by",
    "updated_by_nama", "deleted_at"};

const Columns kTransaksiHistoryColumns{
    "id", "tanggal", "kategori_alokasi_modal_id", "jenis", "jumlah", "sisa", "realisasi", "ignore_koreksi",
    "keterangan", "created_by", "created_by_nama", "updated_by", "updated_by_nama", "deleted_at",
    "created_at", "updated_at", "referensi_id", "referensi_type", "metode_bayar", "debit", "kredit", "saldo",
    "no_bukti", "kategori_transaksi_id", "bukti_file", "is_synced", "last_fetched_at"};

const Columns kReflasColumns{
    "id", "no_reflas", "tanggal_reflas", "tanggal_input", "mill_id", "mill_kode", "mill_nama", "pt_id",
    "pt_nama", "harga_kontrak_mill", "supplier_id", "supplier_nama", "supir", "no_polisi", "jenis", "bruto",
    "berat_mentah", "berat_masak", "grading_persen", "grading_kg", "netto", "harga_tbs", "insentif_harga",
    "harga_brondolan", "harga_berat_mentah", "berat_brondolan", "nilai_reflas", "no_surat_jalan",
    "foto_reflas", "foto_surat_jalan", "status", "nota_id", "is_rekonsiliasi", "berita_acara_id",
    "tanggal_rekonsiliasi", "paid_by_mill", "tanggal_paid_by_mill", "paid_to_supplier",
    "tanggal_paid_to_supplier", "invoice_id", "created_by", "created_by_nama", "updated_by",
    "updated_by_nama", "deleted_at", "is_synced", "last_fetched_at"};

const Columns kNotasColumns{
    "id", "no_nota", "tanggal_nota", "supplier_id", "total_nilai_reflas", "total_potongan", "total_terbayar",
    "status", "required_approvals", "is_offline_payment", "needs_verification", "offline_payment_at",
    "verified_after_offline", "verified_at", "foto_nota", "is_synced", "last_fetched_at", "created_by",
    "created_by_nama", "updated_by", "updated_by_nama", "deleted_at"};

void keep_only(json::Json& record, const Columns& keep) {
  for (auto it = record.begin(); it != record.end();) {
    if (std::find(keep.begin(), keep.end(), it.key()) != keep.end())
      ++it;
    else
      it = record.erase(it);
  }
}

const json::Json* text_id_of(const json::Json& holder, std::string_view key) {
  auto it = holder.find(key);
  if (it == holder.end() || !it->is_object()) return nullptr;
  auto id = it->find("id");
  return id != it->end() && id->is_string() ? &*id : nullptr;
}

void clean_berita_acara(json::Json& record) {
  record.erase("items");
  record.erase("Items");
  record.erase("mills");
  for (const char* key : {"mill", "invoice"})
    if (auto it = record.find(key); it != record.end() && it->is_object()) *it = it->dump();
}

}  // namespace

void keep_company_columns(json::Json& record) { keep_only(record, kPerusahaanColumns); }

// A nota that names its supplier only inside an embedded object still gets its supplier id.
void lift_nota_supplier_id(json::Json& record) {
  if (record.contains("supplierId") || record.contains("supplier_id")) return;
  if (auto embed = record.find("_embed"); embed != record.end() && embed->is_object()) {
    if (const auto* id = text_id_of(*embed, "supplier")) {
      record["supplierId"] = *id;
      return;
    }
  }
  if (const auto* id = text_id_of(record, "supplier")) record["supplierId"] = *id;
}

// A photo given as anything but a path clears the stored one; a record that does not speak
// of the photo at all leaves the stored photo alone (partial saves must not wipe it).
void normalise_nota_photo(json::Json& record) {
  const json::Json* value = nullptr;
  if (auto it = record.find("fotoNota"); it != record.end())
    value = &*it;
  else if (auto it2 = record.find("foto_nota"); it2 != record.end())
    value = &*it2;
  if (!value) return;
  if (value->is_string() && !value->get_ref<const std::string&>().empty()) return;
  record.erase("fotoNota");
  record.erase("foto_nota");
  record["foto_nota"] = nullptr;
}


void ensure_reflas_harga_berat_mentah_column(Connection& c) {
  auto rows = db_select_helper(c, "PRAGMA table_info(reflas)", {});
  if (!rows) return;
  for (const auto& row : *rows)
    if (auto name = row.find("name"); name != row.end() && name->is_string() && *name == "harga_berat_mentah") return;
  // Without a reflas table there is nothing to widen (the ALTER would fail as well).
  if (rows->empty()) return;
  if (db_execute_helper(c, "ALTER TABLE reflas ADD COLUMN harga_berat_mentah INTEGER", {})) {
    // the schema step's remembered column lists no longer hold for reflas
    clear_local_column_cache();
    log::Logger{"DB-MIGRATE"}.err("✅ Added column reflas.harga_berat_mentah for API cache");
  }
}

void ensure_mill_company_cached(Connection& c, const json::Json& record, std::string_view tag) {
  if (!record.is_object()) return;
  auto it = record.find("ptId");
  if (it == record.end()) it = record.find("pt_id");
  if (it == record.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return;
  const std::string pt_id = it->get<std::string>();

  auto found = db_select_helper(c, "SELECT id FROM perusahaan WHERE id = ? AND deleted_at IS NULL LIMIT 1",
                                {json::Json(pt_id)});
  if (!found || !found->empty()) return;

  // The mill keeps its company id whatever happens here: clearing it would reach the server
  // with the next push of the mill.
  if (g_company_lookup == CompanyLookup::LocalOnly) return;
  const log::Logger lg{tag};
  if (g_company_lookup == CompanyLookup::Offline || !network_service::is_online()) {
    lg.err("⚠️ perusahaan {} not found (offline mode), keeping pt_id for mill", pt_id);
    return;
  }
  auto answer = api::get_api_client()->get("/perusahaan/" + percent::encode(pt_id));
  if (!answer) {
    lg.err("⚠️ perusahaan {} not found in API ({}), keeping pt_id for mill", pt_id, answer.error().text);
    return;
  }
  if (!answer->data || !answer->data->is_object()) return;
  if (auto saved = save_perusahaan_from_api_cache(c, *answer->data))
    lg.err("✅ Fetched and cached perusahaan {} from API", pt_id);
  else
    lg.err("⚠️ Failed to cache perusahaan {}: {}", pt_id, saved.error());
}

void install_table_save_rules() {
  static std::once_flag once;
  std::call_once(once, [] {
    add_save_rule(SaveStage::BeforeMapping, "notas", [](SaveContext& ctx) { lift_nota_supplier_id(ctx.record); });
    // Runs before the upsert reads the table's columns, so a column added here is written
    // in the same save.
    add_save_rule(SaveStage::BeforeMapping, "reflas",
                  [](SaveContext& ctx) { ensure_reflas_harga_berat_mentah_column(ctx.conn); });
    add_save_rule(SaveStage::BeforeMapping, "mills", [](SaveContext& ctx) {
      ctx.record.erase("ptNama");
      ctx.record.erase("pt_nama");
      ensure_mill_company_cached(ctx.conn, ctx.record, "DB-SAVE-UPSERT");
    });

    add_save_rule(SaveStage::AfterMapping, "perusahaan",
                  [](SaveContext& ctx) { keep_company_columns(ctx.record); });
    add_save_rule(SaveStage::AfterMapping, "suppliers",
                  [](SaveContext& ctx) { keep_only(ctx.record, kSuppliersColumns); });
    add_save_rule(SaveStage::AfterMapping, "transaksi_history",
                  [](SaveContext& ctx) { keep_only(ctx.record, kTransaksiHistoryColumns); });
    add_save_rule(SaveStage::AfterMapping, "berita_acaras", [](SaveContext& ctx) { clean_berita_acara(ctx.record); });

    add_save_rule(SaveStage::AfterId, "reflas", [](SaveContext& ctx) { keep_only(ctx.record, kReflasColumns); });
    add_save_rule(SaveStage::AfterId, "notas", [](SaveContext& ctx) {
      normalise_nota_photo(ctx.record);
      keep_only(ctx.record, kNotasColumns);
    });
  });
}

}  // namespace cvv::db
