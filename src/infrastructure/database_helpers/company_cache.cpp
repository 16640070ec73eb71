/*
 * Upserts one server company record into `perusahaan` by its id; the pool form only borrows a
 * connection and passes the record to the connection form, which does the work.
 */
#include "infrastructure/database_helpers/company_cache.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/database_helpers/table_rules.hpp"

namespace cvv::db {

Result<void> save_perusahaan_from_api_cache(Connection& c, json::Json record) {
  if (!record.is_object()) return fail(Error::id_required());
  record.erase("_embed");
  record.erase("_embedded");
  map_field_names(record, "perusahaan");
  keep_company_columns(record);
  auto id = record.find("id");
  // Looked up after the field names are mapped, on the record the upsert will use; a numeric id
  // such as 7 is refused, not converted.
  if (id == record.end() || !id->is_string()) return fail(Error::id_required());

  const Audit audit = audit_values(c);
  stamp_audit(record, audit);
  // The same `audit` stamps the record and supplies the upsert's time, so the two cannot differ.
  const auto [sql, params] = upsert_statement("perusahaan", record, "id", audit.now);
  if (auto r = db_execute_helper(c, sql, params); !r) return fail(r.error().prefixed("Failed to save perusahaan: "));
  return {};
}

Result<void> save_perusahaan_from_api_cache(Pool& store, json::Json record) {
  auto lease = store.acquire();
  if (!lease) return fail(lease.error().prefixed("Failed to save perusahaan: "));
  return save_perusahaan_from_api_cache(**lease, std::move(record));
}

}  // namespace cvv::db
