// The signed-in session of the back end: the session keys of `settings` (tokens protected at
// rest), JWT expiry, one renewal at a time with every caller arriving meanwhile waiting for its
// result, promotion of an offline session, the "auth:session-expired" event, and the clean-up.
#pragma once

#include "infrastructure/api/client.hpp"
#include "infrastructure/seams.hpp"
#include "infrastructure/token_manager/data_protector.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "support/error.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvv::token_manager {

// The new access token, or why not. SessionExpired means the user must log in again; an offline
// deferral is a Transport error, so the session stays.
using TokenResult = Result<std::string>;

struct Deps {
  std::shared_ptr<api::Transport> transport;  // how "/auth/refresh" and the re-login are sent
  std::function<bool()> is_online;            // the network monitor's answer
  std::string base_url;                       // the server's base address
  std::shared_ptr<api::ApiClient> api;        // gets every renewed token (none: nothing to update)
  std::shared_ptr<SessionStore> session;      // where the session keys live
  EventSink* events = nullptr;                // "auth:session-expired" goes here
};

class TokenManager {
 public:
  explicit TokenManager(Deps deps);

  // Opens the per-user key in the data directory (once); until then the session reads as signed
  // out and nothing is written.
  void init(const DataDirectory& dir);

  // (expired, seconds until expiry); a malformed token counts as expired with 0 seconds.
  static std::pair<bool, std::int64_t> check_token_expiry(std::string_view token);

  // The entry point of every renewal.
  TokenResult refresh_token();

  Result<void> save_token(std::string_view key, std::string_view value);
  void clear_session();
  std::optional<std::string> get_access_token();
  // The same, telling a failed read (store error, a value that cannot be opened or used) apart
  // from no token.
  Result<std::optional<std::string>> read_access_token();
  std::optional<std::string> get_refresh_token();
  bool is_user_logged_in();

  // The protected form of a token value, for the other writers of the two token keys. Like
  // save_token it refuses a value with a control character.
  Result<std::string> protect(std::string_view value);

  // Other secrets kept at rest (mail passwords, an OAuth client secret), sealed with the same
  // key; a value that does not open gives nothing.
  Result<std::string> seal_secret(std::string_view plain);
  std::optional<std::string> open_secret(std::string_view stored);

  // The rights the server gave the user online, sealed with the session key, so
  // that no row another writer put into the store can grant a right offline.
  Result<void> seal_offline_rights(std::string_view user_id, const json::Json& permissions);
  // Every online answer that carries the signed-in user with its rights ("/auth/me", a re-login)
  // reseals them, so that a right the server took away is gone offline too. An answer about
  // another user, or one without a permission list, changes nothing.
  void reseal_rights(const json::Json& user);
  // The sealed rights when they open and were given to this user; nothing otherwise.
  std::optional<std::vector<std::string>> offline_rights(std::string_view user_id);

  // How many requests renewals have sent to "/auth/refresh" (benchmarks and tests).
  std::uint64_t refresh_requests() const { return refresh_requests_; }

  // The in-memory credentials of the last offline login, for the automatic re-login.
  std::optional<std::pair<std::string, std::string>> offline_reauth_creds() const;
  void set_offline_reauth_creds(std::string username, std::string password);
  void clear_offline_reauth_creds();

 private:
  TokenResult do_refresh();
  std::optional<Error> refusal_before_refresh();
  TokenResult renew_with(const std::string& refresh);
  TokenResult read_refresh_answer(const api::HttpResponse& res);
  TokenResult adopt_access_token(std::string access);
  void log_missing_refresh_token();
  std::optional<std::string> try_offline_reauth();
  bool store_reauth_tokens(const std::string& access, const std::optional<std::string>& refresh);
  Result<std::optional<std::string>> read_token(std::string_view key);
  void emit_expired(std::string_view reason, int status);
  bool online() const;
  api::HttpResult post_json(const std::string& url, const json::Json& body);

  Deps deps_;
  mutable std::shared_mutex handle_m_;
  bool initialized_ = false;
  std::shared_ptr<DataProtector> protector_;

  std::mutex refresh_m_;
  std::shared_ptr<std::shared_future<TokenResult>> running_;
  std::atomic<std::uint64_t> refresh_requests_{0};
  mutable std::mutex creds_m_;
  std::optional<std::pair<std::string, std::string>> creds_;
};

}  // namespace cvv::token_manager
