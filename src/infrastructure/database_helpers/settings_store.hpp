// The local key-value rows of `settings`, for the session and the other device-local keys.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/database/tables.hpp"
#include "support/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::db {

// A `settings` record keyed by one of those keys: rows from the server are never stored so.
bool is_session_record(std::string_view table, const json::Json& record);

// The text value of a key; nullopt when the key is missing or its value is not text.
Result<std::optional<std::string>> get_setting(Pool& store, std::string_view key);
Result<std::optional<std::string>> get_setting(Connection& c, std::string_view key);

// Inserts the key or replaces its value (upsert on `key`).
Result<void> set_setting(Pool& store, std::string_view key, std::string_view value);
Result<void> set_setting(Connection& c, std::string_view key, std::string_view value);

Result<void> delete_setting(Pool& store, std::string_view key);
Result<void> delete_setting(Connection& c, std::string_view key);

}  // namespace cvv::db
