// The generic records as the business routes read and write them: through the same handler and
// rights as a client's request, without the embedded parts.
#pragma once

#include "resources.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct Book {
  Records& rest;
  const Actor& who;

  std::optional<nlohmann::json> load(std::string_view resource, const std::string& id) {
    if (id.empty()) return std::nullopt;
    auto a = rest.handle("GET", "/" + std::string(resource) + "/" + pct_encode(id), "", "", who);
    if (a.status != 200 || !a.body.contains("data") || !a.body["data"].is_object()) return std::nullopt;
    nlohmann::json rec = std::move(a.body["data"]);
    rec.erase("_embed");
    return rec;
  }
  // The resource's list for the query, as the generic list answers it.
  Answer list(std::string_view resource, std::string_view query = {}) {
    return rest.handle("GET", "/" + std::string(resource), query, "", who);
  }
  std::vector<nlohmann::json> all(std::string_view resource) {
    auto a = list(resource);
    std::vector<nlohmann::json> out;
    if (a.status == 200 && a.body["data"].is_array())
      for (auto& r : a.body["data"]) {
        r.erase("_embed");
        out.push_back(std::move(r));
      }
    return out;
  }
  // Several records in one transaction.
  void commit(const std::vector<std::pair<std::string, nlohmann::json>>& writes) { rest.write_all(writes); }
  void save(std::string_view resource, nlohmann::json rec) {
    (void)rest.seed(std::string(resource), nlohmann::json::array({std::move(rec)}));
  }
};

}  // namespace standin
