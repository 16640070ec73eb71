// The REST client: base address + path, the bearer token, 30-second requests, the server's
// answer envelope and one error text per failure. A 401 renews the session through the token
// manager and sends the same request once more with the new token.
#pragma once

#include "infrastructure/api/transport.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

namespace cvv::api {

struct ApiError {
  std::string code;
  std::string message;
  std::optional<json::Json> details;
};

struct ApiResponse {
  bool success = false;
  std::optional<json::Json> data;
  std::optional<ApiError> error;
  // A paged list's `meta` beside `data`, as the server sent it.
  std::optional<json::Json> meta;
};

std::string debug_string(const ApiError& e);
std::string debug_string(const ApiResponse& r);

// A failure is a coded error: Transport (no answer), HttpStatus (status, or a body that is not
// the envelope), Refused (the envelope said no), or the renewal's own error behind "Token
// refresh failed: " with its kind kept.
using ApiResult = Result<ApiResponse>;

// Renews the session after a 401: the new access token or the token manager's error.
using Renewer = std::function<Result<std::string>()>;
// What a 401 answers when there is nothing to renew the session with.
Error no_renewal();

// The header that names a write to the server, which applies one key once and answers a
// repetition with its first answer.
inline constexpr std::string_view kIdempotencyHeader = "Idempotency-Key";
// A key a page may give for its action: 8 to 128 letters, digits, "-" and "_".
bool valid_idempotency_key(std::string_view key);

class ApiClient {
 public:
  ApiClient(std::string base_url, std::shared_ptr<Transport> transport, Renewer renew = nullptr);
  // The renewal a 401 calls; set once by whoever builds the services, before the first request.
  void set_renewer(Renewer renew) { renew_ = std::move(renew); }
  // Told of every request that got no answer (the network monitor); set once, like the renewer.
  void set_unreachable_hook(std::function<void()> hook) { unreachable_ = std::move(hook); }

  std::string build_url(std::string_view path) const { return base_url_ + std::string(path); }
  const std::string& base_url() const { return base_url_; }

  ApiResult get(std::string_view path);
  // A list read: an answer whose `data` is neither an array nor absent is not an envelope.
  ApiResult get_list(std::string_view path);
  // `status`, when given, receives the HTTP status of the final answer (0: no answer arrived).
  // Every write carries an idempotency key: `key` (the user's action, so that repeating the
  // action repeats the key), or a new one for this request when it is empty.
  ApiResult post(std::string_view path, const json::Json& body, int* status = nullptr, std::string_view key = {});
  ApiResult put(std::string_view path, const json::Json& body, int* status = nullptr, std::string_view key = {});
  // Changes only the keys the body names; a write like the others (own connection, a key).
  ApiResult patch(std::string_view path, const json::Json& body, int* status = nullptr, std::string_view key = {});
  ApiResult del(std::string_view path, std::string_view key = {});
  ApiResult post_multipart(std::string_view path, std::vector<MultipartPart> form);
  Result<std::string> get_bytes(std::string_view path);

  // A request the caller prepared; Authorization is (re)set from the token slot on a resend.
  ApiResult execute_request(HttpRequest request, int* status = nullptr, bool list_form = false);
  static ApiResult parse_response(const HttpResponse& response, bool list_form = false);

  std::optional<std::string> get_token() const;
  // False, and the slot unchanged, for a token that cannot go into a header.
  bool set_token(std::string token);
  void clear_token();

 private:
  HttpRequest prepare(std::string method, std::string_view path, std::string_view key = {}) const;
  Result<std::string> renew() const;
  ApiResult unanswered(const TransportError& e) const;

  std::string base_url_;
  std::shared_ptr<Transport> transport_;
  Renewer renew_;
  std::function<void()> unreachable_;
  mutable std::shared_mutex token_m_;
  std::optional<std::string> token_;
};

// The transport texts of the REST client.
std::string transport_error_text(const TransportError& e);
// The coded error of a request that got no answer: Unanswered for a write that went out,
// Transport otherwise.
Error transport_failure(const TransportError& e);

// A server's text as it may appear inside an error text: at most 500 bytes of it, cut between
// two characters, bytes that are not UTF-8 replaced, so that a huge or hostile answer can
// neither flood a message or the log nor make an answer unwritable.
std::string answer_excerpt(std::string_view text);
// The excerpt of an error envelope's `error.message`; none when the body holds no such text.
std::optional<std::string> envelope_message(std::string_view body);

}  // namespace cvv::api
