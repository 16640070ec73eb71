// The approval setting of this installation: how many different approvers a nota needs before
// it may be paid. Kept in `settings` under "approval" as {"requiredApprovals": n}.
#pragma once

#include "infrastructure/database/pool.hpp"

namespace cvv::application::settings {

inline constexpr int kDefaultRequiredApprovals = 2;

// The stored count; the default when the setting is missing or unreadable (no store, no row, a
// value that is not JSON, a count that is not a non-negative whole number).
int required_approvals(db::Pool* store);

}  // namespace cvv::application::settings
