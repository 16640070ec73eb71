#include "infrastructure/database_helpers/table_rules.hpp"

#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/company_cache.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/server_link.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"

#include <algorithm>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace cvv::db {

namespace {

void keep_only(json::Json& record, std::span<const std::string_view> keep) {
  for (auto it = record.begin(); it != record.end();) {
    if (std::find(keep.begin(), keep.end(), it.key()) != keep.end()) ++it;
    else it = record.erase(it);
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

void keep_company_columns(json::Json& record) { keep_only(record, table_traits("perusahaan").kept_columns); }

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
  if (auto it = record.find("fotoNota"); it != record.end()) value = &*it;
  else if (auto it2 = record.find("foto_nota"); it2 != record.end()) value = &*it2;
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

void ensure_mill_company_cached(Connection& c, const json::Json& record, std::string_view tag, CompanyLookup lookup) {
  if (!record.is_object()) return;
  auto it = record.find("ptId");
  if (it == record.end()) it = record.find("pt_id");
  if (it == record.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return;
  const std::string pt_id = it->get<std::string>();

  auto found =
      db_select_helper(c, "SELECT id FROM perusahaan WHERE id = ? AND deleted_at IS NULL LIMIT 1", {json::Json(pt_id)});
  if (!found || !found->empty()) return;

  // The mill keeps its company id whatever happens here: clearing it would reach the server
  // with the next push of the mill.
  // A caller inside a transaction holds the write lock: the server must not be waited on there.
  using Mode = CompanyLookup::Mode;
  if (lookup.mode == Mode::Remote && (!c.healthy() || !lookup.server)) lookup = CompanyLookup::local_only();
  if (lookup.mode == Mode::LocalOnly) return;
  const log::Logger lg{tag};
  if (lookup.mode == Mode::Offline || !lookup.server->online()) {
    lg.err("⚠️ perusahaan {} not found (offline mode), keeping pt_id for mill", pt_id);
    return;
  }
  auto answer = lookup.server->api.get("/perusahaan/" + percent::encode(pt_id));
  if (!answer) {
    lg.err("⚠️ perusahaan {} not found in API ({}), keeping pt_id for mill", pt_id, answer.error().text);
    return;
  }
  if (!answer->data || !answer->data->is_object()) return;
  if (auto saved = save_perusahaan_from_api_cache(c, *answer->data))
    lg.err("✅ Fetched and cached perusahaan {} from API", pt_id);
  else lg.err("⚠️ Failed to cache perusahaan {}: {}", pt_id, saved.error());
}

void install_table_save_rules() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const TableTraits& t : all_table_traits()) {
      const std::string table(t.name);
      const auto kept = t.kept_columns;
      if (t.adapt & kLiftNotaSupplier)
        add_save_rule(SaveStage::BeforeMapping, table, [](SaveContext& ctx) { lift_nota_supplier_id(ctx.record); });
      // Runs before the upsert reads the table's columns, so a column added here is written
      // in the same save.
      if (t.adapt & kReflasPriceColumn)
        add_save_rule(SaveStage::BeforeMapping, table,
                      [](SaveContext& ctx) { ensure_reflas_harga_berat_mentah_column(ctx.conn); });
      if (t.adapt & kMillCompany)
        add_save_rule(SaveStage::BeforeMapping, table, [](SaveContext& ctx) {
          ctx.record.erase("ptNama");
          ctx.record.erase("pt_nama");
          ensure_mill_company_cached(ctx.conn, ctx.record, "DB-SAVE-UPSERT", ctx.company_lookup);
        });

      if (!kept.empty() && t.kept_at == KeepAt::AfterMapping)
        add_save_rule(SaveStage::AfterMapping, table, [kept](SaveContext& ctx) { keep_only(ctx.record, kept); });
      if (t.adapt & kBeritaAcaraLists)
        add_save_rule(SaveStage::AfterMapping, table, [](SaveContext& ctx) { clean_berita_acara(ctx.record); });

      if (t.adapt & kNotaPhoto)
        add_save_rule(SaveStage::AfterId, table, [](SaveContext& ctx) { normalise_nota_photo(ctx.record); });
      if (!kept.empty() && t.kept_at == KeepAt::AfterId)
        add_save_rule(SaveStage::AfterId, table, [kept](SaveContext& ctx) { keep_only(ctx.record, kept); });
    }
  });
}

}  // namespace cvv::db
