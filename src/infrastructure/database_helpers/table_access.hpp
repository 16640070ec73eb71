// Whole-record access to local tables: the upsert of one record and the filtered read.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/database_helpers/company_lookup.hpp"
#include "support/error.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::db {

// What a read keeps beyond its equality filters: the days of a table with a date column
// (inclusive, compared on the date part) and one page of the rows.
struct ReadBounds {
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  std::optional<std::uint64_t> limit;
  std::uint64_t offset = 0;
};

// Live rows of one table, by id and camelCase equality filters, newest first (a table with a
// date column: newest day first, then newest created).
Result<Rows> db_get_from_table_internal(Pool& store, std::string_view table, std::optional<std::string> id,
                                        const std::optional<json::Json>& filters, const ReadBounds& bounds = {});
Result<Rows> db_get_from_table_internal(Connection& c, std::string_view table, std::optional<std::string> id,
                                        const std::optional<json::Json>& filters, const ReadBounds& bounds = {});

// Upserts one record (on the table's conflict key) with the audit columns of the signed-in user,
// and answers the stored row. With skip_sync_queue false the change and its queue row are
// written in one transaction; a mill's company is then looked up before it opens, on the server
// only when `lookup` gives one.
Result<json::Json> db_save_to_table_internal(Pool& store, std::string_view table, json::Json record,
                                             bool skip_sync_queue, CompanyLookup lookup = CompanyLookup::local_only());
// The same upsert on a connection the caller holds, e.g. inside its with_transaction; the
// caller's transaction then keeps the change and its queue row together. The server is never
// asked from here while a transaction is open.
Result<json::Json> db_save_to_table_internal(Connection& c, std::string_view table, json::Json record,
                                             bool skip_sync_queue = true,
                                             CompanyLookup lookup = CompanyLookup::local_only());

// The audit values of one write: now, and the signed-in user's id and name ("system" when none).
struct Audit {
  std::string now;
  std::string user_id;
  std::string user_name;
};
Audit audit_values(Connection& c);
// `created_by`/`created_by_nama` when the record has no such key (null counts as present);
// `updated_by`/`updated_by_nama` always.
void stamp_audit(json::Json& record, const Audit& audit);

// The upsert of one prepared record (keys = columns, audit columns set): its columns in key
// order, `created_at`/`updated_at` set to now on insert, and on a conflict of `conflict` every
// column but the creation ones replaced.
struct Upsert {
  std::string sql;
  Params params;
};
Upsert upsert_statement(std::string_view table, const json::Json& record, std::string_view conflict,
                        const std::string& now);

// ---- table-specific rules ----------------------------------------------------------------------
// A rule adapts the working copy of one table's records at one point of the upsert. Rules never
// make the save fail; they run on the save's own connection.
enum class SaveStage {
  BeforeMapping,  // keys as the caller gave them
  AfterMapping,   // keys in snake_case
  AfterId,        // columns filtered, the record id and the audit values known
};

struct SaveContext {
  Connection& conn;
  CompanyLookup company_lookup;
  std::string_view table;
  json::Json& record;                 // the working copy (an object)
  const std::string* record_id;       // AfterId only
  std::vector<std::string>* columns;  // AfterId only: the table's columns; a rule that adds a column adds it here
};

using SaveRule = std::function<void(SaveContext&)>;

// Adds a rule for one table at one stage; rules of a stage run in the order they were added.
void add_save_rule(SaveStage stage, std::string table, SaveRule rule);

}  // namespace cvv::db
