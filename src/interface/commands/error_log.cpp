// The local error log: reports are stored in `errors` and, when the server is reachable, sent on.
#include "infrastructure/api/client.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "support/log.hpp"
#include "infrastructure/database_helpers/error_report.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "interface/commands/database.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace cvv::interface {

namespace {
const log::Logger kLogError{"LogError"};
}  // namespace


std::expected<json::Json, std::string> log_error(shell::AppHandle app, std::string error_data,
                                                 std::optional<std::string> created_by,
                                                 std::optional<std::string> created_by_nama) {
  const std::string id = uuid_v4();
  std::string sent_id, sent_name;
  auto pool = db::get_pool(app);
  if (!pool) return std::unexpected(pool.error());
  auto stored = db::with_connection(**pool, [&](db::Connection& c) -> std::expected<json::Json, std::string> {
    std::string user = created_by ? *created_by : get_current_user_id(c).value_or("system");
    std::string name = created_by_nama ? *created_by_nama : get_current_user_nama(c).value_or("System");
    sent_id = user;
    sent_name = name;
    const std::string now = time::rfc3339(clock().now());
    // A report without its own user is signed with the session's, as every local write is.
    std::string stored_by = user, stored_name = name;
    if (user == "system") {
      stored_by = get_current_user_id(c).value_or("system");
      auto session_name = db::db_select_helper(c, "SELECT value FROM settings WHERE key = 'current_username' LIMIT 1", {});
      stored_name = session_name && !session_name->empty() && (*session_name)[0]["value"].is_string()
                        ? (*session_name)[0]["value"].get<std::string>()
                        : "system";
    }
    // The errors table has only its own five columns; it is written directly rather than
    // through the generic upsert, which needs the update audit columns.
    auto ins = db::db_execute_helper(
        c, "INSERT INTO errors (id, error_data, created_by, created_by_nama, created_at) VALUES (?, ?, ?, ?, ?)",
        {json::Json(id), json::Json(error_data), json::Json(stored_by), json::Json(stored_name), json::Json(now)});
    if (!ins) return std::unexpected(ins.error());
    auto rows = db::db_select_helper(c, "SELECT * FROM errors WHERE id = ?", {json::Json(id)}, "errors");
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return std::unexpected(std::string("Query execution failed: report not found after insert"));
    return std::move(rows->front());
  });
  if (!stored) return std::unexpected(stored.error());

  db::report_error_to_server(app, json::Json{{"errorData", error_data}, {"createdBy", sent_id}, {"createdByNama", sent_name}});
  return stored;
}

std::expected<json::Json, std::string> get_errors(shell::AppHandle app, std::optional<std::uint32_t> limit) {
  auto pool = db::get_pool(app);
  if (!pool) return std::unexpected(pool.error());
  auto rows = db::db_select_helper(**pool, "SELECT * FROM errors ORDER BY created_at DESC LIMIT ?",
                                   {json::Json(limit.value_or(100))}, "errors");
  if (!rows) return std::unexpected(rows.error());
  return json::Json(std::move(*rows));
}

void send_error_report(shell::AppHandle, const json::Json& report) {
  if (!network_service::is_online()) return;
  auto sent = api::get_api_client()->post("/errors", report);
  if (sent && sent->success) {
    kLogError.err("✅ Error logged to API server");
    return;
  }
  std::string why = sent ? (sent->error ? sent->error->message : std::string("unknown error")) : sent.error().text;
  kLogError.err("⚠️ Failed to log error to API server: {}", why);
}

}  // namespace cvv::interface
