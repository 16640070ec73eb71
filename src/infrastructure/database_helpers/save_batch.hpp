// Many records upserted on one connection inside the caller's transaction, as a list from the
// server is cached.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/database_helpers/company_lookup.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "support/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvv::db {

// The table's columns and the signed-in user are read once for the batch, each statement is
// prepared once, and the stored rows are not read back: each save is that of
// db_save_to_table_internal(c, table, record, true, lookup) without its answer. Lives only as
// long as the caller's transaction, in which nothing else changes the schema or the user.
class SaveBatch {
 public:
  SaveBatch(Connection& c, std::string_view table) : c_(c), table_(table) {}
  Result<void> save(json::Json record, CompanyLookup lookup = CompanyLookup::local_only());

  // What the save would otherwise read for each record.
  const std::vector<std::string>& columns();
  const std::pair<std::string, std::string>& user();  // id, name
  UnsentChanges& unsent() { return unsent_; }

 private:
  Connection& c_;
  std::string table_;
  std::optional<std::vector<std::string>> columns_;
  std::optional<std::pair<std::string, std::string>> user_;
  UnsentChanges unsent_;
};

}  // namespace cvv::db
