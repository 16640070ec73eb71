// The statement a live-rows read of one table runs (`db_get_from_table_internal`), for readers
// that step it themselves.
#pragma once

#include "infrastructure/database_helpers/table_access.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace cvv::db {

struct TableRead {
  std::string sql;
  Params params;
};
Result<TableRead> table_read(Connection& c, std::string_view table, std::optional<std::string> id,
                             const std::optional<json::Json>& filters, const ReadBounds& bounds);

}  // namespace cvv::db
