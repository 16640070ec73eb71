// The server-first read of one record or of one page of a list: from the server while it
// answers (the local copy follows), else from the local copy.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/server_link.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace cvv::application::online {

struct ReadTarget {
  std::string_view table;            // the local table
  std::string_view path;             // the server's collection, without the leading "/"
  std::string_view single_query;     // sent after the id of a one-record read; empty: none
  const log::Logger* log = nullptr;  // the read's lines; none: it logs nothing
};

// One record as a list of one. An empty id would address the list itself, an overlong one no
// record: both are "Record not found".
Result<db::Rows> read_one(db::Pool& store, const ServerLink& server, const ReadTarget& target, const std::string& id);

// The page `endpoint` names ("notas?page=2").
Result<db::Rows> read_page(db::Pool& store, const ServerLink& server, const ReadTarget& target,
                           const std::string& endpoint);

// One record (as an array of one) when `id` is given, else the page `endpoint` names.
Result<json::Json> read_one_or_list(db::Pool& store, const ServerLink& server, const ReadTarget& target,
                                    const std::optional<std::string>& id, const std::string& endpoint);

}  // namespace cvv::application::online
