// The system commands: money text, machine facts, the data directory, checksum, device id and
// the database copy.
#pragma once

#include "shell/host.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::system {

std::string format_money(double amount);
json::Json get_system_info();
std::expected<std::string, std::string> get_app_data_dir(shell::AppHandle app);
std::string calculate_checksum(std::string data);
std::string generate_device_id();
std::expected<std::string, std::string> backup_database(std::optional<std::string> backup_path, shell::AppHandle app);
std::expected<std::uint64_t, std::string> get_database_size(shell::AppHandle app);

}  // namespace cvv::interface::system
