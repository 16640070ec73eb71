// The server's rules for the shared settings: which keys it keeps, the right each needs, and
// what a value must look like. The client checks the same; the server never trusts that.
#pragma once

#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// How many different approvers a new nota needs: {"requiredApprovals": n} as text, set by an
// administrator; the server alone decides it.
inline constexpr std::string_view kApprovalSetting = "approval";

// Whether the server keeps this key.
bool known_setting(std::string_view key);
// The right a change of the key needs.
std::string_view setting_right(std::string_view key);

// The approval count of the stored setting record (none, deleted or unreadable: 2).
int approval_count(const std::optional<nlohmann::json>& setting);

// Why the value cannot be stored, or nothing. `category_active` tells whether an id names a
// live, active allocation category.
std::optional<Answer> setting_value_fault(std::string_view key, const nlohmann::json& body,
                                          const std::function<bool(const std::string&)>& category_active);

}  // namespace standin
