// One push of the queued changes, with the services the program was built with.
#pragma once

#include "infrastructure/services.hpp"
#include "infrastructure/sync/push.hpp"
#include "support/error.hpp"

namespace cvv::application::sync {

// Fails only when a service the push needs is missing.
Result<cvv::sync::PushSummary> push_changes(Services& services);

}  // namespace cvv::application::sync
