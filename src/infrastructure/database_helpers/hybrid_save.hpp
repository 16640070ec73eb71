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
enum class OfflinePath { Queue, None };

// With OfflinePath::None an unreachable server fails the save with the transport's text and
// nothing is stored.
Result<json::Json> hybrid_save(Pool& store, const ServerLink& server, std::string_view table, std::string_view endpoint,
                               const json::Json& record, OfflinePath offline = OfflinePath::Queue);

}  // namespace cvv::db
