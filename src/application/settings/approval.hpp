// The approval setting: how many different approvers a nota needs before it may be paid. The
// server keeps it and applies it to every new nota; `settings` holds this installation's copy
// under "approval" as {"requiredApprovals": n}.
#pragma once

namespace cvv::application::settings {

inline constexpr int kDefaultRequiredApprovals = 2;

}  // namespace cvv::application::settings
