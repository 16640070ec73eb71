// Data health: the server checks its records against the system's rules and repairs the simple
// cases. Every command asks the server once with the user's token and answers the `data` of its
// reply as it came (null when it has none); nothing is read or kept on the device.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <vector>

namespace cvv::application::data_health {

// A fix asks for at most this many BA at once.
inline constexpr std::size_t kMaxBaIds = 5000;

struct FixBaMillCommand {
  // Absent or null: every BA without a mill.
  std::optional<std::vector<std::string>> baIds;
};
CVV_RECORD(FixBaMillCommand, baIds)

Result<json::Json> get_data_health_summary(Services& services);
Result<json::Json> get_data_health_mills_tanpa_pt(Services& services);
Result<json::Json> get_data_health_ba_tanpa_mill(Services& services);
Result<json::Json> get_data_health_ba_kembar(Services& services);
Result<json::Json> get_data_health_reflas_bermasalah(Services& services);
Result<json::Json> get_data_health_mills_missing_master(Services& services, const std::string& master_type);
Result<json::Json> fix_data_health_ba_mill(Services& services, const FixBaMillCommand& command);
Result<json::Json> fix_data_health_reflas(Services& services);

// The request paths, for the tests and the stand-in's contract.
std::string mills_missing_master_path(const std::string& master_type);
json::Json fix_ba_mill_body(const FixBaMillCommand& command);

}  // namespace cvv::application::data_health
