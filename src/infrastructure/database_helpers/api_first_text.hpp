// The server-first page of a list as the answer's JSON text; offline it is written straight
// from the local rows.
#pragma once

#include "infrastructure/database_helpers/api_first.hpp"
#include "support/json_text.hpp"

#include <optional>
#include <string_view>

namespace cvv::db {

// What `api_first_get` answers, as JSON text.
Result<json::Text> api_first_get_text(Pool& store, const ServerLink& server, std::string_view table,
                                      std::string_view endpoint, const std::optional<json::Json>& filters);

}  // namespace cvv::db
