// The master-data price routes, the photo upload and the bulk delivery entry, over the same
// records as the REST resources (one store, one change log). Every write is safe to receive
// twice: a row that arrives again after its answer was lost is answered as applied.
#pragma once

#include "resources.hpp"

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

class SyncRoutes {
 public:
  explicit SyncRoutes(Records& rest) : rest_(rest) {}

  std::vector<Route> routes();

  // Test controls: "sync_state" (every record by table, live or deleted, how often each was
  // created, and the uploads), "sync_reject" (the next bulk post rejects these delivery numbers),
  // "sync_wipe", "file_fault" (a served file's path answers `status` until "file_fault_clear").
  std::optional<Answer> control(const nlohmann::json& b);

  // Whether a file address ("/uploads/{name}") names a file this server holds.
  bool holds_file(std::string_view path);

 private:
  Answer master(std::string_view method, const std::string& resource, const std::string& area,
                const std::optional<std::string>& id, const std::string& body, const Actor& who);
  Answer edit_rate(const std::string& id, const std::string& text, const Actor& who);
  Answer upload(const std::string& body, std::string_view content_type);
  Answer bulk(const std::string& body, const Actor& who);
  Answer file(const std::string& name);

  Records& rest_;
  std::mutex m_;
  std::set<std::string> reject_;
  long uploads_ = 0;
  nlohmann::json last_upload_;
  // The uploaded files by name, oldest first, bounded in count and bytes, with their content type.
  std::map<std::string, std::pair<std::string, std::string>> files_;
  std::deque<std::string> file_order_;
  std::size_t file_bytes_ = 0;
  // Test controls: the status a file path answers instead of its bytes.
  std::map<std::string, int> file_faults_;
};

}  // namespace standin
