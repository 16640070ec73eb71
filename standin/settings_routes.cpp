#include "settings_routes.hpp"

#include "body.hpp"
#include "settings_rules.hpp"

namespace standin {

using nlohmann::json;

SettingsRoutes::SettingsRoutes(Records& rest) : rest_(rest) { wipe(); }

void SettingsRoutes::wipe() {
  std::lock_guard l(m_);
  settings_.clear();
  const std::string now = now_stamp();
  for (json s : default_settings()) {
    s["id"] = s["key"];
    s["createdAt"] = now;
    s["updatedAt"] = now;
    const std::string key = s["key"].get<std::string>();
    settings_[key] = std::move(s);
  }
}

std::vector<Route> SettingsRoutes::routes() {
  auto list = [this](const Request&) {
    std::lock_guard l(m_);
    json out = json::array();
    for (const auto& [k, v] : settings_) out.push_back(v);
    return Answer{200, ok_envelope(std::move(out))};
  };
  auto one = [this](const Request& q) {
    std::lock_guard l(m_);
    auto it = settings_.find(q.param(0));
    if (it == settings_.end()) return missing("Setting not found");
    return Answer{200, ok_envelope(it->second)};
  };
  auto put = [this](const Request& q) {
    const std::string& key = q.param(0);
    if (!known_setting(key)) return missing("Setting not found");
    if (auto refused = need(q.who, setting_right(key))) return *refused;
    const auto body = object_body(q.body);
    auto active = [this](const std::string& id) {
      if (!rest_.has_live("kas/kategori-alokasi-modal", id)) return false;
      auto rec = rest_.find("kas/kategori-alokasi-modal", id);
      return rec && !(rec->contains("isActive") && (*rec)["isActive"] == false);
    };
    if (auto fault = setting_value_fault(key, body.value_or(json()), active)) return *fault;
    std::lock_guard l(m_);
    json& s = settings_[key];
    const std::string now = now_stamp();
    if (!s.is_object()) s = {{"id", key}, {"key", key}, {"createdAt", now}};
    s["value"] = (*body)["value"];
    stamp(s, q.who, now);
    return Answer{200, ok_envelope(s)};
  };
  return {{"GET", "/kas/settings", "", list},
          {"GET", "/kas/settings/{key}", "", one},
          {"PUT", "/kas/settings/{key}", "", put},
          {"*", "/kas/settings/{key}", "", [](const Request&) { return method_not_allowed(); }}};
}

}  // namespace standin
