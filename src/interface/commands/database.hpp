// The database commands of the IPC bridge.
#pragma once

#include "shell/host.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace cvv::interface {

std::expected<std::string, std::string> db_init(shell::AppHandle app);
std::expected<json::Json, std::string> db_select(shell::AppHandle app, std::string query,
                                                 std::vector<json::Json> params);
std::expected<json::Json, std::string> db_select_one(shell::AppHandle app, std::string query,
                                                     std::vector<json::Json> params);
std::expected<std::uint64_t, std::string> db_execute(shell::AppHandle app, std::string query,
                                                     std::vector<json::Json> params);
std::expected<void, std::string> db_delete_from_table(shell::AppHandle app, std::string table_name, std::string id);
std::expected<json::Json, std::string> db_check_table_data(shell::AppHandle app, std::string table_name);

// The error log.
std::expected<json::Json, std::string> log_error(shell::AppHandle app, std::string error_data,
                                                 std::optional<std::string> created_by,
                                                 std::optional<std::string> created_by_nama);
std::expected<json::Json, std::string> get_errors(shell::AppHandle app, std::optional<std::uint32_t> limit);

// Sends a stored error report to "/errors" when the server is reachable; only logs the outcome.
void send_error_report(shell::AppHandle app, const json::Json& report);

}  // namespace cvv::interface
