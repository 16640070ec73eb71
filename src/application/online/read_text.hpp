// The server-first read of one record or one page written as the answer's JSON text: an
// offline page straight from the local rows, without a JSON object per row.
#pragma once

#include "application/online/read.hpp"
#include "support/json_text.hpp"

#include <optional>
#include <string>

namespace cvv::application::online {

// What `read_one_or_list` answers, as JSON text.
Result<json::Text> read_one_or_list_text(db::Pool& store, const ServerLink& server, const ReadTarget& target,
                                         const std::optional<std::string>& id, const std::string& endpoint);

}  // namespace cvv::application::online
