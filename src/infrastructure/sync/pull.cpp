#include "infrastructure/sync/pull.hpp"

namespace cvv::sync {

PullSummary pull_phase_inner(SyncContext&, const std::optional<std::string>&) { return {}; }

void warm_cache_phase(SyncContext&) {}

}  // namespace cvv::sync
