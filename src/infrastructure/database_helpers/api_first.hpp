// Reads that go to the server first and keep the local copy current on the way, and answer from
// the local copy when the server cannot be asked. The caller gets the list or the record, or
// one error; it does not learn which road was taken. An expired session is never hidden behind
// local data: it is answered as an ended session.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/server_link.hpp"
#include "support/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::db {

// Tables never cached and never read locally.
bool is_online_only_table(std::string_view table);

// Why the local copy of the table may not be shown to the signed-in user while the server is out
// of reach (`outage` says how): the table's read right counts as the rights sealed at the last
// online sign-in have it, as every check made offline does. Nothing: it may be shown.
std::optional<Error> local_read_refusal(const ServerLink& server, std::string_view table, const Error& outage);

// Whether the endpoint's query or the filters object narrows the list (any key but paging and
// sorting keys; null filter values do not count).
bool has_filter_params(std::string_view endpoint, const std::optional<json::Json>& filters);

// "/" + endpoint, then the non-null filters as an encoded query (keys in ascending order).
std::string api_first_request_path(std::string_view endpoint, const std::optional<json::Json>& filters);

Result<Rows> api_first_get(Pool& store, const ServerLink& server, std::string_view table, std::string_view endpoint,
                           const std::optional<json::Json>& filters);

// Keeps a page of the server's records in the local table, in one transaction, without
// replacing the rest of it; a record that cannot be stored is skipped.
void cache_server_rows(Pool& store, const ServerLink& server, std::string_view table, const Rows& records);

// `query` (already encoded, without "?") is sent after the id, e.g. to have related rows included.
Result<json::Json> api_first_get_single(Pool& store, const ServerLink& server, std::string_view table,
                                        std::string_view endpoint, std::string_view id, std::string_view query = {});

}  // namespace cvv::db
