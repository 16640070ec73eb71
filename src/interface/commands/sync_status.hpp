// The sync status report and the conflict commands of the IPC bridge.
#pragma once

#include "infrastructure/services.hpp"
#include "infrastructure/sync/queue.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <string>

namespace cvv::interface::sync {

Answer<json::Json> get_sync_status(Services& services);

Answer<std::int64_t> conflict_create(Services& services, cvv::sync::CreateConflictParams params);
Answer<json::OrderedJson> conflict_get_unresolved(Services& services);
Answer<void> conflict_resolve(Services& services, std::int64_t id, std::string status, std::string resolved_by);
Answer<void> clear_sync_conflicts(Services& services);

}  // namespace cvv::interface::sync
