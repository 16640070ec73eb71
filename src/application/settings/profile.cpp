// The signed-in user's own profile: the server's record while it answers, else the local copy of
// the user, else the record the last online sign-in left for the offline login.
#include "application/settings/local_rows.hpp"
#include "application/settings/settings.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/server_link.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/log.hpp"

#include <fmt/ranges.h>

namespace cvv::application::settings {

namespace {

constexpr log::Logger kLog{"PROFILE-QUERY"};

std::string text_of(const json::Json& o, const char* k) {
  if (!o.is_object()) return {};
  auto it = o.find(k);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A list of texts; a column the local store keeps as JSON-array text is read as that list.
std::vector<std::string> texts_of(const json::Json& o, const char* k) {
  std::vector<std::string> out;
  if (!o.is_object()) return out;
  auto it = o.find(k);
  if (it == o.end()) return out;
  json::Json list = *it;
  if (list.is_string()) list = json::parse_or_discarded(list.get<std::string>());
  if (!list.is_array()) return out;
  for (const auto& v : list)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

UserProfile profile_of(const json::Json& record, std::string id) {
  return UserProfile{std::move(id),
                     text_of(record, "username"),
                     text_of(record, "nama"),
                     text_of(record, "email"),
                     texts_of(record, "roles"),
                     texts_of(record, "permissions")};
}

void log_found(const UserProfile& p, std::string_view from) {
  kLog.err("📊 User roles{}: {}", from, fmt::join(p.roles, ", "));
  kLog.err("🔑 User permissions count{}: {}", from, p.permissions.size());
}

std::optional<json::Json> local_user(Services& services, const std::string& id) {
  if (!services.store) return std::nullopt;
  // A table the manifest has not created yet is no row either.
  auto rows = db::db_select_helper(*services.store, "SELECT * FROM users WHERE id = ? AND deleted_at IS NULL LIMIT 1",
                                   {json::Json(id)}, "users");
  if (!rows || rows->empty()) return std::nullopt;
  return std::move(rows->front());
}

std::optional<json::Json> offline_login_user(Services& services, const std::string& id) {
  auto stored = services.session->read("offline_user_json");
  if (!stored || !*stored) return std::nullopt;
  json::Json user = json::parse_or_discarded(**stored);
  if (user.is_discarded() || !user.is_object() || text_of(user, "id") != id) return std::nullopt;
  return user;
}

}  // namespace

Result<UserProfile> get_current_user_profile(Services& services) {
  kLog.err("✨ Getting current user profile...");
  auto id = session_user(services);
  if (!id) return fail(std::move(id.error()));
  kLog.err("📋 Current user ID: {}", *id);

  const ServerLink server = services.server();
  if (server.online()) {
    kLog.err("🌐 Online - Fetching from API for latest data...");
    auto me = server.api.get("/auth/me");
    if (!me) {
      // An ended session must reach the page, which then signs the user out.
      if (me.error().is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
      kLog.err("⚠️ Failed to fetch from API: {}, falling back to local cache", me.error());
    } else if (me->data && !me->data->is_null()) {
      kLog.err("✅ User profile fetched from API");
      if (services.tokens) services.tokens->reseal_rights(*me->data);
      UserProfile p = profile_of(*me->data, text_of(*me->data, "id"));
      log_found(p, "");
      return p;
    }
  }

  kLog.err("💾 Offline/API failed - Using local cache...");
  auto row = local_user(services, *id);
  if (!row) row = offline_login_user(services, *id);
  if (!row) return fail(Error::not_found("User profile not found"));
  kLog.err("✅ User profile found in local cache");
  UserProfile p = profile_of(*row, *id);
  log_found(p, " (from cache)");
  return p;
}

}  // namespace cvv::application::settings
