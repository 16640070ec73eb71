#include "application/sync/push.hpp"

#include "infrastructure/api/client.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/token_manager/token_manager.hpp"

namespace cvv::application::sync {

Result<cvv::sync::PushSummary> push_changes(Services& s) {
  if (!s.store) return fail(Error::local_store(s.store_error.empty() ? "local store not opened" : s.store_error));
  if (!s.network || !s.tokens || !s.api || !s.sync) return fail(Error::internal("sync services not set up"));
  cvv::sync::PushContext ctx{*s.store, s.events, s.data_dir, *s.network, *s.tokens, *s.api, *s.sync};
  return cvv::sync::push_phase(ctx);
}

}  // namespace cvv::application::sync
