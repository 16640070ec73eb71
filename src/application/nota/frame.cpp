/*
 * Holds the steps of one nota command, from its checks to the local copy. `server_for` gives the
 * link that carries the action's key; `offline_refusal`, `bad_id` and `missing_right` each answer
 * an error, or nothing when the command may go on. `send` makes the request through that link,
 * `payload` insists on data and `mirror_nota` stores it locally. The steps do not call each other:
 * the caller runs them in order and stops at the first error.
 */
#include "application/nota/frame.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/permission_helpers/permission_helpers.hpp"
#include "support/percent.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

namespace cvv::application::nota {

namespace {

constexpr std::size_t kShownBytes = 256;

}  // namespace

std::string shown(std::string_view text) {
  if (text.size() <= kShownBytes) return text::utf8_lossy(text);
  // The cut counts bytes and may split a character, so the conversion to UTF-8 comes after it: of
  // 300 bytes the first 256 are kept, then the ellipsis.
  return text::utf8_lossy(text.substr(0, kShownBytes)) + "…";
}

std::string shown_option(const std::optional<std::string>& text) {
  return text ? "Some(\"" + shown(*text) + "\")" : "None";
}
std::string shown_option(const std::optional<json::Json>& value) {
  if (!value) return "None";
  // With `replace`, broken UTF-8 inside the value becomes a replacement character; the default
  // handler would throw, and a mere log line would end the command.
  return "Some(" + shown(value->dump(-1, ' ', false, json::Json::error_handler_t::replace)) + ")";
}

Result<ServerLink> server_for(Services& services, const std::optional<std::string>& action_key) {
  ServerLink server = services.server();
  if (!action_key) return server;
  if (!api::valid_idempotency_key(*action_key))
    return fail(Error::invalid_argument("idempotencyKey tidak valid: 8-128 huruf, angka, \"-\" atau \"_\""));
  server.action_key = *action_key;
  return server;
}

std::optional<Error> offline_refusal(const ServerLink& server, std::string_view words) {
  if (server.online()) return std::nullopt;
  return Error::transport(std::string(words));
}

std::optional<Error> bad_id(std::string_view table, std::string_view id) {
  if (id.size() <= kMaxIdBytes) return std::nullopt;
  return Error::not_found(fmt::format("Record not found: {} with id={}", table, shown(id)));
}

std::optional<Error> missing_right(Services& services, const ServerLink& server, std::string_view key) {
  if (!services.session || !services.tokens) return Error::internal("service not set up: session");
  auto held = permission_helpers::require_permission(*services.session, *services.tokens, server, key);
  if (held) return std::nullopt;
  return std::move(held.error());
}

Result<std::optional<json::Json>> send(const ServerLink& server, Method method, const std::string& path,
                                       const json::Json* body, const Failure& failure) {
  // Used when `body` is null, so a Post or Put without one sends `{}`; Get and Delete pass no body
  // on.
  static const json::Json kEmpty = json::Json::object();
  const json::Json& b = body ? *body : kEmpty;
  api::ApiResult reply;
  switch (method) {
    case Method::Get: reply = server.api.get(path); break;
    case Method::Post: reply = server.api.post(path, b, nullptr, server.action_key); break;
    case Method::Put: reply = server.api.put(path, b, nullptr, server.action_key); break;
    case Method::Delete: reply = server.api.del(path, server.action_key); break;
  }
  if (!reply) {
    const Error& e = reply.error();
    if (!failure.log_words.empty()) log::Logger{failure.tag}.err("{}{}", failure.log_words, shown(e.text));
    // Tested before the prefix is added: an ended session is answered without the command's words,
    // though the line above may have logged it.
    if (e.is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    return fail(e.prefixed(failure.prefix));
  }
  return std::move(reply->data);
}

Result<json::Json> payload(std::optional<json::Json> data) {
  if (!data || data->is_null()) return fail(Error::refused("API returned success but no data"));
  return std::move(*data);
}

void mirror_nota(db::Pool* store, const json::Json& data, std::initializer_list<std::string_view> drop) {
  if (!store || !data.is_object()) return;
  auto id = data.find("id");
  if (id == data.end() || !id->is_string()) return;
  json::Json copy = data;
  // The keys are those of `data` as it came, so they go before `map_field_names` renames the rest.
  // Only the copy changes; the caller still has `data` whole to answer.
  for (auto key : drop) copy.erase(std::string(key));
  db::map_field_names(copy, "notas");
  (void)db::db_save_to_table_internal(*store, "notas", std::move(copy), true);
}

std::string nota_path(std::string_view id, std::string_view suffix) {
  return "/notas/" + percent::encode(id) + std::string(suffix);
}

}  // namespace cvv::application::nota
