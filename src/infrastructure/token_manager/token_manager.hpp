// The signed-in session of the back end: the session keys of `settings` (tokens protected at
// rest), JWT expiry, one renewal at a time with every caller arriving meanwhile waiting for its
// result, promotion of an offline session, the "auth:session-expired" event, and the clean-up.
#pragma once

#include "infrastructure/api/client.hpp"
#include "infrastructure/token_manager/data_protector.hpp"
#include "shell/host.hpp"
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

namespace cvv::token_manager {

// The new access token, or why not. SessionExpired means the user must log in again; an offline
// deferral is a Transport error, so the session stays.
using TokenResult = Result<std::string>;

struct Deps {
  std::shared_ptr<api::Transport> transport;             // default: the process transport
  std::function<bool()> is_online;                       // default: the network monitor
  std::function<std::string()> base_url;                 // default: the environment configuration
  std::function<std::shared_ptr<api::ApiClient>()> api;  // default: the process-wide client
};

class TokenManager {
 public:
  explicit TokenManager(Deps deps = {});

  // Stores the handle and opens the per-user key in its data directory (unless a protector was
  // given already).
  void init(shell::AppHandle app);
  void set_protector(std::shared_ptr<DataProtector> protector);

  // (expired, seconds until expiry); a malformed token counts as expired with 0 seconds.
  static std::pair<bool, std::int64_t> check_token_expiry(std::string_view token);

  // The entry point of every renewal.
  TokenResult refresh_token();

  std::expected<void, std::string> save_token(std::string_view key, std::string_view value);
  void clear_session();
  std::optional<std::string> get_access_token();
  // The same, telling a failed read (store error, a value that cannot be opened or used) apart
  // from no token.
  std::expected<std::optional<std::string>, std::string> read_access_token();
  std::optional<std::string> get_refresh_token();
  bool is_user_logged_in();

  // The protected form of a token value, for the other writers of the two token keys. Like
  // save_token it refuses a value with a control character.
  std::expected<std::string, std::string> protect(std::string_view value);

  // How many requests renewals have sent to "/auth/refresh" (benchmarks and tests).
  std::uint64_t refresh_requests() const { return refresh_requests_; }

 private:
  TokenResult do_refresh();
  std::optional<Error> refusal_before_refresh();
  TokenResult renew_with(const std::string& refresh);
  TokenResult read_refresh_answer(const api::HttpResponse& res);
  TokenResult adopt_access_token(std::string access);
  void log_missing_refresh_token();
  std::optional<std::string> try_offline_reauth();
  bool store_reauth_tokens(const std::string& access, const std::optional<std::string>& refresh);
  std::expected<std::optional<std::string>, std::string> read_token(std::string_view key);
  void emit_expired(std::string_view reason, int status);
  std::shared_ptr<api::ApiClient> api() const;
  std::string base_url() const;
  bool online() const;
  api::HttpResult post_json(const std::string& url, const json::Json& body);

  Deps deps_;
  mutable std::shared_mutex handle_m_;
  std::optional<shell::AppHandle> app_;
  std::shared_ptr<DataProtector> protector_;

  std::mutex refresh_m_;
  std::shared_ptr<std::shared_future<TokenResult>> running_;
  std::atomic<std::uint64_t> refresh_requests_{0};
};

std::shared_ptr<TokenManager> get_token_manager();
void set_token_manager(std::shared_ptr<TokenManager> tm);  // tests

// The in-memory credentials of the last offline login, for the automatic re-login.
std::optional<std::pair<std::string, std::string>> get_offline_reauth_creds();
void set_offline_reauth_creds(std::string username, std::string password);
void clear_offline_reauth_creds();

// What a feature command answers for a failed server call: "SESSION_EXPIRED" for an ended
// session (whatever sentence the renewal gave), else the error's text unchanged. A network
// blip, a server fault or an offline deferral does not sign the user out.
std::string command_error(const Error& error);

}  // namespace cvv::token_manager
