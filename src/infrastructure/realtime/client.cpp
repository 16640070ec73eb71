#include "infrastructure/realtime/client.hpp"

#include "infrastructure/sync/smart_sync_manager.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <exception>

namespace cvv::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr log::Logger kLog{"WebSocket"};
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// A frame's text as a log line shows it: short, and cut on a character boundary.
std::string shown(std::string_view text) {
  constexpr std::size_t kMax = 200;
  if (text.size() <= kMax) return std::string(text);
  std::size_t keep = kMax;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  return std::string(text.substr(0, keep)) + "…";
}

using Outcome = std::expected<void, std::string>;

}  // namespace

std::string without_query(std::string_view url) { return std::string(url.substr(0, url.find('?'))); }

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
  if (authority.empty() || authority.find('@') != std::string_view::npos)
    return std::unexpected(std::string("invalid host in the WebSocket address"));
  std::string_view host = authority, port;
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
  if (!port.empty() &&
      (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })))
    return std::unexpected(std::string("invalid port"));
  a.host = std::string(host);
  a.port = port.empty() ? (a.tls ? "443" : "80") : std::string(port);
  return a;
}

// One connection on its own io_context, run on the WebSocket task's thread.
struct WebSocketClient::Session {
  template <class Ws>
  static asio::awaitable<void> ping_loop(std::shared_ptr<WebSocketClient> client, std::shared_ptr<Ws> ws,
                                         std::shared_ptr<asio::steady_timer> timer) {
    for (;;) {
      timer->expires_after(client->settings_.ping_interval);
      auto [wait_ec] = co_await timer->async_wait(kTuple);
      if (wait_ec || !beast::get_lowest_layer(*ws).socket().is_open()) co_return;
      const std::string ping = encode(ClientMessage::ping(time::rfc3339(client->clock().now())));
      auto [ec, n] = co_await ws->async_write(asio::buffer(ping), kTuple);
      (void)n;
      if (ec) {
        kLog.err("Failed to send ping: {}", ec.message());
        co_return;
      }
    }
  }

  template <class Ws>
  static asio::awaitable<Outcome> open(WebSocketClient& client, Ws& ws, const WsAddress& a) {
    auto ex = co_await asio::this_coro::executor;
    tcp::resolver resolver(ex);
    auto [rec, endpoints] = co_await resolver.async_resolve(a.host, a.port, kTuple);
    if (rec) co_return std::unexpected(rec.message());
    auto [cec, ep] = co_await beast::get_lowest_layer(ws).async_connect(endpoints, kTuple);
    (void)ep;
    if (cec) co_return std::unexpected(cec.message());
    if constexpr (!std::is_same_v<Ws, websocket::stream<beast::tcp_stream>>) {
      if (!SSL_set_tlsext_host_name(ws.next_layer().native_handle(), a.host.c_str()))
        co_return std::unexpected(std::string("TLS: the host name cannot be set"));
      auto [tec] = co_await ws.next_layer().async_handshake(asio::ssl::stream_base::client, kTuple);
      if (tec) co_return std::unexpected(tec.message());
    }
    beast::get_lowest_layer(ws).expires_never();
    websocket::stream_base::timeout to{};
    to.handshake_timeout = client.settings_.connect_timeout;
    to.idle_timeout = client.settings_.idle_timeout;
    to.keep_alive_pings = true;
    ws.set_option(to);
    // The token travels in the address only: the handshake carries the standard headers.
    ws.set_option(
        websocket::stream_base::decorator([](websocket::request_type& req) { req.erase(http::field::user_agent); }));
    ws.read_message_max(client.settings_.max_frame);
    ws.control_callback([](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::ping) kLog.err("Received ping");
      else if (kind == websocket::frame_type::pong) kLog.err("Received pong");
    });
    const bool default_port = a.port == (a.tls ? "443" : "80");
    auto [hec] = co_await ws.async_handshake(default_port ? a.host : a.host + ":" + a.port, a.target, kTuple);
    if (hec) co_return std::unexpected(hec.message());
    co_return Outcome{};
  }

  template <class Ws>
  static asio::awaitable<Outcome> run(std::shared_ptr<WebSocketClient> client, std::shared_ptr<Ws> ws, WsAddress a) {
    try {
      auto ex = co_await asio::this_coro::executor;
      // Opening as a whole is limited; the socket closes under a stalled step.
      auto watchdog = std::make_shared<asio::steady_timer>(ex, client->settings_.connect_timeout);
      auto opened = std::make_shared<bool>(false);
      auto timed_out = std::make_shared<bool>(false);
      watchdog->async_wait([ws, opened, timed_out](const beast::error_code& ec) {
        if (ec || *opened) return;
        *timed_out = true;
        beast::error_code ignored;
        beast::get_lowest_layer(*ws).socket().close(ignored);
      });
      auto result = co_await open(*client, *ws, a);
      *opened = true;
      watchdog->cancel();
      if (*timed_out) co_return std::unexpected(std::string("the server did not open the connection in time"));
      if (!result) co_return result;

      kLog.err("Connected successfully!");
      {
        std::lock_guard l(client->m_);
        client->strategy_.reset();
        ++client->handshakes_;
      }
      client->set_status(WebSocketStatus::State::Connected);
      if (client->deps_.smart_sync) client->deps_.smart_sync->set_websocket_connected(true);
      client->emit_status(true);

      const auto subscribe = SubscribeMessage::all_channels();
      auto [sec, sn] = co_await ws->async_write(asio::buffer(encode(subscribe)), kTuple);
      (void)sn;
      if (sec) co_return std::unexpected(sec.message());
      std::string names;
      for (const auto& c : subscribe.channels) names += fmt::format("{}\"{}\"", names.empty() ? "" : ", ", c);
      kLog.err("Subscribed to channels: [{}]", names);

      auto ping_timer = std::make_shared<asio::steady_timer>(ex);
      asio::co_spawn(ex, ping_loop(client, ws, ping_timer), asio::detached);
      auto outcome = co_await read_loop(*client, *ws);
      // The ping task ends with its connection.
      ping_timer->cancel();
      beast::error_code ignored;
      beast::get_lowest_layer(*ws).socket().close(ignored);
      co_return outcome;
    } catch (const std::exception& e) {
      co_return std::unexpected(std::string(e.what()));
    }
  }

  template <class Ws>
  static asio::awaitable<Outcome> read_loop(WebSocketClient& client, Ws& ws) {
    for (;;) {
      beast::flat_buffer buffer;
      auto [ec, n] = co_await ws.async_read(buffer, kTuple);
      (void)n;
      if (ec == websocket::error::closed) {
        kLog.err("Server closed connection");
        co_return Outcome{};
      }
      if (ec == asio::error::eof) co_return Outcome{};
      if (ec) {
        kLog.err("Message error: {}", ec.message());
        co_return std::unexpected(ec.message());
      }
      if (!ws.got_text()) continue;
      client.handle_message(beast::buffers_to_string(buffer.data()));
    }
  }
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
  status_ = WebSocketStatus{s, std::move(error)};
}

void WebSocketClient::emit_status(bool connected) {
  if (!deps_.events) return;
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
    const auto step = std::min(d, std::chrono::milliseconds(250));
    clock().sleep_for(step);
    d -= step;
  }
}

void WebSocketClient::wait_for_change() {
  std::unique_lock l(m_);
  const auto wake = wake_, online = online_;
  cv_.wait(l, [&] { return stopped_ || wake_ != wake || online_ != online; });
  strategy_.attempts = 0;
}

void WebSocketClient::stop() {
  std::function<void()> abort;
  {
    std::lock_guard l(m_);
    stopped_ = true;
    abort = abort_;
  }
  cv_.notify_all();
  if (abort) abort();
}

void WebSocketClient::session_changed() {
  std::function<void()> abort;
  {
    std::lock_guard l(m_);
    ++wake_;
    abort = abort_;
  }
  cv_.notify_all();
  if (abort) {
    kLog.err("Session changed - closing the open connection");
    abort();
  }
}

void WebSocketClient::network_online() {
  {
    std::lock_guard l(m_);
    ++online_;
  }
  cv_.notify_all();
}

// Steps 2 to 5 of a pass: a signed-in user with a token that can be used now.
bool WebSocketClient::gate_passes(std::string& token) {
  using std::chrono::seconds;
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
  if (*stored == "OFFLINE") {
    pause(seconds(30));
    return false;
  }
  auto [expired, left] = token_manager::TokenManager::check_token_expiry(*stored);
  if (expired) {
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
    const std::string address = without_query(url_) + "?token=" + token;
    auto parsed = parse_ws_address(address);
    // The token travels in the address: never over plain ws:// to another machine.
    if (parsed && !parsed->tls && !is_loopback_host(parsed->host)) {
      kLog.err("❌ Refusing ws:// to a host that is not this machine - the token would travel unencrypted");
      pause(std::chrono::seconds(30));
      continue;
    }
    after_connection(connect_and_run_with_url(address));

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
    // Shared with the abort, which another thread may hold a copy of after this returns.
    auto io = std::make_shared<asio::io_context>();
    auto ended_by_client = std::make_shared<std::atomic<bool>>(false);
    Outcome outcome = std::unexpected(std::string("the connection task ended without an answer"));
    auto done = [&outcome](std::exception_ptr e, Outcome r) {
      if (e) outcome = std::unexpected(std::string("the connection task failed"));
      else outcome = std::move(r);
    };
    std::shared_ptr<asio::ssl::context> tls;
    if (address->tls) {
      tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
      tls->set_default_verify_paths();
      tls->set_verify_mode(asio::ssl::verify_peer);
      tls->set_verify_callback(asio::ssl::host_name_verification(address->host));
      auto ws = std::make_shared<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>(*io, *tls);
      asio::co_spawn(*io, Session::run(shared_from_this(), ws, *address), done);
    } else {
      auto ws = std::make_shared<websocket::stream<beast::tcp_stream>>(*io);
      asio::co_spawn(*io, Session::run(shared_from_this(), ws, *address), done);
    }
    {
      std::lock_guard l(m_);
      if (stopped_) return {};
      abort_ = [io, ended_by_client] {
        ended_by_client->store(true);
        io->stop();
      };
    }
    io->run();
    {
      std::lock_guard l(m_);
      abort_ = nullptr;
    }
    if (ended_by_client->load()) return {};
    return outcome;
  } catch (const std::exception& e) {
    std::lock_guard l(m_);
    abort_ = nullptr;
    return std::unexpected(std::string(e.what()));
  }
}

void WebSocketClient::handle_message(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) {
    kLog.err("Failed to parse message: {} - Text: {}", doc.error(), shown(text));
    return;
  }
  auto message = decode_message(*doc);
  if (!message) {
    const json::Json& v = doc->value;
    const json::Ctx ctx{doc->duplicates.get()};
    auto event = v.is_object() ? v.find("event") : v.end();
    auto data = v.is_object() ? v.find("data") : v.end();
    if (event == v.end() || !event->is_string() || data == v.end()) {
      kLog.err("Failed to parse message (missing event/data): {}", shown(text));
      if (v.is_object() && v.contains("type")) kLog.err("Message refused: {}", message.error());
      return;
    }
    std::string refused;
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
      return;
    }
  }
  kLog.err("Received: {}", message->tag());
  if (deps_.events) {
    try {
      deps_.events->emit_ordered("websocket:message", encode_json(*message));
    } catch (const std::exception& e) {
      kLog.err("Failed to emit to frontend: {}", e.what());
    }
  }
  if (!deps_.apply) return;
  try {
    deps_.apply(*message);
  } catch (const std::exception& e) {
    kLog.err("❌ Applying {} failed: {}", message->tag(), e.what());
  } catch (...) {
    kLog.err("❌ Applying {} failed", message->tag());
  }
}

}  // namespace cvv::realtime
