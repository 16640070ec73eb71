// What the client's push sends: "/sync/push" over the server's tables, the master-data price
// routes, the photo upload and the bulk delivery entry. Every write is safe to receive twice:
// a change that arrives again after its answer was lost is answered as applied.
#pragma once

#include "resources.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace standin {

class SyncRoutes {
 public:
  // Pushed records of tables the REST resources also serve are written there too.
  explicit SyncRoutes(Records& rest) : rest_(rest) {}

  bool serves(std::string_view path) const;
  Answer handle(std::string_view method, std::string_view path, const std::string& body, std::string_view content_type,
                const Actor& who);

  // Test controls: "sync_state" (records, creations and uploads), "sync_reject" (the next bulk
  // post rejects these delivery numbers), "sync_wipe".
  std::optional<Answer> control(const nlohmann::json& b);

 private:
  using Key = std::pair<std::string, std::string>;  // table, id

  Answer push(const std::string& body, const Actor& who);
  Answer master(std::string_view method, const std::string& table, const std::string& area,
                const std::optional<std::string>& id, const std::string& body, const Actor& who);
  Answer upload(const std::string& body, std::string_view content_type);
  Answer bulk(const std::string& body, const Actor& who);
  void store(const std::string& table, const nlohmann::json& rec);

  Records& rest_;
  std::mutex m_;
  std::map<Key, nlohmann::json> records_;
  std::map<Key, std::string> server_ids_;  // a client id the server did not take → its own
  std::map<Key, long> creations_;
  std::set<std::string> reject_;
  long uploads_ = 0;
  nlohmann::json last_upload_;
};

}  // namespace standin
