/*
 * Keeps the tokens of a signed-in session: seals them into the session store, reads them back and
 * renews the access token over HTTP. A renewal runs from refresh_token into do_refresh, which uses
 * the stored refresh token or, without one, logs in again with the credentials kept from an
 * offline login. handle_m_ guards the protector and the initialized flag, refresh_m_ the renewal
 * under way, and creds_m_ the credentials. init has to run first: until then token reads give
 * nothing and saves fail.
 */
#include "infrastructure/token_manager/token_manager.hpp"

#include "infrastructure/token_manager/auth_answers.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"

#include <chrono>
#include <limits>

namespace cvv::token_manager {

namespace {

constexpr log::Logger kLog{"TOKEN-MANAGER"};
constexpr std::string_view kExpiredMessage = "Your session has expired. Please login again.";
constexpr std::string_view kUnsafeToken = "Invalid token: it holds a control character";

// Falls back to "system" when the user id is absent, empty or cannot be read. It takes no lock, so
// it can be called with handle_m_ held.
std::string writer_id(SessionStore& store) {
  auto v = store.read("current_user_id");
  if (v && *v && !(*v)->empty()) return **v;
  return "system";
}

// True for signed and unsigned integers alike, so the caller must still refuse values above the
// int64 maximum. A float such as 1.5 is refused here.
bool is_i64(const json::Json& v) {
  if (v.is_number_integer()) return true;
  return false;
}

}  // namespace

TokenManager::TokenManager(Deps deps) : deps_(std::move(deps)) {}

void TokenManager::init(const DataDirectory& data) {
  // Exclusive, because the flag and the protector change here while other methods read them under
  // a shared lock.
  std::unique_lock l(handle_m_);
  initialized_ = true;
  // A failed key leaves protector_ empty although the manager counts as initialized: saves then
  // answer "Session key unavailable". Another call to init tries the key again, while a protector
  // already in place is kept.
  if (!protector_) {
    auto dir = data.app_data_dir();
    if (dir) {
      auto p = AesGcmProtector::open(*dir / kKeyFileName);
      if (p) protector_ = std::move(*p);
      else kLog.err("⚠️ Session key unavailable: {}", p.error());
    } else {
      kLog.err("⚠️ Session key unavailable: {}", dir.error());
    }
  }
  kLog.err("✅ Initialized");
}

// Without an is_online callback the device counts as offline.
bool TokenManager::online() const { return deps_.is_online && deps_.is_online(); }

api::HttpResult TokenManager::post_json(const std::string& url, const json::Json& body) {
  api::HttpRequest r;
  r.method = "POST";
  r.url = url;
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = body.dump();
  // A missing transport is reported like a failed connection, so callers handle both in one
  // branch.
  if (!deps_.transport) return std::unexpected(api::TransportError{api::TransportFailure::Other, "no transport"});
  return deps_.transport->send(r);
}

// Gives whether the token is expired and the seconds it has left, negative once past. A token
// whose claims cannot be read counts as expired with 0 seconds.
std::pair<bool, std::int64_t> TokenManager::check_token_expiry(std::string_view token) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t dot = token.find('.', start);
    // Empty pieces are kept, so the count is the number of dots plus one: "a.b" gives 2 and is
    // refused, "a.b.c" gives 3.
    pieces.push_back(token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (pieces.size() != 3) {
    kLog.err("Invalid JWT format");
    return {true, 0};
  }
  auto payload = cvv::base64::decode_url(pieces[1]);
  if (!payload) {
    kLog.err("Failed to decode JWT payload");
    return {true, 0};
  }
  json::Json claims = json::parse_or_discarded(*payload);
  // The order matters: the object test comes before the lookups, and each type test before its
  // value is used. Unsigned values above the int64 maximum are refused because they would turn
  // negative in the conversion below.
  if (claims.is_discarded() || !claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string() ||
      !claims.contains("exp") || !is_i64(claims["exp"]) || !claims.contains("iat") || !is_i64(claims["iat"]) ||
      (claims["exp"].is_number_unsigned() &&
       claims["exp"].get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) ||
      (claims["iat"].is_number_unsigned() &&
       claims["iat"].get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
    kLog.err("Failed to parse JWT claims");
    return {true, 0};
  }
  const std::int64_t exp = claims["exp"].get<std::int64_t>();
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock().now().time_since_epoch()).count();
  std::int64_t seconds = 0;
  // An extreme exp can overflow the subtraction, so the result is clamped. The lower bound is the
  // minimum plus 1, because the log line below negates it and the minimum itself has no positive
  // counterpart.
  if (__builtin_sub_overflow(exp, now, &seconds))
    seconds = exp < 0 ? std::numeric_limits<std::int64_t>::min() + 1 : std::numeric_limits<std::int64_t>::max();
  // The moment of expiry already counts as expired: exp 1000 at time 1000 leaves 0. At time 800 it
  // leaves 200, which is valid but under the 300 that triggers the warning.
  if (seconds <= 0) {
    kLog.err("Token expired {} seconds ago", -seconds);
    return {true, seconds};
  }
  if (seconds < 300) kLog.err("Token expires in {} seconds", seconds);
  return {false, seconds};
}

// Lets one renewal run at a time. The first caller publishes a shared future in running_ and does
// the work; callers that come meanwhile copy the pointer under the lock and wait on it outside.
TokenResult TokenManager::refresh_token() {
  std::shared_ptr<std::shared_future<TokenResult>> running;
  std::promise<TokenResult> mine;
  {
    std::lock_guard l(refresh_m_);
    if (running_) {
      running = running_;
    } else {
      running_ = std::make_shared<std::shared_future<TokenResult>>(mine.get_future().share());
    }
  }
  if (running) {
    // Wait for the renewal under way and share its outcome instead of starting another.
    kLog.err("Already refreshing - waiting...");
    return running->get();
  }
  TokenResult result = fail(Error::internal("Refresh in progress but no new token"));
  // An exception must not escape here: running_ would stay set, and callers would go on finding a
  // renewal that has already ended.
  try {
    result = do_refresh();
  } catch (const std::exception& e) {
    result = fail(Error::internal(e.what()));
  }
  {
    std::lock_guard l(refresh_m_);
    // Cleared before the result is published, so a caller from here on starts a new renewal. Those
    // already waiting hold their own pointer to the future and still get this result.
    running_.reset();
  }
  mine.set_value(result);
  return result;
}

TokenResult TokenManager::do_refresh() {
  if (auto refusal = refusal_before_refresh()) return fail(std::move(*refusal));
  // get_refresh_token drops read errors, so a token that cannot be opened is treated like a
  // missing one and the offline credentials are tried next.
  if (auto refresh = get_refresh_token()) {
    kLog.err("✅ Refresh token found (length: {} chars)", refresh->size());
    return renew_with(*refresh);
  }
  if (auto t = try_offline_reauth()) return *t;
  log_missing_refresh_token();
  return fail(Error::session_expired(Says::NoRefreshToken));
}

// Why no renewal is tried at all: nobody is signed in, or the device is offline (the session
// then stays, to be renewed on reconnection).
std::optional<Error> TokenManager::refusal_before_refresh() {
  if (!is_user_logged_in()) {
    kLog.err("❌ User not logged in - skipping refresh");
    return Error::refused("User not logged in - please login again");
  }
  if (!online()) {
    kLog.err("📴 Offline - token refresh ditunda, lanjut mode offline");
    return Error::transport("OFFLINE_MODE: refresh token ditunda (tidak ada koneksi)");
  }
  return std::nullopt;
}

TokenResult TokenManager::renew_with(const std::string& refresh) {
  // A refresh token past its own expiry is not sent at all. The event goes out and the session is
  // cleared locally.
  if (check_token_expiry(refresh).first) {
    kLog.err("❌ Refresh token also expired");
    emit_expired("BOTH_TOKENS_EXPIRED", 401);
    clear_session();
    return fail(Error::session_expired(Says::BothTokensExpired));
  }
  const std::string url = deps_.base_url + "/auth/refresh";
  kLog.err("🔄 POST {} with refreshToken (length: {} chars)", url, refresh.size());
  // Counted before sending, so requests that fail on the network are included.
  ++refresh_requests_;
  auto res = post_json(url, json::Json{{"refreshToken", refresh}});
  // A network failure says nothing about the token, so the session stays as it is and a later
  // renewal can use it again.
  if (!res) {
    kLog.err("❌ Refresh request failed: {}", res.error().message);
    return fail(Error::transport("Refresh request failed: " + res.error().message));
  }
  return read_refresh_answer(*res);
}

TokenResult TokenManager::read_refresh_answer(const api::HttpResponse& res) {
  const int s = res.status;
  // These two statuses mean the refresh token was refused: the event is emitted and the caller
  // gets a session-expired error. Any other status outside 200 to 299, such as 503, is returned as
  // a plain HTTP error without the event.
  if (s == 400 || s == 401) {
    kLog.err("❌ Refresh token invalid/expired ({})", api::full_status(s));
    // The logged text is limited: a body of 1000 bytes shows its first 300 and an ellipsis.
    const std::string shown = res.body_error          ? std::string("Unknown error")
                              : res.body.size() > 300 ? res.body.substr(0, 300) + "…"
                                                      : res.body;
    kLog.err("Error response: {}", shown);
    kLog.err("⚠️ Session expired - please login again");
    emit_expired("REFRESH_TOKEN_EXPIRED", s);
    return fail(Error::session_expired());
  }
  if (s < 200 || s > 299) {
    kLog.err("❌ Refresh failed ({}): {}", api::full_status(s),
             res.body.size() > 300 ? res.body.substr(0, 300) : res.body);
    return fail(Error::http(s, "Refresh failed: " + api::full_status(s)));
  }
  if (res.body_error) {
    kLog.err("❌ Refresh request failed: {}", *res.body_error);
    return fail(Error::http(s, "Refresh request failed: " + *res.body_error));
  }
  auto body = json::parse(res.body);
  if (!body) {
    kLog.err("❌ Failed to parse refresh response: {}", body.error());
    return fail(Error::http(s, "Parse error: " + body.error()));
  }
  auto answer = json::decode<RefreshAnswer>(body->value);
  if (!answer) return fail(Error::invalid_argument("No accessToken in response"));
  return adopt_access_token(std::move(answer->data.accessToken));
}

// The renewed token into the store and the REST client; one that could forge a header is not
// an answer.
TokenResult TokenManager::adopt_access_token(std::string access) {
  if (!api::is_header_safe(access)) {
    kLog.err("❌ Refresh answer refused: accessToken holds a control character");
    return fail(Error::invalid_answer("invalid accessToken"));
  }
  // Saved before the client gets it: when the save fails, the client keeps the token it had and
  // the caller sees the error.
  if (auto saved = save_token("access_token", access); !saved) return fail(std::move(saved.error()));
  if (deps_.api) deps_.api->set_token(access);
  kLog.err("✅ Token refreshed successfully! (length: {} chars)", access.size());
  return access;
}

void TokenManager::log_missing_refresh_token() {
  kLog.err("❌ No refresh token available in SQLite settings");
  kLog.err("🔍 Checking if refresh_token exists in settings table...");
  std::shared_lock l(handle_m_);
  if (!initialized_ || !deps_.session) return;
  // Serves the log alone: it tells a row without a usable token from no row at all. A failed count
  // is passed over.
  if (auto n = deps_.session->count({"refresh_token"})) {
    if (*n > 0) kLog.err("⚠️ refresh_token key exists but value is empty or null");
    else kLog.err("⚠️ refresh_token key not found in settings table");
  }
}

// Logs in again with the credentials kept from an offline login. An empty result means that no
// access token was gained, and do_refresh then reports the session as expired.
std::optional<std::string> TokenManager::try_offline_reauth() {
  auto creds = offline_reauth_creds();
  if (!creds) return std::nullopt;
  kLog.err("🔄 Online kembali - re-login otomatis dari sesi offline...");
  auto res =
      post_json(deps_.base_url + "/auth/login", json::Json{{"username", creds->first}, {"password", creds->second}});
  // The credentials survive a network failure, so the next renewal can try them again.
  if (!res) {
    kLog.err("📴 Re-login otomatis gagal (network): {}", res.error().message);
    return std::nullopt;
  }
  // Any status outside 200 to 299 drops the credentials, so the same login is not sent again.
  if (res->status < 200 || res->status > 299) {
    kLog.err("❌ Re-login otomatis ditolak server ({}) - silakan login manual", api::full_status(res->status));
    clear_offline_reauth_creds();
    return std::nullopt;
  }
  auto body = json::parse(res->body);
  if (!body) return std::nullopt;
  auto answer = json::decode<ReloginAnswer>(body->value);
  if (!answer) return std::nullopt;
  std::optional<std::string> refresh = json::text_member(body->value["data"], "refreshToken");
  // An empty refresh token counts as none; otherwise it would overwrite the stored one.
  if (refresh && refresh->empty()) refresh.reset();
  std::string access = std::move(answer->data.accessToken);
  // Storing comes before the client is updated and the credentials are wiped, so a failed save
  // leaves them for another attempt.
  if (!store_reauth_tokens(access, refresh)) return std::nullopt;
  if (deps_.api) deps_.api->set_token(access);
  clear_offline_reauth_creds();
  // Without a user in the answer this passes a null value, which reseal_rights ignores.
  if (body->value["data"].is_object()) reseal_rights(body->value["data"].value("user", json::Json()));
  kLog.err("✅ Re-login otomatis sukses - sesi offline dipromosikan ke sesi online");
  return access;
}

bool TokenManager::store_reauth_tokens(const std::string& access, const std::optional<std::string>& refresh) {
  // An answer with a token that could forge a header is not an answer.
  if (!api::is_header_safe(access) || (refresh && !api::is_header_safe(*refresh))) return false;
  // Reached only when both tokens passed the check above, so a bad refresh token cannot leave a
  // new access token stored on its own.
  if (!save_token("access_token", access)) return false;
  return !refresh || save_token("refresh_token", *refresh);
}

Result<std::string> TokenManager::protect(std::string_view value) {
  // Tokens end up in request headers, hence the check; seal_secret below takes any bytes.
  if (!api::is_header_safe(value)) return fail(Error::invalid_argument(std::string(kUnsafeToken)));
  std::shared_lock l(handle_m_);
  if (!protector_) return fail(Error::internal("Session key unavailable"));
  return protector_->protect(value);
}

Result<std::string> TokenManager::seal_secret(std::string_view plain) {
  std::shared_lock l(handle_m_);
  if (!protector_) return fail(Error::internal("Session key unavailable"));
  return protector_->protect(plain);
}

// The prefix has to be tested here because unprotect hands a value without it back unchanged.
std::optional<std::string> TokenManager::open_secret(std::string_view stored) {
  // A value without the sealed form was never written by us: it is not a secret we can vouch for.
  if (!stored.starts_with(kProtectedPrefix)) return std::nullopt;
  std::shared_lock l(handle_m_);
  if (!protector_) return std::nullopt;
  return protector_->unprotect(stored);
}

Result<void> TokenManager::save_token(std::string_view key, std::string_view value) {
  if (!api::is_header_safe(value)) return fail(Error::invalid_argument(std::string(kUnsafeToken)));
  std::shared_lock l(handle_m_);
  if (!initialized_ || !deps_.session) return fail(Error::internal("Token manager not initialized"));
  // Without a protector the save fails; the token is not written in plain form instead.
  if (!protector_) return fail(Error::internal("Session key unavailable"));
  auto sealed = protector_->protect(value);
  if (!sealed) return std::unexpected(sealed.error());
  auto r = deps_.session->upsert(key, *sealed, writer_id(*deps_.session));
  if (!r) return r;
  kLog.err("✅ {} saved to SQLite", key);
  return {};
}

namespace {
// Kept over a logout, like the offline login it serves.
constexpr std::string_view kOfflineRightsKey = "offline_rights";
}  // namespace

// Stores the permissions under the user's id in one sealed record, which offline_rights compares
// with the user it is asked about. Items that are not strings are dropped, so ["a", 3, "b"]
// becomes ["a", "b"], and anything but an array becomes an empty list.
Result<void> TokenManager::seal_offline_rights(std::string_view user_id, const json::Json& permissions) {
  json::Json keys = json::Json::array();
  if (permissions.is_array())
    for (const auto& p : permissions)
      if (p.is_string()) keys.push_back(p);
  const json::Json record{{"userId", user_id}, {"permissions", std::move(keys)}};
  std::shared_lock l(handle_m_);
  if (!initialized_ || !deps_.session) return fail(Error::internal("Token manager not initialized"));
  if (!protector_) return fail(Error::internal("Session key unavailable"));
  // With the replace handler, invalid UTF-8 is substituted; the default handler would throw.
  auto sealed = protector_->protect(record.dump(-1, ' ', false, json::Json::error_handler_t::replace));
  if (!sealed) return std::unexpected(sealed.error());
  return deps_.session->upsert(kOfflineRightsKey, *sealed, user_id);
}

void TokenManager::reseal_rights(const json::Json& user) {
  if (!user.is_object()) return;
  const auto id = json::text_member(user, "id");
  const auto keys = user.find("permissions");
  // An answer without a permissions array leaves the earlier record alone; passed on, it would be
  // sealed as an empty list.
  if (!id || keys == user.end() || !keys->is_array()) return;
  {
    // The lock ends with this block because seal_offline_rights takes handle_m_ itself, and one
    // thread must not lock it twice.
    std::shared_lock l(handle_m_);
    if (!initialized_ || !deps_.session) return;
    auto current = deps_.session->read("current_user_id");
    // Another user's answer says nothing about the signed-in user's rights.
    if (!current || !*current || **current != *id) return;
  }
  if (auto sealed = seal_offline_rights(*id, *keys); !sealed)
    kLog.err("⚠️ Failed to reseal offline rights: {}", sealed.error());
}

// No result means there is no usable record for this user; an empty list means a record that
// grants nothing. Callers must keep the two apart.
std::optional<std::vector<std::string>> TokenManager::offline_rights(std::string_view user_id) {
  std::shared_lock l(handle_m_);
  if (!initialized_ || !deps_.session || !protector_) return std::nullopt;
  auto stored = deps_.session->read(kOfflineRightsKey);
  // Only a sealed value counts: a plain one was not written by this program.
  if (!stored || !*stored || !(*stored)->starts_with(kProtectedPrefix)) return std::nullopt;
  auto plain = protector_->unprotect(**stored);
  if (!plain) return std::nullopt;
  const json::Json record = json::parse_or_discarded(*plain);
  if (record.is_discarded() || !record.is_object()) return std::nullopt;
  auto id = record.find("userId");
  auto keys = record.find("permissions");
  // The type test has to come first, since get_ref throws on a value that is not a string.
  if (id == record.end() || !id->is_string() || id->get_ref<const std::string&>() != user_id) return std::nullopt;
  if (keys == record.end() || !keys->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& k : *keys)
    if (k.is_string()) out.push_back(k.get<std::string>());
  return out;
}

void TokenManager::clear_session() {
  // Done before the initialized check, so the credentials are wiped even when there is no store.
  clear_offline_reauth_creds();
  std::shared_lock l(handle_m_);
  if (!initialized_ || !deps_.session) return;
  if (auto r = deps_.session->remove(session_keys())) kLog.err("✅ Session cleared");
  else kLog.err("⚠️ Failed to clear session: {}", r.error());
  // Runs whether or not the rows could be removed, so the client drops its token even when the
  // store fails.
  if (deps_.api) deps_.api->clear_token();
}

// Has three outcomes: a value, nothing when there is no row or no initialized store, and an error
// when a value exists but cannot be opened or used.
Result<std::optional<std::string>> TokenManager::read_token(std::string_view key) {
  std::shared_lock l(handle_m_);
  if (!initialized_ || !deps_.session) return std::optional<std::string>{};
  auto v = deps_.session->read(key);
  if (!v) return std::unexpected(v.error());
  if (!*v) return std::optional<std::string>{};
  std::optional<std::string> plain;
  // A value without the prefix is taken as it stands and needs no key. A sealed one without a
  // protector is an error, so that it is not mistaken for a missing token.
  if (!(*v)->starts_with(kProtectedPrefix)) plain = **v;
  else if (!protector_) return fail(Error::internal("Session key unavailable"));
  else if (!(plain = protector_->unprotect(**v))) return fail(Error::internal("the stored token cannot be opened"));
  // A row written behind the program's back must not put a header into a request.
  if (!api::is_header_safe(*plain)) return fail(Error::invalid_argument(std::string(kUnsafeToken)));
  return plain;
}

// Keeps the error that get_access_token turns into an empty result, for callers that must tell a
// failure from an absent token.
Result<std::optional<std::string>> TokenManager::read_access_token() { return read_token("access_token"); }
std::optional<std::string> TokenManager::get_access_token() {
  return read_token("access_token").value_or(std::nullopt);
}
std::optional<std::string> TokenManager::get_refresh_token() {
  return read_token("refresh_token").value_or(std::nullopt);
}

// Rests on the recorded user id, not on a token, so a user whose tokens have expired still counts
// as logged in and can reach a renewal.
bool TokenManager::is_user_logged_in() {
  std::shared_lock l(handle_m_);
  if (!initialized_ || !deps_.session) return false;
  auto v = deps_.session->read("current_user_id");
  return v && *v && !(*v)->empty();
}

void TokenManager::emit_expired(std::string_view reason, int status) {
  std::shared_lock l(handle_m_);
  if (!initialized_ || !deps_.session) return;
  // A failing event sink is logged and goes no further, so the renewal still returns its own
  // error.
  try {
    if (!deps_.events) return;
    deps_.events->emit("auth:session-expired",
                       json::Json{{"reason", reason}, {"message", kExpiredMessage}, {"statusCode", status}});
    kLog.err("✅ Event 'auth:session-expired' emitted to frontend");
  } catch (const std::exception& e) {
    kLog.err("⚠️ Failed to emit event: {}", e.what());
  }
}

std::optional<std::pair<std::string, std::string>> TokenManager::offline_reauth_creds() const {
  std::lock_guard l(creds_m_);
  // Returns a copy, so the login request runs without holding creds_m_.
  return creds_;
}

void TokenManager::set_offline_reauth_creds(std::string username, std::string password) {
  std::lock_guard l(creds_m_);
  // Replaces a pair that is already there.
  creds_.emplace(std::move(username), std::move(password));
}

void TokenManager::clear_offline_reauth_creds() {
  std::lock_guard l(creds_m_);
  if (creds_) {
    // Overwrite the password before the memory is released.
    std::fill(creds_->second.begin(), creds_->second.end(), '\0');
  }
  creds_.reset();
}

}  // namespace cvv::token_manager
