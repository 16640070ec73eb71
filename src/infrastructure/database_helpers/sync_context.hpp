// Who and which device a local change belongs to, and the recording of changes for the server.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace cvv::db {

struct SyncContext {
  std::string device_id;
  std::string user_id;
};

// This installation's device id ("device-" and a UUID), made at first use and kept in
// settings, and the signed-in user's id ("system" when none). Never fails.
SyncContext get_sync_context(Pool& store);
SyncContext get_sync_context(Connection& c);

// "User not logged in" when no user id is stored.
Result<std::string> get_current_user_id(Pool& store);
Result<std::string> get_current_user_id(Connection& c);
// "System" when no user name is stored.
Result<std::string> get_current_user_nama(Pool& store);
Result<std::string> get_current_user_nama(Connection& c);

// Appends one pending sync_queue row. Infrastructure tables are never queued. Call the
// Connection form inside the transaction of the local change it records.
Result<void> add_to_sync_queue_internal(Pool& store, std::string_view table, std::string_view operation,
                                        std::string_view record_id, const json::Json& record);
Result<void> add_to_sync_queue_internal(Connection& c, std::string_view table, std::string_view operation,
                                        std::string_view record_id, const json::Json& record);

}  // namespace cvv::db
