// The sync status report and the conflict commands of the IPC bridge.
#pragma once

#include "infrastructure/services.hpp"
#include "infrastructure/sync/queue.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <string>

namespace cvv::interface::sync {

std::expected<json::Json, std::string> get_sync_status(Services& services);

std::expected<std::int64_t, std::string> conflict_create(Services& services, cvv::sync::CreateConflictParams params);
std::expected<json::OrderedJson, std::string> conflict_get_unresolved(Services& services);
std::expected<void, std::string> conflict_resolve(Services& services, std::int64_t id, std::string status,
                                                  std::string resolved_by);
std::expected<void, std::string> clear_sync_conflicts(Services& services);

}  // namespace cvv::interface::sync
