// The online login and its fallback: the server's answer is read into the login record, the
// tokens and the user go into the session store, and the post-login hook runs.
#include "application/session/names.hpp"
#include "application/session/session.hpp"
#include "application/session/steps.hpp"
#include "application/sync/run.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/realtime/client.hpp"
#include "infrastructure/token_manager/auth_answers.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"

#include <mutex>

namespace cvv::session {

namespace {

constexpr log::Logger kLogin{"Login"};
namespace tm = token_manager;

// The server's refusal as one sentence: its message, and which fields its validation named.
std::string refusal_text(int status, const std::string& body) {
  kLogin.err("API Error Response ({}): {}", api::full_status(status), api::answer_excerpt(body));
  json::Json j = json::parse_or_discarded(body);
  if (j.is_discarded() || !j.is_object() || !j.contains("error"))
    return fmt::format("Login failed: {} - {}", api::full_status(status), api::answer_excerpt(body));
  const auto& e = j["error"];
  const std::string msg = json::text_member(e, "message").value_or("Login failed");
  std::string joined;
  if (auto d = e.find("details"); d != e.end() && d->is_array()) {
    for (const auto& detail : *d) {
      if (!detail.is_object() || !detail.contains("path") || !detail["path"].is_array()) continue;
      std::string path;
      for (const auto& p : detail["path"]) {
        if (!p.is_string()) continue;
        if (!path.empty()) path += ".";
        path += p.get<std::string>();
      }
      joined += (joined.empty() ? "" : ", ") + path + ": " + json::text_member(detail, "message").value_or("");
      if (msg.size() + joined.size() > 1000) break;  // cut to an excerpt below anyway
    }
  }
  if (joined.empty()) return api::answer_excerpt(msg);
  return api::answer_excerpt(msg + " - " + joined);
}

// The transport tells an unreachable server (time-out, no connection, the request not sent)
// from a failure it cannot place.
bool names_unreachable(const api::TransportError& e) { return e.kind != api::TransportFailure::Other; }

// No answer: the offline login, unless this device never logged in online.
Result<json::Json> login_unreachable(const detail::Parts& p, const std::string& url, const std::string& username,
                                     const std::string& password, const api::TransportError& why) {
  kLogin.err("📴 Server unreachable - trying offline login fallback...");
  auto off = detail::offline_login(p, username, password);
  if (off || !off.error().is(ErrorKind::NotFound)) return off;
  if (!names_unreachable(why)) return fail(Error::transport("NETWORK_ERROR: " + why.message));
  return fail(Error::transport(fmt::format(
      "NETWORK_ERROR: Server tidak dapat dijangkau. Periksa koneksi internet dan pastikan API server berjalan di "
      "{}. (Login offline belum tersedia — login online minimal sekali di perangkat ini.)",
      url)));
}

struct LoginAnswer {
  json::Json data;  // answered to the page, without the refresh token
  tm::LoginTokens tokens;
};

// The answer's `data` (or the answer itself, when the server sends it flat) as the login record.
Result<LoginAnswer> read_answer(const api::HttpResponse& res) {
  const bool success = res.status >= 200 && res.status <= 299;
  if (res.body_error) {
    if (success) return fail(Error::unreadable_answer(res.status, *res.body_error));
    return fail(Error::refused(refusal_text(res.status, "Unknown error"), res.status));
  }
  // A server fault is no verdict on the name and password.
  if (res.status >= 500) return fail(Error::http(res.status, refusal_text(res.status, res.body)));
  if (!success) return fail(Error::refused(refusal_text(res.status, res.body), res.status));
  auto body = json::parse(res.body);
  if (!body) return fail(Error::unreadable_answer(res.status, body.error()));
  json::Json data = body->value.is_object() && body->value.contains("data") ? body->value["data"] : body->value;
  if (auto unfit = json::first_unfit<tm::LoginTokens>(data))
    return fail(Error::invalid_answer("missing " + std::string(*unfit)));
  auto tokens = json::decode<tm::LoginTokens>(data);
  if (!tokens) return fail(Error::invalid_answer(tokens.error()));
  // A token goes into the Authorization header of later requests: a CR or LF in it would add
  // headers of the server's choosing.
  if (!api::is_header_safe(tokens->accessToken)) return fail(Error::invalid_answer("invalid accessToken"));
  if (!api::is_header_safe(tokens->refreshToken)) return fail(Error::invalid_answer("invalid refreshToken"));
  return LoginAnswer{std::move(data), std::move(*tokens)};
}

void store_tokens(const detail::Parts& p, const tm::LoginTokens& tokens, const std::string& writer) {
  if (auto r = detail::store_token(p, "access_token", tokens.accessToken, writer); !r)
    kLogin.err("Warning: Failed to save access token to settings: {}", r.error());
  else kLogin.err("Access token saved to settings for background sync");
  p.api.set_token(tokens.accessToken);
  kLogin.err("✅ Access token set to API client");
  if (auto r = detail::store_token(p, "refresh_token", tokens.refreshToken, writer); !r)
    kLogin.err("Warning: Failed to save refresh token to settings: {}", r.error());
  else kLogin.err("✅ Refresh token saved to settings for auto-refresh");
}

void store_user(const detail::Parts& p, const std::optional<std::string>& id,
                const std::optional<std::string>& username, const std::string& writer) {
  auto& store = p.store;
  if (id) {
    if (auto r = store.upsert("current_user_id", *id, writer); !r)
      kLogin.err("Warning: Failed to save user ID to settings: {}", r.error());
    else kLogin.err("✅ User ID saved to settings");
  }
  if (username) {
    if (auto r = store.upsert("current_username", *username, writer); !r)
      kLogin.err("Warning: Failed to save username to settings: {}", r.error());
    else kLogin.err("✅ Username saved to settings for audit trail");
  }
}

// The background sync reads the token from the store right after the login: make sure it is there.
void verify_saved(const detail::Parts& p, const std::string& token, const std::string& writer) {
  kLogin.err("🔍 Verifying token was saved to SQLite...");
  constexpr int kLimit = 5;
  for (int attempt = 0; attempt < kLimit; ++attempt) {
    auto stored = p.tokens.get_access_token();
    if (stored && *stored == token) {
      kLogin.err("✅ Token verified in SQLite (attempt {}/{})", attempt + 1, kLimit);
      return;
    }
    if (stored) {
      kLogin.err("⚠️ Token mismatch - retrying save... (attempt {}/{})", attempt + 1, kLimit);
      (void)detail::store_token(p, "access_token", token, writer);
    }
    if (attempt + 1 < kLimit) clock().sleep_for(std::chrono::milliseconds(100));
  }
  kLogin.err("⚠️ WARNING: Token verification failed after {} attempts - proceeding anyway", kLimit);
}

void open_session(const detail::Parts& p, const std::string& name, const std::string& password,
                  const tm::LoginTokens& tokens) {
  const auto id = json::text_member(tokens.user.value, "id");
  const std::string writer = id.value_or("system");
  detail::save_offline_credentials(p, name, password, tokens.user.value, writer);
  // The rights offline checks may use: only what the server gave at this sign-in.
  if (id) {
    const json::Json* rights = tokens.user.value.is_object() && tokens.user.value.contains("permissions")
                                   ? &tokens.user.value["permissions"]
                                   : nullptr;
    if (auto sealed = p.tokens.seal_offline_rights(*id, rights ? *rights : json::Json::array()); !sealed)
      kLogin.err("⚠️ Gagal simpan hak akses offline: {}", sealed.error());
  }
  store_tokens(p, tokens, writer);
  store_user(p, id, json::text_member(tokens.user.value, "username"), writer);
  verify_saved(p, tokens.accessToken, writer);
}

}  // namespace

Result<json::Json> login(Services& services, const std::string& username, const std::string& password) {
  const std::string name = trim(username);
  if (name.empty()) return fail(Error::field_required("Username"));
  if (trim(password).empty()) return fail(Error::field_required("Password"));

  const detail::Parts p = detail::parts_of(services);
  const std::string url = p.base_url + "/auth/login";
  json::OrderedJson req;
  req["username"] = name;
  req["password"] = password;
  auto res = detail::post(p, url, req.dump(), {{"Content-Type", "application/json"}});
  if (!res) {
    auto offline = login_unreachable(p, url, username, password, res.error());
    // Whoever signed in before, the realtime channel now follows this session.
    if (offline && services.realtime) services.realtime->session_changed();
    return offline;
  }
  auto answer = read_answer(*res);
  if (!answer) return fail(answer.error());

  open_session(p, name, password, answer->tokens);
  if (services.realtime) services.realtime->session_changed();
  application::sync::sync_after_login(services);
  kLogin.err("✅ Data pull completed");
  kLogin.err("✅ Login completed - all backend logic finished");
  answer->data.erase("refreshToken");
  return std::move(answer->data);
}

}  // namespace cvv::session
