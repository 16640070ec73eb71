// "/sync/push": a device's queued changes, each written through the same route, rules and
// rights as the REST write it stands for, so that a change made offline is judged exactly as
// the same change made online. A change carries the server's `updatedAt` of the record as the
// device last saw it; when the record changed since, the change is a conflict and the server
// keeps its copy. A change that arrives again (its answer was lost) is answered as the first
// time, and a device's own "local-…" ids are mapped per device.
#pragma once

#include "resources.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// A write as a client's request makes it, with the rights of `who`.
using InternalRoute =
    std::function<Answer(std::string_view method, const std::string& path, const std::string& body, const Actor& who)>;

class PushRoutes {
 public:
  PushRoutes(Records& records, InternalRoute route);

  Answer handle(std::string_view method, const std::string& body, const Actor& who);

  // Test control "push_wipe": the id mappings and the answers kept for repeated changes.
  std::optional<Answer> control(const nlohmann::json& b);

 private:
  struct Outcome;
  Outcome apply(const nlohmann::json& change, const Actor& who);
  Outcome apply_admin(std::string_view table, std::string_view path, const std::string& op, const std::string& local,
                      const nlohmann::json& data, const Actor& who);

  Records& records_;
  InternalRoute route_;
  std::mutex m_;
};

}  // namespace standin
