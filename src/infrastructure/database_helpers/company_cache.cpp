#include "infrastructure/database_helpers/company_cache.hpp"

#include "infrastructure/database_helpers/field_names.hpp"
#include "infrastructure/database_helpers/sql_helpers.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace cvv::db {

namespace {

// What a stored company keeps; the time stamps are those of the local write.
constexpr std::array<std::string_view, 14> kCompanyColumns{
    "id",        "nama",           "email",      "alamat",          "kontak_pic",
    "no_hp",     "is_active",      "is_synced",  "last_fetched_at", "created_by",
    "created_by_nama", "updated_by", "updated_by_nama", "deleted_at"};

bool is_company_column(std::string_view key) {
  return std::find(kCompanyColumns.begin(), kCompanyColumns.end(), key) != kCompanyColumns.end();
}

std::string current_username(Connection& c) {
  auto rows = db_select_helper(c, "SELECT value FROM settings WHERE key = 'current_username' LIMIT 1", {});
  if (rows && !rows->empty() && (*rows)[0]["value"].is_string()) return (*rows)[0]["value"].get<std::string>();
  return "system";
}

}  // namespace

std::expected<void, std::string> save_perusahaan_from_api_cache(Connection& c, json::Json record) {
  if (!record.is_object()) return std::unexpected(std::string("ID is required"));
  record.erase("_embed");
  record.erase("_embedded");
  map_field_names(record, "perusahaan");
  for (auto it = record.begin(); it != record.end();) {
    if (is_company_column(it.key()))
      ++it;
    else
      it = record.erase(it);
  }
  auto id = record.find("id");
  if (id == record.end() || !id->is_string()) return std::unexpected(std::string("ID is required"));

  const std::string now = time::rfc3339(clock().now());
  const std::string user_id = get_sync_context(c).user_id;
  const std::string user_name = current_username(c);
  if (!record.contains("created_by")) record["created_by"] = user_id;
  if (!record.contains("created_by_nama")) record["created_by_nama"] = user_name;
  record["updated_by"] = user_id;
  record["updated_by_nama"] = user_name;

  const auto [sql, params] = upsert_statement("perusahaan", record, "id", now);
  if (auto r = db_execute_helper(c, sql, params); !r) return std::unexpected("Failed to save perusahaan: " + r.error());
  return {};
}

std::expected<void, std::string> save_perusahaan_from_api_cache(shell::AppHandle app, json::Json record) {
  auto lease = connection(app);
  if (!lease) return std::unexpected("Failed to save perusahaan: " + lease.error());
  return save_perusahaan_from_api_cache(**lease, std::move(record));
}

}  // namespace cvv::db
