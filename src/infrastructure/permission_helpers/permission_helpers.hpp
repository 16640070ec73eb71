// The back end's gate before protected actions: the signed-in user must hold the permission key.
// The server decides while it can be reached; without it only the rights the token manager
// sealed at the user's last online sign-in count, never a row of the local tables.
#pragma once

#include "infrastructure/server_link.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace cvv::permission_helpers {

using token_manager::SessionStore;
using token_manager::TokenManager;

Result<bool> check_user_permission(SessionStore& store, TokenManager& tokens, const ServerLink& server,
                                   std::string_view key);
// Nothing when held; the refusal naming the key only when the user's permission list was read
// and lacks it. Without a verdict it answers why: nobody signed in, an ended session (its marker
// as the sentence), or the server's or the network's error.
Result<void> require_permission(SessionStore& store, TokenManager& tokens, const ServerLink& server,
                                std::string_view key);

}  // namespace cvv::permission_helpers
