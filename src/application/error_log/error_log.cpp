#include "application/error_log/error_log.hpp"

#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace cvv::application::error_log {

namespace {

const log::Logger kLogError{"LogError"};

struct Author {
  std::string id;
  std::string name;
};

// Who the report names: the page's user, else the session's, else "system" / "System".
Author named_author(db::Connection& c, const Report& report) {
  return {report.created_by ? *report.created_by : db::get_current_user_id(c).value_or("system"),
          report.created_by_nama ? *report.created_by_nama : db::get_current_user_nama(c).value_or("System")};
}

// Who the stored row is signed by. A report without its own user is signed with the session's,
// as every local write is; the session's name here is the login name, "system" when none.
Author stored_author(db::Connection& c, const Author& named) {
  if (named.id != "system") return named;
  auto session_name = db::db_select_helper(c, "SELECT value FROM settings WHERE key = 'current_username' LIMIT 1", {});
  return {db::get_current_user_id(c).value_or("system"),
          session_name && !session_name->empty() && (*session_name)[0]["value"].is_string()
              ? (*session_name)[0]["value"].get<std::string>()
              : "system"};
}

Result<json::Json> insert_report(db::Connection& c, const std::string& error_data, const Author& by) {
  const std::string id = uuid_v4();
  const std::string now = time::rfc3339(clock().now());
  // The errors table has only its own five columns; it is written directly rather than
  // through the generic upsert, which needs the update audit columns.
  auto ins = db::db_execute_helper(
      c, "INSERT INTO errors (id, error_data, created_by, created_by_nama, created_at) VALUES (?, ?, ?, ?, ?)",
      {json::Json(id), json::Json(error_data), json::Json(by.id), json::Json(by.name), json::Json(now)});
  if (!ins) return fail(std::move(ins.error()));
  auto rows = db::db_select_helper(c, "SELECT * FROM errors WHERE id = ?", {json::Json(id)}, "errors");
  if (!rows) return fail(std::move(rows.error()));
  if (rows->empty()) return fail(Error::query_failed("report not found after insert"));
  return std::move(rows->front());
}

}  // namespace

Result<json::Json> record(db::Pool& store, const Report& report, const SendOn& send_on) {
  Author named;
  // The connection goes back before the report is sent on.
  auto stored = [&]() -> Result<json::Json> {
    auto lease = store.acquire();
    if (!lease) return fail(std::move(lease.error()));
    named = named_author(**lease, report);
    return insert_report(**lease, report.error_data, stored_author(**lease, named));
  }();
  if (!stored) return stored;
  if (send_on)
    send_on(json::Json{{"errorData", report.error_data}, {"createdBy", named.id}, {"createdByNama", named.name}});
  return stored;
}

Result<json::Json> newest(db::Pool& store, std::optional<std::uint32_t> limit) {
  auto lease = store.acquire();
  if (!lease) return fail(std::move(lease.error()));
  auto rows = db::db_select_helper(**lease, "SELECT * FROM errors ORDER BY created_at DESC LIMIT ?",
                                   {json::Json(limit.value_or(100))}, "errors");
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

void send_to_server(const ServerLink& server, const json::Json& report) {
  if (!server.online()) return;
  auto sent = server.api.post("/errors", report);
  if (sent && sent->success) {
    kLogError.err("✅ Error logged to API server");
    return;
  }
  std::string why = sent ? (sent->error ? sent->error->message : std::string("unknown error")) : sent.error().text;
  kLogError.err("⚠️ Failed to log error to API server: {}", why);
}

}  // namespace cvv::application::error_log
