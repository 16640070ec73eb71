/*
 * Checks the handles in the services object and gathers them into one sync context. The store
 * comes first, so its opening error is reported before any missing service.
 */
#include "application/sync/context.hpp"

namespace cvv::application::sync {

Result<cvv::sync::SyncContext> sync_context(Services& s) {
  if (!s.store) return fail(Error::store_unavailable(s.store_error.empty() ? "local store not opened" : s.store_error));
  if (!s.network || !s.tokens || !s.api || !s.sync || !s.smart_sync)
    return fail(Error::internal("sync services not set up"));
  return cvv::sync::SyncContext{*s.store, s.events, s.data_dir, *s.network, *s.tokens, *s.api, *s.sync, *s.smart_sync};
}

}  // namespace cvv::application::sync
