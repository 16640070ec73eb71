// The save of one record that also works offline. Online the server gets it first (PUT by id,
// POST when it has none or the server does not know the id) and a local copy follows; a server
// that refuses it stores nothing. When the server cannot be reached the record is stored
// locally together with one queued change, pushed when the connection returns.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/server_link.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace cvv::db {

// Whether a save may fall back to the local copy and the queue when the server cannot be reached.
// QueueNew also keeps a new record (one without an id) offline: it is given an id here, and the
// push's id mapping gives it the server's.
enum class OfflinePath { Queue, QueueNew, None };

// The server's words for a write made from an older version (409) and for a write of a record
// it deleted (410).
inline constexpr std::string_view kNewerVersion = "Server has a newer version";
inline constexpr std::string_view kRecordDeleted = "Record deleted";

// A write of record `id` the server refused with 409 or 410 (its words `said`), as the caller
// answers it: after a 409 the local copy is the server's again (read by id), after a 410 it is
// marked deleted.
Result<json::Json> changed_meanwhile(Pool& store, const ServerLink& server, std::string_view table,
                                     std::string_view endpoint, std::string_view id, int status,
                                     std::string_view said = {});

// Every write of a record by id carries `baseUpdatedAt`, the version it was made from
// (`base_version`: the record's own `baseUpdatedAt`, the version its screen read, else the
// device's); a refused one is answered with the kind Conflict (409, 410).
// With OfflinePath::None an unreachable server fails the save with the transport's text and
// nothing is stored. A record created online is kept locally as the server answered it: only the
// answer carries its id.
Result<json::Json> hybrid_save(Pool& store, const ServerLink& server, std::string_view table, std::string_view endpoint,
                               const json::Json& record, OfflinePath offline = OfflinePath::Queue);

}  // namespace cvv::db
