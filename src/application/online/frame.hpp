// The steps every online command shares: the server for the user's action, the refusal while it
// cannot be reached, the checks before anything is sent (an id a record can have, an amount of
// money, the user's right), one request (never repeated), the failure in the command's words,
// the payload out of the envelope, and the answered record mirrored into the local copy.
#pragma once

#include "application/online/limits.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/server_link.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::application::online {

enum class Method { Get, Post, Put, Patch, Delete };

// How a failed request is told: the log line (none when `log_words` is empty) and the prefix of
// the answered text. An ended session is answered "SESSION_EXPIRED", unless the command tells
// it in its own words too (the kind stays, so the pages still see an ended session).
struct Failure {
  std::string_view tag;        // "UPDATE-NOTA"
  std::string_view log_words;  // "❌ API PUT failed (ONLINE mode): "
  std::string_view prefix;     // "API PUT failed: "
  bool session_in_words = false;
};

inline constexpr Failure post_failure(std::string_view tag) {
  return {tag, "❌ API POST failed (ONLINE mode): ", "API POST failed: "};
}

// Where the server takes an uploaded file (multipart: type, date, image).
inline constexpr std::string_view kUploadImagePath = "/upload/image";

// At most this much of a page's text goes into a log line, as valid UTF-8.
std::string shown(std::string_view text);

// An optional argument as the entry lines of the reads show it: Some("…") or None.
std::string shown_option(const std::optional<std::string>& text);
std::string shown_option(const std::optional<json::Json>& value);

// The server for one user action: its writes carry the page's idempotency key, so that the
// action repeated after a lost answer is applied once (none: each write gets a key of its
// own). A key that is not one is refused before anything is sent.
Result<ServerLink> server_for(Services& services, const std::optional<std::string>& action_key);

// The refusal when the server cannot be reached, or nothing.
std::optional<Error> offline_refusal(const ServerLink& server, std::string_view words);

// "Record not found: {table} with id={id}" for an id no record can have.
std::optional<Error> bad_id(std::string_view table, std::string_view id);

// A record's `id`, when it has one, must be a bounded text.
std::optional<Error> record_id_fault(std::string_view table, const json::Json& record);

// An amount of money a user asks to move: whole rupiah from 1 up ("{words} minimal Rp 1").
std::optional<Error> amount_fault(double amount, std::string_view words);

// The user's right to the action (a key of application/permissions.hpp), checked by the back
// end; the refusal or the outage as text.
std::optional<Error> missing_right(Services& services, const ServerLink& server, std::string_view key);

// Sends one request and answers the whole envelope, or the failure in the command's words.
Result<api::ApiResponse> send_envelope(const ServerLink& server, Method method, const std::string& path,
                                       const json::Json* body, const Failure& failure);

// Sends one request and answers the envelope's data (absent: none), or the failure in the
// command's words.
Result<std::optional<json::Json>> send(const ServerLink& server, Method method, const std::string& path,
                                       const json::Json* body, const Failure& failure);

// The data, or "API returned success but no data" when the reply carried none.
Result<json::Json> payload(std::optional<json::Json> data);

// `send`, then `payload`: the request of a command whose answer must carry data.
Result<json::Json> call(const ServerLink& server, Method method, const std::string& path, const json::Json* body,
                        const Failure& failure);

// Upserts an answered record into `table` (without the given keys), without a queue row, when
// it is an object with a text id. The server has accepted the change: a failure here is mended
// by the next read.
void mirror(db::Pool* store, std::string_view table, const json::Json& record,
            std::initializer_list<std::string_view> drop = {});

// The save of a record that also works offline: online the server first, its answer mirrored;
// when the server cannot be reached, or an earlier change of the record still waits to be sent,
// the local row and one queued change in one transaction, a record without an id given a
// version-4 id first. A refusal or a lost answer stores nothing.
Result<json::Json> save_or_queue(db::Pool& store, const ServerLink& server, std::string_view table,
                                 std::string_view endpoint, const json::Json& record);

// `base` + "/" + the id as one encoded segment + `suffix`: "/notas/a%2Fb/approve".
std::string record_path(std::string_view base, std::string_view id, std::string_view suffix = {});

}  // namespace cvv::application::online
