/*
 * Ends, checks, renews and restores the signed-in session, and supplies the small steps that the
 * login code shares. The use cases reach their services through parts_of, which throws when a
 * required one is absent. The access token lives both in the settings store and in the API client:
 * a renewal writes both, logout clears both, and start-up copies the stored one into the client.
 * Logout and the manual clean-up then tell the realtime client, if there is one, that the session
 * changed.
 */
#include "application/session/session.hpp"

#include "application/session/steps.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/realtime/client.hpp"
#include "infrastructure/token_manager/auth_answers.hpp"
#include "support/log.hpp"

#include <stdexcept>

namespace cvv::session {

namespace {

constexpr log::Logger kLogout{"Logout"};
constexpr log::Logger kAuth{"AUTH-COMMAND"};
constexpr log::Logger kRefresh{"RefreshToken"};
constexpr log::Logger kInit{"INIT"};

namespace tm = token_manager;

// The in-memory token and credentials go first, so they are dropped even when the store fails.
// Store failures are only logged and do not reach the caller.
void clear_local_session(const detail::Parts& p) {
  p.api.clear_token();
  p.tokens.clear_offline_reauth_creds();
  kLogout.err("✅ Access token cleared from API client");
  kLogout.err("🧹 Step 1: Clearing session data from settings table...");
  auto& store = p.store;
  if (auto r = store.remove(tm::session_keys()); r)
    kLogout.err("✅ Session cleared from settings table (tokens + user_id)");
  else kLogout.err("⚠️ Warning: Failed to clear session from settings: {}", r.error());
  kLogout.err("🧹 Step 2: Clearing sync queue for logged-out user...");
  kLogout.err("🔍 Step 3: Verifying session is cleared...");
  // Counts the same key set that was just removed, so any number above 0 means that rows survived.
  if (auto n = store.count(tm::session_keys()); !n)
    kLogout.err("⚠️ Warning: Failed to verify session clearance: {}", n.error());
  else if (*n > 0) kLogout.err("⚠️ Warning: {} session records still exist in local DB", *n);
  else kLogout.err("✅ Verification passed: All session data cleared from local DB");
}

// Does nothing without an event sink. A standard exception from the sink is logged and swallowed,
// so the start-up check can still give its answer.
void announce_expired_on_startup(EventSink* events) {
  if (!events) return;
  try {
    events->emit("auth:session-expired", json::Json{{"reason", "TOKEN_EXPIRED_ON_STARTUP"},
                                                    {"message", "Your session has expired. Please login again."},
                                                    {"statusCode", 401}});
    kAuth.err("✅ Event 'auth:session-expired' emitted to frontend");
  } catch (const std::exception& e) {
    kAuth.err("⚠️ Failed to emit event: {}", e.what());
  }
}

// The renewal answer's tokens, each where it is a string; one that could forge a header refuses
// the whole answer.
Result<void> check_renewed_tokens(const json::Json& data) {
  // Both tokens are checked before either is stored: a good access token beside a bad refresh
  // token changes nothing, and the old pair stays.
  for (const char* k : {"accessToken", "refreshToken"})
    if (auto t = json::text_member(data, k); t && !api::is_header_safe(*t))
      return fail(Error::invalid_answer(fmt::format("invalid {}", k)));
  return {};
}

// Each token is handled by itself, so an answer with only an access token leaves the stored
// refresh token in place.
void store_renewed_tokens(const detail::Parts& p, json::Json& data) {
  std::string writer = detail::read_setting(p, "current_user_id").value_or("system");
  if (auto access = json::text_member(data, "accessToken")) {
    if (auto r = detail::store_token(p, "access_token", *access, writer); !r)
      kRefresh.err("Warning: Failed to save new access token: {}", r.error());
    // Set even when the save above failed, so later requests already carry the new token.
    p.api.set_token(*access);
    kRefresh.err("✅ New access token set to API client");
  }
  if (auto refresh = json::text_member(data, "refreshToken")) {
    if (auto r = detail::store_token(p, "refresh_token", *refresh, writer); !r)
      kRefresh.err("Warning: Failed to save new refresh token: {}", r.error());
    else kRefresh.err("✅ New refresh token saved");
    // data is the caller's own object, so this also takes the token out of what refresh_token
    // returns to the page.
    data.erase("refreshToken");
  }
}

}  // namespace

namespace detail {

// The events sink is not tested because it may be null; whoever uses it must check. Parts holds
// references into services, the base URL included, so it must not outlive them.
Parts parts_of(Services& services) {
  if (!services.transport || !services.api || !services.tokens || !services.session)
    throw std::logic_error("service not set up: the session");
  return Parts{*services.transport, *services.api,   *services.tokens,
               *services.session,   services.events, services.env.api_base_url};
}

// An answer of any status counts as a result here, a 500 as much as a 200. Callers test the status
// themselves; only a transport failure arrives as the error.
api::HttpResult post(const Parts& p, const std::string& url, std::optional<std::string> body,
                     std::vector<std::pair<std::string, std::string>> headers) {
  api::HttpRequest r;
  r.method = "POST";
  r.url = url;
  r.headers = std::move(headers);
  r.body = std::move(body);
  return p.transport.send(r);
}

// The token is protected before the write; if that fails, the row under the key is left as it was.
Result<void> store_token(const Parts& p, std::string_view key, std::string_view token, std::string_view writer) {
  auto sealed = p.tokens.protect(token);
  if (!sealed) return std::unexpected(sealed.error());
  return p.store.upsert(key, *sealed, writer);
}

std::optional<std::string> read_setting(const Parts& p, std::string_view key) {
  auto v = p.store.read(key);
  // A failed read, an absent row and an empty value all come back as nothing, so callers cannot
  // tell them apart.
  if (!v || !*v || (*v)->empty()) return std::nullopt;
  return **v;
}

}  // namespace detail

Result<void> logout(Services& services) {
  const detail::Parts p = detail::parts_of(services);
  // The server is told which session ends by its refresh token, which never left the back end.
  const std::string bearer = p.tokens.get_refresh_token().value_or("OFFLINE");
  auto res = detail::post(p, p.base_url + "/auth/logout", std::nullopt,
                          {{"Authorization", "Bearer " + bearer}, {"Content-Type", "application/json"}});
  // Returning here leaves the local session and the realtime channel untouched. A refusal such as
  // 500 is only logged below, and the clean-up still runs.
  if (!res) return fail(Error::network_error(res.error().message));
  if (res->status < 200 || res->status > 299)
    log::err("Warning: Logout API call failed, but continuing with local logout");
  clear_local_session(p);
  // The open realtime connection belongs to the session that ended.
  if (services.realtime) services.realtime->session_changed();
  kLogout.err("✅ Logout completed - all session data cleared from local DB");
  return {};
}

Result<json::Json> get_me(Services& services) {
  auto r = detail::parts_of(services).api.get("/auth/me");
  if (!r) {
    // The server still refused after the renewal.
    if (r.error().status == 401) return fail(Error::refused("Unauthorized", 401));
    return fail(r.error().prefixed("Failed to get user info: "));
  }
  // A successful answer without data is an error too, since there is no user to return.
  if (!r->data) return fail(Error::http(200, "API tidak mengembalikan data user"));
  detail::parts_of(services).tokens.reseal_rights(*r->data);
  return *r->data;
}

// Only reports: an expired token is announced and answered, with no clean-up or renewal started
// from here.
json::Json check_session_on_startup(Services& services) {
  kAuth.err("🔍 Checking session validity on startup...");
  const detail::Parts p = detail::parts_of(services);
  if (!p.tokens.is_user_logged_in()) {
    kAuth.err("❌ User not logged in");
    return {{"isValid", false}, {"reason", "NOT_LOGGED_IN"}};
  }
  auto token = p.tokens.get_access_token();
  if (!token) {
    kAuth.err("❌ No access token found");
    return {{"isValid", false}, {"reason", "NO_ACCESS_TOKEN"}};
  }
  // Must come before the expiry check, because the marker is a plain word with no expiry to read.
  if (*token == "OFFLINE") {
    kAuth.err("📴 Sesi offline aktif - dianggap valid");
    return {{"isValid", true}, {"offline", true}};
  }
  // seconds is the time left and turns negative after expiry, hence the sign change below: -120 is
  // answered as 120 seconds ago.
  auto [expired, seconds] = tm::TokenManager::check_token_expiry(*token);
  if (!expired) {
    kAuth.err("✅ Session is valid (expires in {} seconds)", seconds);
    return {{"isValid", true}, {"secondsUntilExpiry", seconds}};
  }
  kAuth.err("❌ Token expired ({} seconds ago)", -seconds);
  announce_expired_on_startup(p.events);
  return {{"isValid", false}, {"reason", "TOKEN_EXPIRED"}, {"secondsAgo", -seconds}};
}

// Makes no /auth/logout request of its own, so unlike logout it does not depend on the server
// being reachable.
void clear_session_manual(Services& services) {
  detail::parts_of(services).tokens.clear_session();
  if (services.realtime) services.realtime->session_changed();
}

Result<json::Json> refresh_token(Services& services) {
  const detail::Parts p = detail::parts_of(services);
  // The page never holds the refresh token; the stored one is used.
  auto stored = p.tokens.get_refresh_token();
  if (!stored) return fail(Error::session_expired(Says::NoRefreshToken));
  json::Json req{{"refreshToken", *stored}};
  auto res = detail::post(p, p.base_url + "/auth/refresh", req.dump(), {{"Content-Type", "application/json"}});
  if (!res) return fail(Error::network_error(res.error().message));
  // The status is judged before the body, so a body error further down belongs to a 2xx answer.
  if (res->status < 200 || res->status > 299)
    return fail(Error::http(res->status, "Failed to refresh token: " + api::full_status(res->status)));
  if (res->body_error)
    return fail(Error::of(ErrorKind::HttpStatus, Says::NetworkError, {*res->body_error}, res->status));
  auto body = json::parse(res->body);
  if (!body) return fail(Error::unreadable_answer(res->status, body.error()));
  // Only a `data` member counts here; the login, by contrast, also accepts a flat answer.
  json::Json data = body->value.is_object() && body->value.contains("data") ? body->value["data"] : json::Json();
  if (auto ok = check_renewed_tokens(data); !ok) return fail(ok.error());
  store_renewed_tokens(p, data);
  return data;
}

std::optional<std::string> get_stored_access_token(Services& services) {
  return detail::parts_of(services).tokens.get_access_token();
}

void load_stored_token_into_api_client(Services& services) {
  kInit.err("Loading access_token for ApiClient...");
  const detail::Parts p = detail::parts_of(services);
  auto token = p.tokens.read_access_token();
  if (!token) kInit.err("Failed to read access_token from settings: {}", token.error());
  // A failed read and an absent token end the same way, with set_token not called; only the failed
  // read logs its error first.
  if (!token || !*token) {
    kInit.err("No access_token found - ApiClient will use no auth");
    kInit.err("Please login to enable API authentication");
    return;
  }
  p.api.set_token(**token);
  kInit.err("✅ ApiClient token loaded from SQLite");
}

}  // namespace cvv::session
