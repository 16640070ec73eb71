#include "infrastructure/sync/push.hpp"

#include "infrastructure/api/client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/sync/id_mapping.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace cvv::sync {

namespace {

using json::Json;
using Kind = RouteOutcome::Kind;

constexpr log::Logger kLog{"SYNC-SERVICE"};

RouteOutcome outcome(Kind kind, std::string e) {
  RouteOutcome out;
  out.kind = kind;
  out.error = std::move(e);
  return out;
}
RouteOutcome done(std::vector<Json> conflicts = {}) {
  RouteOutcome out;
  out.conflicts = std::move(conflicts);
  return out;
}
RouteOutcome failed(std::string e) { return outcome(Kind::Failed, std::move(e)); }
RouteOutcome unreachable(std::string e) { return outcome(Kind::Unreachable, std::move(e)); }
RouteOutcome session(std::string e) { return outcome(Kind::Session, std::move(e)); }

// A gateway in front of the server answering for it: the change did not arrive.
bool gateway_status(int s) { return s == 502 || s == 503 || s == 504; }

// The local row that already holds an id the server gave another record.
Json taken_row(db::Pool& store, const std::string& table, const std::string& id) {
  auto rows = db::with_connection(store, [&](db::Connection& c) -> Result<db::Rows> {
    if (!db::local_table_exists(c, table)) return db::Rows{};
    return c.select(fmt::format("SELECT * FROM {} WHERE id = ?", db::quote_identifier(table)), {Json(id)});
  });
  return rows && !rows->empty() ? rows->front() : Json::object();
}

}  // namespace

// Shared with the bulk route.
RouteOutcome outcome_of_api_error(const Error& e, std::string text) {
  if (e.is(ErrorKind::Transport) || gateway_status(e.status)) return unreachable(std::move(text));
  if (e.is(ErrorKind::SessionExpired) || e.status == 401) return session(std::move(text));
  RouteOutcome out = failed(std::move(text));
  out.status = e.status;
  out.said = e.text;
  return out;
}

std::string change_id(const SyncQueueItem& item) { return fmt::format("{}@{}", item.id, item.created_at); }

json::OrderedJson push_body(const SyncQueueItem& item, const Json& parsed, const std::optional<std::string>& base) {
  Json data = parsed;
  if (data.is_object()) data["id"] = item.record_id;
  std::string stamp;
  if (parsed.is_object() && parsed.contains("createdAt"))
    stamp = parsed["createdAt"].is_string() ? parsed["createdAt"].get<std::string>() : now_rfc3339();
  else if (parsed.is_object() && parsed.contains("updatedAt") && parsed["updatedAt"].is_string())
    stamp = parsed["updatedAt"].get<std::string>();
  else stamp = now_rfc3339();
  std::string op = item.operation == "INSERT" ? "create" : item.operation == "UPDATE" ? "update" : "delete";
  json::OrderedJson change = json::OrderedJson::object();
  if (base) change["baseUpdatedAt"] = *base;
  change["changeId"] = change_id(item);
  change["data"] = json::OrderedJson(data);
  change["deviceId"] = item.device_id;
  change["localId"] = item.record_id;
  change["operation"] = op;
  change["table"] = item.table_name;
  change["timestamp"] = stamp;
  json::OrderedJson body = json::OrderedJson::object();
  body["changes"] = json::OrderedJson::array({change});
  return body;
}

namespace {

// The "/sync/push" request of one queued change, without its bearer token.
api::HttpRequest push_request(PushContext& ctx, const SyncQueueItem& item, const Json& parsed,
                              const NotedVersions& noted) {
  const std::string url = ctx.service.base_url() + "/sync/push";
  kLog.err("POST {} (sync/push) - table={}, operation={}, record_id={}", url, item.table_name, item.operation,
           item.record_id);
  api::HttpRequest req;
  req.method = "POST";
  req.url = url;
  req.timeout = SyncService::kRequestTimeout;
  // The server's version this change was made on, as kept with it: whatever this device learns
  // of the record meanwhile, the change is based on what it held then, or on what an earlier
  // change of the record in this batch got (noted, not yet written). A row queued before the
  // version was kept with it takes the device's note.
  std::optional<std::string> base = item.base_updated_at;
  if (auto it = noted.find(db::RecordKey{item.table_name, item.record_id}); it != noted.end()) base = it->second;
  else if (!base)
    base = db::with_connection(ctx.store, [&](db::Connection& c) -> Result<std::optional<std::string>> {
             return db::seen_version(c, item.table_name, item.record_id);
           }).value_or(std::nullopt);
  req.body = push_body(item, parsed, base).dump(-1, ' ', false, Json::error_handler_t::replace);
  // Records stay out of the log: only the size of what is sent.
  kLog.err("Request body: {} bytes", req.body->size());
  return req;
}

// Sends the change; a 401 renews the session once and sends the same change again. The
// successful answer, or how the route ended without one.
std::expected<api::HttpResponse, RouteOutcome> send_change(PushContext& ctx, api::Transport& http,
                                                           const api::HttpRequest& req, std::string& token) {
  auto send = [&](const std::string& bearer) {
    api::HttpRequest r = req;
    r.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + bearer}};
    return http.send(r);
  };
  auto res = send(token);
  if (res && res->status == 401) {
    // Refused before anything was applied: renew once and send the same change again.
    kLog.err("⚠️ 401 on push - renewing the session once");
    auto renewed = ctx.tokens.refresh_token();
    if (!renewed) {
      std::string why = "Token refresh failed: " + renewed.error().text;
      return std::unexpected(renewed.error().is(ErrorKind::Transport) ? unreachable(why) : session(why));
    }
    token = *renewed;
    res = send(token);
    if (res && res->status == 401)
      return std::unexpected(session("API error: " + api::full_status(401) + " - " +
                                     api::answer_excerpt(res->body.empty() ? "Unknown error" : res->body)));
  }
  if (!res) {
    // The monitor learns of it and probes until the server is back, which starts the next push.
    ctx.network.report_transport_failure();
    return std::unexpected(unreachable(sentence(Says::NetworkError, {api::transport_error_text(res.error())})));
  }
  if (res->status < 200 || res->status > 299) {
    std::string text =
        res->body_error || res->body.empty() ? std::string("Unknown error") : api::answer_excerpt(res->body);
    kLog.err("API Error ({}): {}", api::full_status(res->status), text);
    std::string e = fmt::format("API error: {} - {}", api::full_status(res->status), text);
    if (gateway_status(res->status)) return std::unexpected(unreachable(e));
    RouteOutcome refused = failed(e);
    refused.status = res->status;
    refused.said = res->body_error ? text : api::envelope_message(res->body).value_or(text);
    return std::unexpected(std::move(refused));
  }
  // Applied, but the answer did not arrive whole: as good as no answer.
  if (res->body_error) return std::unexpected(unreachable(sentence(Says::NetworkError, {*res->body_error})));
  return std::move(*res);
}

// The answer's envelope, when it has the shape of one.
std::expected<Json, RouteOutcome> read_reply(const api::HttpResponse& res) {
  auto reply = json::parse(res.body);
  if (!reply) return std::unexpected(failed(sentence(Says::UnreadableAnswer, {reply.error()})));
  if (!reply->value.is_object() || (reply->value.contains("success") && reply->value["success"] != true) ||
      (reply->value.contains("data") && !reply->value["data"].is_object() && !reply->value["data"].is_null()))
    return std::unexpected(failed(sentence(Says::UnreadableAnswer, {"unexpected answer shape"})));
  kLog.err("API response: {} bytes", res.body.size());
  return std::move(reply->value);
}

// What the server said about one change.
struct PushAnswer {
  std::int64_t applied = 0;
  std::vector<Json> conflicts;
  std::optional<std::string> server_id;
};

std::expected<PushAnswer, RouteOutcome> read_answer(const SyncQueueItem& item, const Json* data) {
  PushAnswer answer;
  if (!data) return answer;
  if (auto a = data->find("applied"); a != data->end() && a->is_number_integer() && a->get<std::int64_t>() >= 0)
    answer.applied = a->get<std::int64_t>();
  if (auto c = data->find("conflicts"); c != data->end() && c->is_array()) {
    // One change sent, at most one conflict back, of a bounded size: anything else is no
    // answer to this change.
    if (c->size() > 1)
      return std::unexpected(failed(sentence(Says::UnreadableAnswer, {"more than one conflict for one change"})));
    for (const auto& one : *c)
      if (one.is_object() && one.contains("serverData") &&
          one["serverData"].dump(-1, ' ', false, Json::error_handler_t::replace).size() > kMaxRecordBytes)
        return std::unexpected(failed(sentence(Says::UnreadableAnswer, {"serverData too large"})));
    answer.conflicts = c->get<std::vector<Json>>();
  }
  if (auto m = data->find("idMappings"); m != data->end() && m->is_array())
    for (const auto& mapping : *m) {
      if (!mapping.is_object() || !mapping.contains("localId") || mapping["localId"] != item.record_id) continue;
      const auto& s = mapping.contains("serverId") ? mapping["serverId"] : Json();
      answer.server_id = s.is_string() ? std::optional<std::string>(s.get<std::string>()) : std::nullopt;
    }
  return answer;
}

void log_conflicts(const std::vector<Json>& conflicts) {
  if (conflicts.empty()) return;
  kLog.err("Conflicts detected ({}):", conflicts.size());
  for (std::size_t i = 0; i < conflicts.size(); ++i) {
    const Json& c = conflicts[i];
    kLog.err("  Conflict #{}: table={}, record_id={}, reason={}", i + 1,
             c.is_object() && c.contains("table") && c["table"].is_string() ? c["table"].get<std::string>() : "?",
             c.is_object() && c.contains("localId") && c["localId"].is_string() ? c["localId"].get<std::string>() : "?",
             c.is_object() && c.contains("reason") && c["reason"].is_string() ? c["reason"].get<std::string>() : "?");
  }
}

// Takes the id the server gave the record, when it is another; answers the record's id here. An
// id another local record holds is listed as a conflict: the two are kept apart and the user
// decides.
std::string adopt_server_id(PushContext& ctx, const SyncQueueItem& item, const std::optional<std::string>& server_id,
                            std::vector<Json>& conflicts) {
  if (!server_id) return item.record_id;
  if (*server_id == item.record_id) {
    kLog.err("Server uses same UUID as client (verified)");
    return item.record_id;
  }
  if (server_id->empty() || !api::is_header_safe(*server_id) || server_id->size() > 200) {
    kLog.err("Warning: Failed to update local record ID: unusable server id");
    return item.record_id;
  }
  kLog.err("Server returned different ID. Updating local record: {} -> {}", item.record_id, *server_id);
  auto renamed = rename_record_id(ctx.store, item.table_name, item.record_id, *server_id);
  if (renamed) {
    kLog.err("Successfully updated local record ID to server_id (children: {}, queued: {})", renamed->children,
             renamed->queued);
    return *server_id;
  }
  kLog.err("Warning: Failed to update local record ID: {}", renamed.error().text);
  if (renamed.error().is(ErrorKind::Refused))
    conflicts.push_back(Json{{"localId", item.record_id},
                             {"table", item.table_name},
                             {"reason", renamed.error().text},
                             {"serverData", taken_row(ctx.store, item.table_name, *server_id)}});
  return item.record_id;
}

// The server's version after this change: the next change of the record is based on it.
std::optional<std::string> own_version_of(const SyncQueueItem& item, const Json& data,
                                          const std::optional<std::string>& server_id) {
  std::optional<std::string> version;
  auto v = data.find("versions");
  if (v == data.end() || !v->is_array()) return version;
  for (const auto& entry : *v) {
    if (!entry.is_object()) continue;
    const Json& id = entry.contains("id") ? entry["id"] : Json();
    const Json& table = entry.contains("table") ? entry["table"] : Json();
    const Json& at = entry.contains("updatedAt") ? entry["updatedAt"] : Json();
    if (!id.is_string() || !at.is_string() || (table.is_string() && table != item.table_name)) continue;
    if (id != item.record_id && (!server_id || id != *server_id)) continue;
    version = at.get<std::string>();
  }
  return version;
}

}  // namespace

RouteOutcome push_item_to_api(PushContext& ctx, const SyncQueueItem& item, std::string& token,
                              const NotedVersions& noted) {
  auto parsed = json::parse(item.data);
  if (!parsed) return failed("Failed to parse item data: " + parsed.error());
  kLog.err("Pushing to API: queue_id={}, table={}, operation={}, record_id={}", item.id, item.table_name,
           item.operation, item.record_id);
  auto http = ctx.service.http_client();
  if (!http) return unreachable(http.error().text);
  auto res = send_change(ctx, **http, push_request(ctx, item, parsed->value, noted), token);
  if (!res) return std::move(res.error());
  auto reply = read_reply(*res);
  if (!reply) return std::move(reply.error());
  const Json* data = reply->contains("data") && (*reply)["data"].is_object() ? &(*reply)["data"] : nullptr;
  auto answer = read_answer(item, data);
  if (!answer) return std::move(answer.error());
  log_conflicts(answer->conflicts);
  std::string local_id = adopt_server_id(ctx, item, answer->server_id, answer->conflicts);
  std::optional<std::string> version;
  if (data && answer->conflicts.empty()) version = own_version_of(item, *data, answer->server_id);
  kLog.err("API Success: queue_id={}, table={}, operation={}, applied={}, conflicts={}, server_id={}", item.id,
           item.table_name, item.operation, answer->applied, answer->conflicts.size(),
           answer->server_id ? *answer->server_id : "none");
  RouteOutcome out = done(std::move(answer->conflicts));
  out.local_id = std::move(local_id);
  out.own_version = std::move(version);
  return out;
}

RouteOutcome push_master_price(PushContext& ctx, const SyncQueueItem& item) {
  auto parsed = json::parse(item.data);
  if (!parsed) return failed("Failed to parse item data: " + parsed.error());
  const std::string path(db::table_traits(item.table_name).push_path);
  if (item.operation == "DELETE") {
    auto r = ctx.api.del(path + "/" + percent::encode(item.record_id));
    if (!r) return outcome_of_api_error(r.error(), "API delete failed: " + r.error().text);
    kLog.err("Dedicated API DELETE success: table={}, record_id={}", item.table_name, item.record_id);
    return done();
  }
  if (!parsed->value.is_object()) return failed("Item data must be an object");
  auto r = ctx.api.post(path, parsed->value);
  if (!r) return outcome_of_api_error(r.error(), "API post failed: " + r.error().text);
  kLog.err("Dedicated API POST success: table={}, record_id={}", item.table_name, item.record_id);
  return done();
}

namespace {

void record_conflicts(PushContext& ctx, const SyncQueueItem& item, const std::vector<Json>& conflicts) {
  Json local = json::parse_or_discarded(item.data);
  if (local.is_discarded()) local = Json::object();
  for (const auto& c : conflicts) {
    auto text = [&](const char* key) -> std::optional<std::string> {
      if (c.is_object() && c.contains(key) && c[key].is_string()) return c[key].get<std::string>();
      return std::nullopt;
    };
    const std::string stamp = now_rfc3339();
    const std::string reason = text("reason").value_or("Unknown conflict");
    CreateConflictParams p{text("table").value_or(item.table_name),
                           text("localId").value_or(item.record_id),
                           item.device_id,
                           item.user_id,
                           local,
                           c.is_object() && c.contains("serverData") ? c["serverData"] : Json::object(),
                           stamp,
                           stamp,
                           "api_conflict:" + reason};
    if (auto id = conflict_create(ctx.store, p))
      kLog.err("Saved conflict: table={}, record_id={}, reason={}", p.table_name, p.record_id, reason);
    else kLog.err("Failed to save conflict: {}", id.error().text);
  }
}

RouteOutcome route(PushContext& ctx, const SyncQueueItem& item, std::string& token, const NotedVersions& noted) {
  const auto& traits = db::table_traits(item.table_name);
  // Names compare exactly: a name in another case is a table of its own.
  const bool known = traits.name == item.table_name;
  if (known && traits.push_route == db::PushRoute::MasterPrice) return push_master_price(ctx, item);
  if (known && traits.push_route == db::PushRoute::BulkDeliveries) return push_reflas_bulk(ctx, item);
  if (db::is_infrastructure_table(item.table_name))
    return failed(fmt::format("Tabel {} tidak disinkronkan", item.table_name));
  for (const auto& proof : kPendingProofFields) {
    if (!known || proof.table != item.table_name || item.operation == "DELETE") continue;
    SyncQueueItem sent = item;
    if (auto stop = send_pending_proof(ctx, sent, proof.field)) return std::move(*stop);
    return push_item_to_api(ctx, sent, token, noted);
  }
  return push_item_to_api(ctx, item, token, noted);
}

// What the phase runs with: the bearer token and the signed-in user, or why it cannot run.
struct Start {
  PushStop stop = PushStop::None;
  std::string token;
  std::string user;
};

Start start_of(PushContext& ctx) {
  if (!check_online(ctx.network)) {
    kLog.err("Offline - skipping push phase");
    return {PushStop::Offline, {}, {}};
  }
  auto token = get_access_token(ctx.tokens);
  if (!token) {
    kLog.err("No access token available - skipping push phase");
    kLog.err("Hint: User needs to login first to enable sync");
    return {PushStop::NoToken, {}, {}};
  }
  if (*token == kOfflineToken) {
    kLog.err("Offline session - changes wait for an online login");
    return {PushStop::OfflineToken, {}, {}};
  }
  kLog.err("Access token retrieved successfully");
  auto user = db::get_current_user_id(ctx.store);
  if (!user) {
    kLog.err("No signed-in user - skipping push phase");
    return {PushStop::NoUser, {}, {}};
  }
  return {PushStop::None, std::move(*token), std::move(*user)};
}

// Rows an interrupted run left "syncing" go back to pending; rows of other users are counted.
void take_up_leftovers(PushContext& ctx, const std::string& user, PushSummary& sum) {
  if (auto n = reset_interrupted(ctx.store); n && *n > 0) {
    sum.recovered = *n;
    kLog.err("{} interrupted item(s) back to pending", *n);
    emit_queue_changed(ctx.store, ctx.events);
  }
  if (auto w = waiting_for_other_users(ctx.store, user); w && *w > 0) {
    sum.waiting_other_users = static_cast<std::uint64_t>(*w);
    kLog.err("{} item(s) of other users wait for their session", *w);
  }
}

// The user's rows to send now, oldest first: pending ones and failed ones with tries left. A row
// waits while an earlier change of its record by another user of this device waits: the server
// gets a record's changes in the order they were made, and each change is based on the version
// the one before it left.
Result<std::vector<SyncQueueItem>> select_batch(PushContext& ctx, const std::string& user) {
  auto rows = db::db_select_helper(
      ctx.store,
      fmt::format("SELECT id, device_id, user_id, table_name, operation, record_id, data, "
                  "created_at, retry_count, last_error, status, base_updated_at FROM sync_queue WHERE "
                  "user_id = ? AND (status = 'pending' OR (status = 'failed' AND "
                  "retry_count < {0})) AND NOT EXISTS (SELECT 1 FROM sync_queue e "
                  "WHERE e.id < sync_queue.id AND e.table_name = sync_queue.table_name "
                  "AND e.record_id = sync_queue.record_id AND e.user_id <> "
                  "sync_queue.user_id AND (e.status IN ('pending', 'syncing') OR "
                  "(e.status = 'failed' AND e.retry_count < {0}))) ORDER BY id ASC "
                  "LIMIT {1}",
                  kMaxTries, kBatchLimit),
      {Json(user)});
  if (!rows) return fail(std::move(rows.error()));
  std::vector<SyncQueueItem> batch;
  for (const auto& r : *rows)
    if (auto item = read_item(r)) batch.push_back(std::move(*item));
  return batch;
}

// The batch's rows as the phase took them: those that were "failed" go to "pending" first (with
// the retry's line), then every row to "syncing", in one write with one event.
bool take_batch(PushContext& ctx, const std::vector<SyncQueueItem>& batch) {
  std::vector<StatusChange> moves;
  for (const auto& queued : batch)
    if (queued.status == "failed") moves.push_back({queued.id, "pending", std::nullopt, false});
  for (const auto& queued : batch) moves.push_back({queued.id, "syncing", std::nullopt, false});
  if (auto r = update_statuses(ctx.store, ctx.events, moves); !r) {
    kLog.err("Failed to mark item as syncing: {}", r.error().text);
    return false;
  }
  for (const auto& queued : batch)
    if (queued.status == "failed")
      kLog.err("Retrying failed item: queue_id={}, retry_count={}", queued.id, queued.retry_count);
  return true;
}

// The outcomes of the batch so far, written together: each row's status with what its answer
// leaves on this device (the server's version, a fetch mark after a conflict).
struct Outcomes {
  struct One {
    SyncQueueItem item;
    RouteOutcome out;
  };
  std::vector<One> settled;
  std::vector<std::int64_t> untouched;  // taken but not sent: back to pending
  NotedVersions noted;
};

// A selected row read again: an id mapping earlier in the batch may have renamed its record.
// Nothing when the row is gone or cannot be read (then its failure is settled).
std::optional<SyncQueueItem> reread(PushContext& ctx, const SyncQueueItem& queued, Outcomes& outcomes) {
  auto now = db::db_select_helper(ctx.store,
                                  "SELECT id, device_id, user_id, table_name, operation, record_id, data, created_at, "
                                  "retry_count, last_error, status, base_updated_at FROM sync_queue WHERE id = ?",
                                  {Json(queued.id)});
  if (!now || now->empty()) {
    kLog.err("Item gone before sending: queue_id={}", queued.id);
    return std::nullopt;
  }
  auto fresh = read_item(now->front());
  if (!fresh) {
    outcomes.settled.push_back({queued, failed("Invalid queue row: " + fresh.error())});
    return std::nullopt;
  }
  return std::move(*fresh);
}

bool is_deletion(const SyncQueueItem& item) { return item.operation == "DELETE" || item.operation == "delete"; }

// A refusal that sending the change again cannot turn: not an ended session, a record the server
// never had (404) or has deleted already (410), a time-out or a rate limit.
bool refused_for_good(int status) {
  return status >= 400 && status <= 499 && status != 401 && status != 404 && status != 408 && status != 410 &&
         status != 429;
}

// A deletion the server refused keeps the record there: the change is settled as a conflict the
// user sees, and the record comes back here (`note_taken`).
RouteOutcome kept_on_server(const SyncQueueItem& item, const RouteOutcome& refused) {
  const std::string reason = refused.said.empty() ? refused.error : refused.said;
  kLog.err("Delete refused by the server: table={}, record_id={}, reason={}", item.table_name, item.record_id, reason);
  RouteOutcome out = done({Json{{"localId", item.record_id},
                                {"table", item.table_name},
                                {"operation", "delete"},
                                {"reason", reason},
                                {"serverData", Json::object()}}});
  out.local_id = item.record_id;
  return out;
}

// `route`, with a throw turned into the row's failure.
RouteOutcome send_item(PushContext& ctx, const SyncQueueItem& item, std::string& token, const NotedVersions& noted) {
  kLog.err("Processing: queue_id={}, table={}, operation={}, record_id={}", item.id, item.table_name, item.operation,
           item.record_id);
  try {
    RouteOutcome out = route(ctx, item, token, noted);
    if (out.kind == Kind::Failed && is_deletion(item) && refused_for_good(out.status)) return kept_on_server(item, out);
    return out;
  } catch (const std::exception& e) {
    return failed(fmt::format("Internal error: {}", e.what()));
  }
}

// A conflict whose server copy is deleted: the deletion stands.
bool deleted_there(const Json& conflict) {
  if (!conflict.is_object()) return false;
  if (conflict.contains("reason") && conflict["reason"] == db::kRecordDeleted) return true;
  const Json& server = conflict.contains("serverData") ? conflict["serverData"] : Json();
  return server.is_object() && server.contains("deletedAt") && !server["deletedAt"].is_null();
}

// The local mark of a deletion the server kept out, taken back.
void undelete(db::Connection& c, const SyncQueueItem& item) {
  if (!db::local_table_exists(c, item.table_name)) return;
  const auto columns = db::local_table_columns(c, item.table_name);
  if (std::find(columns.begin(), columns.end(), "deleted_at") == columns.end()) return;
  auto r = c.execute("UPDATE " + db::quote_identifier(item.table_name) + " SET deleted_at = NULL WHERE id = ?",
                     {Json(item.record_id)});
  if (!r) kLog.err("⚠️ Could not bring back {} {}: {}", item.table_name, item.record_id, r.error());
  else kLog.err("Deletion kept out by the server: {} {} is shown again", item.table_name, item.record_id);
}

// The local effects of a taken change that are not statuses, inside the write's transaction.
void note_taken(db::Connection& c, const SyncQueueItem& item, const RouteOutcome& out) {
  // The server kept its own copy: this device fetches it again.
  if (!out.conflicts.empty()) db::mark_refetch(c, item.table_name, item.record_id);
  if (is_deletion(item) && out.conflicts.size() == 1 && !deleted_there(out.conflicts.front())) undelete(c, item);
  if (!out.own_version) return;
  db::note_own_version(c, item.table_name, out.local_id, *out.own_version);
  // The record's later changes were made on this one: they are based on the version it got.
  auto later = c.execute(
      "UPDATE sync_queue SET base_updated_at = ? WHERE table_name = ? AND record_id = ? AND id > ? AND status IN "
      "('pending', 'failed', 'syncing')",
      {Json(*out.own_version), Json(item.table_name), Json(out.local_id), Json(item.id)});
  if (!later)
    kLog.err("⚠️ Could not move the base version of later changes of {} {}: {}", item.table_name, out.local_id,
             later.error());
}

StatusChange status_of(const Outcomes::One& one) {
  switch (one.out.kind) {
    case Kind::Done: return {one.item.id, "completed", std::nullopt, false};
    case Kind::Failed: return {one.item.id, "failed", one.out.error, false};
    case Kind::Unreachable:
    case Kind::Session: break;
  }
  return {one.item.id, "pending", one.out.error, true};
}

// Writes the settled outcomes and puts the untouched rows back, in one transaction with one
// event; then each row's line. A write that fails leaves the rows "syncing": the next phase
// takes them up again and the server answers a change it already took with its first answer.
void write_outcomes(PushContext& ctx, Outcomes& outcomes, PushSummary& sum) {
  if (outcomes.settled.empty() && outcomes.untouched.empty()) return;
  for (const auto& one : outcomes.settled)
    if (one.out.kind == Kind::Done) record_conflicts(ctx, one.item, one.out.conflicts);
  std::vector<StatusChange> moves;
  for (const auto& one : outcomes.settled) moves.push_back(status_of(one));
  for (std::int64_t id : outcomes.untouched) moves.push_back({id, "pending", std::nullopt, false});
  auto written = db::with_transaction(ctx.store, [&](db::Connection& c) -> Result<void> {
    for (const auto& one : outcomes.settled)
      if (one.out.kind == Kind::Done) note_taken(c, one.item, one.out);
    return write_statuses(c, moves);
  });
  if (written) emit_queue_changed(ctx.store, ctx.events);
  for (const auto& one : outcomes.settled) {
    const auto& [item, out] = one;
    switch (out.kind) {
      case Kind::Done:
        sum.conflicts += out.conflicts.size();
        if (!written) {
          kLog.err("Failed to mark item as completed: {}", written.error().text);
          break;
        }
        ++sum.completed;
        if (!out.conflicts.empty()) ++sum.conflicted;
        kLog.err("Successfully synced: queue_id={}, table={}, operation={}, record_id={}, conflicts={}", item.id,
                 item.table_name, item.operation, item.record_id, out.conflicts.size());
        break;
      case Kind::Failed:
        ++sum.failed;
        if (!written) kLog.err("Failed to mark item as failed: {}", written.error().text);
        else
          kLog.err("Failed to sync: queue_id={}, table={}, operation={}, record_id={}, error={}", item.id,
                   item.table_name, item.operation, item.record_id, out.error);
        break;
      case Kind::Unreachable:
      case Kind::Session:
        if (!written) kLog.err("Failed to put item back to pending: {}", written.error().text);
        kLog.err("{} - push stopped: queue_id={}, table={}, record_id={}",
                 out.kind == Kind::Session ? "Session refused" : "Server unreachable", item.id, item.table_name,
                 item.record_id);
        break;
    }
  }
  outcomes.settled.clear();
  outcomes.untouched.clear();
}

}  // namespace

PushSummary push_phase(PushContext& ctx) {
  std::lock_guard one_at_a_time(ctx.service.push_lock());
  PushSummary sum;
  kLog.err("{}", kSeparator);
  kLog.err("Starting PUSH phase");
  kLog.err("{}", kSeparator);
  Start start = start_of(ctx);
  if (start.stop != PushStop::None) {
    sum.stop = start.stop;
    return sum;
  }
  take_up_leftovers(ctx, start.user, sum);
  auto batch = select_batch(ctx, start.user);
  if (!batch) {
    kLog.err("Failed to get pending items: {}", batch.error());
    sum.stop = PushStop::Store;
    return sum;
  }
  if (batch->empty()) {
    kLog.err("No pending items to sync");
    return sum;
  }
  sum.selected = batch->size();
  const auto pending = std::count_if(batch->begin(), batch->end(), [](auto& i) { return i.status == "pending"; });
  const auto retries = std::count_if(batch->begin(), batch->end(), [](auto& i) { return i.status == "failed"; });
  kLog.err("Found {} items to sync ({} pending, {} retries)", batch->size(), pending, retries);
  if (!take_batch(ctx, *batch)) return sum;

  Outcomes outcomes;
  for (std::size_t i = 0; i < batch->size(); ++i) {
    auto item = reread(ctx, (*batch)[i], outcomes);
    if (!item) continue;
    RouteOutcome out = send_item(ctx, *item, start.token, outcomes.noted);
    const Kind kind = out.kind;
    if (kind == Kind::Done && out.own_version)
      outcomes.noted[db::RecordKey{item->table_name, out.local_id}] = *out.own_version;
    outcomes.settled.push_back({std::move(*item), std::move(out)});
    if (kind == Kind::Unreachable || kind == Kind::Session) {
      // The rest would meet the same wall: they wait for the next run.
      for (std::size_t j = i + 1; j < batch->size(); ++j) outcomes.untouched.push_back((*batch)[j].id);
      write_outcomes(ctx, outcomes, sum);
      sum.stop = kind == Kind::Session ? PushStop::Session : PushStop::Unreachable;
      return sum;
    }
  }
  write_outcomes(ctx, outcomes, sum);
  kLog.err("PUSH phase completed");
  kLog.err("{}", kSeparator);
  return sum;
}

}  // namespace cvv::sync
