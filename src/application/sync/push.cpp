/*
 * Builds the sync context, then hands it to the push phase; without a context nothing is pushed.
 */
#include "application/sync/push.hpp"

#include "application/sync/context.hpp"

namespace cvv::application::sync {

Result<cvv::sync::PushSummary> push_changes(Services& s) {
  auto ctx = sync_context(s);
  if (!ctx) return fail(ctx.error());
  return cvv::sync::push_phase(*ctx);
}

}  // namespace cvv::application::sync
