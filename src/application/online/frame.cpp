/*
 * Carries an online command from its checks through one request to the local copy, and saves
 * records that may also wait for the server. The checks answer an error, or nothing when the
 * command may go on. Requests are layered: `call` wraps `send` and `payload`, and `send` wraps
 * `send_envelope`, where failures get the command's words. `save_or_queue` stands apart from
 * these: it goes through `hybrid_save` and either mirrors the answer or queues the change. The
 * link from `server_for` must be the one passed on, since it holds the action's key.
 */
#include "application/online/frame.hpp"

#include "domain/value_objects/inputs.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/permission_helpers/permission_helpers.hpp"
#include "support/percent.hpp"
#include "support/text.hpp"
#include "support/uuid.hpp"

#include <fmt/format.h>

#include <cmath>

namespace cvv::application::online {

// The reader's bounds and the features' bounds are one.
static_assert(kMaxIdBytes == domain::kMaxIdBytes);
// The limits are declared twice; when one side changes alone, the build stops here instead of the
// two checks disagreeing at run time.
static_assert(kMaxProofAddressChars == domain::kMaxFileAddressChars);

namespace {

constexpr std::size_t kShownBytes = 256;

}  // namespace

std::string shown(std::string_view text) {
  if (text.size() <= kShownBytes) return text::utf8_lossy(text);
  // A text of exactly 256 bytes is still shown whole. A longer one is cut by bytes, perhaps inside
  // a character, which is why the conversion follows the cut.
  return text::utf8_lossy(text.substr(0, kShownBytes)) + "…";
}

std::string shown_option(const std::optional<std::string>& text) {
  return text ? "Some(\"" + shown(*text) + "\")" : "None";
}
std::string shown_option(const std::optional<json::Json>& value) {
  if (!value) return "None";
  return "Some(" + shown(value->dump(-1, ' ', false, json::Json::error_handler_t::replace)) + ")";
}

Result<ServerLink> server_for(Services& services, const std::optional<std::string>& action_key) {
  ServerLink server = services.server();
  if (!action_key) return server;
  if (!api::valid_idempotency_key(*action_key))
    return fail(Error::invalid_argument("idempotencyKey tidak valid: 8-128 huruf, angka, \"-\" atau \"_\""));
  // Set on this local link alone: a write carries the key only when it is sent through the link
  // answered here.
  server.action_key = *action_key;
  return server;
}

std::optional<Error> offline_refusal(const ServerLink& server, std::string_view words) {
  if (server.online()) return std::nullopt;
  return Error::transport(std::string(words));
}

std::optional<Error> bad_id(std::string_view table, std::string_view id) {
  if (id.size() <= kMaxIdBytes) return std::nullopt;
  return Error::record_not_found(table, shown(id));
}

// No id, or a null one, is no fault, as a new record may have none yet. An id of another JSON
// kind, such as the number 7, is refused, and a text goes on to the length check of `bad_id`.
std::optional<Error> record_id_fault(std::string_view table, const json::Json& record) {
  auto it = record.find("id");
  if (it == record.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return Error::id_required();
  return bad_id(table, it->get_ref<const std::string&>());
}

std::optional<Error> amount_fault(double amount, std::string_view words) {
  if (domain::bookable(amount)) return std::nullopt;
  return Error::invalid_argument(fmt::format("{} minimal Rp 1", words));
}

std::optional<Error> missing_right(Services& services, const ServerLink& server, std::string_view key) {
  if (!services.session || !services.tokens) return Error::internal("service not set up: session");
  auto held =
      permission_helpers::require_permission(*services.session, *services.tokens, server, key, services.verdicts.get());
  if (held) return std::nullopt;
  return std::move(held.error());
}

Result<api::ApiResponse> send_envelope(const ServerLink& server, Method method, const std::string& path,
                                       const json::Json* body, const Failure& failure) {
  static const json::Json kEmpty = json::Json::object();
  // A null `body` becomes `{}` for Post, Put and Patch; Get and Delete do not look at it.
  const json::Json& b = body ? *body : kEmpty;
  api::ApiResult reply;
  switch (method) {
    case Method::Get: reply = server.api.get(path); break;
    case Method::Post: reply = server.api.post(path, b, nullptr, server.action_key); break;
    case Method::Put: reply = server.api.put(path, b, nullptr, server.action_key); break;
    case Method::Patch: reply = server.api.patch(path, b, nullptr, server.action_key); break;
    case Method::Delete: reply = server.api.del(path, server.action_key); break;
  }
  if (!reply) {
    const Error& e = reply.error();
    if (!failure.log_words.empty()) log::Logger{failure.tag}.err("{}{}", failure.log_words, shown(e.text));
    // With `session_in_words` set, an ended session falls through to the prefixed text below;
    // otherwise the prefix is left out.
    if (e.is(ErrorKind::SessionExpired) && !failure.session_in_words) return fail(Error::session_expired());
    return fail(e.prefixed(failure.prefix));
  }
  return std::move(*reply);
}

Result<std::optional<json::Json>> send(const ServerLink& server, Method method, const std::string& path,
                                       const json::Json* body, const Failure& failure) {
  auto reply = send_envelope(server, method, path, body, failure);
  if (!reply) return fail(std::move(reply.error()));
  return std::move(reply->data);
}

Result<json::Json> payload(std::optional<json::Json> data) {
  // A JSON null counts as no data, just like an absent value; an empty object or array passes.
  if (!data || data->is_null()) return fail(Error::no_data());
  return std::move(*data);
}

Result<json::Json> call(const ServerLink& server, Method method, const std::string& path, const json::Json* body,
                        const Failure& failure) {
  auto sent = send(server, method, path, body, failure);
  if (!sent) return fail(std::move(sent.error()));
  return payload(std::move(*sent));
}

Result<json::Json> save_or_queue(db::Pool& store, const ServerLink& server, std::string_view table,
                                 std::string_view endpoint, const json::Json& record) {
  if (!record.is_object()) return fail(Error::not_an_object());
  // The local path, shared by three cases below. It works on a copy, so an id made here is not in
  // the caller's `record` and must be taken from the answer. The final `false` asks for the queued
  // change that `mirror` avoids with `true`.
  auto queue = [&]() -> Result<json::Json> {
    json::Json row = record;
    if (auto id = row.find("id"); id == row.end() || id->is_null() || (id->is_string() && id->empty()))
      row["id"] = uuid_v4();
    db::map_field_names(row, table);
    return db::db_save_to_table_internal(store, table, std::move(row), false);
  };
  if (!server.online()) return queue();
  // A waiting change must reach the server first: sent directly, this newer one would be overtaken
  // later by the older one from the queue. Hence the record joins the queue even while the server
  // is online.
  if (auto id = record.find("id");
      id != record.end() && id->is_string() && db::has_unsent_change(store, table, id->get<std::string>()))
    return queue();
  auto saved = db::hybrid_save(store, server, table, endpoint, record, db::OfflinePath::None);
  // Only a transport failure turns into a queued change. Any other error is returned as it is, and
  // neither the queue nor the mirror is touched here.
  if (!saved && saved.error().is(ErrorKind::Transport)) return queue();
  // The embedded parts are left out of the local row only; the answer below still has them.
  if (saved) mirror(&store, table, *saved, {"_embed", "_embedded"});
  return saved;
}

void mirror(db::Pool* store, std::string_view table, const json::Json& record,
            std::initializer_list<std::string_view> drop) {
  if (!store || !record.is_object()) return;
  auto id = record.find("id");
  if (id == record.end() || !id->is_string()) return;
  json::Json copy = record;
  // Dropped under the names the record came with, before the mapping to `table` can rename them.
  for (auto key : drop) copy.erase(std::string(key));
  db::map_field_names(copy, table);
  (void)db::db_save_to_table_internal(*store, table, std::move(copy), true);
}

std::string record_path(std::string_view base, std::string_view id, std::string_view suffix) {
  std::string path(base);
  path += '/';
  // Only the id is encoded, so a slash in it cannot start a new segment. `base` and `suffix` go in
  // as given, and a suffix brings its own slash or question mark.
  path += percent::encode(id);
  path += suffix;
  return path;
}

}  // namespace cvv::application::online
