// The local key-value rows of `settings`, for the session and the other device-local keys.
#pragma once

#include "infrastructure/database/pool.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::db {

// Keys that belong to the signed-in session on this device: never shown through the raw SQL
// commands and never overwritten by rows from the server.
bool is_session_key(std::string_view key);
// A `settings` record keyed by one of those keys: rows from the server are never stored so.
bool is_session_record(std::string_view table, const json::Json& record);

// The text value of a key; nullopt when the key is missing or its value is not text.
std::expected<std::optional<std::string>, std::string> get_setting(shell::AppHandle app, std::string_view key);
std::expected<std::optional<std::string>, std::string> get_setting(Connection& c, std::string_view key);

// Inserts the key or replaces its value (upsert on `key`).
std::expected<void, std::string> set_setting(shell::AppHandle app, std::string_view key, std::string_view value);
std::expected<void, std::string> set_setting(Connection& c, std::string_view key, std::string_view value);

std::expected<void, std::string> delete_setting(shell::AppHandle app, std::string_view key);
std::expected<void, std::string> delete_setting(Connection& c, std::string_view key);

}  // namespace cvv::db
