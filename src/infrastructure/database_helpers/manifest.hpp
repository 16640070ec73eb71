// The server's schema manifest applied to the local database: missing business tables are
// created and missing columns added; nothing is dropped, renamed or retyped.
#pragma once

#include "shell/host.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::db {

// "[A-Za-z_][A-Za-z0-9_]*"
bool is_plain_identifier(std::string_view name);
// A column type from the manifest as it is declared locally: the declared type (BOOLEAN, INT8,
// DECIMAL(15,2), TIMESTAMP WITH TIME ZONE, …) in upper case with single blanks, when it is one
// or more words of letters and digits that are not SQL keywords, with an optional "(n)" or
// "(n,m)", at most 64 characters; anything else is "TEXT". So numbers and booleans keep their
// storage class, and no constraint, default or second column can come in through a type.
std::string usable_column_type(const json::Json& type);

std::set<std::string> get_local_columns(shell::AppHandle app, std::string_view table);
void clear_local_column_cache();

void emit_sync_progress(shell::AppHandle app, std::string_view phase, std::uint32_t current, std::uint32_t total,
                        std::string_view message);

void apply_manifest_tables(shell::AppHandle app, const std::vector<json::Json>& tables);
std::expected<void, std::string> apply_manifest_from_cache(shell::AppHandle app);

}  // namespace cvv::db
