// The list a read answers from the local table when the server cannot give it: the caller's
// filters (from the endpoint's query and the filters object), the page, and the related rows
// the server would have sent along.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::db {

// One piece of the text after the endpoint's first "?", split at every "&".
struct QueryPiece {
  std::string_view key;
  std::optional<std::string_view> value;  // absent when the piece has no "="
};
std::vector<QueryPiece> query_pieces(std::string_view endpoint);

struct PageLimit {
  std::optional<std::uint64_t> page;
  std::optional<std::uint64_t> limit;
};

// `page` and `limit` from the endpoint's query, overridden by whole non-negative numbers of the
// filters object.
PageLimit parse_page_limit(std::string_view endpoint, const std::optional<json::Json>& filters);

// A query value as a filter: "true"/"false" as booleans, a signed 64-bit integer as a number,
// anything else as text.
json::Json typed_query_value(std::string_view text);

// `millNama` and `millKode` from each price row's live mill.
Result<void> attach_mill_to_harga_tbs_from_local(Pool& store, Rows& rows);

// A supplier's default incentives; a nota's supplier, then its approvals.
Result<void> attach_related_from_local(Pool& store, std::string_view table, Rows& rows);

// What a read of a table kept only on the server answers while the server cannot be asked: the
// list and the record alike, never an empty list.
Error online_only_unreachable();

// The local read: live rows, newest first, filtered, paged and enriched; a table kept only on the
// server fails with `online_only_unreachable()`.
Result<Rows> local_list_read(Pool& store, std::string_view table, std::string_view endpoint,
                             const std::optional<json::Json>& filters);

// The same read written straight as the answer's JSON text, without a JSON object per row: the
// bytes dumping `local_list_read`'s rows writes.
Result<std::string> local_list_read_text(Pool& store, std::string_view table, std::string_view endpoint,
                                         const std::optional<json::Json>& filters);

}  // namespace cvv::db
