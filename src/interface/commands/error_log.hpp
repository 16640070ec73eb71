// The error log's commands.
#pragma once

#include "shell/host.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace cvv::interface {

std::expected<json::Json, std::string> log_error(shell::AppHandle app, std::string error_data,
                                                 std::optional<std::string> created_by,
                                                 std::optional<std::string> created_by_nama);
std::expected<json::Json, std::string> get_errors(shell::AppHandle app, std::optional<std::uint32_t> limit);

// Sends a stored error report to "/errors" when the server is reachable; only logs the outcome.
void send_error_report(shell::AppHandle app, const json::Json& report);

}  // namespace cvv::interface
