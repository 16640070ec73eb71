// The back end's gate before protected actions: the signed-in user must hold the permission key.
// The server decides while it can be reached; local data is used only when it cannot.
#pragma once

#include "infrastructure/server_link.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "support/json.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace cvv::permission_helpers {

using token_manager::SessionStore;

std::expected<bool, std::string> check_user_permission(SessionStore& store, const ServerLink& server,
                                                       std::string_view key);
bool check_permission_from_offline_user_json(SessionStore& store, std::string_view user_id, std::string_view key);
// Nothing when held; the refusal naming the key only when the user's permission list was read
// and lacks it. Without a verdict it answers why: "User not logged in", "SESSION_EXPIRED" for an
// ended session, or the server's or the network's error text.
std::expected<void, std::string> require_permission(SessionStore& store, const ServerLink& server,
                                                    std::string_view key);

}  // namespace cvv::permission_helpers
