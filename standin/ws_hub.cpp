/*
 * Keeps all live WebSocket connections on one io_context with a thread of its own. An upgrade is
 * judged on the caller's thread in accept, where the token check and the armed test faults decide
 * its fate; its socket then moves to the loop, where start shakes hands and join enters it in the
 * session map. From there read or drain keeps one receive pending until an error leads to leave.
 * Outgoing frames pass through broadcast, send and a queue per session. Sessions are touched on
 * the loop alone, while fault counters and statistics are shared between threads under a mutex.
 */
#include "ws_hub.hpp"

#include <fmt/format.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace standin {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

namespace {

// UTC with the milliseconds padded to three digits, so 7 ms past a second ends in ".007Z".
// strftime has no field for fractions, hence the remainder is appended apart.
std::string now_text() {
  const auto t = std::chrono::system_clock::now();
  const auto secs = std::chrono::time_point_cast<std::chrono::seconds>(t);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - secs).count();
  std::time_t tt = std::chrono::system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return fmt::format("{}.{:03}Z", buf, ms);
}

// Decodes %XX escapes only; a plus sign stays a plus. An escape that ends the text still counts
// ("a%2F" gives "a/"), while a cut one such as "a%2" is copied as it stands.
std::string decode_query_value(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '%' && i + 2 < v.size() && std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(v.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

// The token of "/ws?token=…"; nothing for another path or without one.
std::optional<std::string> token_of(std::string_view target) {
  const auto q = target.find('?');
  if (target.substr(0, q) != "/ws" || q == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(q + 1);
  // The first pair that begins with "token=" wins: "a=1&token=x%2Fy" skips "a=1" and yields "x/y".
  // A bare "token=" yields an empty string rather than nothing, so the token check still gets to
  // judge it.
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (pair.starts_with("token=")) return decode_query_value(pair.substr(6));
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return std::nullopt;
}

json message(const char* type, json data) { return {{"type", type}, {"data", std::move(data)}}; }

}  // namespace

struct WsHub::Impl : std::enable_shared_from_this<WsHub::Impl> {
  struct Out {
    enum Kind { Text, Binary, Ping } kind;
    std::string payload;
  };

  struct Session : std::enable_shared_from_this<Session> {
    Session(tcp::socket s, WsPeer p, std::uint64_t n) : ws(std::move(s)), peer(std::move(p)), id(n) {}
    websocket::stream<beast::tcp_stream> ws;
    WsPeer peer;
    std::uint64_t id;
    // While `writing` is true the front entry is the frame on its way out, and it has to stay
    // there until that write completes.
    std::deque<Out> queue;
    bool writing = false;
    bool silent = false;  // stalled on purpose: no frames, no pongs
    // Cleared once, by leave; from then on no new frame is queued or started for this session.
    bool open = true;
    beast::flat_buffer buffer;
  };

  explicit Impl(TokenCheck c) : check(std::move(c)), guard(asio::make_work_guard(io)) {
    // An exception thrown by a handler comes out of run(). Calling run() again keeps the other
    // connections served; a normal return ends the thread.
    thread = std::thread([this] {
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception& e) {
          std::cerr << "[STANDIN] ❌ ws: " << e.what() << "\n";
        }
      }
    });
  }
  // stop() makes run() return without waiting for queued work, and the join has to come before the
  // members the loop uses are destroyed.
  ~Impl() {
    guard.reset();
    io.stop();
    if (thread.joinable()) thread.join();
  }

  TokenCheck check;
  asio::io_context io;
  // Without this guard run() would return as soon as no work is pending, for instance before the
  // first client connects.
  asio::executor_work_guard<asio::io_context::executor_type> guard;
  std::thread thread;

  // Guarded by m: the misbehaviour asked for, the stalled handshakes, the counts.
  std::mutex m;
  int refuse_next = 0;
  int refuse_status = 503;
  int close_after = 0;
  int stall_handshake = 0;
  int stall_silent = 0;
  // Sockets held open with their upgrade unanswered; dropping one from the vector closes it.
  std::vector<tcp::socket> stalled;
  long handshakes = 0;
  long refused = 0;
  std::deque<std::string> received;  // the last text frames the clients sent

  // Touched on the io thread only.
  std::map<std::uint64_t, std::shared_ptr<Session>> sessions;
  // Starts at 1, which leaves 0 free to mean "except nobody" in broadcast.
  std::uint64_t next_id = 1;

  // Answers plain HTTP instead of upgrading, with a blocking write on the caller's thread. Errors
  // are ignored because the connection is given up either way.
  void refuse(tcp::socket& socket, const http::request<http::string_body>& req, http::status status, const char* code,
              const char* text) {
    http::response<http::string_body> res{status, req.version()};
    res.set(http::field::content_type, "application/json");
    res.body() = json{{"success", false}, {"error", {{"code", code}, {"message", text}}}}.dump();
    res.keep_alive(false);
    res.prepare_payload();
    beast::error_code ec;
    http::write(socket, res, ec);
    socket.shutdown(tcp::socket::shutdown_both, ec);
  }

  // The token is judged before any test fault, so a request with a bad token gets its 401 and uses
  // up none of the armed counters.
  void accept(tcp::socket socket, http::request<http::string_body> req) {
    auto token = token_of(req.target());
    std::optional<WsPeer> peer = token ? check(*token) : std::nullopt;
    if (!peer) {
      {
        std::lock_guard l(m);
        ++refused;
      }
      return refuse(socket, req, http::status::unauthorized, "UNAUTHORIZED", "Token tidak valid");
    }
    bool close_now = false, silent = false;
    {
      std::lock_guard l(m);
      // The faults are tried in a fixed order, and refusing or stalling the handshake ends the
      // matter. With refuse_next = 1 and close_after = 1, the first valid client is refused and
      // the second is closed after its handshake. Closing and silence can both be taken by one
      // connection.
      if (refuse_next > 0) {
        --refuse_next;
        ++refused;
        const auto status = static_cast<http::status>(refuse_status);
        return refuse(socket, req, status, "TEST_FAULT", "Gangguan uji");
      }
      if (stall_handshake > 0) {
        --stall_handshake;
        stalled.push_back(std::move(socket));
        return;
      }
      if (close_after > 0) {
        --close_after;
        close_now = true;
      }
      if (stall_silent > 0) {
        --stall_silent;
        silent = true;
      }
    }
    // The connection moves to the hub's own loop.
    beast::error_code ec;
    // A socket is bound to the io_context it was made with, so the native handle is released and
    // assigned to a new socket on this loop. The protocol has to be read first, while the old
    // socket still owns the handle.
    const auto protocol = socket.local_endpoint(ec).protocol();
    tcp::socket moved(io);
    moved.assign(protocol, socket.release(), ec);
    if (ec) return;
    asio::post(io,
               [self = shared_from_this(), s = std::move(moved), req = std::move(req), p = std::move(*peer), close_now,
                silent]() mutable { self->start(std::move(s), std::move(req), std::move(p), close_now, silent); });
  }

  void start(tcp::socket s, http::request<http::string_body> req, WsPeer peer, bool close_now, bool silent) {
    auto session = std::make_shared<Session>(std::move(s), std::move(peer), next_id++);
    session->silent = silent;
    // 1 << 20 is 1,048,576 bytes; a longer message fails the read, and the session leaves.
    session->ws.read_message_max(1u << 20);
    session->ws.async_accept(req, [self = shared_from_this(), session, close_now](beast::error_code ec) {
      if (ec) return;
      {
        std::lock_guard l(self->m);
        ++self->handshakes;
      }
      if (close_now) {
        // Counted as a handshake but never joined, so nobody is told of this user's presence.
        session->ws.async_close(websocket::close_code::normal, [session](beast::error_code) {});
        return;
      }
      self->join(session);
    });
  }

  // A user may hold several connections, so presence is a question about all of them except the
  // one given.
  bool user_online(const std::string& user_id, std::uint64_t except) const {
    for (const auto& [id, s] : sessions)
      if (id != except && s->open && s->peer.user_id == user_id) return true;
    return false;
  }

  void join(const std::shared_ptr<Session>& session) {
    // Asked before the session is announced: a second tab of the same user gets its list, but the
    // others hear no second "user:online".
    const bool already = user_online(session->peer.user_id, session->id);
    sessions[session->id] = session;
    // A silent session is in the map, so it is counted and can be dropped, but it gets no list and
    // is not announced.
    if (session->silent) return drain(session);
    json users = json::array();
    // insert() reports whether the id is new, which lists a user with three connections once. The
    // newcomer is already in the map and so finds itself in the list.
    std::set<std::string> listed;
    for (const auto& [id, s] : sessions)
      if (s->open && listed.insert(s->peer.user_id).second)
        users.push_back({{"user_id", s->peer.user_id}, {"username", s->peer.username}, {"nama", s->peer.nama}});
    send(session, {Out::Text, message("user:presence_list", {{"users", users}}).dump()});
    if (!already)
      broadcast(message("user:online", {{"user_id", session->peer.user_id},
                                        {"username", session->peer.username},
                                        {"nama", session->peer.nama}})
                    .dump(),
                session->id);
    read(session);
  }

  // Can be reached twice for one session, from a drop and then from its failing read; the `open`
  // flag makes the second call do nothing. "user:offline" goes out only when the user's last
  // connection ends.
  void leave(const std::shared_ptr<Session>& session) {
    if (!session->open) return;
    session->open = false;
    sessions.erase(session->id);
    if (!session->silent && !user_online(session->peer.user_id, session->id))
      broadcast(
          message("user:offline", {{"user_id", session->peer.user_id}, {"username", session->peer.username}}).dump(),
          session->id);
  }

  // A stalled connection answers nothing, not even the protocol's pings: its bytes are read off
  // the socket unparsed, only to notice when the client goes.
  void drain(const std::shared_ptr<Session>& session) {
    auto junk = std::make_shared<std::array<char, 4096>>();
    beast::get_lowest_layer(session->ws)
        .socket()
        .async_read_some(asio::buffer(*junk),
                         [self = shared_from_this(), session, junk](beast::error_code ec, std::size_t) {
                           if (ec) return self->leave(session);
                           self->drain(session);
                         });
  }

  void read(const std::shared_ptr<Session>& session) {
    // async_read appends to the buffer, so without this the next message would arrive glued to the
    // previous one.
    session->buffer.clear();
    session->ws.async_read(session->buffer, [self = shared_from_this(), session](beast::error_code ec, std::size_t) {
      if (ec) return self->leave(session);
      if (session->ws.got_text()) {
        const std::string text = beast::buffers_to_string(session->buffer.data());
        {
          std::lock_guard l(self->m);
          // Bounded to the last 50 frames of at most 1000 bytes each; the full text is still what
          // gets parsed below.
          self->received.push_back(text.substr(0, 1000));
          if (self->received.size() > 50) self->received.pop_front();
        }
        // With exceptions off, text that is not JSON gives a discarded value, which is not an
        // object and gets no answer.
        json frame = json::parse(text, nullptr, false);
        if (frame.is_object() && frame.value("type", "") == "ping")
          self->send(session, {Out::Text, message("system:pong", {{"timestamp", now_text()}}).dump()});
      }
      self->read(session);
    });
  }

  // A websocket stream allows one write at a time, so frames wait in the queue and only an idle
  // session starts writing here.
  void send(const std::shared_ptr<Session>& session, Out out) {
    if (!session->open || session->silent) return;
    session->queue.push_back(std::move(out));
    if (!session->writing) write_next(session);
  }

  void write_next(const std::shared_ptr<Session>& session) {
    if (session->queue.empty() || !session->open) {
      session->writing = false;
      return;
    }
    session->writing = true;
    // Runs when a frame is out: it removes that frame and goes on with the next. After an error
    // the chain stops, and the pending read is what notices the loss and calls leave.
    auto done = [self = shared_from_this(), session](beast::error_code ec, std::size_t = 0) {
      if (!session->queue.empty()) session->queue.pop_front();
      if (ec) {
        session->writing = false;
        return;
      }
      self->write_next(session);
    };
    // The reference stays valid while more frames are queued, since push_back on a deque does not
    // move its elements.
    Out& out = session->queue.front();
    if (out.kind == Out::Ping) {
      session->ws.async_ping({}, [done](beast::error_code ec) mutable { done(ec); });
      return;
    }
    session->ws.binary(out.kind == Out::Binary);
    session->ws.async_write(asio::buffer(out.payload), done);
  }

  void broadcast(const std::string& text, std::uint64_t except = 0, Out::Kind kind = Out::Text) {
    for (auto& [id, s] : sessions)
      if (id != except) send(s, {kind, text});
  }

  // Runs f on the hub's loop and waits for its answer.
  template <class F>
  json on_loop(F f) {
    // The lambda may capture by reference because the caller waits here until it has run. It must
    // not be called on the loop's own thread, which would then wait for itself. An exception in f
    // becomes a null answer.
    std::promise<json> done;
    auto fut = done.get_future();
    asio::post(io, [&] {
      try {
        done.set_value(f());
      } catch (...) {
        done.set_value(json());
      }
    });
    return fut.get();
  }

  // Nothing means the action is not one of these; a JSON null means it was carried out and has no
  // data to give.
  std::optional<json> control(const json& b) {
    const std::string a = b.value("action", "");
    if (!a.starts_with("ws_")) return std::nullopt;
    // A count of 0 or less arms the fault once.
    auto count = [&] { return std::max(1, b.value("count", 1)); };
    if (a == "ws_refuse_next") {
      std::lock_guard l(m);
      refuse_next = count();
      refuse_status = b.value("status", 503);
    } else if (a == "ws_close_after_handshake") {
      std::lock_guard l(m);
      close_after = count();
    } else if (a == "ws_stall") {
      std::lock_guard l(m);
      if (b.value("mode", "handshake") == "silent") stall_silent = count();
      else stall_handshake = count();
    } else if (a == "ws_push") {
      // A raw text frame (any text: not JSON, unknown tags, repeated keys), a message, a binary
      // frame or a protocol ping, to every connection.
      return on_loop([&] {
        if (b.contains("frame") && b["frame"].is_string()) broadcast(b["frame"].get<std::string>());
        if (b.contains("message")) broadcast(b["message"].dump());
        if (b.contains("binary") && b["binary"].is_string()) broadcast(b["binary"].get<std::string>(), 0, Out::Binary);
        if (b.value("ping", false)) broadcast("", 0, Out::Ping);
        return json(nullptr);
      });
    } else if (a == "ws_drop") {
      return on_loop([&] {
        std::vector<std::shared_ptr<Session>> all;
        // leave erases from the session map, so the loop below walks a copy, which also keeps each
        // session alive meanwhile.
        for (auto& [id, s] : sessions) all.push_back(s);
        for (auto& s : all) {
          beast::error_code ec;
          beast::get_lowest_layer(s->ws).socket().close(ec);
          // A silent one reads nothing, so nothing else would tell it is gone.
          if (s->silent) leave(s);
        }
        return json(nullptr);
      });
    } else if (a == "ws_counts") {
      // Taken before the mutex is locked: a read handler on the loop locks m too, and waiting for
      // the loop while holding it could block both for good.
      json per_user = on_loop([&] {
        json users = json::object();
        for (const auto& [id, s] : sessions)
          if (s->open) users[s->peer.user_id] = users.value(s->peer.user_id, 0) + 1;
        return users;
      });
      std::lock_guard l(m);
      long open = 0;
      for (const auto& [k, v] : per_user.items()) open += v.get<long>();
      return json{{"connections", per_user},
                  {"open", open},
                  {"handshakes", handshakes},
                  {"refused", refused},
                  {"received", received}};
    } else if (a == "ws_reset") {
      // Disarms the faults and closes the stalled sockets; sessions already joined stay connected.
      std::lock_guard l(m);
      refuse_next = close_after = stall_handshake = stall_silent = 0;
      handshakes = refused = 0;
      stalled.clear();
      received.clear();
    } else {
      return std::nullopt;
    }
    return json(nullptr);
  }
};

WsHub::WsHub(TokenCheck check) : impl_(std::make_shared<Impl>(std::move(check))) {}
WsHub::~WsHub() = default;

void WsHub::accept(tcp::socket socket, http::request<http::string_body> req) {
  impl_->accept(std::move(socket), std::move(req));
}

// Serialised on the caller's thread, then handed to the loop, so any thread may publish. The
// captured impl keeps the loop's state alive until the message has been queued.
void WsHub::publish(const json& message) {
  asio::post(impl_->io, [impl = impl_, text = message.dump()] { impl->broadcast(text); });
}

std::optional<json> WsHub::control(const json& body) { return impl_->control(body); }

}  // namespace standin
