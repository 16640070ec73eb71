/*
 * Answers reads and writes of the shared settings straight from the records store. The table's
 * rows carry an empty right, so put asks for the key's own right itself. A write passes the known
 * key, that right and the value check, in this order, before anything is stored. Deleted records
 * are hidden from reads, and a write to a deleted setting starts a new record under the same id.
 */
#include "settings_routes.hpp"

#include "body.hpp"
#include "book.hpp"
#include "settings_rules.hpp"

namespace standin {

using nlohmann::json;

namespace {

constexpr const char* kKasSettings = "kas/settings";
constexpr const char* kKategoriModal = "kas/kategori-alokasi-modal";

// A missing deletedAt reads as null, so it counts as live too.
bool live(const json& rec) { return rec.value("deletedAt", json()).is_null(); }

}  // namespace

SettingsRoutes::SettingsRoutes(Records& rest) : rest_(rest) {}

std::vector<Route> SettingsRoutes::routes() {
  auto list = [this](const Request& q) {
    Book book{rest_, q.who};
    json out = json::array();
    for (auto& s : book.all(kKasSettings))
      if (live(s)) out.push_back(std::move(s));
    return Answer{200, ok_envelope(std::move(out))};
  };
  auto one = [this](const Request& q) {
    auto rec = rest_.find(kKasSettings, q.param(0));
    if (!rec || !live(*rec)) return missing("Setting not found");
    return Answer{200, ok_envelope(std::move(*rec))};
  };
  auto put = [this](const Request& q) {
    const std::string& key = q.param(0);
    if (!known_setting(key)) return missing("Setting not found");
    if (auto refused = need(q.who, setting_right(key))) return *refused;
    const auto body = object_body(q.body);
    auto active = [this](const std::string& id) {
      auto rec = rest_.find(kKategoriModal, id);
      return rec && live(*rec) && rec->value("isActive", true) != false;
    };
    // An unreadable body goes in as null and is refused, so once this passes body holds an object
    // with a text value, which the dereference below relies on.
    if (auto fault = setting_value_fault(key, body.value_or(json()), active)) return *fault;
    const std::string now = now_stamp();
    auto rec = rest_.find(kKasSettings, key);
    json s = rec && live(*rec) ? std::move(*rec) : json{{"id", key}, {"key", key}, {"createdAt", now}};
    s["value"] = (*body)["value"];
    stamp(s, q.who, now);
    rest_.write_all({{kKasSettings, s}});
    return Answer{200, ok_envelope(std::move(s))};
  };
  return {{"GET", "/kas/settings", "", list},
          {"GET", "/kas/settings/{key}", "", one},
          {"PUT", "/kas/settings/{key}", "", put},
          {"*", "/kas/settings/{key}", "", [](const Request&) { return method_not_allowed(); }}};
}

}  // namespace standin
