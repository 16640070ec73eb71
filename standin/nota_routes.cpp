/*
 * Maps each nota request to one rule and runs it under a single mutex, with a Book made for the
 * caller. For a path that names a nota, the row's check answers for an unknown id first; then the
 * handler takes the lock, opens the nota and passes the case to the rule. The table also holds the
 * choice of approval count and the running number that new notas draw from.
 */
#include "nota_routes.hpp"

#include "body.hpp"
#include "nota_rules.hpp"
#include "settings_rules.hpp"

#include <algorithm>
#include <functional>

namespace standin {

using nlohmann::json;

// Answers nothing for another action, so the caller can offer the body to other controls. The
// count is held to 0 through 5: 7 becomes 5, and a missing value becomes 0, which hands the choice
// back to the stored setting.
std::optional<Answer> NotaRoutes::control(const json& b) {
  if (text(b, "action") != "nota_config") return std::nullopt;
  std::lock_guard l(m_);
  required_approvals_ = static_cast<int>(std::clamp(number(b, "requiredApprovals", 0), 0.0, 5.0));
  return Answer{200, ok_envelope(nullptr)};
}

std::vector<Route> NotaRoutes::routes() {
  // A rule on the nota the path names, under the nota lock.
  auto on = [this](std::function<Answer(NotaCase&, const Request&)> rule) -> Handler {
    // The lock covers opening, rule and saving together, so two requests on one nota cannot both
    // work from the same old state. The nota is looked up again here because the row's check ran
    // without the lock.
    return [this, rule = std::move(rule)](const Request& q) {
      std::lock_guard l(m_);
      Book book{rest_, q.who};
      auto c = open_nota(book, q.who, q.param(0), q.body);
      if (!c) return nota_missing();
      return rule(*c, q);
    };
  };
  auto found = [this](const Request& q) -> std::optional<Answer> {
    if (!q.param(0).empty() && rest_.has_live("notas", q.param(0))) return std::nullopt;
    return nota_missing();
  };
  // The lambdas that capture by reference are called only while the table is built; the handlers
  // they return own copies of what they need.
  auto decide = [&](const char* action) {
    return on([action](NotaCase& c, const Request&) { return decide_nota(c, action); });
  };
  auto items = [&](ItemChange change, bool correction) {
    // A row without an item in its path passes an empty id; the rule then takes what it needs from
    // the body.
    return on([change, correction](NotaCase& c, const Request& q) {
      return change_items(c, change, correction, q.params.size() > 1 ? q.param(1) : std::string());
    });
  };
  return {
      {"GET", "/notas", "nota:read",
       [this](const Request& q) {
         std::lock_guard l(m_);
         Book book{rest_, q.who};
         return list_notas(book, q.query, q.who);
       }},
      {"POST", "/notas", "nota:create",
       [this](const Request& q) {
         std::lock_guard l(m_);
         Book book{rest_, q.who};
         auto body = object_body(q.body);
         if (!body) return bad("Data harus berupa objek");
         // A count set through the control wins over the setting, and only when it is above 0.
         const int required = required_approvals_ > 0 ? required_approvals_
                                                      : approval_count(rest_.find("kas/settings", kApprovalSetting));
         return create_nota(book, *body, q.who, now_stamp(), required, sequence_);
       }},
      {"*", "/notas", "", [](const Request&) { return method_not_allowed(); }},
      {"GET", "/notas/{id}", "nota:read", on([](NotaCase& c, const Request&) { return read_nota(c); }), found},
      {"PUT", "/notas/{id}", "nota:update", on([](NotaCase& c, const Request&) { return edit_nota(c); }), found},
      {"DELETE", "/notas/{id}", "nota:delete", on([](NotaCase& c, const Request&) { return delete_nota(c); }), found},
      {"*", "/notas/{id}", "", [](const Request&) { return method_not_allowed(); }, found},
      {"POST", "/notas/{id}/approve", "nota:approve", decide("approve"), found},
      {"POST", "/notas/{id}/reject", "nota:approve", decide("reject"), found},
      {"POST", "/notas/{id}/request-revision", "nota:approve", decide("request-revision"), found},
      {"POST", "/notas/{id}/mark-approval-complete", "nota:approve", decide("mark-approval-complete"), found},
      {"POST", "/notas/{id}/submit-revision", "nota:create",
       on([](NotaCase& c, const Request&) { return submit_revision(c); }), found},
      {"POST", "/notas/{id}/mark-printed", "nota:read", on([](NotaCase& c, const Request&) { return mark_printed(c); }),
       found},
      {"POST", "/notas/{id}/items", "nota:update", items(ItemChange::Add, false), found},
      {"DELETE", "/notas/{id}/items/{item}", "nota:update", items(ItemChange::Remove, false), found},
      {"POST", "/notas/{id}/koreksi/add-items", "nota:update", items(ItemChange::Add, true), found},
      {"POST", "/notas/{id}/koreksi/remove-item", "nota:update", items(ItemChange::Remove, true), found},
      {"GET", "/notas/{id}/koreksi", "nota:read", on([](NotaCase& c, const Request&) { return correction_history(c); }),
       found},
      {"PUT", "/notas/{id}/pembayaran/{pid}/metode", "nota:update",
       on([](NotaCase& c, const Request& q) { return correct_payment_method(c, q.param(1)); }), found},
      {"*", "/notas/{id}/**", "", [](const Request&) { return no_endpoint(); }, found},
  };
}

}  // namespace standin
