// The library's top level: running the application, its setup hook and the system commands.
#pragma once

#include "shell/host.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace cvv {

// Assembles the application and runs it until its last window closes. Returns the exit code.
int run();

// ---- system commands ----------------------------------------------------------------------

std::string format_money(double amount);
json::Json get_system_info();
std::expected<std::string, std::string> get_app_data_dir(shell::AppHandle app);
std::string calculate_checksum(std::string data);
std::string generate_device_id();
std::expected<std::string, std::string> backup_database(std::optional<std::string> backup_path, shell::AppHandle app);
std::expected<std::uint64_t, std::string> get_database_size(shell::AppHandle app);

}  // namespace cvv
