// One whole synchronisation: push, schema, full pull, warm pull, master-data pre-warm, "done".
// Runs never overlap, whoever starts them (start-up, back online, the pages, a sign-in's pulls):
// each holds the sync service's run lock from its first line to its last, and a request that
// arrives meanwhile waits, then makes a run of its own.
#pragma once

#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/services.hpp"
#include "infrastructure/sync/context.hpp"
#include "infrastructure/sync/pull.hpp"
#include "infrastructure/sync/push.hpp"
#include "infrastructure/sync/schema_patch.hpp"
#include "infrastructure/sync/smart_sync_manager.hpp"
#include "support/error.hpp"

#include <expected>
#include <string>

namespace cvv::application::sync {

struct RunSummary {
  bool ran = false;  // false: the run could not start (no store, no HTTP client) and said why
  cvv::sync::PushSummary push;
  cvv::sync::PullSummary pull;  // the full pull
};

// The phases a run calls, in order; the real ones unless a test replaces them.
struct RunPhases {
  cvv::sync::PushSummary (*push)(cvv::sync::SyncContext&) = &cvv::sync::push_phase;
  Result<void> (*schema)(cvv::sync::SyncContext&) = &cvv::sync::patch_schema_from_manifest;
  cvv::sync::PullSummary (*pull)(cvv::sync::SyncContext&,
                                 const std::optional<std::string>&) = &cvv::sync::pull_phase_inner;
  void (*warm)(cvv::sync::SyncContext&) = &cvv::sync::warm_cache_phase;
  Result<std::string> (*master)(cvv::sync::SyncContext&) = &cvv::sync::sync_master_data_now;
};

// What a run tells the user: success, or why it sent or fetched nothing (the server away or
// failing, the session ended, only other users' changes waiting).
struct RunVerdict {
  bool success = true;
  std::string message;
};
RunVerdict run_verdict(const RunSummary& run);

// Waits for the run lock, runs every phase under it and answers what the push and the full pull
// did. Never throws.
RunSummary sync(cvv::sync::SyncContext& ctx, const RunPhases& phases = {});
RunSummary sync(Services& services);

// After an online sign-in: the schema and the full pull under the run lock, the "pull" and
// "done" events around the pull; then, without waiting, the warm pull and the master-data
// pre-warm in a background task that takes the lock again. Never fails the sign-in.
void sync_after_login(Services& services);

// What the network monitor runs when the server comes back: one run. `services` outlives the
// monitor.
network_service::ReconnectHook reconnect_hook(Services& services);

}  // namespace cvv::application::sync
