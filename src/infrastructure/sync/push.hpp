// The push phase: the queued changes of the signed-in user go to the server oldest first, one
// request per change, each change's status moving pending → syncing → completed or failed. The
// statuses of a batch are written together: the whole batch "syncing" before the first request,
// the outcomes after the last (or when the phase stops), each write with one count event.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/seams.hpp"
#include "infrastructure/sync/context.hpp"
#include "infrastructure/sync/queue.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::api {
class ApiClient;
}

namespace cvv::sync {

using PushContext = SyncContext;

enum class PushStop {
  None,          // the batch was handled
  Offline,       // server unreachable
  NoToken,       // nobody signed in
  OfflineToken,  // an offline session: waits for an online login
  NoUser,        // no user id stored
  Store,         // the selection failed
  Unreachable,   // the server stopped answering during the phase
  Session,       // the session could not be renewed
};

struct PushSummary {
  PushStop stop = PushStop::None;
  std::uint64_t selected = 0;
  std::uint64_t completed = 0;  // rows the server answered, those of `conflicted` among them
  std::uint64_t failed = 0;
  std::uint64_t conflicts = 0;   // conflicts listed
  std::uint64_t conflicted = 0;  // completed rows whose change the server kept out as a conflict
  std::uint64_t waiting_other_users = 0;
  std::uint64_t recovered = 0;  // rows left "syncing" and taken up again
};

inline constexpr int kMaxTries = 5;
inline constexpr int kBatchLimit = 50;

// How one route ended for one row.
struct RouteOutcome {
  enum class Kind {
    Done,         // the server took the change (conflicts may be listed)
    Failed,       // the server refused it, or the row cannot be sent: spends a try
    Unreachable,  // no answer, or a gateway said the server is away: the row waits
    Session,      // the session was refused even after a renewal: the row waits
  };
  Kind kind = Kind::Done;
  std::vector<json::Json> conflicts;
  std::string error;
  // Done: the record's id here after the answer, and the server's version of it now, which the
  // phase writes with the row's status.
  std::string local_id;
  std::optional<std::string> own_version;
  // Failed: the HTTP status of the server's refusal (0 when there was none) and its own words.
  int status = 0;
  std::string said;
};

// The server's versions of records noted in the running batch but not yet written: a later
// change of the same record in the batch is based on them.
using NotedVersions = std::map<db::RecordKey, std::string>;

// Never throws; every failure is logged and recorded in the rows.
PushSummary push_phase(PushContext& ctx);

// The routes, for the phase and its tests.
RouteOutcome push_item_to_api(PushContext& ctx, const SyncQueueItem& item, std::string& token,
                              const NotedVersions& noted = {});
RouteOutcome push_master_price(PushContext& ctx, const SyncQueueItem& item);
RouteOutcome push_reflas_bulk(PushContext& ctx, const SyncQueueItem& item);

// The queued records whose proof may still wait on the device: the table and the field naming it.
struct PendingProofField {
  std::string_view table;
  const char* field;
};
inline constexpr PendingProofField kPendingProofFields[] = {{"pembayaran_mill_manual", "buktiFile"}};

// A record's waiting proof ("pending://…") is uploaded first and `item.data` then carries the
// server's address; the "pending://" address itself is never sent. Nothing: go on and send it.
std::optional<RouteOutcome> send_pending_proof(PushContext& ctx, SyncQueueItem& item, const char* field);

// The "/sync/push" body of one queued change; `base` is the server's version of the record as
// this device last saw it.
json::OrderedJson push_body(const SyncQueueItem& item, const json::Json& data,
                            const std::optional<std::string>& base = std::nullopt);

// What identifies one queued change to the server, however often it is sent.
std::string change_id(const SyncQueueItem& item);

}  // namespace cvv::sync
