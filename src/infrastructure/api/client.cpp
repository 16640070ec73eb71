/*
 * Sends requests to the server and turns the answers into an envelope or an Error. The verb
 * methods build a request with prepare, which adds the token and, for writes, an idempotency key;
 * execute_request sends it, gets a token and sends once more after a 401, and parse_response reads
 * the outcome. get_bytes fetches raw files on a path of its own, without an envelope. Callers
 * share the token under a lock, and each request carries the copy it was prepared with. Uploads of
 * equal content take turns through one table of mutexes.
 */
#include "infrastructure/api/client.hpp"

#include "infrastructure/api/file_fetch.hpp"

#include "support/json_budget.hpp"
#include "support/log.hpp"
#include "support/text.hpp"
#include "support/uuid.hpp"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace cvv::api {

namespace {

constexpr log::Logger kLog{"API-CLIENT"};

// Replaces the value when the exact name is present, so a resent request carries one Authorization
// header and not two.
void set_header(HttpRequest& r, std::string_view name, std::string value) {
  for (auto& [k, v] : r.headers) {
    if (k == name) {
      v = std::move(value);
      return;
    }
  }
  r.headers.emplace_back(std::string(name), std::move(value));
}

// Gives the whole value, "Bearer " included, or an empty text for a request prepared without a
// token; execute_request compares it in that form.
std::string bearer_of(const HttpRequest& r) {
  for (const auto& [k, v] : r.headers)
    if (k == "Authorization") return v;
  return {};
}

// Scheme, host and port of an address as libcurl reads it (the port filled in from the scheme);
// nothing when it is no address.
std::optional<std::string> origin_of_url(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  std::string out;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* v = nullptr;
    // With CURLU_DEFAULT_PORT an https address without a port and one with 443 give the same
    // origin.
    if (curl_url_get(u.get(), part, &v, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK)
      return std::nullopt;
    out += text::ascii_lower(v);
    out += '|';
    // libcurl allocated this text, so it is released with curl_free once copied.
    curl_free(v);
  }
  return out;
}

// The envelope, or nothing when the text is not one. `too_costly` is set when the text could
// not be read because its tree would not fit the memory it may take.
std::optional<ApiResponse> read_envelope(std::string_view body, bool list_form, bool* too_costly = nullptr) {
  auto doc = json::parse(body);
  if (!doc) {
    if (too_costly) *too_costly = doc.error() == json::kTooCostly;
    return std::nullopt;
  }
  json::Json& j = doc->value;
  if (!j.is_object()) return std::nullopt;
  // `success` is the one required field and must be a boolean. For data, meta and error, null
  // counts as absent.
  auto s = j.find("success");
  if (s == j.end() || !s->is_boolean()) return std::nullopt;
  ApiResponse r;
  r.success = s->get<bool>();
  if (auto d = j.find("data"); d != j.end() && !d->is_null()) {
    // A caller asking for a list may count on an array whenever data is present; another shape
    // makes the whole answer unreadable.
    if (list_form && !d->is_array()) return std::nullopt;
    // Moved, not copied: a long list is held once.
    r.data = std::move(*d);
  }
  if (auto m = j.find("meta"); m != j.end() && !m->is_null()) r.meta = std::move(*m);
  if (auto e = j.find("error"); e != j.end() && !e->is_null()) {
    if (!e->is_object()) return std::nullopt;
    auto c = e->find("code");
    auto m = e->find("message");
    // An error object needs both texts. Without them the answer is no envelope, and parse_response
    // falls back on the status and whatever message it can find.
    if (c == e->end() || !c->is_string() || m == e->end() || !m->is_string()) return std::nullopt;
    ApiError err{c->get<std::string>(), m->get<std::string>(), std::nullopt};
    if (auto dt = e->find("details"); dt != e->end() && !dt->is_null()) err.details = *dt;
    r.error = std::move(err);
  }
  return r;
}

}  // namespace

std::string debug_string(const ApiError& e) {
  return fmt::format("ApiError {{ code: \"{}\", message: \"{}\", details: {} }}", e.code, e.message,
                     e.details ? "Some(" + e.details->dump() + ")" : std::string("None"));
}

std::string debug_string(const ApiResponse& r) {
  return fmt::format("ApiResponse {{ success: {}, data: {}, error: {} }}", r.success,
                     r.data ? "Some(" + r.data->dump() + ")" : std::string("None"),
                     r.error ? "Some(" + debug_string(*r.error) + ")" : std::string("None"));
}

std::string answer_excerpt(std::string_view text) {
  constexpr std::size_t kMax = 500;
  const bool cut = text.size() > kMax;
  // text[end] is the first byte left out. If a 3-byte character occupies bytes 498 to 500, the
  // loop below moves end from 500 to 498 and the character is dropped whole.
  std::size_t end = std::min(kMax, text.size());
  // Back up over the continuation bytes of one character so that it is not split.
  for (int k = 0; cut && k < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++k) --end;
  // A Latin-1 error page must not make the error text unwritable.
  std::string out = text::utf8_lossy(text.substr(0, end));
  if (cut) out += "…";
  return out;
}

// Needs no `success` field, so parse_response can still draw a message from an error body that
// read_envelope turned down.
std::optional<std::string> envelope_message(std::string_view body) {
  json::Json j = json::parse_or_discarded(body);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto e = j.find("error");
  if (e == j.end() || !e->is_object()) return std::nullopt;
  auto m = e->find("message");
  if (m == e->end() || !m->is_string()) return std::nullopt;
  return answer_excerpt(m->get_ref<const std::string&>());
}

std::string transport_error_text(const TransportError& e) {
  switch (e.kind) {
    case TransportFailure::Timeout: return "Request timeout";
    case TransportFailure::Connect: return sentence(Says::Unreachable, {});
    case TransportFailure::Unanswered: return std::string(Error::kUnanswered);
    case TransportFailure::Send:
    case TransportFailure::Other: break;
  }
  return sentence(Says::NetworkError, {e.message});
}

Error transport_failure(const TransportError& e) {
  if (e.kind == TransportFailure::Unanswered) return Error::unanswered();
  return Error::transport(transport_error_text(e));
}

// The narrow alphabet also keeps line breaks and blanks out of the header. prepare replaces a key
// that fails this, the empty one included, with a fresh UUID.
bool valid_idempotency_key(std::string_view key) {
  if (key.size() < 8 || key.size() > 128) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

ApiClient::ApiClient(std::string base_url, std::shared_ptr<Transport> transport, Renewer renew)
    : base_url_(std::move(base_url)), transport_(transport ? std::move(transport) : make_curl_transport()),
      renew_(std::move(renew)) {}

Error no_renewal() { return Error::session_expired(Says::NothingToRenew); }

// Without a renewal callback this fails, so a 401 that needs a new token ends as an error.
Result<std::string> ApiClient::renew() const {
  if (renew_) return renew_();
  return fail(no_renewal());
}

HttpRequest ApiClient::prepare(std::string method, std::string_view path, std::string_view key) const {
  HttpRequest r;
  r.method = std::move(method);
  r.url = build_url(path);
  // The token is copied in at this moment; without one the request goes out with no Authorization
  // header.
  if (auto t = get_token()) r.headers.emplace_back("Authorization", "Bearer " + *t);
  // The key is set once per request, so the resend after a 401 carries the same one. Callers who
  // repeat an action themselves must pass the same valid key, or each call gets a new UUID.
  if (is_write(r.method))
    r.headers.emplace_back(std::string(kIdempotencyHeader), valid_idempotency_key(key) ? std::string(key) : uuid_v4());
  return r;
}

ApiResult ApiClient::get(std::string_view path) { return execute_request(prepare("GET", path)); }

// The last argument makes read_envelope insist that data, when present, is an array.
ApiResult ApiClient::get_list(std::string_view path) { return execute_request(prepare("GET", path), nullptr, true); }

ApiResult ApiClient::post(std::string_view path, const json::Json& body, int* status, std::string_view key) {
  auto r = prepare("POST", path, key);
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = body.dump();
  return execute_request(std::move(r), status);
}

ApiResult ApiClient::put(std::string_view path, const json::Json& body, int* status, std::string_view key) {
  auto r = prepare("PUT", path, key);
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = body.dump();
  return execute_request(std::move(r), status);
}

ApiResult ApiClient::patch(std::string_view path, const json::Json& body, int* status, std::string_view key) {
  auto r = prepare("PATCH", path, key);
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = body.dump();
  return execute_request(std::move(r), status);
}

ApiResult ApiClient::del(std::string_view path, std::string_view key) {
  return execute_request(prepare("DELETE", path, key));
}

namespace {

// An upload's key made from what it sends (each part's name, type, file name and bytes): the
// same file sent again, after a kill or by a second attempt of the action, gets the server's
// first answer, so one photo is stored once.
std::string content_key(const std::vector<MultipartPart>& form) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
  auto feed = [&](std::string_view piece) {
    // The length prefix keeps the boundaries between pieces in the digest: "ab", "c" is hashed as
    // 2:ab1:c and "a", "bc" as 1:a2:bc, where plain joining would give abc for both.
    const std::string size = std::to_string(piece.size()) + ":";
    ok = ok && EVP_DigestUpdate(ctx, size.data(), size.size()) == 1;
    ok = ok && EVP_DigestUpdate(ctx, piece.data(), piece.size()) == 1;
  };
  for (const auto& part : form) {
    feed(part.name);
    feed(part.file_name.value_or(""));
    feed(part.content_type.value_or(""));
    feed(part.data);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, digest, &len) == 1;
  // Freed before the early return below, so a failed digest does not leak it; a null context is
  // accepted.
  EVP_MD_CTX_free(ctx);
  // An empty key tells post_multipart that hashing failed.
  if (!ok) return {};
  std::string key = "upload-";
  constexpr char kHex[] = "0123456789abcdef";
  // 24 of the 32 digest bytes give 48 hex digits; with the 7 characters of "upload-" the key has
  // 55, which valid_idempotency_key accepts.
  for (unsigned int i = 0; i < len && i < 24; ++i) {
    key.push_back(kHex[digest[i] >> 4]);
    key.push_back(kHex[digest[i] & 15]);
  }
  return key;
}

}  // namespace

namespace {

// Uploads of the same content wait for each other: the server refuses a key while its first
// request is in progress, and the later one then gets the stored answer (one photo, one file).
class KeyTurns {
 public:
  // Gives all current uploads of one key the same mutex. The map holds weak pointers, so an entry
  // expires once the last holder lets go, and each call sweeps out the expired ones. m_ guards
  // only the map and is released before the caller waits on the returned mutex.
  std::shared_ptr<std::mutex> turn(const std::string& key) {
    std::lock_guard l(m_);
    std::erase_if(turns_, [](const auto& t) { return t.second.expired(); });
    auto& slot = turns_[key];
    auto held = slot.lock();
    if (!held) slot = held = std::make_shared<std::mutex>();
    return held;
  }

 private:
  std::mutex m_;
  std::map<std::string, std::weak_ptr<std::mutex>> turns_;
};

// One table for the whole process, so uploads from different ApiClient objects wait for each other
// too.
KeyTurns& upload_turns() {
  static KeyTurns turns;
  return turns;
}

}  // namespace

ApiResult ApiClient::post_multipart(std::string_view path, std::vector<MultipartPart> form) {
  // The key must be computed before the form is moved into the request.
  std::string key = content_key(form);
  auto r = prepare("POST", path, key);
  r.multipart = std::move(form);
  // Without a content key the upload goes out at once, under the UUID that prepare chose.
  if (key.empty()) return execute_request(std::move(r));
  auto turn = upload_turns().turn(key);
  // Held through the whole exchange, including a token renewal and resend. `turn` is declared
  // before the guard, so the mutex outlives its unlocking.
  std::lock_guard mine(*turn);
  return execute_request(std::move(r));
}

// Reports to the unreachable callback, if one is set, before the failure is returned.
ApiResult ApiClient::unanswered(const TransportError& e) const {
  if (unreachable_) unreachable_();
  return fail(transport_failure(e));
}

ApiResult ApiClient::execute_request(HttpRequest request, int* status, bool list_form) {
  // 0 means that no answer arrived. It is set again before the second answer is examined, so a
  // lost resend does not leave the first 401 in place.
  if (status) *status = 0;
  auto res = transport_->send(request);
  if (!res) return unanswered(res.error());
  if (status) *status = res->status;
  if (res->status != 401) return parse_response(*res, list_form);

  Result<std::string> token;
  auto current = get_token();
  // If the request went out with token A and B is stored by now, B is used and no renewal is asked
  // for. A request prepared without a token also differs from a stored one and takes this branch.
  if (current && bearer_of(request) != "Bearer " + *current) {
    // Renewed by another caller since this request was prepared: use that token.
    token = *current;
  } else {
    kLog.err("⚠️ 401 Unauthorized - delegating to token_manager...");
    token = renew();
    if (!token) {
      kLog.err("❌ Token refresh failed: {}", token.error().text);
      return fail(token.error().prefixed("Token refresh failed: "));
    }
    kLog.err("✅ Token refreshed by token_manager!");
    // set_token refuses a token with control characters; stopping here keeps such a token out of
    // the header below.
    if (!set_token(*token))
      return fail(Error::invalid_answer("invalid accessToken").prefixed("Token refresh failed: "));
    kLog.err("💡 Next API call will use refreshed token");
  }
  // The server refused the first sending, so nothing was applied: send it once more.
  set_header(request, "Authorization", "Bearer " + *token);
  // The same request object is sent, so body and idempotency key match the first sending.
  auto again = transport_->send(request);
  if (status) *status = 0;
  if (!again) return unanswered(again.error());
  if (status) *status = again->status;
  // A second 401 is final, so the request cannot loop between renewal and resend.
  if (again->status == 401) return fail(Error::http(401, "Token expired (refreshed - please retry)"));
  return parse_response(*again, list_form);
}

namespace {

// A refusal for lack of rights, or of a stale or deleted record, is told as what it is: the page
// asks for the right, or reloads the record, instead of showing a plain failure. A 409 is a stale
// record only when it gives the server's copy; otherwise it is one of the server's own rules (a
// number or a day's price taken) and stays a refusal.
Error by_status(Error e, bool gives_server_copy = true) {
  if (e.status == 403) e.kind = ErrorKind::Permission;
  else if (e.status == 410 || (e.status == 409 && gives_server_copy)) e.kind = ErrorKind::Conflict;
  return e;
}

// Checks that details is an object before looking inside, since read_envelope stores details of
// any JSON type.
bool gives_server_copy(const std::optional<ApiError>& error) {
  return error && error->details && error->details->is_object() && error->details->contains("serverData");
}

}  // namespace

ApiResult ApiClient::parse_response(const HttpResponse& response, bool list_form) {
  const int s = response.status;
  // Comes before any parsing, so a body that was not read properly is not taken for an answer.
  if (response.body_error)
    return fail(
        Error::http(s, fmt::format("Failed to read response body ({}): {}", full_status(s), *response.body_error)));
  bool too_costly = false;
  if (auto env = read_envelope(response.body, list_form, &too_costly)) {
    // A readable envelope decides by its own `success` field; the status only shapes the error of
    // a refusal.
    if (env->success) return std::move(*env);
    return fail(
        by_status(Error::refused(env->error ? answer_excerpt(env->error->message) : std::string("Unknown error"), s),
                  gives_server_copy(env->error)));
  }
  // Told apart from malformed JSON, so the message names the size of the answer as the cause.
  if (too_costly)
    return fail(Error::http(s, fmt::format("Failed to parse response ({}): answer too large to read ({} bytes)",
                                           full_status(s), response.body.size())));
  // Below 400 an unreadable body is itself the failure. From 400 up the status already tells of
  // one, so the steps below look for the server's message and then fall back on the reason phrase.
  if (s < 400)
    return fail(Error::http(s, fmt::format("Failed to parse response ({}): Invalid JSON format", full_status(s))));
  if (auto said = envelope_message(response.body)) return fail(by_status(Error::http(s, std::move(*said))));
  auto phrase = reason_phrase(s);
  return fail(
      by_status(Error::http(s, fmt::format("API error ({}): {}", s, phrase ? *phrase : std::string("Unknown")))));
}

bool path_on_server(std::string_view base, std::string_view path) {
  // The path must start with exactly one slash: "//name" is the form that names another host. "/"
  // alone is refused as well, being shorter than two characters.
  if (path.size() < 2 || path[0] != '/' || path[1] == '/') return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  auto server = origin_of_url(std::string(base));
  // The joined address is parsed again and its origin compared with that of the base, so libcurl's
  // own reading decides where the request would go. If either fails to parse, the path is refused.
  auto target = origin_of_url(std::string(base) + std::string(path));
  return server && target && *server == *target;
}

Result<std::string> ApiClient::get_bytes(std::string_view path) {
  // Tested before prepare, because the request built there carries the token.
  if (!path_on_server(base_url_, path))
    return fail(Error::invalid_argument("Alamat berkas bukan dari server aplikasi"));
  auto request = prepare("GET", path);
  // Caps how much of the answer is taken into memory.
  request.max_body = kMaxFetchedFileBytes;
  auto texts = [](const TransportError& e) -> Error {
    switch (e.kind) {
      case TransportFailure::Timeout: return Error::transport("Timeout - server lama merespons");
      case TransportFailure::Connect: return Error::transport("Koneksi ke server gagal");
      case TransportFailure::Unanswered:
      case TransportFailure::Send:
      case TransportFailure::Other: break;
    }
    return Error::transport("Gangguan jaringan: " + e.message);
  };
  auto res = transport_->send(request);
  if (!res) {
    if (unreachable_) unreachable_();
    return fail(texts(res.error()));
  }
  // One renewal and one resend, as in execute_request; the second answer is judged by the status
  // checks below.
  if (res->status == 401) {
    auto token = renew();
    if (!token) return fail(token.error());
    if (!set_token(*token)) return fail(Error::no_access(401));
    set_header(request, "Authorization", "Bearer " + *token);
    res = transport_->send(request);
    if (!res) return fail(texts(res.error()));
  }
  const int s = res->status;
  if (s >= 200 && s <= 299) {
    if (res->body_error) return fail(Error::http(s, "Isi berkas gagal dibaca: " + *res->body_error));
    return std::move(res->body);
  }
  // A 401 that reaches this point came after the renewal, so it is reported as missing access,
  // like a 403.
  if (s == 401 || s == 403) return fail(Error::no_access(s));
  if (s == 404) return fail(Error::given(ErrorKind::NotFound, "Berkas tidak ada di server (perlu di-upload ulang)", s));
  if (s >= 500 && s <= 599) return fail(Error::http(s, fmt::format("Server bermasalah (HTTP {})", s)));
  return fail(Error::http(s, fmt::format("Gagal diunduh (HTTP {})", s)));
}

// Returns a copy made under the shared lock, so it stays valid when another thread replaces or
// clears the token.
std::optional<std::string> ApiClient::get_token() const {
  std::shared_lock l(token_m_);
  return token_;
}

bool ApiClient::set_token(std::string token) {
  // Tested before the lock is taken; on refusal the former token stays in place.
  if (!is_header_safe(token)) {
    kLog.err("⚠️ Token refused: it holds a control character");
    return false;
  }
  std::unique_lock l(token_m_);
  token_ = std::move(token);
  return true;
}

void ApiClient::clear_token() {
  std::unique_lock l(token_m_);
  token_.reset();
}

}  // namespace cvv::api
