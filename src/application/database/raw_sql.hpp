// Raw SQL from a page. It runs under an authorizer: the two reads only read, an execute only
// touches the tables the registry opens to raw writes (never the cached money tables), and
// nothing attaches files, sets pragmas or reads session keys. No screen needs these commands:
// they are the administrator's (user:manage), so no role reads or writes through them more
// than its screens show.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace cvv::application::database {

// Every row the read answers, in order.
Result<json::Json> select_rows(Services& services, db::Pool& store, const std::string& sql,
                               const std::vector<json::Json>& params);
// The last row the read answers; null when it answers none.
Result<json::Json> select_one(Services& services, db::Pool& store, const std::string& sql,
                              const std::vector<json::Json>& params);
// How many rows the statement changed.
Result<std::uint64_t> execute(Services& services, db::Pool& store, const std::string& sql,
                              const std::vector<json::Json>& params);

// Deletes the row `id` of a local table (by its primary key column `id`): a raw write, the
// administrator's like the statements above.
Result<void> delete_row(Services& services, db::Pool& store, const std::string& table, const std::string& id);
// {count, sample: the five newest rows with the page's field names, table}.
Result<json::Json> table_data(db::Pool& store, const std::string& table);

}  // namespace cvv::application::database
