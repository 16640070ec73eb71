#include "infrastructure/database_helpers/company_cache.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/database_helpers/table_rules.hpp"

namespace cvv::db {

std::expected<void, std::string> save_perusahaan_from_api_cache(Connection& c, json::Json record) {
  if (!record.is_object()) return std::unexpected(std::string("ID is required"));
  record.erase("_embed");
  record.erase("_embedded");
  map_field_names(record, "perusahaan");
  keep_company_columns(record);
  auto id = record.find("id");
  if (id == record.end() || !id->is_string()) return std::unexpected(std::string("ID is required"));

  const Audit audit = audit_values(c);
  stamp_audit(record, audit);
  const auto [sql, params] = upsert_statement("perusahaan", record, "id", audit.now);
  if (auto r = db_execute_helper(c, sql, params); !r) return std::unexpected("Failed to save perusahaan: " + r.error());
  return {};
}

std::expected<void, std::string> save_perusahaan_from_api_cache(Pool& store, json::Json record) {
  auto lease = store.acquire();
  if (!lease) return std::unexpected("Failed to save perusahaan: " + lease.error());
  return save_perusahaan_from_api_cache(**lease, std::move(record));
}

}  // namespace cvv::db
