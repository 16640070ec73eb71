#include "infrastructure/permission_helpers/permission_helpers.hpp"

#include "infrastructure/token_manager/token_manager.hpp"
#include "support/log.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace cvv::permission_helpers {

namespace {

constexpr log::Logger kLog{"PERMISSION-CHECK"};

bool list_holds(const json::Json& list, std::string_view key) {
  if (!list.is_array()) return false;
  for (const auto& v : list)
    if (v.is_string() && v.get_ref<const std::string&>() == key) return true;
  return false;
}

// No answer arrived, or the renewal was put off while offline.
bool unreachable(const Error& e) { return e.is(ErrorKind::Transport); }

}  // namespace

Result<bool> check_user_permission(SessionStore& store, TokenManager& tokens, const ServerLink& server,
                                   std::string_view key) {
  auto uid = store.read("current_user_id");
  if (!uid) return fail(std::move(uid.error()));
  if (!*uid || (*uid)->empty()) return fail(Error::not_signed_in());
  const std::string user = **uid;

  // Why the server gave no verdict, answered when the local data gives none either.
  std::string outage = sentence(Says::Unreachable, {});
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
    if (me.error().is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    if (!unreachable(me.error())) return fail(me.error());
    outage = me.error().text;
  }

  auto sealed = tokens.offline_rights(user);
  if (!sealed) {
    kLog.err("⚠️ No sealed permission list for user {}: {}", user, outage);
    return fail(Error::transport(outage));
  }
  if (std::find(sealed->begin(), sealed->end(), key) != sealed->end()) {
    kLog.err("✅ User {} has permission: {} (offline)", user, key);
    return true;
  }
  kLog.err("❌ User {} does NOT have permission: {}", user, key);
  return false;
}

Result<void> require_permission(SessionStore& store, TokenManager& tokens, const ServerLink& server,
                                std::string_view key) {
  auto r = check_user_permission(store, tokens, server, key);
  if (!r) return fail(std::move(r.error()));
  if (*r) return {};
  return fail(Error::missing_right(key));
}

}  // namespace cvv::permission_helpers
