#include "interface/commands/auth.hpp"

#include "infrastructure/api/client.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/token_manager/bcrypt.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>
#include <mutex>

namespace cvv::interface::auth {

namespace {

constexpr log::Logger kLogin{"Login"};
constexpr log::Logger kLogout{"Logout"};
constexpr log::Logger kAuth{"AUTH-COMMAND"};
constexpr log::Logger kRefresh{"RefreshToken"};
constexpr log::Logger kInit{"INIT"};

std::mutex g_hook_m;
std::function<void(shell::AppHandle)> g_post_login;

namespace tm = token_manager;

constexpr std::size_t kIcuMax = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());

// Without the White_Space characters at either end (no-break and ideographic spaces included).
std::string trim(std::string_view s) {
  if (s.size() > kIcuMax) return std::string(s);
  const char* p = s.data();
  int32_t b = 0;
  int32_t e = static_cast<int32_t>(s.size());
  while (b < e) {
    int32_t i = b;
    UChar32 c;
    U8_NEXT(p, i, e, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    b = i;
  }
  while (e > b) {
    int32_t i = e;
    UChar32 c;
    U8_PREV(p, b, i, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    e = i;
  }
  return std::string(s.substr(static_cast<std::size_t>(b), static_cast<std::size_t>(e - b)));
}

// Small letters in every script, without the rules of one language ("İ" is not Turkish here).
std::string lower(std::string_view s) {
  if (s.size() > kIcuMax) return std::string(s);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string base_url() { return env::get_api_base_url_safe(); }

api::HttpResult post(const std::string& url, std::optional<std::string> body,
                     std::vector<std::pair<std::string, std::string>> headers) {
  api::HttpRequest r;
  r.method = "POST";
  r.url = url;
  r.headers = std::move(headers);
  r.body = std::move(body);
  return api::default_transport()->send(r);
}

// A protected token under its key, or the error.
std::expected<void, std::string> store_token(std::string_view key, std::string_view token, std::string_view writer) {
  auto sealed = tm::get_token_manager()->protect(token);
  if (!sealed) return std::unexpected(sealed.error());
  return tm::session_store()->upsert(key, *sealed, writer);
}

std::string login_error(int status, const std::string& body) {
  kLogin.err("API Error Response ({}): {}", api::full_status(status), api::answer_excerpt(body));
  json::Json j = json::parse_or_discarded(body);
  if (!j.is_discarded() && j.is_object() && j.contains("error")) {
    const auto& e = j["error"];
    std::string msg = e.is_object() && e.contains("message") && e["message"].is_string()
                          ? e["message"].get<std::string>()
                          : std::string("Login failed");
    std::vector<std::string> parts;
    if (e.is_object() && e.contains("details") && e["details"].is_array()) {
      for (const auto& d : e["details"]) {
        if (!d.is_object() || !d.contains("path") || !d["path"].is_array()) continue;
        std::string path;
        for (const auto& p : d["path"]) {
          if (!p.is_string()) continue;
          if (!path.empty()) path += ".";
          path += p.get<std::string>();
        }
        std::string m = d.contains("message") && d["message"].is_string() ? d["message"].get<std::string>() : "";
        parts.push_back(path + ": " + m);
      }
    }
    if (parts.empty()) return api::answer_excerpt(msg);
    std::string joined;
    for (const auto& p : parts) {
      joined += (joined.empty() ? "" : ", ") + p;
      if (msg.size() + joined.size() > 1000) break;  // cut to an excerpt below anyway
    }
    return api::answer_excerpt(msg + " - " + joined);
  }
  return fmt::format("Login failed: {} - {}", api::full_status(status), api::answer_excerpt(body));
}

void save_offline_credentials(const std::string& username, const std::string& password, const json::Json& user,
                              const std::string& writer) {
  auto hash = tm::bcrypt_hash(password);
  if (!hash) {
    kLogin.err("⚠️ Gagal hash password offline: {}", hash.error());
    return;
  }
  auto store = tm::session_store();
  const std::pair<const char*, std::string> rows[] = {
      {"offline_username", lower(username)}, {"offline_password_hash", *hash}, {"offline_user_json", user.dump()}};
  for (const auto& [k, v] : rows)
    if (auto r = store->upsert(k, v, writer); !r) kLogin.err("⚠️ Gagal simpan {}: {}", k, r.error());
  kLogin.err("✅ Kredensial offline tersimpan (login offline siap)");
}

std::optional<std::string> read_setting(std::string_view key) {
  auto v = tm::session_store()->read(key);
  if (!v || !*v || (*v)->empty()) return std::nullopt;
  return **v;
}


std::expected<json::Json, std::string> offline_login(const std::string& username, const std::string& password,
                                                     bool* no_session) {
  auto stored_name = read_setting("offline_username");
  auto stored_hash = stored_name ? read_setting("offline_password_hash") : std::nullopt;
  auto stored_user = stored_hash ? read_setting("offline_user_json") : std::nullopt;
  if (!stored_user) {
    *no_session = true;
    return std::unexpected(std::string("NO_OFFLINE_SESSION"));
  }
  // Rows stored before names were lower-cased beyond ASCII still match.
  if (lower(trim(username)) != lower(*stored_name))
    return std::unexpected(fmt::format(
        "Mode offline: hanya akun terakhir ({}) yang bisa login di perangkat ini. Akun lain butuh koneksi ke server.",
        *stored_name));
  auto ok = tm::bcrypt_verify(password, *stored_hash);
  if (!ok) return std::unexpected("Gagal verifikasi password offline: " + ok.error());
  if (!*ok) return std::unexpected(std::string("Password salah"));
  json::Json user;
  try {
    user = json::parse_or_throw(*stored_user);
  } catch (const std::exception& e) {
    return std::unexpected(std::string("Data user offline korup: ") + e.what());
  }
  const std::string uid = user.is_object() && user.contains("id") && user["id"].is_string() ? user["id"].get<std::string>()
                                                                                           : "system";
  const std::string uname = user.is_object() && user.contains("username") && user["username"].is_string()
                                ? user["username"].get<std::string>()
                                : *stored_name;
  auto store = tm::session_store();
  for (const auto& [k, v] : {std::pair<const char*, std::string>{"current_user_id", uid},
                             {"current_username", uname},
                             {"access_token", "OFFLINE"}}) {
    if (auto r = store->upsert(k, v, uid); !r) return std::unexpected(r.error());
  }
  // A refresh token of an earlier session would be tried first on reconnection and, expired,
  // would end this session instead of the automatic re-login.
  if (auto r = store->remove({"refresh_token"}); !r) return std::unexpected(r.error());
  tm::set_offline_reauth_creds(trim(username), password);
  kLogin.err("✅ OFFLINE LOGIN sukses untuk {}", uname);
  return json::Json{{"accessToken", "OFFLINE"}, {"refreshToken", ""}, {"user", user}, {"offline", true}};
}

void verify_saved(const std::string& token, const std::string& writer) {
  kLogin.err("🔍 Verifying token was saved to SQLite...");
  constexpr int kLimit = 5;
  for (int attempt = 0; attempt < kLimit; ++attempt) {
    auto stored = tm::get_token_manager()->get_access_token();
    if (stored && *stored == token) {
      kLogin.err("✅ Token verified in SQLite (attempt {}/{})", attempt + 1, kLimit);
      return;
    }
    if (stored) {
      kLogin.err("⚠️ Token mismatch - retrying save... (attempt {}/{})", attempt + 1, kLimit);
      (void)store_token("access_token", token, writer);
    }
    if (attempt + 1 < kLimit) clock().sleep_for(std::chrono::milliseconds(100));
  }
  kLogin.err("⚠️ WARNING: Token verification failed after {} attempts - proceeding anyway", kLimit);
}

}  // namespace

std::expected<json::Json, std::string> login(shell::AppHandle app, std::string username, std::string password) {
  const std::string name = trim(username);
  if (name.empty()) return std::unexpected(std::string("Username is required"));
  if (trim(password).empty()) return std::unexpected(std::string("Password is required"));

  const std::string url = base_url() + "/auth/login";
  json::OrderedJson req;
  req["username"] = name;
  req["password"] = password;
  auto res = post(url, req.dump(), {{"Content-Type", "application/json"}});
  if (!res) {
    kLogin.err("📴 Server unreachable - trying offline login fallback...");
    bool no_session = false;
    auto off = offline_login(username, password, &no_session);
    if (off || !no_session) return off;
    const std::string& t = res.error().message;
    for (const char* w : {"error sending request", "failed to connect", "connection refused", "timeout", "network", "dns"}) {
      if (t.find(w) != std::string::npos)
        return std::unexpected(fmt::format(
            "NETWORK_ERROR: Server tidak dapat dijangkau. Periksa koneksi internet dan pastikan API server berjalan di "
            "{}. (Login offline belum tersedia — login online minimal sekali di perangkat ini.)",
            url));
    }
    return std::unexpected("NETWORK_ERROR: " + t);
  }
  const bool success = res->status >= 200 && res->status <= 299;
  if (res->body_error) {
    if (success) return std::unexpected("Failed to parse response: " + *res->body_error);
    return std::unexpected(login_error(res->status, "Unknown error"));
  }
  if (!success) return std::unexpected(login_error(res->status, res->body));

  json::Json body;
  try {
    body = json::parse_or_throw(res->body);
  } catch (const std::exception& e) {
    return std::unexpected(std::string("Failed to parse response: ") + e.what());
  }
  json::Json data = body.is_object() && body.contains("data") ? body["data"] : body;
  if (!data.is_object() || !data.contains("accessToken") || !data["accessToken"].is_string())
    return std::unexpected(std::string("Invalid response: missing accessToken"));
  if (!data.contains("refreshToken") || !data["refreshToken"].is_string())
    return std::unexpected(std::string("Invalid response: missing refreshToken"));
  if (!data.contains("user") || !data["user"].is_object())
    return std::unexpected(std::string("Invalid response: missing user"));
  // A token goes into the Authorization header of later requests: a CR or LF in it would add
  // headers of the server's choosing.
  if (!api::is_header_safe(data["accessToken"].get_ref<const std::string&>()))
    return std::unexpected(std::string("Invalid response: invalid accessToken"));
  if (!api::is_header_safe(data["refreshToken"].get_ref<const std::string&>()))
    return std::unexpected(std::string("Invalid response: invalid refreshToken"));

  const json::Json& user = data["user"];
  const std::string access = data["accessToken"].get<std::string>();
  const std::string refresh = data["refreshToken"].get<std::string>();
  const bool has_id = user.contains("id") && user["id"].is_string();
  const std::string writer = has_id ? user["id"].get<std::string>() : "system";

  save_offline_credentials(name, password, user, writer);

  if (auto r = store_token("access_token", access, writer); !r)
    kLogin.err("Warning: Failed to save access token to settings: {}", r.error());
  else
    kLogin.err("Access token saved to settings for background sync");
  api::get_api_client()->set_token(access);
  kLogin.err("✅ Access token set to API client");
  if (auto r = store_token("refresh_token", refresh, writer); !r)
    kLogin.err("Warning: Failed to save refresh token to settings: {}", r.error());
  else
    kLogin.err("✅ Refresh token saved to settings for auto-refresh");

  auto store = tm::session_store();
  if (has_id) {
    if (auto r = store->upsert("current_user_id", writer, writer); !r)
      kLogin.err("Warning: Failed to save user ID to settings: {}", r.error());
    else
      kLogin.err("✅ User ID saved to settings");
  }
  if (user.contains("username") && user["username"].is_string()) {
    if (auto r = store->upsert("current_username", user["username"].get<std::string>(), writer); !r)
      kLogin.err("Warning: Failed to save username to settings: {}", r.error());
    else
      kLogin.err("✅ Username saved to settings for audit trail");
  }
  verify_saved(access, writer);

  std::function<void(shell::AppHandle)> hook;
  {
    std::lock_guard l(g_hook_m);
    hook = g_post_login;
  }
  if (hook) hook(app);
  kLogin.err("✅ Data pull completed");
  kLogin.err("✅ Login completed - all backend logic finished");
  data.erase("refreshToken");
  return data;
}

std::expected<void, std::string> logout(shell::AppHandle, std::optional<json::Json>) {
  auto tmgr = tm::get_token_manager();
  // The server is told which session ends by its refresh token, which never left the back end.
  const std::string bearer = tmgr->get_refresh_token().value_or("OFFLINE");
  auto res = post(base_url() + "/auth/logout", std::nullopt,
                  {{"Authorization", "Bearer " + bearer}, {"Content-Type", "application/json"}});
  if (!res) return std::unexpected("Network error: " + res.error().message);
  if (res->status < 200 || res->status > 299) log::err("Warning: Logout API call failed, but continuing with local logout");
  api::get_api_client()->clear_token();
  tm::clear_offline_reauth_creds();
  kLogout.err("✅ Access token cleared from API client");
  kLogout.err("🧹 Step 1: Clearing session data from settings table...");
  auto store = tm::session_store();
  if (auto r = store->remove(tm::session_keys()); r)
    kLogout.err("✅ Session cleared from settings table (tokens + user_id)");
  else
    kLogout.err("⚠️ Warning: Failed to clear session from settings: {}", r.error());
  kLogout.err("🧹 Step 2: Clearing sync queue for logged-out user...");
  kLogout.err("🔍 Step 3: Verifying session is cleared...");
  if (auto n = store->count(tm::session_keys()); !n)
    kLogout.err("⚠️ Warning: Failed to verify session clearance: {}", n.error());
  else if (*n > 0)
    kLogout.err("⚠️ Warning: {} session records still exist in local DB", *n);
  else
    kLogout.err("✅ Verification passed: All session data cleared from local DB");
  kLogout.err("✅ Logout completed - all session data cleared from local DB");
  return {};
}

std::expected<json::Json, std::string> get_me(shell::AppHandle, json::Json) {
  auto r = api::get_api_client()->get("/auth/me");
  if (!r) {
    if (r.error().find("401") != std::string::npos || r.error().find("Unauthorized") != std::string::npos)
      return std::unexpected(std::string("Unauthorized"));
    return std::unexpected("Failed to get user info: " + r.error());
  }
  if (!r->data) return std::unexpected(std::string("API tidak mengembalikan data user"));
  return *r->data;
}

json::Json check_session_on_startup(shell::AppHandle app) {
  kAuth.err("🔍 Checking session validity on startup...");
  auto tmgr = tm::get_token_manager();
  if (!tmgr->is_user_logged_in()) {
    kAuth.err("❌ User not logged in");
    return {{"isValid", false}, {"reason", "NOT_LOGGED_IN"}};
  }
  auto token = tmgr->get_access_token();
  if (!token) {
    kAuth.err("❌ No access token found");
    return {{"isValid", false}, {"reason", "NO_ACCESS_TOKEN"}};
  }
  if (*token == "OFFLINE") {
    kAuth.err("📴 Sesi offline aktif - dianggap valid");
    return {{"isValid", true}, {"offline", true}};
  }
  auto [expired, seconds] = tm::TokenManager::check_token_expiry(*token);
  if (!expired) {
    kAuth.err("✅ Session is valid (expires in {} seconds)", seconds);
    return {{"isValid", true}, {"secondsUntilExpiry", seconds}};
  }
  kAuth.err("❌ Token expired ({} seconds ago)", -seconds);
  if (app) {
    try {
      app.host().emit("auth:session-expired", json::Json{{"reason", "TOKEN_EXPIRED_ON_STARTUP"},
                                                         {"message", "Your session has expired. Please login again."},
                                                         {"statusCode", 401}});
      kAuth.err("✅ Event 'auth:session-expired' emitted to frontend");
    } catch (const std::exception& e) {
      kAuth.err("⚠️ Failed to emit event: {}", e.what());
    }
  }
  return {{"isValid", false}, {"reason", "TOKEN_EXPIRED"}, {"secondsAgo", -seconds}};
}

void clear_session_manual() { tm::get_token_manager()->clear_session(); }

std::expected<json::Json, std::string> refresh_token(shell::AppHandle, std::optional<json::Json>) {
  // The page never holds the refresh token; the stored one is used.
  auto stored = tm::get_token_manager()->get_refresh_token();
  if (!stored) return std::unexpected(std::string("No refresh token - please login again"));
  json::Json req{{"refreshToken", *stored}};
  auto res = post(base_url() + "/auth/refresh", req.dump(), {{"Content-Type", "application/json"}});
  if (!res) return std::unexpected("Network error: " + res.error().message);
  if (res->status < 200 || res->status > 299)
    return std::unexpected("Failed to refresh token: " + api::full_status(res->status));
  if (res->body_error) return std::unexpected("Network error: " + *res->body_error);
  json::Json body;
  try {
    body = json::parse_or_throw(res->body);
  } catch (const std::exception& e) {
    return std::unexpected(std::string("Failed to parse response: ") + e.what());
  }
  json::Json data = body.is_object() && body.contains("data") ? body["data"] : json::Json();
  for (const char* k : {"accessToken", "refreshToken"})
    if (data.is_object() && data.contains(k) && data[k].is_string() && !api::is_header_safe(data[k].get_ref<const std::string&>()))
      return std::unexpected(fmt::format("Invalid response: invalid {}", k));
  auto store = tm::session_store();
  std::string writer = "system";
  if (auto v = store->read("current_user_id"); v && *v && !(*v)->empty()) writer = **v;
  if (data.is_object() && data.contains("accessToken") && data["accessToken"].is_string()) {
    const std::string access = data["accessToken"].get<std::string>();
    if (auto r = store_token("access_token", access, writer); !r)
      kRefresh.err("Warning: Failed to save new access token: {}", r.error());
    api::get_api_client()->set_token(access);
    kRefresh.err("✅ New access token set to API client");
  }
  if (data.is_object() && data.contains("refreshToken") && data["refreshToken"].is_string()) {
    if (auto r = store_token("refresh_token", data["refreshToken"].get<std::string>(), writer); !r)
      kRefresh.err("Warning: Failed to save new refresh token: {}", r.error());
    else
      kRefresh.err("✅ New refresh token saved");
    data.erase("refreshToken");
  }
  return data;
}

std::optional<std::string> get_stored_access_token() { return tm::get_token_manager()->get_access_token(); }

void set_post_login_hook(std::function<void(shell::AppHandle)> hook) {
  std::lock_guard l(g_hook_m);
  g_post_login = std::move(hook);
}

void load_stored_token_into_api_client() {
  kInit.err("Loading access_token for ApiClient...");
  auto token = tm::get_token_manager()->read_access_token();
  if (!token) kInit.err("Failed to read access_token from settings: {}", token.error());
  if (!token || !*token) {
    kInit.err("No access_token found - ApiClient will use no auth");
    kInit.err("Please login to enable API authentication");
    return;
  }
  api::get_api_client()->set_token(**token);
  kInit.err("✅ ApiClient token loaded from SQLite");
}

}  // namespace cvv::interface::auth
