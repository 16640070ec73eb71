#include "infrastructure/permission_helpers/permission_helpers.hpp"

#include "infrastructure/token_manager/token_manager.hpp"
#include "support/log.hpp"

#include <fmt/format.h>

namespace cvv::permission_helpers {

namespace {

constexpr log::Logger kLog{"PERMISSION-CHECK"};

bool list_holds(const json::Json& list, std::string_view key) {
  if (!list.is_array()) return false;
  for (const auto& v : list)
    if (v.is_string() && v.get_ref<const std::string&>() == key) return true;
  return false;
}

// A text holding a JSON list, or a list.
bool permissions_hold(const json::Json& p, std::string_view key) {
  if (p.is_string()) {
    json::Json parsed = json::parse_or_discarded(p.get_ref<const std::string&>());
    return !parsed.is_discarded() && list_holds(parsed, key);
  }
  return list_holds(p, key);
}

// No answer arrived, or the renewal was put off while offline.
bool unreachable(const Error& e) { return e.is(ErrorKind::Transport); }

}  // namespace

// Whether the last online login left a permission list of this user; *held tells whether it
// holds the key.
static bool offline_list(SessionStore& store, std::string_view user_id, std::string_view key, bool* held) {
  auto v = store.read("offline_user_json");
  if (!v || !*v) return false;
  json::Json rec = json::parse_or_discarded(**v);
  if (rec.is_discarded() || !rec.is_object()) return false;
  auto id = rec.find("id");
  if (id == rec.end() || !id->is_string() || id->get_ref<const std::string&>() != user_id) return false;
  auto p = rec.find("permissions");
  if (p == rec.end() || !p->is_array()) return false;
  *held = list_holds(*p, key);
  return true;
}

bool check_permission_from_offline_user_json(SessionStore& store, std::string_view user_id, std::string_view key) {
  bool held = false;
  return offline_list(store, user_id, key, &held) && held;
}

std::expected<bool, std::string> check_user_permission(SessionStore& store, const ServerLink& server,
                                                       std::string_view key) {
  auto uid = store.read("current_user_id");
  if (!uid) return std::unexpected(uid.error());
  if (!*uid || (*uid)->empty()) return std::unexpected(std::string("User not logged in"));
  const std::string user = **uid;

  // Why the server gave no verdict, answered when the local data gives none either.
  std::string outage = "Connection failed - server unreachable";
  if (server.online()) {
    auto me = server.api.get("/auth/me");
    if (me) {
      if (me->data && me->data->is_object() && me->data->contains("permissions") &&
          list_holds((*me->data)["permissions"], key)) {
        kLog.err("✅ User {} has permission: {} (from API)", user, key);
        return true;
      }
      kLog.err("❌ User {} does NOT have permission: {}", user, key);
      return false;
    }
    kLog.err("⚠️ Failed to check permission via API: {}", me.error().text);
    // A server fault or an ended session says nothing about this user's rights.
    if (!unreachable(me.error())) return std::unexpected(token_manager::command_error(me.error()));
    outage = me.error().text;
  }

  auto local = store.user_permissions(user);
  if (!local) return std::unexpected(local.error());
  if (*local && permissions_hold(**local, key)) {
    kLog.err("✅ User {} has permission: {}", user, key);
    return true;
  }
  bool held = false;
  const bool offline = offline_list(store, user, key, &held);
  if (held) {
    kLog.err("✅ User {} has permission: {} (offline_user_json)", user, key);
    return true;
  }
  if (!*local && !offline) {
    kLog.err("⚠️ No local permission list for user {}: {}", user, outage);
    return std::unexpected(outage);
  }
  kLog.err("❌ User {} does NOT have permission: {}", user, key);
  return false;
}

std::expected<void, std::string> require_permission(SessionStore& store, const ServerLink& server,
                                                    std::string_view key) {
  auto r = check_user_permission(store, server, key);
  if (!r) return std::unexpected(r.error());
  if (*r) return {};
  return std::unexpected(
      fmt::format("Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: {}", key));
}

}  // namespace cvv::permission_helpers
