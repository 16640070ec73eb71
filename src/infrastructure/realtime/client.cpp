/*
 * Keeps a WebSocket connection open for the signed-in user and passes each decoded message to the
 * event sink and the apply callback. start loops on one thread: gate_passes gets a token,
 * connect_and_run_with_url runs one Connection to its outcome, after_connection reports it, and
 * the strategy sets the pause before the next try. A Connection is a chain of handlers from
 * resolving to subscribing, then reading and pinging until finish. stop, session_changed and
 * network_online may come from other threads and act through m_, its counters, cv_ and a posted
 * abort. The client must be owned by a shared_ptr, as each connection holds a reference to it.
 */
#include "infrastructure/realtime/client.hpp"

#include "infrastructure/sync/smart_sync_manager.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/log.hpp"
#include "support/text.hpp"
#include "support/time.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <exception>

namespace cvv::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr log::Logger kLog{"WebSocket"};

// A frame's text as a log line shows it: short, cut on a character boundary, and valid UTF-8
// whatever the server sent.
std::string shown(std::string_view text) {
  constexpr std::size_t kMax = 200;
  if (text.size() <= kMax) return cvv::text::utf8_lossy(text);
  // Continuation bytes look like 10xxxxxx. If a three-byte character starts at byte 199, byte 200
  // is a continuation, so the cut moves back to 199 and the whole character is left out.
  std::size_t keep = kMax;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  return cvv::text::utf8_lossy(text.substr(0, keep)) + "…";
}

using Outcome = std::expected<void, std::string>;

}  // namespace

std::string without_query(std::string_view url) { return std::string(url.substr(0, url.find('?'))); }

// Judges the text alone and resolves nothing. The digits-and-dots test keeps a name such as
// "127.example.com" from passing as this machine.
bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  return std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::expected<WsAddress, std::string> parse_ws_address(std::string_view url) {
  WsAddress a;
  std::string_view rest;
  if (url.starts_with("wss://")) {
    a.tls = true;
    rest = url.substr(6);
  } else if (url.starts_with("ws://")) {
    rest = url.substr(5);
  } else {
    return std::unexpected(std::string("URL scheme not supported"));
  }
  const auto slash = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, slash);
  a.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (a.target.starts_with("?")) a.target.insert(0, "/");
  // An "@" would put user information in front of the host, which the split below does not know,
  // so it is refused.
  if (authority.empty() || authority.find('@') != std::string_view::npos)
    return std::unexpected(std::string("invalid host in the WebSocket address"));
  std::string_view host = authority, port;
  // Brackets are handled first because an IPv6 address has colons of its own, and the search for
  // the last colon would take part of it for a port.
  if (authority.starts_with("[")) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::unexpected(std::string("invalid IPv6 host"));
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return std::unexpected(std::string("invalid port"));
      port = authority.substr(close + 2);
    }
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::unexpected(std::string("empty host"));
  // An empty port, as in "host:", is no error and takes the scheme's default below.
  if (!port.empty() &&
      (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })))
    return std::unexpected(std::string("invalid port"));
  a.host = std::string(host);
  a.port = port.empty() ? (a.tls ? "443" : "80") : std::string(port);
  return a;
}

// One connection on its own io_context, run on the WebSocket task's thread. Every step is a
// completion handler holding the connection; the buffers it reads into and writes from are its
// members, so nothing an operation still uses can go before that operation has completed. All
// handlers run on the one thread that runs the io_context; another thread ends a connection only
// by posting to it.
struct WebSocketClient::Session {
  template <class Ws>
  class Connection : public std::enable_shared_from_this<Connection<Ws>> {
   public:
    using Done = std::function<void(Outcome)>;

    // The extra arguments go to the stream: the TLS context for an encrypted connection, nothing
    // for a plain one.
    template <class... StreamArgs>
    Connection(std::shared_ptr<WebSocketClient> client, asio::io_context& io, WsAddress a, StreamArgs&&... args)
        : client_(std::move(client)), address_(std::move(a)), resolver_(io), watchdog_(io), ping_timer_(io),
          ws_(io, std::forward<StreamArgs>(args)...) {}

    void start(Done done) {
      done_ = std::move(done);
      // Opening as a whole is limited: a stalled step is cut off by closing what it waits on.
      watchdog_.expires_after(client_->settings_.connect_timeout);
      watchdog_.async_wait([self = this->shared_from_this()](const beast::error_code& ec) {
        // ec is set when the timer was cancelled. The flags are needed as well, because a handler
        // already queued when cancel comes still runs without an error.
        if (ec || self->opened_ || self->finished_) return;
        // Set before the closing, so the step that fails because of it is reported by
        // failed_opening as a timeout and not as a cancelled operation.
        self->timed_out_ = true;
        self->resolver_.cancel();
        self->close_socket();
      });
      resolver_.async_resolve(
          address_.host, address_.port,
          [self = this->shared_from_this()](const beast::error_code& ec, tcp::resolver::results_type endpoints) {
            if (ec) return self->failed_opening(ec);
            self->connect(endpoints);
          });
    }

    // From the io_context's own thread, for a session change or a stop: what was received but
    // not applied yet belongs to the session that ended and is dropped.
    void end_now() {
      if (!finished_ && !pending_.empty()) {
        kLog.err("Session ended - {} received message(s) not applied", pending_.size());
        // Cleared before finish, which would otherwise apply these messages.
        pending_.clear();
      }
      finish(Outcome{});
    }

   private:
    void connect(const tcp::resolver::results_type& endpoints) {
      beast::get_lowest_layer(ws_).async_connect(
          endpoints, [self = this->shared_from_this()](const beast::error_code& ec, const tcp::endpoint&) {
            if (ec) return self->failed_opening(ec);
            self->secure();
          });
    }

    void secure() {
      // Decided at compile time, since the plain stream has no TLS layer to call. The server name
      // must be set before the handshake, in which the server uses it to choose its certificate.
      if constexpr (kTls) {
        if (!SSL_set_tlsext_host_name(ws_.next_layer().native_handle(), address_.host.c_str()))
          return finish(std::unexpected(std::string("TLS: the host name cannot be set")));
        ws_.next_layer().async_handshake(asio::ssl::stream_base::client,
                                         [self = this->shared_from_this()](const beast::error_code& ec) {
                                           if (ec) return self->failed_opening(ec);
                                           self->handshake();
                                         });
      } else {
        handshake();
      }
    }

    void handshake() {
      // From here the WebSocket layer keeps the time limits. The TCP stream's own timer must be
      // off, or both would watch the same operations.
      beast::get_lowest_layer(ws_).expires_never();
      websocket::stream_base::timeout to{};
      to.handshake_timeout = client_->settings_.connect_timeout;
      to.idle_timeout = client_->settings_.idle_timeout;
      // An idle connection is pinged and the reply counts as activity, so idle_timeout ends a peer
      // that has gone silent, not one with nothing to say.
      to.keep_alive_pings = true;
      ws_.set_option(to);
      // The token travels in the address only: the handshake carries the standard headers.
      ws_.set_option(
          websocket::stream_base::decorator([](websocket::request_type& req) { req.erase(http::field::user_agent); }));
      // A larger message fails the read and thereby ends the connection.
      ws_.read_message_max(client_->settings_.max_frame);
      // For the log only: the WebSocket layer answers pings by itself while a read is pending.
      ws_.control_callback([](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::ping) kLog.err("Received ping");
        else if (kind == websocket::frame_type::pong) kLog.err("Received pong");
      });
      // The Host header leaves out the scheme's default port: wss on 443 sends "example.com", on
      // 8443 "example.com:8443".
      const bool default_port = address_.port == (address_.tls ? "443" : "80");
      host_header_ = default_port ? address_.host : address_.host + ":" + address_.port;
      ws_.async_handshake(host_header_, address_.target,
                          [self = this->shared_from_this()](const beast::error_code& ec) {
                            if (ec) return self->failed_opening(ec);
                            self->opened();
                          });
    }

    void failed_opening(const beast::error_code& ec) {
      if (timed_out_) return finish(std::unexpected(std::string("the server did not open the connection in time")));
      finish(std::unexpected(ec.message()));
    }

    void opened() {
      // An end posted by the client may have run between the handshake's completion and this
      // handler.
      if (finished_) return;
      opened_ = true;
      watchdog_.cancel();
      kLog.err("Connected successfully!");
      {
        std::lock_guard l(client_->m_);
        // Reset only after a complete handshake, so failed openings keep adding up towards the
        // limit while a connection that once opened starts the count afresh. The lock is needed
        // because attempts() may be read from another thread.
        client_->strategy_.reset();
        ++client_->handshakes_;
      }
      client_->set_status(WebSocketStatus::State::Connected);
      if (client_->deps_.smart_sync) client_->deps_.smart_sync->set_websocket_connected(true);
      client_->emit_status(true);

      // Kept in a member because the write uses the buffer until its handler runs. Pings start
      // only after that, so out_ is never changed under a running write and two writes never
      // overlap.
      out_ = encode(SubscribeMessage::all_channels());
      ws_.async_write(asio::buffer(out_), [self = this->shared_from_this()](const beast::error_code& ec, std::size_t) {
        if (self->finished_) return;
        if (ec) return self->finish(std::unexpected(ec.message()));
        std::string names;
        for (const auto& c : SubscribeMessage::all_channels().channels)
          names += fmt::format("{}\"{}\"", names.empty() ? "" : ", ", c);
        kLog.err("Subscribed to channels: [{}]", names);
        self->schedule_ping();
        self->read();
      });
    }

    // The ping task: ends with its connection or at its first failed send.
    void schedule_ping() {
      // Armed again only when the previous ping has been written, which keeps to one write at a
      // time. A failed ping stops the pings but not the connection; the pending read reports its
      // end.
      ping_timer_.expires_after(client_->settings_.ping_interval);
      ping_timer_.async_wait([self = this->shared_from_this()](const beast::error_code& ec) {
        if (ec || self->finished_) return;
        self->out_ = encode(ClientMessage::ping(time::rfc3339(self->client_->clock().now())));
        self->ws_.async_write(asio::buffer(self->out_), [self](const beast::error_code& wec, std::size_t) {
          if (self->finished_) return;
          if (wec) {
            kLog.err("Failed to send ping: {}", wec.message());
            return;
          }
          self->schedule_ping();
        });
      });
    }

    void read() {
      // The buffer is reused for each message. That is sound because read is called again only
      // after the previous read has completed and its text was copied out.
      in_.clear();
      ws_.async_read(
          in_, [self = this->shared_from_this()](const beast::error_code& ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(const beast::error_code& ec) {
      if (finished_) return;
      if (ec == websocket::error::closed) {
        kLog.err("Server closed connection");
        return finish(Outcome{});
      }
      // A peer that drops the connection without a close frame is treated like a proper close.
      if (ec == asio::error::eof) return finish(Outcome{});
      if (ec) {
        kLog.err("Message error: {}", ec.message());
        return finish(std::unexpected(ec.message()));
      }
      // Frames that are not text are ignored. receive has already emitted a message when it is
      // added here; only the applying waits for the batch.
      if (ws_.got_text())
        if (auto m = client_->receive(beast::buffers_to_string(in_.data()))) pending_.push_back(std::move(*m));
      // Applied now unless more has arrived already: a burst becomes one batch, and nothing
      // waits on the network before it is applied.
      if (!pending_.empty() && (pending_.size() >= client_->settings_.max_batch || !more_arrived())) apply_pending();
      if (!finished_) read();
    }

    // Looks only at bytes still unread in the socket. What the TLS or WebSocket layer has already
    // buffered is not seen, which merely makes a batch smaller; an error counts as nothing more.
    bool more_arrived() {
      beast::error_code ec;
      const auto n = beast::get_lowest_layer(ws_).socket().available(ec);
      return !ec && n > 0;
    }

    void apply_pending() {
      auto batch = std::move(pending_);
      pending_.clear();
      client_->apply(batch);
    }

    // Sends no close frame. Errors are ignored because the socket may never have been connected or
    // may be closed already; operations still waiting on it complete with an error.
    void close_socket() {
      beast::error_code ignored;
      beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
      beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    // Once: the timers and the socket go, so every pending operation completes and the
    // io_context runs out of work.
    void finish(Outcome outcome) {
      if (finished_) return;
      // Set before anything is cancelled, so that the handlers completing because of it see the
      // flag and a second finish does nothing.
      finished_ = true;
      // The server ended it: what it sent before is still applied, once.
      if (!pending_.empty()) apply_pending();
      watchdog_.cancel();
      ping_timer_.cancel();
      resolver_.cancel();
      close_socket();
      // Moved out of the member so it runs once and what it captured is released with it.
      if (auto done = std::move(done_)) done(std::move(outcome));
    }

    static constexpr bool kTls = !std::is_same_v<Ws, websocket::stream<beast::tcp_stream>>;

    // The handlers hold the connection and the connection holds the client, so the client outlives
    // each pending operation.
    std::shared_ptr<WebSocketClient> client_;
    WsAddress address_;
    tcp::resolver resolver_;
    asio::steady_timer watchdog_;
    asio::steady_timer ping_timer_;
    Ws ws_;
    beast::flat_buffer in_;
    std::vector<WebSocketMessage> pending_;  // emitted, not applied yet
    std::string out_;                        // one write at a time: the subscription, then each ping
    std::string host_header_;
    Done done_;
    bool opened_ = false;
    bool timed_out_ = false;
    bool finished_ = false;
  };
};

WebSocketClient::WebSocketClient(std::string url, std::optional<std::string> token, ClientDeps deps,
                                 ClientSettings settings)
    : deps_(std::move(deps)), settings_(settings) {
  url_ = std::move(url);
  if (token) url_ += (url_.find('?') == std::string::npos ? "?token=" : "&token=") + *token;
}

WebSocketClient::~WebSocketClient() = default;

Clock& WebSocketClient::clock() const { return deps_.clock ? *deps_.clock : cvv::clock(); }

WebSocketStatus WebSocketClient::status() const {
  std::lock_guard l(m_);
  return status_;
}

std::uint32_t WebSocketClient::attempts() const {
  std::lock_guard l(m_);
  return strategy_.attempts;
}

void WebSocketClient::set_status(WebSocketStatus::State s, std::string error) {
  std::lock_guard l(m_);
  // State and error are replaced together, so an old error text never stays beside a new state.
  status_ = WebSocketStatus{s, std::move(error)};
}

void WebSocketClient::emit_status(bool connected) {
  if (!deps_.events) return;
  // A sink that throws must not end the connection loop, so the failure is only logged.
  try {
    deps_.events->emit("websocket:status-changed",
                       json::Json{{"connected", connected}, {"timestamp", time::rfc3339(clock().now())}});
    kLog.err("✅ Event 'websocket:status-changed' emitted ({})", connected ? "connected" : "disconnected");
  } catch (const std::exception& e) {
    kLog.err("⚠️ Failed to emit websocket:status-changed event: {}", e.what());
  }
}

std::optional<std::string> WebSocketClient::read_token_from_sqlite() {
  if (!deps_.tokens) return std::nullopt;
  auto token = deps_.tokens->read_access_token();
  if (!token) {
    kLog.err("Failed to read access_token from settings: {}", token.error());
    return std::nullopt;
  }
  return *token;
}

void WebSocketClient::pause(std::chrono::milliseconds d) {
  // In slices, so a session change or a stop is noticed within a quarter second.
  std::uint64_t seen;
  {
    std::lock_guard l(m_);
    seen = wake_;
  }
  while (d.count() > 0) {
    {
      std::lock_guard l(m_);
      if (stopped_ || wake_ != seen) return;
    }
    // 600 ms is slept as 250, 250 and 100. network_online does not shorten a pause, as it moves
    // another counter.
    const auto step = std::min(d, std::chrono::milliseconds(250));
    clock().sleep_for(step);
    d -= step;
  }
}

void WebSocketClient::wait_for_change() {
  std::unique_lock l(m_);
  const auto wake = wake_, online = online_;
  // The counters are compared with their values on entry, so a spurious wake-up goes back to
  // waiting. After a stop this returns too, and start leaves at the head of its loop.
  cv_.wait(l, [&] { return stopped_ || wake_ != wake || online_ != online; });
  strategy_.attempts = 0;
}

// The abort runs under m_: the connection clears it under m_ before its io_context goes, so a
// post never reaches a connection that has already ended.
void WebSocketClient::stop() {
  {
    std::lock_guard l(m_);
    stopped_ = true;
    if (abort_) abort_();
  }
  cv_.notify_all();
}

void WebSocketClient::session_changed() {
  bool closing = false;
  {
    std::lock_guard l(m_);
    // The counter ends a pause or a wait in progress, the abort an open connection; the loop then
    // goes on with the new session's token.
    ++wake_;
    if (abort_) {
      abort_();
      closing = true;
    }
  }
  cv_.notify_all();
  if (closing) kLog.err("Session changed - closing the open connection");
}

void WebSocketClient::network_online() {
  {
    std::lock_guard l(m_);
    // Only releases wait_for_change. A running pause or an open connection is left alone.
    ++online_;
  }
  cv_.notify_all();
}

// Steps 2 to 5 of a pass: a signed-in user with a token that can be used now.
bool WebSocketClient::gate_passes(std::string& token) {
  using std::chrono::seconds;
  // Each refusal below pauses before it returns, because start tries again at once and would
  // otherwise spin.
  if (!deps_.tokens || !deps_.tokens->is_user_logged_in()) {
    kLog.err("❌ User not logged in - skipping connection attempt");
    kLog.err("💡 Please login first to enable WebSocket");
    pause(seconds(30));
    return false;
  }
  auto stored = read_token_from_sqlite();
  if (!stored) {
    kLog.err("⚠️ User logged in but no token available (might be refreshing)");
    kLog.err("🔄 Waiting 5 seconds before retry...");
    pause(seconds(5));
    return false;
  }
  // A stored marker and not a token, so it is caught before the expiry check and waits without
  // trying a renewal.
  if (*stored == "OFFLINE") {
    pause(seconds(30));
    return false;
  }
  auto [expired, left] = token_manager::TokenManager::check_token_expiry(*stored);
  if (expired) {
    // Renewed here as any request renews it: an idle channel waits for no other request.
    auto renewed = deps_.tokens->refresh_token();
    if (renewed) {
      kLog.err("✅ Token renewed for the connection");
      token = std::move(*renewed);
      return true;
    }
    // left is negated for the log: -40 reads as 40 seconds ago.
    kLog.err("❌ Token expired ({} seconds ago) - skipping connection attempt", -left);
    kLog.err("💡 Wait for token refresh or user re-login");
    pause(seconds(10));
    return false;
  }
  if (left < 60) kLog.err("⚠️ Token expires soon ({} seconds) - may disconnect shortly", left);
  else kLog.err("✅ Token valid ({} seconds remaining)", left);
  token = std::move(*stored);
  return true;
}

void WebSocketClient::after_connection(const std::expected<void, std::string>& result) {
  // A clean end sets no status of its own; start sets the next one unless the client was stopped.
  // The disconnected event below follows each attempt, including one that never opened.
  if (result) {
    kLog.err("Connection closed gracefully");
  } else {
    kLog.err("Connection error: {}", result.error());
    set_status(WebSocketStatus::State::Error, result.error());
  }
  if (deps_.smart_sync) deps_.smart_sync->set_websocket_connected(false);
  emit_status(false);
}

void WebSocketClient::start() {
  kLog.err("Starting client...");
  for (;;) {
    {
      std::lock_guard l(m_);
      if (stopped_) return;
    }
    set_status(WebSocketStatus::State::Connecting);
    std::string token;
    if (!gate_passes(token)) continue;
    // Built anew in each pass, since the token may have been renewed since the last one.
    const std::string address = without_query(url_) + "?token=" + token;
    // An address that does not parse is not handled here: the connection attempt returns the same
    // error and it counts as a failed try with its delay.
    auto parsed = parse_ws_address(address);
    // The token travels in the address: never over plain ws:// to another machine.
    if (parsed && !parsed->tls && !is_loopback_host(parsed->host)) {
      kLog.err("❌ Refusing ws:// to a host that is not this machine - the token would travel unencrypted");
      pause(std::chrono::seconds(30));
      continue;
    }
    after_connection(connect_and_run_with_url(address));

    // Stays empty once the attempts have reached the limit, which selects the waiting branch
    // below. A clean close takes the same path, with the count reset when its connection opened.
    std::optional<std::chrono::milliseconds> delay;
    {
      std::lock_guard l(m_);
      if (stopped_) return;
      if (strategy_.attempts < strategy_.max_attempts) delay = strategy_.next_delay();
    }
    if (!delay) {
      kLog.err("Max reconnection attempts reached. Giving up.");
      set_status(WebSocketStatus::State::Error, "Max reconnection attempts");
      // Until the server is back or a new session starts; then the count starts over.
      wait_for_change();
      continue;
    }
    set_status(WebSocketStatus::State::Reconnecting);
    kLog.err("Reconnecting in {}s...", std::chrono::duration_cast<std::chrono::seconds>(*delay).count());
    pause(*delay);
  }
}

std::expected<void, std::string> WebSocketClient::connect_and_run_with_url(const std::string& url) {
  kLog.err("Connecting to {}...", without_query(url));
  auto address = parse_ws_address(url);
  if (!address) return std::unexpected(address.error());
  try {
    // Before the io_context: a connection its handlers still hold goes with it, and uses this.
    std::optional<asio::ssl::context> tls;
    asio::io_context io;
    bool ended_by_client = false;  // written under m_, read after abort_ is cleared
    // Also when a handler throws: no abort may post to this io_context once it is gone.
    struct ClearAbort {
      WebSocketClient& c;
      void operator()() const {
        std::lock_guard l(c.m_);
        c.abort_ = nullptr;
      }
      ~ClearAbort() { (*this)(); }
    } clear_abort{*this};
    // Shared with the callback because this variable goes out of scope before io, whose handlers
    // may still hold the connection and its callback.
    auto outcome = std::make_shared<std::optional<Outcome>>();
    auto done = [outcome](Outcome r) { *outcome = std::move(r); };
    // The abort may run on another thread: it only posts the end to the connection's own thread.
    std::function<void()> abort;
    if (address->tls) {
      tls.emplace(asio::ssl::context::tls_client);
      // These three work together: a certificate chain that does not verify, or one issued for
      // another host, fails the TLS handshake, which comes before the request carrying the token
      // is sent.
      tls->set_default_verify_paths();
      tls->set_verify_mode(asio::ssl::verify_peer);
      tls->set_verify_callback(asio::ssl::host_name_verification(address->host));
      using Conn = Session::Connection<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>;
      auto conn = std::make_shared<Conn>(shared_from_this(), io, *address, *tls);
      conn->start(done);
      // The weak pointer keeps a stored abort from holding the connection alive, and a post that
      // finds it gone does nothing.
      abort = [ex = io.get_executor(), weak = std::weak_ptr<Conn>(conn)] {
        asio::post(ex, [weak] {
          if (auto c = weak.lock()) c->end_now();
        });
      };
    } else {
      using Conn = Session::Connection<websocket::stream<beast::tcp_stream>>;
      auto conn = std::make_shared<Conn>(shared_from_this(), io, *address);
      conn->start(done);
      abort = [ex = io.get_executor(), weak = std::weak_ptr<Conn>(conn)] {
        asio::post(ex, [weak] {
          if (auto c = weak.lock()) c->end_now();
        });
      };
    }
    {
      // start has only queued work and nothing runs before run_one, so the abort is in place
      // before the first handler.
      std::lock_guard l(m_);
      // stop sets the flag under the same lock. A stop before this point found no abort to call,
      // so it has to be noticed here.
      if (stopped_) return {};
      // The captured reference to a local is valid only because abort_ is cleared under m_ before
      // that local goes.
      abort_ = [abort, &ended_by_client] {
        ended_by_client = true;
        abort();
      };
    }
    // Until the connection has its outcome: what is still pending then (a timer of the WebSocket
    // layer, a late completion) is dropped with the io_context.
    while (!*outcome && io.run_one()) {
    }
    // Cleared before the flag is read: after this no other thread can write it. The second
    // clearing by the destructor changes nothing.
    clear_abort();
    // An end asked for by this client is no error, whatever outcome the connection recorded.
    if (ended_by_client) return {};
    // Reached when run_one had no work left and the callback never ran.
    if (!*outcome) return std::unexpected(std::string("the connection ended without an answer"));
    return **outcome;
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

void WebSocketClient::handle_message(std::string_view text) {
  // The single message is applied as a batch of one, through a span that is valid only during the
  // call.
  if (auto m = receive(text)) apply(std::span<const WebSocketMessage>(&*m, 1));
}

// A batch that fails is logged and not tried again. Letting the exception out would carry it
// through the io_context and end the connection.
void WebSocketClient::apply(std::span<const WebSocketMessage> messages) {
  if (!deps_.apply || messages.empty()) return;
  try {
    deps_.apply(messages);
  } catch (const std::exception& e) {
    kLog.err("❌ Applying {} message(s) failed: {}", messages.size(), e.what());
  } catch (...) {
    kLog.err("❌ Applying {} message(s) failed", messages.size());
  }
}

// Accepts two shapes: decode_message is tried first, and if it refuses, an object with "event" and
// "data" is decoded by the type its event name maps to. Either way the message is emitted and
// returned; a refused text is logged and gives nothing.
std::optional<WebSocketMessage> WebSocketClient::receive(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) {
    kLog.err("Failed to parse message: {} - Text: {}", doc.error(), shown(text));
    return std::nullopt;
  }
  auto message = decode_message(*doc);
  if (!message) {
    const json::Json& v = doc->value;
    const json::Ctx ctx{doc->duplicates.get()};
    // end() stands for "not found" here, for a value that is no object as well, so one test below
    // covers both.
    auto event = v.is_object() ? v.find("event") : v.end();
    auto data = v.is_object() ? v.find("data") : v.end();
    if (event == v.end() || !event->is_string() || data == v.end()) {
      kLog.err("Failed to parse message (missing event/data): {}", shown(text));
      // An object with "type" was probably meant for the first shape, so the reason decode_message
      // gave is logged too.
      if (v.is_object() && v.contains("type")) kLog.err("Message refused: {}", message.error());
      return std::nullopt;
    }
    std::string refused;
    // A repeated "event" or "data" is refused instead of choosing one of its values; other
    // repeated keys at this level do not matter.
    if (const auto* dups = ctx.duplicates_of(v))
      for (const auto& d : *dups)
        if (d == "event" || d == "data") refused = fmt::format("duplicate field `{}`", d);
    if (refused.empty()) {
      if (auto kind = type_of_tag(event->get_ref<const std::string&>())) {
        message = decode_payload(*kind, *data, ctx);
        if (!message) refused = message.error();
      } else {
        refused = fmt::format("unknown variant `{}`", shown(event->get_ref<const std::string&>()));
      }
    }
    if (!refused.empty()) {
      kLog.err("Failed to parse transformed message: {} - Text: {}", refused, shown(text));
      return std::nullopt;
    }
  }
  kLog.err("Received: {}", message->tag());
  if (deps_.events) {
    try {
      // Emitted on arrival, before the message is applied. A failing sink is logged and the
      // message is still returned for applying.
      deps_.events->emit_ordered("websocket:message", encode_json(*message));
    } catch (const std::exception& e) {
      kLog.err("Failed to emit to frontend: {}", e.what());
    }
  }
  return std::move(*message);
}

}  // namespace cvv::realtime
