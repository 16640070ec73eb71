/*
 * Sends one HTTP request at a time per calling thread through libcurl and turns the outcome into
 * either an `HttpResponse` or a `TransportError`. `send` checks the header texts, takes one of a
 * limited number of process-wide slots, borrows a curl handle from the transport's idle list,
 * performs the blocking transfer and gives the handle back before it sorts the result. The slot
 * counter is shared by every transport, while the handles belong to one transport and are guarded
 * by its mutex. An HTTP error status is still an answer here; errors are for requests that got
 * none.
 */
#include "infrastructure/api/transport.hpp"
#include "infrastructure/api/request_gate.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include "support/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace cvv::api {

namespace {

// Collects the answer body during one transfer. `body` never grows past `limit`, so the
// subtraction in `write_body` cannot wrap below zero; `over` tells an aborted oversized body apart
// from other write failures.
struct BodySink {
  std::string body;
  std::size_t limit = kMaxAnswerBytes;
  bool over = false;
};

// Returning less than was offered makes libcurl abort the transfer (CURLE_WRITE_ERROR).
size_t write_body(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t len = size * n;
  // Compares with the room left instead of adding the sizes, which could overflow. With a limit of
  // 10 and 8 bytes held, a chunk of 2 fits and a chunk of 3 aborts the transfer.
  if (len > sink->limit - sink->body.size()) {
    sink->over = true;
    return 0;
  }
  sink->body.append(data, len);
  return len;
}

// Uses MiB only for whole multiples, so the limit is never rounded in an error text: 104857600
// gives "100 MiB", 1048577 gives "1048577 bytes".
std::string size_text(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
  return fmt::format("{} bytes", bytes);
}

// Requests waiting for a server, over every transport of the process. Each holds a worker of
// the runtime's pool while it waits; past this many a new request is not sent, so that a server
// that hangs leaves workers for the store's work and the local reads.
std::atomic<std::size_t>& in_flight() {
  static std::atomic<std::size_t> n{0};
  return n;
}

// Claims one place in the process-wide count for its lifetime. It does not wait when the count is
// full; the caller must look at `taken`. Copying is deleted because a copy would give the same
// place back twice.
struct InFlightSlot {
  bool taken = false;
  InFlightSlot() {
    const std::size_t cap = max_requests_in_flight();
    std::size_t n = in_flight().load();
    // A failed exchange reloads `n` with the current count, so the cap is tested again before each
    // retry and two threads cannot both take the last place. On success `n` keeps the old value,
    // which is below the cap; that is what the line after the loop reads.
    while (n < cap && !in_flight().compare_exchange_weak(n, n + 1)) {
    }
    taken = n < cap;
  }
  ~InFlightSlot() {
    if (taken) --in_flight();
  }
  InFlightSlot(const InFlightSlot&) = delete;
  InFlightSlot& operator=(const InFlightSlot&) = delete;
};

class CurlTransport final : public Transport {
 public:
  CurlTransport() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  // Frees only the idle handles. One borrowed by a running `send` is not in the list, so the
  // transport must outlive its calls.
  ~CurlTransport() override {
    for (CURL* h : idle_) curl_easy_cleanup(h);
  }

  HttpResult send(const HttpRequest& r) override {
    // A CR or LF would end the header early and start one the caller never wrote.
    for (const auto& [k, v] : r.headers)
      if (!is_header_safe(k) || !is_header_safe(v))
        return std::unexpected(
            TransportError{TransportFailure::Send, "error sending request: control character in a header"});
    if (r.multipart)
      for (const auto& p : *r.multipart)
        if (!is_header_safe(p.name) || !is_header_safe(p.file_name.value_or("")) ||
            !is_header_safe(p.content_type.value_or("")))
          return std::unexpected(
              TransportError{TransportFailure::Send, "error sending request: control character in a header"});
    // Taken after the header checks, so a refused request uses no place, and held until `send`
    // returns by whichever path.
    InFlightSlot slot;
    if (!slot.taken)
      return std::unexpected(TransportError{TransportFailure::Connect,
                                            "failed to connect: too many requests are already waiting for the server"});
    CURL* h = acquire();
    if (!h) return std::unexpected(TransportError{TransportFailure::Send, "error sending request: no handle"});
    BodySink sink;
    sink.limit = r.max_body;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    curl_easy_setopt(h, CURLOPT_URL, r.url.c_str());
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a process with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // Refuses at once an answer that announces a longer body.
    curl_easy_setopt(
        h, CURLOPT_MAXFILESIZE_LARGE,
        static_cast<curl_off_t>(std::min<std::size_t>(r.max_body, std::numeric_limits<curl_off_t>::max())));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    const bool write = is_write(r.method);
    if (write) {
      // libcurl sends a request again on a new connection when the reused one died before any
      // answer byte; the server may have applied the first. A fresh connection is never retried.
      curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
      // Closes the connection afterwards, so a write neither takes a pooled connection nor leaves
      // one behind.
      curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    }
    for (const auto& [k, v] : r.headers) headers = curl_slist_append(headers, fmt::format("{}: {}", k, v).c_str());
    // curl adds "Expect: 100-continue" to larger bodies; servers need not support it.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    if (r.multipart) {
      mime = curl_mime_init(h);
      for (const auto& p : *r.multipart) {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, p.name.c_str());
        curl_mime_data(part, p.data.data(), p.data.size());
        if (p.file_name) curl_mime_filename(part, p.file_name->c_str());
        if (p.content_type) curl_mime_type(part, p.content_type->c_str());
      }
      curl_easy_setopt(h, CURLOPT_MIMEPOST, mime);
    } else if (r.body) {
      // libcurl does not copy this body; it reads from the request, which stays alive through the
      // blocking call. The explicit size lets the body contain zero bytes.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, r.body->data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
    }
    if (r.method == "GET") {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "POST") {
      // CURLOPT_POST would turn a multipart form back into a url-encoded body.
      if (!r.multipart) curl_easy_setopt(h, CURLOPT_POST, 1L);
      // A POST without a body needs an explicit empty one, otherwise libcurl would try to read the
      // data from its read callback.
      if (!r.body && !r.multipart) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
      }
    } else {
      // Replaces only the method word; a body or form set above is still sent.
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    CURLcode rc = curl_easy_perform(h);
    long status = 0;
    // Both values must be read before `release`, which resets the handle and lets another thread
    // take it.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    long request_bytes = 0;  // what left of the request head
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &request_bytes);
    curl_slist_free_all(headers);
    if (mime) curl_mime_free(mime);
    release(h);
    // An interim 1xx status does not count as an answer, hence 200. The partial body is dropped
    // and the reason travels in the third field, so the caller still learns the status.
    if (rc != CURLE_OK && status >= 200) {
      // The head arrived: this is an answer whose body could not be read.
      std::string why = sink.over || rc == CURLE_FILESIZE_EXCEEDED ? "answer body larger than " + size_text(r.max_body)
                                                                   : std::string(curl_easy_strerror(rc));
      return HttpResponse{static_cast<int>(status), std::string(), "error decoding response body: " + why};
    }
    if (rc != CURLE_OK) {
      std::string what = curl_easy_strerror(rc);
      // Once bytes of a write have left, the server may have applied it, so the failure is kept
      // apart from those where nothing was sent. A POST that times out after its head went out is
      // Unanswered; one that times out while connecting, or a GET, is Timeout.
      if (write && request_bytes > 0 && rc != CURLE_COULDNT_CONNECT && rc != CURLE_COULDNT_RESOLVE_HOST &&
          rc != CURLE_COULDNT_RESOLVE_PROXY)
        return std::unexpected(TransportError{TransportFailure::Unanswered, "no answer to the request: " + what});
      switch (rc) {
        case CURLE_OPERATION_TIMEDOUT:
          return std::unexpected(TransportError{TransportFailure::Timeout, "operation timeout: " + what});
        case CURLE_COULDNT_CONNECT:
          return std::unexpected(TransportError{TransportFailure::Connect, "failed to connect: connection refused"});
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
          return std::unexpected(TransportError{TransportFailure::Connect, "dns error: " + what});
        default: return std::unexpected(TransportError{TransportFailure::Send, "error sending request: " + what});
      }
    }
    return HttpResponse{static_cast<int>(status), std::move(sink.body), std::nullopt};
  }

 private:
  // Hands out the most recently returned handle, whose cached connection is the likeliest to be
  // open still. A new one is created outside the lock and may be null, which `send` reports.
  CURL* acquire() {
    {
      std::lock_guard l(m_);
      if (!idle_.empty()) {
        CURL* h = idle_.back();
        idle_.pop_back();
        return h;
      }
    }
    return curl_easy_init();
  }
  // The reset also drops the options that point at the finished call's sink, headers and body, so
  // the next borrower starts from defaults.
  void release(CURL* h) {
    curl_easy_reset(h);  // keeps the connection cache
    std::lock_guard l(m_);
    idle_.push_back(h);
  }

  std::mutex m_;
  std::vector<CURL*> idle_;
};

}  // namespace

// Keeps back a quarter of the workers, but no fewer than two: 16 workers allow 12 requests, 4
// workers allow 2.
std::size_t max_requests_in_flight() {
  const std::size_t workers = Runtime::default_workers();
  return workers - std::max<std::size_t>(2, workers / 4);
}

// A momentary reading that may be outdated on return; admission is decided by `InFlightSlot`
// alone.
std::size_t requests_in_flight() { return in_flight().load(); }

bool is_write(std::string_view method) { return method != "GET" && method != "HEAD"; }

// Refuses every control character, tab included. The unsigned type matters: as signed chars, bytes
// from 0x80 up would be negative and UTF-8 text would be refused. Empty text passes, which `send`
// relies on for absent file names and content types.
bool is_header_safe(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::shared_ptr<Transport> make_curl_transport() { return std::make_shared<CurlTransport>(); }

std::optional<std::string> reason_phrase(int s) {
  switch (s) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return std::nullopt;
  }
}

// Always yields a text, also for a status without a listed phrase: 404 gives "404 Not Found", 299
// gives "299 <unknown status code>".
std::string full_status(int status) {
  auto p = reason_phrase(status);
  return fmt::format("{} {}", status, p ? *p : std::string("<unknown status code>"));
}

}  // namespace cvv::api
