/*
 * Serves the application over HTTP on a loopback port and pushes events to its pages as
 * server-sent events. accept() gives each socket to a Connection, which judges the header, then
 * answers an IPC call, a test route or an asset, or hands the socket to an EventStream. The emit
 * functions post to the io thread, where send() queues the text per stream and pump() writes it.
 * Streams and the list of strangers belong to that thread and take no lock; windows, dialogs, the
 * clipboard and the recorded calls are guarded by m_.
 */
#include "shell/bridge/bridge_host.hpp"

#include "shell/assets.hpp"
#include "shell/config.hpp"
#include "shell/router.hpp"
#include "support/base64.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"
#include "support/runtime.hpp"

#include <openssl/rand.h>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace cvv::shell {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
const log::Logger kLog{"BRIDGE"};
constexpr std::string_view kCookie = "cvv_bridge";

// Gives 48 hex digits for 24 random bytes, so the secret fits a URL query and a cookie without
// escaping.
std::string random_secret() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for the bridge secret");
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

// Constant-time comparison: the secret is not leaked through timing.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences pile up in diff with no early exit, so the loop takes the same number of steps
  // wherever the first mismatch lies.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The first pair with this name wins: in "/x?label=a&secret=ff", "secret" gives "ff". A name
// without "=" gives the same empty result as a missing one. Names are compared undecoded; only the
// value is percent-decoded.
std::string query_param(std::string_view target, std::string_view name) {
  auto q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    auto eq = pair.find('=');
    if (pair.substr(0, eq) == name)
      return eq == std::string_view::npos ? "" : percent::decode(pair.substr(eq + 1), true);
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return {};
}

std::string cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    auto semi = header.find(';');
    std::string_view part = header.substr(0, semi);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    // The length test comes before the index, and the "=" keeps a longer cookie name that merely
    // begins with this one from matching.
    if (part.starts_with(name) && part.size() > name.size() && part[name.size()] == '=')
      return std::string(part.substr(name.size() + 1));
    if (semi == std::string_view::npos) break;
    header = header.substr(semi + 1);
  }
  return {};
}
}  // namespace

// Lives as long as a handler or streams_ holds it, and keeps the host's counters in step with its
// lifetime. The destructor gives back whatever queued still holds; after stream_closed() that is
// 0, so no byte is subtracted twice.
struct BridgeHost::EventStream {
  EventStream(BridgeHost& h, tcp::socket s) : host(h), socket(std::move(s)) {
    ++host.connections_;
    ++host.live_streams_;
  }
  ~EventStream() {
    host.queued_bytes_ -= queued;
    --host.live_streams_;
    --host.connections_;
  }
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  BridgeHost& host;
  tcp::socket socket;
  std::string label;
  // One event's text is shared by every stream it goes to; the front is the one being written.
  std::deque<std::shared_ptr<const std::string>> queue;
  // Sum of the chunk sizes in queue, the one being written included; the stream's share of the
  // host's queued_bytes_.
  std::size_t queued = 0;
  // True while a write is in flight. Asio allows no second async_write on a socket before the
  // first ends, so send() calls pump() only when this is false.
  bool writing = false;
  bool closed = false;
  // Target of the read that notices the page going away; a member because it must outlive that
  // read.
  char probe[64];
};

// One HTTP connection: reads requests one after the other; an event stream takes the socket over.
// The header is judged first: a request that is refused never has its body read.
class BridgeHost::Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Counts as a stranger until on_header() accepts a request; known_ records which of the two has
  // to take that count back.
  Connection(BridgeHost& host, tcp::socket socket) : host_(host), stream_(std::move(socket)) {
    ++host_.connections_;
    ++host_.strangers_open_;
  }
  ~Connection() {
    if (!known_) --host_.strangers_open_;
    --host_.connections_;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start() { read_header(); }

  bool let_in() const { return known_; }
  // Closed to make room: the pending read ends, and with it the connection.
  void evict() {
    beast::error_code ignored;
    stream_.socket().close(ignored);
  }

 private:
  using Request = http::request<http::string_body>;
  using Response = http::response<http::string_body>;
  // A longer header makes the read fail, and the connection is closed without an answer.
  static constexpr std::uint32_t kHeaderLimit = 8 * 1024;

  // Runs once per request: write() comes back here when the connection is kept alive. buffer_ is
  // kept between rounds, as it may already hold the start of the next request.
  void read_header() {
    // A Beast parser handles a single message, so each request gets a new one.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The body's size is judged after the header, once the sender is known.
    parser_->body_limit(boost::none);
    // A large body leaves a large buffer behind; an idle connection need not keep it.
    if (buffer_.size() == 0 && buffer_.capacity() > 64 * 1024) buffer_.shrink_to_fit();
    // With the defaults a stranger has min(30 s, 5 s) = 5 s for its header, and a connection
    // already let in has 30 s.
    stream_.expires_after(known_ ? host_.settings_.io_timeout
                                 : std::min(host_.settings_.io_timeout, host_.settings_.first_header_timeout));
    // The handler's shared pointer is what keeps the connection alive; strangers_ holds only a
    // weak one. Once no handler or answer callback holds it, the connection is destroyed.
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->on_header();
    });
  }

  void on_header() {
    const Request& req = parser_->get();
    std::string_view target = req.target();
    std::string_view path = target.substr(0, target.find('?'));
    // Checked for every request, so a connection let in earlier is still refused when a later
    // request lacks the secret.
    if (!allowed(req)) return refuse(http::status::forbidden);
    // Only the first accepted request takes the connection off the count; later ones find known_
    // already set.
    if (!known_) --host_.strangers_open_;
    known_ = true;
    if (path == "/__events" && req.method() == http::verb::get) return open_stream(req);

    auto length = parser_->content_length();
    // A chunked body announces no length and passes this test; the parser's limit set below then
    // stops it while it is being read.
    if (length && *length > host_.settings_.max_body) return refuse(http::status::payload_too_large);
    parser_->body_limit(host_.settings_.max_body);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == http::error::body_limit) return self->refuse(http::status::payload_too_large);
      if (ec) return self->close();
      // The answer may take a while (a sync, a dialog); the time-out is for the peer, not for us.
      self->stream_.expires_never();
      // release() moves the request out of the parser, so refuse(), which reads the parser, must
      // not be called after this.
      self->serve(self->parser_->release());
    });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  // Answers with the status only and ends the connection: whatever body follows is never read.
  void refuse(http::status status) {
    const Request& req = parser_->get();
    Response res = plain(req, status, "");
    // The unread body would otherwise be taken for the next request's header.
    res.keep_alive(false);
    write(std::move(res));
  }

  void write(Response res) {
    // async_write only refers to the message, so it lives on the heap and the handler holds it
    // until the write ends.
    auto sp = std::make_shared<Response>(std::move(res));
    // Derives the Content-Length from the body, so the body must be final by now.
    sp->prepare_payload();
    stream_.expires_after(host_.settings_.io_timeout);
    http::async_write(stream_, *sp, [self = shared_from_this(), sp](beast::error_code ec, std::size_t) {
      if (ec || !sp->keep_alive()) return self->close();
      self->read_header();
    });
  }

  Response plain(const Request& req, http::status status, std::string body, std::string_view type = "text/plain") {
    Response res{status, req.version()};
    res.set(http::field::content_type, type);
    res.set(http::field::cache_control, "no-store");
    res.set("X-Content-Type-Options", "nosniff");
    // How keep-alive is expressed depends on the HTTP version, which the constructor above has
    // already set.
    res.keep_alive(req.keep_alive());
    res.body() = std::move(body);
    return res;
  }

  // The secret, and exactly one Host (and at most one Origin) that name the bridge itself.
  bool allowed(const Request& req) {
    // Looking a field up by name yields just its first occurrence, so a repeated Host or Origin
    // would go unseen by the comparisons below.
    if (req.count(http::field::host) != 1 || req.count(http::field::origin) > 1) return false;
    std::string port = std::to_string(host_.port_);
    auto host = req[http::field::host];
    if (host != "127.0.0.1:" + port && host != "localhost:" + port) return false;
    auto origin = req[http::field::origin];
    // A missing Origin passes, since browsers leave it out of ordinary navigations.
    if (!origin.empty() && origin != "http://127.0.0.1:" + port && origin != "http://localhost:" + port) return false;

    // The first non-empty source decides, in the order header, query, cookie: a wrong header is
    // not rescued by a right cookie.
    std::string given(req["X-Bridge-Secret"]);
    // Reset for each request, because the connection is reused; serve() reads it to decide whether
    // to set the cookie.
    from_query_ = false;
    if (given.empty()) {
      given = query_param(req.target(), "secret");
      from_query_ = !given.empty();
    }
    if (given.empty()) given = cookie_value(req[http::field::cookie], kCookie);
    return same_secret(given, host_.secret_);
  }

  // Routes a request that allowed() has accepted and whose body is complete: IPC first, then the
  // test routes, then assets for GET and HEAD.
  void serve(Request req) {
    std::string_view target = req.target();
    std::string_view path = target.substr(0, target.find('?'));

    if (path == "/__ipc" && req.method() == http::verb::post) {
      if (!host_.router_) return write(plain(req, http::status::service_unavailable, ""));
      auto self = shared_from_this();
      // The request is gone once serve() returns, while the answer may come later, so what the
      // response needs from it is copied.
      auto version = req.version();
      bool keep = req.keep_alive();
      ++host_.answers_due_;
      // Holds no object, only a deleter: the count drops when the last copy of the callback is
      // destroyed, even if it was never called. The host's destructor waits for that.
      std::shared_ptr<void> due(nullptr, [&host = host_](void*) { --host.answers_due_; });
      host_.router_->handle_message(req.body(), std::nullopt, [self, version, keep, due](std::string answer) mutable {
        // The connection goes to the io thread with the answer: released on a pool thread it
        // would close its stream beside (or after) the io context that owns it.
        if (!self) return;
        // Fetched before the next statement moves self away. That move also makes a second call of
        // this callback return at the test above.
        auto& io = self->host_.io_;
        asio::post(io, [self = std::move(self), version, keep, answer = std::move(answer)]() mutable {
          Response res{http::status::ok, version};
          res.set(http::field::content_type, "application/json");
          res.set(http::field::cache_control, "no-store");
          res.keep_alive(keep);
          res.body() = std::move(answer);
          self->write(std::move(res));
        });
      });
      // No read or write is pending now; the callback's self alone keeps the connection open until
      // the answer arrives.
      return;
    }
    if (path.starts_with("/__test/")) {
      if (!host_.settings_.test_controls) return write(plain(req, http::status::not_found, "not found"));
      // Comes before the method check below, so the controls see every method and learn only
      // whether it was POST.
      TestControlAnswer a = host_.settings_.test_controls(host_, req.method() == http::verb::post, path, req.body());
      if (a.type.empty()) return write(plain(req, static_cast<http::status>(a.status), std::move(a.body)));
      return write(plain(req, static_cast<http::status>(a.status), std::move(a.body), a.type));
    }
    if (req.method() != http::verb::get && req.method() != http::verb::head)
      return write(plain(req, http::status::method_not_allowed, ""));

    auto asset = find_asset(path);
    if (!asset) return write(plain(req, http::status::not_found, "not found"));
    Response res = plain(req, http::status::ok, std::string(asset->body), asset->mime);
    // Built anew for each response, so a configuration read after start-up shows in the next page
    // served.
    res.set("Content-Security-Policy", content_security_policy());
    res.set("Referrer-Policy", "no-referrer");
    // The page's own asset requests carry neither the header nor the query, so the browser needs
    // the cookie for them. Without an expiry it lasts for the browser session.
    if (from_query_)
      res.set(http::field::set_cookie, fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict", kCookie, host_.secret_));
    if (req.method() == http::verb::head) res.body().clear();
    write(std::move(res));
  }

  // Moves the socket into an EventStream; this Connection then ends with the handler that called
  // it. A request without a label belongs to "main".
  void open_stream(const Request& req) {
    std::string label = query_param(req.target(), "label");
    stream_.expires_never();
    auto stream = std::make_shared<EventStream>(host_, stream_.release_socket());
    stream->label = label.empty() ? "main" : label;
    // Static because the write refers to it after this function returns. There is no
    // Content-Length, so the body runs until the socket closes; the line starting with a colon is
    // a comment that event-stream readers skip.
    static const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
        "X-Accel-Buffering: no\r\nConnection: keep-alive\r\n\r\n: connected\n\n";
    // The handler must not use this, as the Connection is gone by then. The stream is registered
    // only after the head is written, so no event can precede it; events sent earlier miss this
    // page.
    BridgeHost& host = host_;
    asio::async_write(stream->socket, asio::buffer(head), [&host, stream](beast::error_code ec, std::size_t) {
      if (ec) return;
      host.stream_opened(stream);
    });
  }

  BridgeHost& host_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool from_query_ = false;
  bool known_ = false;  // a request of it carried the secret
};

// ---- the host -----------------------------------------------------------------------------

BridgeHost::BridgeHost(const std::string& addr, BridgeSettings settings)
    : settings_(settings), acceptor_(io_), secret_(random_secret()) {
  auto colon = addr.rfind(':');
  std::string host = colon == std::string::npos ? addr : addr.substr(0, colon);
  unsigned long port = colon == std::string::npos ? 0 : std::stoul(addr.substr(colon + 1));
  auto ip = asio::ip::make_address(host);
  if (!ip.is_loopback()) throw std::runtime_error(fmt::format("the bridge only listens on loopback, not {}", host));
  tcp::endpoint ep(ip, static_cast<unsigned short>(port));
  acceptor_.open(ep.protocol());
  // Lets a restarted bridge bind a fixed port while closed connections of the previous run still
  // linger on it.
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(ep);
  acceptor_.listen();
  // Read back after bind, since port 0 has only now become a real number; allowed() and address()
  // depend on it.
  port_ = acceptor_.local_endpoint().port();
  // The main window exists before any page connects, so create_window() with this label fails.
  windows_.insert("main");
}

// Waits at most 2000 × 5 ms = 10 s. The members are still alive during this body, so a late answer
// can still post to io_.
BridgeHost::~BridgeHost() {
  // A command still running holds its answer callback; give it a while to finish.
  for (int i = 0; i < 2000 && answers_due_.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string BridgeHost::address() const { return fmt::format("http://127.0.0.1:{}/?secret={}", port_, secret_); }

void BridgeHost::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      // Over the cap the oldest connection that never sent the secret makes room; when every
      // one has, the newcomer is closed at once and the connections already served go on.
      std::erase_if(strangers_, [](const std::weak_ptr<Connection>& w) {
        auto c = w.lock();
        return !c || c->let_in();
      });
      // The newcomer is not counted yet: with a cap of 64, 63 open connections leave room and 64
      // do not.
      bool room = connections_.load() < settings_.max_connections;
      if (!room && !strangers_.empty()) {
        // The evicted connection goes once its cancelled read has run its handler, so the count
        // may exceed the cap for a moment.
        if (auto oldest = strangers_.front().lock()) oldest->evict();
        strangers_.pop_front();
        room = true;
      }
      if (!room) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        auto c = std::make_shared<Connection>(*this, std::move(socket));
        // Only a weak reference; start() must follow, so that its read handler takes over
        // ownership before c goes out of scope.
        strangers_.push_back(c);
        c->start();
      }
    }
    // Re-armed after a failed accept too; otherwise one error would end all further connections.
    if (acceptor_.is_open()) accept();
  });
}

int BridgeHost::run() {
  accept();
  kLog.out("✅ {}", address());
  // A handler's exception leaves run(); the bridge goes on serving the next one.
  for (;;) {
    try {
      // After an exception run() may simply be called again; no restart() is needed, as the
      // context was not stopped.
      io_.run();
      return exit_code_;
    } catch (...) {
      Runtime::task_failed(std::current_exception());
    }
  }
}

void BridgeHost::stream_opened(const std::shared_ptr<EventStream>& s) {
  streams_.push_back(s);
  {
    std::lock_guard l(m_);
    windows_.insert(s->label);
  }
  // A read that only ends when the page goes away.
  s->socket.async_read_some(asio::buffer(s->probe), [this, s](beast::error_code, std::size_t) { stream_closed(s); });
}

void BridgeHost::stream_closed(const std::shared_ptr<EventStream>& s) {
  // The probe read, a failed write and send() can each get here for the same stream; only the
  // first call does the work.
  if (s->closed) return;
  s->closed = true;
  beast::error_code ignored;
  s->socket.close(ignored);
  queued_bytes_ -= s->queued;
  s->queued = 0;
  s->queue.clear();
  // Removal shifts the elements of streams_, so s must not refer to one of them; callers pass the
  // copy held by their handler or by the stalled list.
  std::erase(streams_, s);
  // Another stream may share the label, for example when a page reloads and its new stream opens
  // before the old one ends. The window is then kept and nothing is reported.
  bool last = std::none_of(streams_.begin(), streams_.end(), [&](const auto& o) { return o->label == s->label; });
  if (!last) return;
  {
    // Released before send(), which may close a stalled stream and so lock m_ again on this
    // thread; std::mutex is not recursive.
    std::lock_guard l(m_);
    windows_.erase(s->label);
  }
  std::string data = json::to_text(json::Json{{"event", "window:destroyed"}, {"payload", {{"label", s->label}}}});
  send("", true, data);
}

// Runs on the io thread only, as it walks streams_ without a lock. When to_all is set, label is
// ignored.
void BridgeHost::send(std::string_view label, bool to_all, const std::string& data) {
  // Event-stream framing: a data line closed by a blank line. The data must be a single line, or
  // the reader would lose what follows the break.
  auto chunk = std::make_shared<const std::string>("data: " + data + "\n\n");
  std::vector<std::shared_ptr<EventStream>> stalled;
  for (const auto& s : streams_) {
    if (!to_all && s->label != label) continue;
    // An empty queue takes any event, so one large event reaches a reader that keeps up.
    if (s->queued != 0 && s->queued + chunk->size() > settings_.max_stream_queue) {
      // With the default limit of 8,388,608 bytes, a stream holding 8,388,000 that is due 700 more
      // would reach 8,388,700 and lands here, without the event.
      stalled.push_back(s);
      continue;
    }
    s->queue.push_back(chunk);
    s->queued += chunk->size();
    queued_bytes_ += chunk->size();
    // If a write is in flight, its handler calls pump() again and reaches this chunk in turn.
    if (!s->writing) pump(s);
  }
  // Closed after the loop: closing edits streams_ and sends an event of its own.
  for (const auto& s : stalled) stream_closed(s);
}

// Writes the queue front to back. The handler holds the stream and its chunk only while a write
// is in flight, so a stream that closes is freed once that write is cancelled.
void BridgeHost::pump(const std::shared_ptr<EventStream>& s) {
  if (s->closed || s->queue.empty()) {
    s->writing = false;
    return;
  }
  s->writing = true;
  // stream_closed() may clear the queue during the write, so the handler needs its own reference
  // to the text.
  std::shared_ptr<const std::string> chunk = s->queue.front();
  asio::async_write(s->socket, asio::buffer(*chunk), [this, s, chunk](beast::error_code ec, std::size_t) {
    // stream_closed() has already emptied the queue and returned its bytes; popping and
    // subtracting again would corrupt both.
    if (s->closed) return;
    if (ec) {
      s->writing = false;
      return stream_closed(s);
    }
    s->queue.pop_front();
    s->queued -= chunk->size();
    queued_bytes_ -= chunk->size();
    pump(s);
  });
}

// The payload is turned into text on the calling thread, so it need not outlive the call; the
// posted handler then touches the streams on the io thread.
void BridgeHost::emit(std::string_view event, const json::Json& payload) {
  std::string data = json::to_text(json::Json{{"event", event}, {"payload", payload}});
  asio::post(io_, [this, data] { send("", true, data); });
}

// Joins the envelope as text so that the payload is written from its ordered type and keeps its
// key order. The event name goes through the JSON writer to be quoted and escaped.
void BridgeHost::emit_ordered(std::string_view event, const json::OrderedJson& payload) {
  std::string data =
      fmt::format("{{\"event\":{},\"payload\":{}}}", json::to_text(json::Json(event)), json::to_text(payload));
  asio::post(io_, [this, data] { send("", true, data); });
}

void BridgeHost::emit_to(std::string_view label, std::string_view event, const json::Json& payload) {
  std::string data = json::to_text(json::Json{{"event", event}, {"payload", payload}});
  // label is copied into a string, because the caller's view may be gone when the handler runs.
  asio::post(io_, [this, data, label = std::string(label)] { send(label, false, data); });
}

// Only reserves the label and notes the title; no page is opened here. The label stays taken until
// close_window() or the end of its last stream.
std::expected<void, std::string> BridgeHost::create_window(const WindowRequest& request) {
  std::lock_guard l(m_);
  if (!windows_.insert(request.label).second)
    return std::unexpected(fmt::format("a window with label `{}` already exists", request.label));
  titles_[request.label] = request.title;
  return {};
}

std::expected<void, std::string> BridgeHost::close_window(std::string_view label) {
  {
    std::lock_guard l(m_);
    if (!windows_.erase(std::string(label))) return std::unexpected(fmt::format("window not found: {}", label));
  }
  // The page closes itself when told; its stream's end then reports it destroyed.
  emit_to(label, "__cvv:close", nullptr);
  return {};
}

std::vector<std::string> BridgeHost::window_labels() const {
  std::lock_guard l(m_);
  return {windows_.begin(), windows_.end()};
}

// Never waits for a person: it records the request and answers at once from the queue, or with a
// default if that is empty.
std::expected<json::Json, std::string> BridgeHost::show_dialog(const DialogRequest& request) {
  std::lock_guard l(m_);
  dialogs_shown_.push_back({{"kind", request.kind},
                            {"title", request.title},
                            {"message", request.message},
                            {"defaultPath", request.default_path}});
  if (dialog_answers_.empty()) {
    // Nobody answers: the user cancelled.
    if (request.kind == "save" || request.kind == "open") return json::Json(nullptr);
    // Without a queued answer a "message" dialog yields true and the remaining kinds false.
    return json::Json(request.kind == "message");
  }
  // Answers are used up in the order they were pushed, one per dialog, whatever its kind.
  json::Json answer = std::move(dialog_answers_.front());
  dialog_answers_.pop_front();
  return answer;
}

std::expected<std::string, std::string> BridgeHost::clipboard_read_text() {
  std::lock_guard l(m_);
  // The clipboard starts as null and set_clipboard() accepts any JSON, so the shape is tested
  // before the value is read.
  if (clipboard_.is_object() && clipboard_.contains("text") && clipboard_["text"].is_string())
    return clipboard_["text"].get<std::string>();
  return std::unexpected(
      std::string("The clipboard contents were not available in the requested format or the clipboard is empty."));
}

std::expected<void, std::string> BridgeHost::clipboard_write_text(const std::string& text) {
  std::lock_guard l(m_);
  // Replaces the whole content, so an image held before is gone.
  clipboard_ = {{"text", text}};
  return {};
}

// Expects an "image" object with base64 pixels under "rgba" plus its width and height. Text that
// does not decode gives the same error as having no image.
std::expected<ClipboardImage, std::string> BridgeHost::clipboard_read_image() {
  std::lock_guard l(m_);
  if (clipboard_.is_object() && clipboard_.contains("image") && clipboard_["image"].is_object()) {
    const auto& img = clipboard_["image"];
    auto bytes = base64::decode(img.value("rgba", std::string()));
    if (bytes) {
      ClipboardImage out;
      out.rgba.assign(bytes->begin(), bytes->end());
      out.width = img.value("width", 0);
      out.height = img.value("height", 0);
      return out;
    }
  }
  return std::unexpected(
      std::string("The clipboard contents were not available in the requested format or the clipboard is empty."));
}

// Nothing is displayed; the call is kept for recorded().
void BridgeHost::notify(const std::string& title, const std::string& body) {
  std::lock_guard l(m_);
  notifications_.push_back({{"title", title}, {"body", body}});
}

std::expected<void, std::string> BridgeHost::open_external(const std::string& target) {
  std::lock_guard l(m_);
  opened_.push_back(target);
  return {};
}

void BridgeHost::exit_process(int code) {
  // Set before stop(), since run() returns this value as soon as the loop ends. Handlers still
  // queued then, such as events just posted, are not run.
  exit_code_ = code;
  io_.stop();
}

void BridgeHost::restart_process() {
  std::lock_guard l(m_);
  ++restarts_;
}

// Takes no lock: each counter is read on its own, so the four figures may stem from slightly
// different moments.
BridgeStats BridgeHost::stats() const {
  return {connections_.load(), live_streams_.load(), queued_bytes_.load(), strangers_open_.load()};
}

void BridgeHost::push_dialog_answer(json::Json answer) {
  std::lock_guard l(m_);
  dialog_answers_.push_back(std::move(answer));
}

void BridgeHost::set_clipboard(json::Json content) {
  std::lock_guard l(m_);
  clipboard_ = std::move(content);
}

// Copies everything under one lock, so the parts agree with each other. Reading clears nothing:
// the lists go on growing for the life of the host.
json::Json BridgeHost::recorded() const {
  std::lock_guard l(m_);
  return {{"notifications", notifications_},
          {"opened", opened_},
          {"dialogs", dialogs_shown_},
          {"windows", std::vector<std::string>(windows_.begin(), windows_.end())},
          {"restarts", restarts_}};
}

}  // namespace cvv::shell
