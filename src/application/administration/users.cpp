/*
 * Reads and saves user accounts straight on the server, with no local copy to fall back on or
 * refresh. A read fetches a single record by id or a filtered list, and both come back as a JSON
 * array. A save passes a chain of gates before the account is sent: the caller's right, the
 * input's shape, the id, the caller's own account, then the connection. What remains is cut down
 * to the accepted members and goes out as an update when there is an id, otherwise as a creation.
 * A successful write ends by giving up the cached rights.
 */
#include "application/administration/administration.hpp"
#include "application/administration/steps.hpp"
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "infrastructure/permission_helpers/permission_helpers.hpp"
#include "infrastructure/token_manager/session_store.hpp"

namespace cvv::application::administration {

namespace {

constexpr log::Logger kQueryLog{"USER-QUERY"};
constexpr log::Logger kCommandLog{"USER-COMMAND"};
constexpr log::Logger kLog{"USER"};
constexpr std::string_view kOnlineOnly =
    "User management requires online connection. Please check your internet connection.";

// The members of `data` the server takes, each only in the form it takes.
json::Json save_payload(const json::Json& data) {
  // A member of the wrong type is dropped silently rather than refused, so an update simply does
  // not carry it. Creation catches such gaps separately in create_fault.
  json::Json out = json::Json::object();
  if (auto it = data.find("username"); it != data.end() && it->is_string()) out["username"] = *it;
  // A blank password is left out, so an update that sends "" carries no password at all.
  if (auto it = data.find("password");
      it != data.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
    out["password"] = *it;
  if (auto it = data.find("nama"); it != data.end() && it->is_string()) out["nama"] = *it;
  // The value is copied whatever its type, null included. The older spelling counts only when
  // `isActive` is absent: {"isActive": false, "is_active": true} sends false.
  if (auto it = data.find("isActive"); it != data.end()) out["isActive"] = *it;
  else if (auto legacy = data.find("is_active"); legacy != data.end()) out["isActive"] = *legacy;
  if (auto it = data.find("roleIds"); it != data.end() && it->is_array()) {
    // Entries that are not text are dropped, so ["a", 5] becomes ["a"]. An empty array is still
    // sent, and still counts as a role change in the own-account check of save_user.
    json::Json ids = json::Json::array();
    for (const auto& v : *it)
      if (v.is_string()) ids.push_back(v);
    out["roleIds"] = std::move(ids);
  }
  return out;
}

// The payload as a log line shows it: never the password.
std::string shown_payload(json::Json payload) {
  // The payload came in by value, so masking it here leaves the one that is sent untouched.
  if (payload.contains("password")) payload["password"] = "<hidden>";
  // By default dump throws on invalid UTF-8; the replace handler substitutes the bad bytes, so
  // logging cannot abort a save.
  return online::shown(payload.dump(-1, ' ', false, json::Json::error_handler_t::replace));
}

std::optional<Error> create_fault(const json::Json& data) {
  // The presence test must come first: on a const object, operator[] with a missing key is
  // undefined behaviour.
  auto is_text = [&](const char* k) { return data.contains(k) && data[k].is_string(); };
  if (!is_text("username")) return Error::invalid_argument("Username is required for create");
  if (!is_text("password") || data["password"].get_ref<const std::string&>().empty())
    return Error::invalid_argument("Password is required for create");
  if (!is_text("nama")) return Error::invalid_argument("Nama is required for create");
  return std::nullopt;
}

}  // namespace

Result<json::Json> get_users(Services& services, std::optional<std::string> id, std::optional<json::Json> filters) {
  kQueryLog.err("✨ REALTIME: Get users called: id={}, filters={}", online::shown_option(id),
                online::shown_option(filters));
  const ServerLink server = services.server();
  // An id takes precedence: the filters are then logged but not applied.
  if (id) {
    kQueryLog.err("Single record mode: id={}", online::shown(*id));
    // The id is checked before it becomes part of the request path.
    if (auto bad = online::bad_id("users", *id)) return fail(std::move(*bad));
    auto got = online::send(server, online::Method::Get, online::record_path("/users", *id), nullptr,
                            {"USER-QUERY", "❌ Failed to get single user: ", ""});
    if (!got) return fail(std::move(got.error()));
    // A failed request was returned above; here the request succeeded but brought no body or a
    // JSON null, and both mean that there is no such user.
    if (!*got || (*got)->is_null()) return fail(Error::not_found("User not found"));
    kQueryLog.err("✅ Single user retrieved from API: {}", online::shown(*id));
    return json::Json::array({std::move(**got)});
  }
  const std::string endpoint = list_endpoint("/users", kUserFilters, filters);
  kQueryLog.err("🚀 REALTIME endpoint: {}", online::shown(endpoint));
  auto got = online::send(server, online::Method::Get, endpoint, nullptr,
                          {"USER-QUERY", "❌ Failed to get users from API: ", ""});
  if (!got) return fail(std::move(got.error()));
  if (!*got || !(*got)->is_array()) return fail(Error::refused("Invalid API response format"));
  kQueryLog.err("✅ Retrieved {} users from API (realtime)", (*got)->size());
  return std::move(**got);
}

Result<json::Json> save_user(Services& services, json::Json data) {
  kCommandLog.err("save_user called");
  if (auto refused = manage_refused(services)) return fail(std::move(*refused));
  if (!data.is_object()) return fail(Error::invalid_argument("Data must be an object"));
  std::optional<std::string> id;
  // An id that is not text counts as none, so the save takes the creation path.
  if (auto it = data.find("id"); it != data.end() && it->is_string()) id = it->get<std::string>();
  if (id)
    if (auto bad = online::bad_id("users", *id)) return fail(std::move(*bad));
  json::Json payload = save_payload(data);
  // One's own roles and status are another administrator's to change: nobody raises or drops
  // their own rights.
  if (id && (payload.contains("roleIds") || payload.contains("isActive")) && own_user_id(services) == *id)
    return fail(Error::refused(std::string(kOwnAccount), 403));

  const ServerLink server = services.server();
  if (!server.online()) return fail(Error::transport(std::string(kOnlineOnly)));
  // A placeholder that both branches below overwrite or leave by returning.
  Result<json::Json> saved = fail(Error::internal("unset"));
  if (id) {
    kLog.err("🚀 Upserting user via API: PUT /users/{} (upsert: creates if not exists)", online::shown(*id));
    kLog.err("📋 Upsert payload: {}", shown_payload(payload));
    saved = online::call(server, online::Method::Put, online::record_path("/users", *id), &payload,
                         {"USER", "❌ API PUT failed: ", "API PUT failed: "});
    if (saved) kLog.err("✅ User updated successfully via API");
  } else {
    if (auto fault = create_fault(data)) return fail(std::move(*fault));
    kLog.err("🚀 Creating user via API: POST /users");
    kLog.err("📋 Create payload: {}", shown_payload(payload));
    saved = online::call(server, online::Method::Post, "/users", &payload,
                         {"USER", "❌ API POST failed: ", "API POST failed: "});
    if (saved) kLog.err("✅ User created successfully via API");
  }
  if (!saved) return saved;
  kLog.err("💡 User management: Skipping local cache (realtime only)");
  rights_changed(services);
  return saved;
}

}  // namespace cvv::application::administration
