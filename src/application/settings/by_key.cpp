// Settings read by key, server first, and the page's own local writes. The session's keys, the
// offline login and the e-mail configuration never leave through here: they hold secrets or
// decide who is signed in.
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "application/settings/settings.hpp"
#include "domain/value_objects/inputs.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"

#include <algorithm>
#include <array>

namespace cvv::application::settings {

namespace {

constexpr log::Logger kQuery{"SETTINGS-QUERY"};
constexpr log::Logger kSave{"SETTING"};

// The one key a page writes by itself today: who signs printed notas.
constexpr std::array<std::string_view, 1> kPageKeys{"nota.nama_penanda_tangan"};

// Both the single read and the full list rely on this test, so a new secret key added here is
// withheld from both.
bool is_secret_key(std::string_view key) { return db::is_session_key(key) || key == "email_configuration"; }

// Returns the reason a key may not be read, or nothing when it may. The form is tested first, so
// the refusal that quotes the key only ever quotes a well-formed one.
std::optional<Error> unreadable(std::string_view key) {
  if (!is_setting_key(key)) return Error::invalid_argument("Setting key tidak valid");
  if (is_secret_key(key)) return Error::refused(fmt::format("Setting '{}' tidak bisa dibaca", key));
  return std::nullopt;
}

// A missing setting can arrive as NotFound or as an HTTP or refusal error with status 404; all of
// these count.
bool is_not_found(const Error& e) {
  return e.is(ErrorKind::NotFound) || ((e.is(ErrorKind::HttpStatus) || e.is(ErrorKind::Refused)) && e.status == 404);
}

// Why the local copy is being read. Offline passes a read error on to the caller; Fallback follows
// a 404 from the server and turns a read error into null, as if the setting did not exist.
enum class Lookup { Offline, Fallback };

Result<json::Json> local_setting(db::Pool& store, const std::string& key, Lookup mode) {
  auto rows = db::db_select_helper(store, "SELECT * FROM settings WHERE key = ? AND deleted_at IS NULL LIMIT 1",
                                   {json::Json(key)}, "settings");
  if (!rows) {
    if (mode == Lookup::Fallback) return json::Json(nullptr);
    kQuery.err("❌ Error reading setting '{}' from local cache: {}", key, rows.error());
    return fail(std::move(rows.error()));
  }
  if (rows->empty()) {
    if (mode == Lookup::Offline) kQuery.err("⚠️ Setting '{}' not found in local cache, returning null", key);
    return json::Json(nullptr);
  }
  return std::move(rows->front());
}

// The fetched setting into the local copy, under the key that was asked for: a server row never
// lands on another key.
void cache(db::Pool& store, const std::string& key, const json::Json& fetched) {
  // Works on a copy, because the caller still returns the fetched row to the page as the server
  // sent it.
  json::Json copy = fetched;
  copy["key"] = key;
  // The key doubles as the id when the server sends none.
  if (!copy.contains("id")) copy["id"] = key;
  (void)db::db_save_to_table_internal(store, "settings", std::move(copy), true);
}

// The key is judged before the store or the server is touched. Offline, the local row answers;
// online, the server does, and the local row is consulted only after a 404.
Result<json::Json> one_setting(Services& services, const std::string& key) {
  kQuery.err("Single record mode: key={}", key);
  if (auto refused = unreadable(key)) return fail(std::move(*refused));
  if (!services.store) return fail(Error::local_store(services.store_error));
  db::Pool& store = *services.store;
  const ServerLink server = services.server();
  if (!server.online()) return local_setting(store, key, Lookup::Offline);

  auto reply = server.api.get("/kas/settings/" + percent::encode(key));
  if (!reply) {
    const Error& e = reply.error();
    if (e.is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    if (is_not_found(e)) {
      kQuery.err("⚠️ Setting '{}' not found (expected for optional settings), returning null", key);
      return local_setting(store, key, Lookup::Fallback);
    }
    // Other failures do not fall back: after a 500 the caller gets the error even if a local row
    // exists.
    kQuery.err("❌ Error fetching setting '{}': {}", key, e);
    return fail(e);
  }
  // An answer with empty data is a NotFound error, unlike a 404, which ends in the local row or
  // null.
  if (!reply->data || reply->data->is_null()) return fail(Error::not_found(fmt::format("Setting '{}' not found", key)));
  // Only an object can take the key and id fields, so a bare value is returned without being
  // cached. This must stay ahead of the move below, which empties the reply.
  if (reply->data->is_object()) cache(store, key, *reply->data);
  return std::move(*reply->data);
}

Result<json::Json> all_settings(Services& services) {
  kQuery.err("🚀 API-FIRST endpoint: {}", "kas/settings");
  if (!services.store) return fail(Error::local_store(services.store_error));
  auto rows = db::api_first_get(*services.store, services.server(), "settings", "kas/settings", std::nullopt);
  if (!rows) return fail(std::move(rows.error()));
  json::Json out = json::Json::array();
  for (auto& row : *rows) {
    // For a row that is not an object, k is only a placeholder; the next condition tests is_object
    // first, so k is not dereferenced.
    const auto k = row.is_object() ? row.find("key") : row.end();
    if (row.is_object() && k != row.end() && k->is_string() && is_secret_key(k->get_ref<const std::string&>()))
      continue;
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

// Accepts 1 to 100 bytes of small ASCII letters, digits, underscore, dot and hyphen.
// "nota.nama_penanda_tangan" passes; "Nota.nama" fails on its capital letter.
bool is_setting_key(std::string_view key) {
  if (key.empty() || key.size() > 100) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
  });
}

// An absent key means all settings. A key that is present but empty goes to the single read and is
// refused there as invalid.
Result<json::Json> get_settings(Services& services, const std::optional<std::string>& key) {
  kQuery.err("✨ API-FIRST: Get settings called: key={}", online::shown_option(key));
  if (key) return one_setting(services, *key);
  return all_settings(services);
}

// The match is exact, so a key that merely begins like a listed one is not accepted.
bool page_may_save(std::string_view key) { return std::ranges::find(kPageKeys, key) != kPageKeys.end(); }

// Key, size and content are checked before the store and the user's right, and nothing is written
// until all of them pass.
Result<void> save_setting(Services& services, const std::string& key, const std::string& value) {
  if (!page_may_save(key))
    return fail(Error::refused(fmt::format("Setting '{}' tidak boleh diubah lewat save_setting",
                                           is_setting_key(key) ? key : online::shown(key))));
  // Counts bytes, not characters, so text outside ASCII reaches the limit sooner.
  if (value.size() > kMaxValueBytes)
    return fail(Error::invalid_argument("Nilai setting terlalu panjang (maksimal 64 KiB)"));
  // The one key a page writes is a name printed on the nota: one line of plain text.
  if (auto name = domain::Label::read(value, "value"); !name) return fail(Error::invalid_argument(name.error()));
  if (!services.store) return fail(Error::local_store(services.store_error));
  if (auto refused = online::missing_right(services, services.server(), permissions::kUserManage))
    return fail(std::move(*refused));
  // The writer recorded is the signed-in user the store knows.
  auto saved = db::set_setting(*services.store, key, value);
  if (!saved) return fail(saved.error().prefixed("Failed to save setting: "));
  kSave.err("Saved setting: key={}", key);
  return {};
}

}  // namespace cvv::application::settings
