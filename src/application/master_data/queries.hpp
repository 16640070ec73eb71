// The master-data and price-table reads: one family of list-or-lookup reads and one of
// "prices in force now" reads (members in kinds.hpp). All go to the server first and answer
// from the local copy when it cannot be asked.
#pragma once

#include "application/master_data/kinds.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>

namespace cvv::application::master_data {

// The endpoint of a list read: the REST path, then "?" and the accepted filters in the kind's
// key order, each "key=value" with the value percent-encoded. Filters that are not an object
// give the bare path.
std::string list_endpoint(const ListKind& kind, const std::optional<json::Json>& filters);

// The rows of a list read, or the one record of a lookup by id (the filters then go unread).
Result<db::Rows> read_rows(Services& services, const ListKind& kind, const std::optional<std::string>& id,
                           const std::optional<json::Json>& filters);

// As read_rows, answered as a JSON array (a lookup: an array of exactly one record).
Result<json::Json> read_list(Services& services, const ListKind& kind, const std::optional<std::string>& id,
                             const std::optional<json::Json>& filters);

// The prices the server says are in force now; offline every live local row, newest day first.
Result<json::Json> read_current(Services& services, const CurrentKind& kind);

}  // namespace cvv::application::master_data
