// A mill's company fetched from the server, kept in `perusahaan` so the mill's link resolves
// offline. It is the server's state: nothing is queued.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"

#include <expected>
#include <string>

namespace cvv::db {

// "ID is required" without a text id; "Failed to save perusahaan: {}" when the upsert fails.
Result<void> save_perusahaan_from_api_cache(Pool& store, json::Json record);
Result<void> save_perusahaan_from_api_cache(Connection& c, json::Json record);

}  // namespace cvv::db
