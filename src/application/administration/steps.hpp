// What the administration commands share: the right they all need, the caller's own id, and
// the end of a write, after which the user's cached rights no longer count.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"

#include <optional>
#include <string>

namespace cvv::application::administration {

// Nothing when the signed-in user holds `user:manage`; else the refusal or why no verdict came.
std::optional<Error> manage_refused(Services& services);

// The signed-in user's id, or nothing.
std::optional<std::string> own_user_id(Services& services);

// A write to users, roles or grants may change what the signed-in user holds.
void rights_changed(Services& services);

}  // namespace cvv::application::administration
