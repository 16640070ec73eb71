// The smart sync manager's commands: its status, the age of the last master-data pull, and the
// master-data pre-warm on request.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <expected>
#include <string>

namespace cvv::interface::smart_sync {

json::Json get_sync_status_v2(Services& services);
std::string get_last_master_sync(Services& services);
// "Master data sync completed successfully", or "Offline - cannot pull master data".
Answer<std::string> sync_master_data_now(Services& services);

}  // namespace cvv::interface::smart_sync
