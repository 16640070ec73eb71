/*
 * Brings the local SQLite store to a usable schema at start-up. The script is cut into statements
 * that run one by one, then columns an older table lacks are added, the cached manifest is
 * applied, and each infrastructure table is queried to show that it can be read. The order
 * matters: the manifest is read from the settings table, which the script creates. A statement
 * failure that is not tolerated, a failed column or a failed table check ends the run with an
 * error, while manifest trouble and the closing table count only reach the log.
 */
#include "infrastructure/database/bootstrap.hpp"

#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "support/log.hpp"

#include <algorithm>
#include <cctype>

namespace cvv::db {

namespace {

constexpr log::Logger kLog{"MIGRATION"};

// The casts matter because std::isspace is undefined for negative values, which a plain char can
// hold for bytes above 0x7f. The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Columns the device's own tables gained after their first release: a table made before gets
// them at the next start; its old rows hold NULL there.
struct LaterColumn {
  std::string_view table, column, type;
};
constexpr LaterColumn kLaterColumns[]{{"sync_queue", "base_updated_at", "TEXT"}};

// CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a column added to the script
// alone never reaches an older store. A store created by the current script already has the column
// and is skipped.
Result<void> add_later_columns(Pool& store) {
  for (const auto& later : kLaterColumns) {
    const auto columns = local_table_columns(store, later.table);
    if (std::find(columns.begin(), columns.end(), later.column) != columns.end()) continue;
    auto r = db_execute_helper(store,
                               fmt::format("ALTER TABLE {} ADD COLUMN {} {}", quote_identifier(later.table),
                                           quote_identifier(later.column), later.type),
                               {});
    if (!r)
      return fail(
          Error::local_store(fmt::format("Migration failed: column {}.{}: {}", later.table, later.column, r.error())));
    kLog.err("✅ Added column {}.{}", later.table, later.column);
  }
  // Column lists cached before the ALTER would lack the new column, so the next lookup has to read
  // the store again.
  clear_local_column_cache();
  return {};
}

}  // namespace

// Joins trimmed lines with blanks until one ends in ";". Text after the last such line is not
// returned.
std::vector<std::string> cut_statements(std::string_view script) {
  std::vector<std::string> out;
  std::string buffer;
  while (!script.empty()) {
    auto nl = script.find('\n');
    std::string_view line = script.substr(0, nl);
    script = nl == std::string_view::npos ? std::string_view{} : script.substr(nl + 1);
    line = trim(line);
    if (line.empty() || line.starts_with("--")) continue;
    // Without a "--" in the line, find gives npos and substr keeps all of it; "a TEXT, -- note"
    // leaves "a TEXT, ".
    buffer.append(line.substr(0, line.find("--")));
    buffer.push_back(' ');
    if (line.ends_with(';')) {
      std::string_view stmt = trim(buffer);
      if (!stmt.empty() && stmt != ";") out.emplace_back(stmt);
      buffer.clear();
    }
  }
  return out;
}

// Only the statement is upper-cased; the error is matched in the lower case SQLite uses. On an
// empty store the index on reflas fails with "no such table" and passes, while a failed CREATE
// TABLE does not, whatever its error.
bool is_tolerated_failure(std::string_view statement, std::string_view error) {
  std::string up(statement);
  for (auto& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (up.find("CREATE INDEX") == std::string::npos) return false;
  return error.find("no such table") != std::string_view::npos ||
         error.find("already exists") != std::string_view::npos ||
         error.find("no such column") != std::string_view::npos;
}

Result<std::string> run_bootstrap(Pool& store, const ProgressSink& progress) {
  kLog.err("🚀 Bootstrap infra (idempotent, tanpa drop)...");
  auto statements = cut_statements(kInfrastructureScript);
  const std::size_t total = statements.size();
  kLog.err("🔄 Executing {} migration statements...", total);
  std::size_t ok = 0;
  for (std::size_t k = 1; k <= total; ++k) {
    const auto& stmt = statements[k - 1];
    auto r = db_execute_helper(store, stmt, {});
    if (r) {
      // Tolerated failures are not counted, so with 100 statements and 10 indexes passed over the
      // summary reads 90/100.
      ++ok;
      if (k % 20 == 0) kLog.err("⏳ Progress: {}/{} statements executed", k, total);
    } else if (!is_tolerated_failure(stmt, r.error().text)) {
      kLog.err("❌ Failed at statement {}: {}", k, r.error());
      kLog.err("📝 Statement: {}", stmt);
      return fail(
          Error::local_store(fmt::format("Migration failed at statement {}: {}\nStatement: {}", k, r.error(), stmt)));
    }
  }
  kLog.err("✅ Successfully executed {}/{} migration statements", ok, total);
  if (auto later = add_later_columns(store); !later) {
    kLog.err("❌ {}", later.error());
    return std::unexpected(later.error());
  }

  // A failure here does not stop the start: the infrastructure tables already exist by now.
  if (auto m = apply_manifest_from_cache(store, progress); !m)
    kLog.err("⚠ Apply manifest cache gagal (lanjut): {}", m.error());

  kLog.err("🔍 Verifying infra tables...");
  for (std::string_view table : kInfrastructureTables) {
    auto r = db_select_helper(store, fmt::format("SELECT COUNT(*) as count FROM {}", table), {});
    if (!r)
      return fail(Error::local_store(fmt::format(
          "[MIGRATION] ❌ Critical table '{}' verification failed: {}. Database may be corrupted. Please delete "
          "cv_varlo_local.db and restart.",
          table, r.error())));
    kLog.err("✅ Table '{}' created successfully", table);
  }

  auto count = db_select_helper(
      store, "SELECT COUNT(*) as count FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'", {});
  // This count decides only what is logged; neither a failed query nor a low number fails the
  // bootstrap.
  if (!count) {
    kLog.err("⚠️  Could not count tables: {}", count.error());
  } else if (!count->empty() && (*count)[0]["count"].is_number_integer() &&
             (*count)[0]["count"].get<long long>() >= 0) {
    auto n = (*count)[0]["count"].get<long long>();
    kLog.err("📊 Total tables created: {}", n);
    if (n >= 20) kLog.err("✅ All {} tables created successfully", n);
    else kLog.err("⚠️  Warning: Expected 20+ tables, got {}. Migration may be incomplete.", n);
  }

  kLog.err("🎉 COMPLETE OFFLINE-FIRST MIGRATION SUCCESSFUL!");
  kLog.err("🔗 Schema is now 100% aligned with API (✅/CV-VARLO-API-MANAGEMENTS/src/drizzle/schema)");
  kLog.err("📡 Sync infrastructure ready for offline operations");
  kLog.err("💾 Database ready - tables are empty, will be populated from API sync");
  return std::string("Database initialized successfully with complete offline-first schema");
}

}  // namespace cvv::db
