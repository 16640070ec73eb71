/*
 * Exposes the smart sync manager. The two status reads go through need(), which throws when the
 * manager is not set up, while the master-data pull answers its errors as an IpcFailure.
 */
#include "interface/commands/smart_sync.hpp"

#include "application/sync/context.hpp"
#include "infrastructure/sync/smart_sync_manager.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::smart_sync {

json::Json get_sync_status_v2(Services& services) { return need(services.smart_sync, "smart sync").get_status(); }

std::string get_last_master_sync(Services& services) {
  return need(services.smart_sync, "smart sync").last_master_sync_text();
}

Answer<std::string> sync_master_data_now(Services& services) {
  // Without a context the pull never starts, and the reason is answered instead.
  auto ctx = application::sync::sync_context(services);
  if (!ctx) return std::unexpected(IpcFailure(ctx.error()));
  return answer(cvv::sync::sync_master_data_now(*ctx));
}

}  // namespace cvv::interface::smart_sync
