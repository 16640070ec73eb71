// The realtime channel: one WebSocket connection to the server while a user is signed in online.
// The start loop waits for a session with a usable token, runs one connection at a time, and
// after it ends waits by the back-off table; every text frame is decoded, sent to the pages as
// "websocket:message" and then handed to the local effects.
#pragma once

#include "infrastructure/realtime/messages.hpp"
#include "infrastructure/realtime/reconnect.hpp"
#include "infrastructure/seams.hpp"
#include "support/clock.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace cvv {
namespace token_manager {
class TokenManager;
}
namespace sync {
class SmartSyncManager;
}
}  // namespace cvv

namespace cvv::realtime {

struct WebSocketStatus {
  enum class State { Disconnected, Connecting, Connected, Reconnecting, Error };
  State state = State::Disconnected;
  std::string error;  // with Error
};

struct ClientSettings {
  // Opening (resolve, TCP, TLS, handshake) and the read side's idle limit: a stalled server or a
  // half-open socket ends the connection instead of leaving the channel marked connected.
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::milliseconds idle_timeout{75'000};
  std::chrono::milliseconds ping_interval{30'000};
  std::size_t max_frame = 1u << 20;
  // Messages already received are applied together, at most this many at once.
  std::size_t max_batch = 256;
};

struct ClientDeps {
  std::shared_ptr<token_manager::TokenManager> tokens;
  std::shared_ptr<sync::SmartSyncManager> smart_sync;  // none: no flag to set
  EventSink* events = nullptr;
  Clock* clock = nullptr;  // none: the process clock
  // The local effects of decoded messages, in arrival order; each was emitted first. Messages
  // that arrived together come as one batch, before the next frame is waited for.
  std::function<void(std::span<const WebSocketMessage>)> apply;
};

// The parts of a ws:// or wss:// address.
struct WsAddress {
  bool tls = false;
  std::string host;
  std::string port;
  std::string target;  // path and query
};
std::expected<WsAddress, std::string> parse_ws_address(std::string_view url);
bool is_loopback_host(std::string_view host);
// The address without its query, as it may be logged.
std::string without_query(std::string_view url);

class WebSocketClient : public std::enable_shared_from_this<WebSocketClient> {
 public:
  WebSocketClient(std::string url, std::optional<std::string> token, ClientDeps deps, ClientSettings settings = {});
  ~WebSocketClient();

  const std::string& url() const { return url_; }

  // The start loop; returns only after stop().
  void start();
  // Ends the loop and an open connection (shutdown and tests).
  void stop();
  // A sign-in, a logout or a cleared session: an open connection closes at once (it belongs to
  // the previous session) and a waiting loop looks again now.
  void session_changed();
  // The network monitor found the server again: a client that gave up starts over.
  void network_online();

  WebSocketStatus status() const;
  std::uint32_t attempts() const;
  // Connections opened so far (tests).
  std::uint64_t handshakes() const { return handshakes_; }

  std::optional<std::string> read_token_from_sqlite();
  // One connection to its end: nothing on a close or end of stream, else the failure text.
  std::expected<void, std::string> connect_and_run_with_url(const std::string& url);
  // One text frame: decode, event, local effects.
  void handle_message(std::string_view text);
  // One text frame decoded and emitted; the message, unless it was dropped.
  std::optional<WebSocketMessage> receive(std::string_view text);
  // The local effects of messages already emitted.
  void apply(std::span<const WebSocketMessage> messages);

 private:
  void set_status(WebSocketStatus::State s, std::string error = {});
  void emit_status(bool connected);
  // Sleeps on the clock, cut short by stop() or a session change.
  void pause(std::chrono::milliseconds d);
  // After giving up: until the server is back, a new session, or stop().
  void wait_for_change();
  bool gate_passes(std::string& token);
  void after_connection(const std::expected<void, std::string>& result);
  Clock& clock() const;
  struct Session;

  std::string url_;
  ClientDeps deps_;
  ClientSettings settings_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  WebSocketStatus status_;
  ReconnectStrategy strategy_;
  bool stopped_ = false;
  std::uint64_t wake_ = 0;       // bumped by every session change
  std::uint64_t online_ = 0;     // bumped by every return of the server
  std::function<void()> abort_;  // ends the open connection, when one is open; called under m_
  std::uint64_t handshakes_ = 0;
};

}  // namespace cvv::realtime
