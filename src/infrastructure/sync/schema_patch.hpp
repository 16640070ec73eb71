// The local schema brought up to the server's manifest: fetched and cached when the server is
// reachable and a token exists, the cached one otherwise.
#pragma once

#include "infrastructure/sync/context.hpp"

#include <expected>
#include <string>

namespace cvv::sync {

// Fails with the request, status or parse text; the local schema then stays as it was.
std::expected<void, std::string> patch_schema_from_manifest(SyncContext& ctx);

}  // namespace cvv::sync
