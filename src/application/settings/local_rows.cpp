/*
 * Reads and writes single rows of the local settings table by key, and prepares what a write
 * needs. A saver gets the writer from session_user and the size-limited text from bounded_text,
 * then passes both to write_local_row; read_local_row later returns that text unparsed. Nothing is
 * cached here, so a read goes to the store each time.
 */
#include "application/settings/local_rows.hpp"

#include "application/settings/settings.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace cvv::application::settings {

Result<std::optional<LocalRow>> read_local_row(Services& services, std::string_view key) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  auto rows =
      db::db_select_helper(*services.store, "SELECT value, updated_at, updated_by FROM settings WHERE key = ? LIMIT 1",
                           {json::Json(std::string(key))});
  if (!rows) return fail(std::move(rows.error()));
  if (rows->empty()) return std::optional<LocalRow>{};
  const json::Json& r = rows->front();
  // Gives nothing for a null or non-text column. For time and writer that becomes empty text,
  // while for the value the caller can still tell it from an empty one.
  auto text = [&](const char* c) -> std::optional<std::string> {
    auto it = r.find(c);
    if (it == r.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  return std::optional<LocalRow>{
      LocalRow{text("value"), text("updated_at").value_or(""), text("updated_by").value_or("")}};
}

Result<void> write_local_row(Services& services, std::string_view key, const std::string& value,
                             const std::string& writer) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const std::string now = time::rfc3339(clock().now());
  // One statement covers both the first save and later ones. On a conflict the fresh id and
  // creator are dropped, and clearing deleted_at brings a row marked as deleted back into use.
  auto r = db::db_execute_helper(
      *services.store,
      "INSERT INTO settings (id, key, value, created_by, updated_by, updated_at) VALUES (?, ?, ?, ?, ?, ?) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at, "
      "updated_by = excluded.updated_by, deleted_at = NULL",
      {json::Json(uuid_v4()), json::Json(std::string(key)), json::Json(value), json::Json(writer), json::Json(writer),
       json::Json(now)});
  if (!r) return fail(std::move(r.error()));
  return {};
}

Result<std::string> session_user(Services& services) {
  if (!services.session) return fail(Error::internal("service not set up: session"));
  auto id = services.session->read("current_user_id");
  if (!id) return fail(std::move(id.error()));
  // An absent id and an empty one both count as signed out.
  if (!*id || (*id)->empty()) return fail(Error::refused("User not logged in"));
  return **id;
}

Result<std::string> bounded_text(const json::Json& value) {
  // By default dump throws on invalid UTF-8; the replace handler writes a replacement character
  // instead. The limit below counts the bytes of that final text.
  std::string text = value.dump(-1, ' ', false, json::Json::error_handler_t::replace);
  if (text.size() > kMaxValueBytes) return fail(Error::invalid_argument("Data terlalu besar (maksimal 64 KiB)"));
  return text;
}

}  // namespace cvv::application::settings
