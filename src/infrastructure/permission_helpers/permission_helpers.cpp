#include "infrastructure/permission_helpers/permission_helpers.hpp"

#include "infrastructure/api/client.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/token_manager/session_store.hpp"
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

// The REST client's texts for a server that could not be reached.
bool unreachable(std::string_view e) {
  return e == "Request timeout" || e == "Connection failed - server unreachable" || e.starts_with("Network error: ") ||
         e.find("OFFLINE_MODE") != std::string_view::npos;
}

}  // namespace

bool check_permission_from_offline_user_json(shell::AppHandle, std::string_view user_id, std::string_view key) {
  auto v = token_manager::session_store()->read("offline_user_json");
  if (!v || !*v) return false;
  json::Json rec = json::parse_or_discarded(**v);
  if (rec.is_discarded() || !rec.is_object()) return false;
  auto id = rec.find("id");
  if (id == rec.end() || !id->is_string() || id->get_ref<const std::string&>() != user_id) return false;
  auto p = rec.find("permissions");
  return p != rec.end() && list_holds(*p, key);
}

std::expected<bool, std::string> check_user_permission(shell::AppHandle app, std::string_view key) {
  auto store = token_manager::session_store();
  auto uid = store->read("current_user_id");
  if (!uid) return std::unexpected(uid.error());
  if (!*uid || (*uid)->empty()) return std::unexpected(std::string("User not logged in"));
  const std::string user = **uid;

  bool use_local = !network_service::is_online();
  if (!use_local) {
    auto me = api::get_api_client()->get("/auth/me");
    if (me) {
      if (me->data && me->data->is_object() && me->data->contains("permissions") &&
          list_holds((*me->data)["permissions"], key)) {
        kLog.err("✅ User {} has permission: {} (from API)", user, key);
        return true;
      }
    } else {
      kLog.err("⚠️ Failed to check permission via API: {}", me.error());
      use_local = unreachable(me.error());
    }
  }
  if (use_local) {
    auto local = store->user_permissions(user);
    if (!local) return std::unexpected(local.error());
    if (*local && permissions_hold(**local, key)) {
      kLog.err("✅ User {} has permission: {}", user, key);
      return true;
    }
    if (check_permission_from_offline_user_json(app, user, key)) {
      kLog.err("✅ User {} has permission: {} (offline_user_json)", user, key);
      return true;
    }
  }
  kLog.err("❌ User {} does NOT have permission: {}", user, key);
  return false;
}

std::expected<void, std::string> require_permission(shell::AppHandle app, std::string_view key) {
  auto r = check_user_permission(app, key);
  if (!r) return std::unexpected(r.error());
  if (*r) return {};
  return std::unexpected(
      fmt::format("Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: {}", key));
}

}  // namespace cvv::permission_helpers
