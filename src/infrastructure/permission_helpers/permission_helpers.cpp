/*
 * Decides whether the signed-in user holds a permission key. check_user_permission reads the user
 * id from the session store, then tries a recent verdict for the same user and token, then
 * "/auth/me", and last the sealed list. A server answer with data reseals the rights and, when a
 * cache and a token are present, refills the verdict, so later offline or repeated checks work
 * from it. Only a transport failure or an offline link leads to the sealed list; other server
 * errors are returned as they are. The two require functions turn a plain "no" into an error
 * naming the key.
 */
#include "infrastructure/permission_helpers/permission_helpers.hpp"

#include "infrastructure/token_manager/token_manager.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace cvv::permission_helpers {

namespace {

constexpr log::Logger kLog{"PERMISSION-CHECK"};

// Keys match exactly. Anything but an array holds nothing and elements that are not strings are
// skipped, so a malformed list refuses.
bool list_holds(const json::Json& list, std::string_view key) {
  if (!list.is_array()) return false;
  for (const auto& v : list)
    if (v.is_string() && v.get_ref<const std::string&>() == key) return true;
  return false;
}

// No answer arrived, or the renewal was put off while offline.
bool unreachable(const Error& e) { return e.is(ErrorKind::Transport); }

bool holds(const std::vector<std::string>& list, std::string_view key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

std::vector<std::string> keys_of(const json::Json& list) {
  std::vector<std::string> out;
  if (list.is_array())
    for (const auto& v : list)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// The rights the token manager sealed from the server's last word on the user; without a
// sealed list there is no verdict and `outage` says why.
Result<bool> sealed_verdict(TokenManager& tokens, const std::string& user, std::string_view key, const Error& outage) {
  auto sealed = tokens.offline_rights(user);
  // No sealed list is an error, whereas a sealed but empty list is a verdict and refuses the key
  // below.
  if (!sealed) {
    kLog.err("⚠️ No sealed permission list for user {}: {}", user, outage.text);
    return fail(outage);
  }
  if (holds(*sealed, key)) {
    kLog.err("✅ User {} has permission: {} (offline)", user, key);
    return true;
  }
  kLog.err("❌ User {} does NOT have permission: {}", user, key);
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> Verdicts::find(std::string_view user, std::string_view token) const {
  std::lock_guard l(m_);
  if (!last_ || last_->user != user || last_->token != token) return std::nullopt;
  // At 59 s the verdict still counts, at exactly 60 s it is stale.
  if (clock().steady_now() - last_->at >= kFresh) return std::nullopt;
  return last_->permissions;
}

void Verdicts::keep(std::string user, std::string token, std::vector<std::string> permissions) {
  std::lock_guard l(m_);
  // There is one slot: keeping a verdict for another user or token replaces the former one.
  last_ = Verdict{std::move(user), std::move(token), std::move(permissions), clock().steady_now()};
}

void Verdicts::forget() {
  std::lock_guard l(m_);
  last_.reset();
}

Result<bool> check_user_permission(SessionStore& store, TokenManager& tokens, const ServerLink& server,
                                   std::string_view key, Verdicts* verdicts) {
  auto uid = store.read("current_user_id");
  if (!uid) return fail(std::move(uid.error()));
  // A missing id and an empty one both mean that nobody is signed in; a failed read was returned
  // above as its own error.
  if (!*uid || (*uid)->empty()) return fail(Error::not_signed_in());
  const std::string user = **uid;

  // Why the server gave no verdict, answered when the local data gives none either.
  std::string outage = sentence(Says::Unreachable, {});
  if (server.online()) {
    // Only a token in use can have a verdict: without one the server is asked as before.
    const std::optional<std::string> token = verdicts ? tokens.get_access_token() : std::nullopt;
    if (token)
      if (auto kept = verdicts->find(user, *token)) {
        // The kept list answers both ways: a key it lacks is refused without a request, so a right
        // granted elsewhere can take up to kFresh to show unless the verdict is forgotten.
        const bool held = holds(*kept, key);
        kLog.err("{} User {} {} permission: {} (checked lately)", held ? "✅" : "❌", user,
                 held ? "has" : "does NOT have", key);
        return held;
      }
    auto me = server.api.get("/auth/me");
    if (me) {
      if (me->data) tokens.reseal_rights(*me->data);
      // value() throws on anything but an object, hence the check. An object without "permissions"
      // is kept as an empty list, matching the refusal this same answer gets below.
      if (token && me->data && me->data->is_object())
        verdicts->keep(user, *token, keys_of(me->data->value("permissions", json::Json::array())));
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
    // Falling through to the sealed list is reserved for a missing answer; if a server error did
    // so too, old rights could outvote a server that is answering.
    if (!unreachable(me.error())) return fail(me.error());
    outage = me.error().text;
  }

  // outage holds the request's error text, or the general sentence when the link was offline and
  // no request was made. It reaches the caller only if no list was sealed.
  return sealed_verdict(tokens, user, key, Error::transport(outage));
}

Result<void> require_sealed_permission(SessionStore& store, TokenManager& tokens, std::string_view key,
                                       const Error& outage) {
  auto uid = store.read("current_user_id");
  if (!uid) return fail(std::move(uid.error()));
  if (!*uid || (*uid)->empty()) return fail(Error::not_signed_in());
  // Makes no request of its own: the caller has already met the outage and passes it in.
  auto r = sealed_verdict(tokens, **uid, key, outage);
  if (!r) return fail(std::move(r.error()));
  if (*r) return {};
  return fail(Error::missing_right(key));
}

Result<void> require_permission(SessionStore& store, TokenManager& tokens, const ServerLink& server,
                                std::string_view key, Verdicts* verdicts) {
  auto r = check_user_permission(store, tokens, server, key, verdicts);
  if (!r) return fail(std::move(r.error()));
  if (*r) return {};
  return fail(Error::missing_right(key));
}

}  // namespace cvv::permission_helpers
