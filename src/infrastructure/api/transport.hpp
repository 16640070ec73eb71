// The HTTP exchange under the REST client, the token manager and the network monitor. One
// interface so that unit tests can answer requests without a network.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvv::api {

// The largest answer body kept in memory; the files the system exchanges are a few MB.
inline constexpr std::size_t kMaxAnswerBytes = 64u << 20;

struct MultipartPart {
  std::string name;
  std::string data;                         // text value or file bytes
  std::optional<std::string> file_name;     // set for a file part
  std::optional<std::string> content_type;  // set for a file part
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::optional<std::vector<MultipartPart>> multipart;
  std::chrono::milliseconds timeout{30'000};
  // A longer body is not read: the answer then carries `body_error`.
  std::size_t max_body = kMaxAnswerBytes;
};

struct HttpResponse {
  int status = 0;
  std::string body;
  // The head arrived but the body could not be read (cut off, too large, timed out): why, in
  // the HTTP client's words; `body` is then empty.
  std::optional<std::string> body_error;
};

// Timeout, Connect and Send say the server could not be reached; Unanswered that a write went
// out (at least in part) and no answer came, so the server may have applied it; Other is a
// failure of a transport that cannot tell.
enum class TransportFailure { Timeout, Connect, Send, Unanswered, Other };

// No answer arrived. The message always carries one of the words callers test for ("timeout",
// "failed to connect", "dns error", "error sending request"), whatever the library said.
struct TransportError {
  TransportFailure kind = TransportFailure::Other;
  std::string message;
};

using HttpResult = std::expected<HttpResponse, TransportError>;

class Transport {
 public:
  virtual ~Transport() = default;
  virtual HttpResult send(const HttpRequest& request) = 0;
};

// False when the text holds a byte below 0x20 or 0x7f: such a text never goes into a header
// (tokens from a server included).
bool is_header_safe(std::string_view text);

// Whether the method changes data on the server (everything but GET and HEAD).
bool is_write(std::string_view method);

// libcurl, with a pool of reusable handles (connections are kept per handle). A write goes out
// on a connection of its own and is never sent again by libcurl. A header whose name or value
// holds a control character is refused before anything is sent.
std::shared_ptr<Transport> make_curl_transport();

// "Internal Server Error"; nothing for a code without a standard phrase.
std::optional<std::string> reason_phrase(int status);
// "500 Internal Server Error", or "599 <unknown status code>".
std::string full_status(int status);

}  // namespace cvv::api
