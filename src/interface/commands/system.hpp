// The system commands: money text, machine facts, the data directory, the server address,
// checksum, device id and the database copy.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::system {

std::string format_money(double amount);
json::Json get_system_info();
Answer<std::string> get_app_data_dir(Services& services);
// The server the back end talks to, so the pages' direct calls reach the same one.
std::string get_api_base_url(Services& services);
std::string calculate_checksum(std::string data);
std::string generate_device_id();
Answer<std::string> backup_database(Services& services, std::optional<std::string> backup_path);
Answer<std::uint64_t> get_database_size(Services& services);

}  // namespace cvv::interface::system
