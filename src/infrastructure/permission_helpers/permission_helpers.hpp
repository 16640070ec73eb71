// The back end's gate before protected actions: the signed-in user must hold the permission key.
// The server decides while it can be reached; without it only the rights the token manager
// sealed from the server's last word on the user count, never a row of the local tables.
#pragma once

#include "infrastructure/server_link.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <chrono>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::permission_helpers {

using token_manager::SessionStore;
using token_manager::TokenManager;

// The server's last word on the signed-in user's rights: one "/auth/me" answer, kept for a
// short while for the same user and access token, so that a burst of writes asks once. A new
// token (sign-in, renewal) or another user misses it; this client's own changes of users,
// roles and grants forget it. The server still judges every write itself.
class Verdicts {
 public:
  static constexpr std::chrono::seconds kFresh{60};

  std::optional<std::vector<std::string>> find(std::string_view user, std::string_view token) const;
  void keep(std::string user, std::string token, std::vector<std::string> permissions);
  void forget();

 private:
  struct Verdict {
    std::string user, token;
    std::vector<std::string> permissions;
    std::chrono::steady_clock::time_point at;
  };
  mutable std::mutex m_;
  std::optional<Verdict> last_;
};

// `verdicts` (none: every check asks the server) keeps the server's answer for later checks.
Result<bool> check_user_permission(SessionStore& store, TokenManager& tokens, const ServerLink& server,
                                   std::string_view key, Verdicts* verdicts = nullptr);
// Nothing when held; the refusal naming the key only when the user's permission list was read
// and lacks it. Without a verdict it answers why: nobody signed in, an ended session (its marker
// as the sentence), or the server's or the network's error.
Result<void> require_permission(SessionStore& store, TokenManager& tokens, const ServerLink& server,
                                std::string_view key, Verdicts* verdicts = nullptr);

// The same verdict from the sealed rights alone, for a server that could not be reached:
// `outage` when no list was sealed for the signed-in user.
Result<void> require_sealed_permission(SessionStore& store, TokenManager& tokens, std::string_view key,
                                       const Error& outage);

}  // namespace cvv::permission_helpers
