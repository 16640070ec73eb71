// The local error log: reports from the pages are kept in `errors` and, when the server is
// reachable, sent on to its "/errors".
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/server_link.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cvv::application::error_log {

struct Report {
  std::string error_data;
  std::optional<std::string> created_by;       // none: the session's user, else "system"
  std::optional<std::string> created_by_nama;  // none: the session's user name, else "System"
};

// Where a stored report goes next, as {errorData, createdBy, createdByNama}; never fails.
using SendOn = std::function<void(const json::Json&)>;

// Stores the report and answers its row; then hands it to `send_on`.
Result<json::Json> record(db::Pool& store, const Report& report, const SendOn& send_on);

// The newest reports first, at most `limit` (100 when none is given).
Result<json::Json> newest(db::Pool& store, std::optional<std::uint32_t> limit);

// Posts a report to "/errors" when the server is reachable; only logs the outcome.
void send_to_server(const ServerLink& server, const json::Json& report);

}  // namespace cvv::application::error_log
