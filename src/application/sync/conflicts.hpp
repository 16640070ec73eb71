// Conflicts the server reported for pushed changes: notes for the user, nothing more. Recording,
// listing, marking one resolved and emptying the list touch no other table and no server.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/sync/queue.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvv::application::sync {

using cvv::sync::CreateConflictParams;

// One `sync_conflicts` row; the two data members stay the stored JSON texts.
struct ConflictItem {
  std::int64_t id = 0;
  std::string table_name;
  std::string record_id;
  std::string device_id;
  std::string user_id;
  std::string local_data;
  std::string server_data;
  std::string local_updated;
  std::string server_updated;
  std::string conflict_type;
  std::optional<std::string> resolved_by;
  std::optional<std::string> resolved_at;
  std::string status;
};
CVV_RECORD(ConflictItem, id, table_name, record_id, device_id, user_id, local_data, server_data, local_updated,
           server_updated, conflict_type, resolved_by, resolved_at, status)

// Snake_case keys in field order; the two resolution members only when set.
json::OrderedJson to_json(const ConflictItem& item);

// A conflict from a caller outside the push: who made the change is this installation and the
// signed-in user, whatever the caller said; the texts and data are bounded.
Result<std::int64_t> record_conflict(db::Pool& store, CreateConflictParams params);

// Unresolved conflicts, newest local change first, without a limit.
Result<std::vector<ConflictItem>> unresolved_conflicts(db::Pool& store);

// Sets the status (the table's check refuses one outside the four) and who resolved it, now.
// An id that matches no row changes nothing and succeeds.
Result<void> resolve_conflict(db::Pool& store, std::int64_t id, const std::string& status,
                              const std::string& resolved_by);

// Removes every conflict, resolved or not.
Result<void> clear_conflicts(db::Pool& store);

inline constexpr std::size_t kMaxConflictTextBytes = 1024;

}  // namespace cvv::application::sync
