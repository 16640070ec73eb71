// The error log's commands.
#pragma once

#include "infrastructure/services.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace cvv::interface {

std::expected<json::Json, std::string> log_error(Services& services, std::string error_data,
                                                 std::optional<std::string> created_by,
                                                 std::optional<std::string> created_by_nama);
std::expected<json::Json, std::string> get_errors(Services& services, std::optional<std::uint32_t> limit);

}  // namespace cvv::interface
