// The mills' reports (berita acara, BA): their reads with the background copy of listed pages,
// their save with its item totals, and the start of a reconciliation, which the server runs and
// reports over the realtime channel.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>

namespace cvv::application::berita_acara {

// "berita-acaras", or "berita-acaras?" and the accepted filters in their fixed order
// (`periodeFrom` and `periodeTo` asked as `periodeAwalFrom` and `periodeAwalTo`).
std::string berita_acaras_endpoint(const std::optional<json::Json>& filters);

// One BA (an array of one) by id, server first with the local copy as fallback. The list comes
// from the server while it is reachable and never from the local copy then; offline from the
// local copy. A paged answer is copied into the local table in the background.
Result<json::Json> get_berita_acaras(Services& services, const std::optional<std::string>& id,
                                     const std::optional<json::Json>& filters);

// The background copy of one listed page: one transaction, each object upserted without its
// server decorations and without a queued change; a row that cannot be stored is skipped.
void cache_berita_acara_page(db::Pool& store, const db::Rows& rows);

// `totalReflas` and `totalNetto` (two decimals) stamped from `items`, a null `id` dropped,
// `fileBA` renamed `fileBa`; then the hybrid save (offline: the local row and one queued change
// that carries the items).
Result<json::Json> save_berita_acara(Services& services, const json::Json& data);

// Starts the server's reconciliation of one BA (online only); answers the server's data.
Result<json::Json> rekonsiliasi_ba(Services& services, const std::string& ba_id);

}  // namespace cvv::application::berita_acara
