// The error log's commands.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace cvv::interface {

// When the store did not open, this answers the store's own reason and neither records nor sends
// the report.
Answer<json::Json> log_error(Services& services, std::string error_data, std::optional<std::string> created_by,
                             std::optional<std::string> created_by_nama);
// An absent limit is passed on as nullopt; no default is set at this layer.
Answer<json::Json> get_errors(Services& services, std::optional<std::uint32_t> limit);

}  // namespace cvv::interface
