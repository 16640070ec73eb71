// "/sync/pull": every change since a point in time to the tables a client asks for, from a log
// that triggers on the records table keep for every write (a soft delete goes out as a
// tombstone with `deletedAt`, a removed record as one with only `id` and `deletedAt`), and the
// records it asks for by id (`records`: [{table, id}]) as the server holds them now; one it does
// not hold goes out as a tombstone.
#pragma once

#include "resources.hpp"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// Stores a record as it is, also of a table the REST routes do not serve (the sync-only tables), so
// that it is logged and pulled like the others.
void keep_record(Records& records, const std::string& resource, const nlohmann::json& rec);

class PullRoutes {
 public:
  // Installs the change log on the records' database.
  explicit PullRoutes(Records& records);

  Answer handle(std::string_view method, const std::string& body, const Actor& who);

  // Test controls: "pull_inject" (raw changes added to the next answer), "pull_write" (records
  // of a table written as another user), "pull_state" (the last request body as received),
  // "pull_wipe" (the log emptied).
  std::optional<Answer> control(const nlohmann::json& b);

 private:
  Records& records_;
  std::mutex m_;
  nlohmann::json injected_ = nlohmann::json::array();
  std::string last_request_;
  long requests_ = 0;
};

}  // namespace standin
