// The server's schema manifest applied to the local database: missing business tables are
// created and missing columns added; nothing is dropped, renamed or retyped.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <functional>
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

// The local table's columns, remembered until clear_local_column_cache.
std::set<std::string> get_local_columns(Pool& store, std::string_view table);
void clear_local_column_cache();

// Receives the payload of one "sync-progress" event for the pages: {phase, current, total, message}.
using ProgressSink = std::function<void(const json::Json& event)>;
// Hands the event to the sink; a sink that fails drops it.
void emit_sync_progress(const ProgressSink& sink, std::string_view phase, std::uint32_t current, std::uint32_t total,
                        std::string_view message);

void apply_manifest_tables(Pool& store, const std::vector<json::Json>& tables, const ProgressSink& progress = {});
Result<void> apply_manifest_from_cache(Pool& store, const ProgressSink& progress = {});

}  // namespace cvv::db
