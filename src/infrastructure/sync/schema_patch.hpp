// The local schema brought up to the server's manifest: fetched and cached when the server is
// reachable and a token exists, the cached one otherwise.
#pragma once

#include "infrastructure/database/manifest.hpp"
#include "infrastructure/sync/context.hpp"
#include "support/error.hpp"

#include <cstddef>
#include <expected>
#include <string>

namespace cvv::sync {

// A manifest of the whole business schema is a few hundred kB; a longer answer is not read.
inline constexpr std::size_t kMaxManifestBytes = 8u << 20;

// The "sync-progress" events of a synchronisation, to every page; none without a sink.
db::ProgressSink progress_sink(EventSink* events);

// Fails with the request, status or parse text; the local schema then stays as it was.
Result<void> patch_schema_from_manifest(SyncContext& ctx);

// Upserts the manifest's table list as the cached copy (key "schema_manifest_cache"); a failed
// write is logged only.
void save_schema_manifest_cache(db::Pool& store, const json::Json& tables);

}  // namespace cvv::sync
