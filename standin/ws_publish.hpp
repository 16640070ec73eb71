// What the server tells every realtime connection after it accepted a write: one row per kind of
// write, each making the messages of that change.
#pragma once

#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct AcceptedWrite {
  std::string_view method;
  std::string_view path;
  const nlohmann::json& body;    // the request's body (null when it was not JSON)
  const nlohmann::json& data;    // the answer's `data`
  const nlohmann::json& before;  // the nota or reflas the path names, as it was before (or null)
  const Actor& who;
  // A record as it is now.
  std::function<std::optional<nlohmann::json>(std::string_view resource, std::string_view id)> find;
};

// The record a write to this path changes, to be read before it ("notas", id), or nothing.
std::optional<std::pair<std::string, std::string>> watched_record(std::string_view method, std::string_view path);

// The {"type","data"} messages of an accepted write; none for a write nobody is told about.
std::vector<nlohmann::json> messages_after(const AcceptedWrite& w);

}  // namespace standin
