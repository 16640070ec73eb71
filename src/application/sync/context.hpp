// The services of a synchronisation taken from the program's services object.
#pragma once

#include "infrastructure/services.hpp"
#include "infrastructure/sync/context.hpp"
#include "support/error.hpp"

namespace cvv::application::sync {

// Fails when the store could not be opened or a service is missing.
Result<cvv::sync::SyncContext> sync_context(Services& services);

}  // namespace cvv::application::sync
