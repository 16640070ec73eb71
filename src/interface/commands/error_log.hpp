// The error log's commands.
#pragma once

#include "infrastructure/services.hpp"
#include "shell/host.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace cvv::interface {

// The window handle only reaches the installed report sender, which still takes one.
std::expected<json::Json, std::string> log_error(Services& services, shell::AppHandle app, std::string error_data,
                                                 std::optional<std::string> created_by,
                                                 std::optional<std::string> created_by_nama);
std::expected<json::Json, std::string> get_errors(Services& services, std::optional<std::uint32_t> limit);

// Sends a stored error report to "/errors" when the server is reachable; only logs the outcome.
void send_error_report(shell::AppHandle app, const json::Json& report);

}  // namespace cvv::interface
