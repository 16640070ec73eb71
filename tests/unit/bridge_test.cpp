// The loopback bridge under hostile peers: the real BridgeHost on 127.0.0.1, reached with raw
// sockets so that every byte on the wire is the test's choice. Time-outs and caps are shortened
// through the settings; the production defaults are the same code path.
#include "bridge/test_controls.hpp"
#include "commands/dispatcher.hpp"
#include "shell/bridge/bridge_host.hpp"
#include "shell/router.hpp"
#include "support/runtime.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace cvv;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A bridge serving on its own thread, with a router for /__ipc.
class Bridge {
 public:
  explicit Bridge(shell::BridgeSettings settings = {})
      : host_("127.0.0.1:0", settings), dispatcher_(runtime(), services_), router_(host_, dispatcher_, runtime()) {
    router_.register_builtin_plugins();
    host_.set_router(&router_);
    thread_ = std::thread([this] { host_.run(); });
  }
  ~Bridge() {
    host_.exit_process(0);
    thread_.join();
  }
  shell::BridgeHost& host() { return host_; }
  unsigned short port() const { return host_.port(); }
  std::string authority() const { return "127.0.0.1:" + std::to_string(host_.port()); }
  const std::string& secret() const { return host_.secret(); }

 private:
  shell::BridgeHost host_;
  Services services_;
  commands::Dispatcher dispatcher_;
  shell::IpcRouter router_;
  std::thread thread_;
};

// A blocking client socket: bytes out as given, everything the bridge sends back until it closes.
class Raw {
 public:
  explicit Raw(unsigned short port, int receive_buffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Raw() { close(); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool connected() const { return connected_; }

  // False once the bridge has gone (reset or closed).
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(std::size_t(n));
    }
    return true;
  }

  // What arrives until the bridge closes, or `limit` passes (then closed_ stays false).
  std::string read_all(std::chrono::milliseconds limit) {
    std::string out;
    auto end = Clock::now() + limit;
    while (receive_some(end, out)) {
    }
    return out;
  }

  // Reads until `needle` has arrived (or the bridge closes, or `limit` passes).
  std::string read_until(std::string_view needle, std::chrono::milliseconds limit) {
    std::string out;
    auto end = Clock::now() + limit;
    std::size_t from = 0;  // only the new bytes are searched: answers can be megabytes
    while (out.find(needle, from) == std::string::npos) {
      from = out.size() < needle.size() ? 0 : out.size() - needle.size() + 1;
      if (!receive_some(end, out)) break;
    }
    return out;
  }

  // Waits for bytes until `end` and appends them; false once the time is up or the bridge closed.
  bool receive_some(Clock::time_point end, std::string& out) {
    while (true) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, int(left)) <= 0) continue;
      char buf[16384];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        return false;
      }
      out.append(buf, std::size_t(n));
      return true;
    }
  }

  bool closed_by_bridge() const { return closed_; }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

int status_of(const std::string& answer) {
  if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

std::string ipc_body(std::size_t pad = 0) {
  return R"({"cmd":"plugin:app|name","args":{"pad":")" + std::string(pad, 'x') + R"("},"label":"main"})";
}

std::string post_ipc(const Bridge& b, const std::string& body, std::string_view extra = "") {
  return "POST /__ipc HTTP/1.1\r\nHost: " + b.authority() + "\r\nX-Bridge-Secret: " + b.secret() +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         std::string(extra) + "Connection: close\r\n\r\n" + body;
}

std::string get(const Bridge& b, std::string_view target, std::string_view extra = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: " + b.authority() + "\r\nX-Bridge-Secret: " + b.secret() +
         "\r\n" + std::string(extra) + "Connection: close\r\n\r\n";
}

// Polls until `done` holds or `limit` passes.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

// Every request here ends with "Connection: close", so the limit is only a guard against a hang.
std::string exchange(unsigned short port, const std::string& request, std::chrono::milliseconds limit = 60s) {
  Raw c(port);
  c.send(request);
  return c.read_all(limit);
}

TEST(Bridge, TestRoutesExistOnlyWhenTheSettingsAskForThem) {
  for (bool controls : {false, true}) {
    shell::BridgeSettings s;
    s.test_controls = controls ? &shell::answer_test_control : nullptr;
    Bridge b(s);
    std::string dialog = "POST /__test/dialog HTTP/1.1\r\nHost: " + b.authority() +
                         "\r\nX-Bridge-Secret: " + b.secret() +
                         "\r\nContent-Length: 14\r\nConnection: close\r\n\r\n{\"answer\":\"/\"}";
    EXPECT_EQ(status_of(exchange(b.port(), dialog)), controls ? 200 : 404) << controls;
    EXPECT_EQ(status_of(exchange(b.port(), get(b, "/__test/state"))), controls ? 200 : 404) << controls;
    EXPECT_EQ(status_of(exchange(b.port(), get(b, "/__test/clipboard"))), 404) << controls;
    // What a dialog answers is set only through the test route.
    auto picked = b.host().show_dialog({.kind = "open"});
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, controls ? json::Json("/") : json::Json(nullptr)) << controls;
  }
}

TEST(Bridge, TheEnvironmentTurnsTheTestRoutesOn) {
  ::unsetenv("CV_VARLO_BRIDGE_TEST_CONTROLS");
  EXPECT_EQ(shell::test_bridge_settings().test_controls, nullptr);
  ::setenv("CV_VARLO_BRIDGE_TEST_CONTROLS", "0", 1);
  EXPECT_EQ(shell::test_bridge_settings().test_controls, nullptr);
  ::setenv("CV_VARLO_BRIDGE_TEST_CONTROLS", "1", 1);
  EXPECT_NE(shell::test_bridge_settings().test_controls, nullptr);
  ::unsetenv("CV_VARLO_BRIDGE_TEST_CONTROLS");
}

// Refusals are decided on the header: the body of a refused request is never waited for.
TEST(Bridge, RefusesOnTheHeaderBeforeAnyBody) {
  Bridge b;  // production limits
  std::string host = "Host: " + b.authority() + "\r\n";
  std::string secret = "X-Bridge-Secret: " + b.secret() + "\r\n";
  struct Case {
    const char* name;
    std::string head;
    int status;
  };
  const Case cases[] = {
      {"wrong secret, 200 MB announced",
       "POST /__ipc HTTP/1.1\r\n" + host + "X-Bridge-Secret: nope\r\nContent-Length: 200000000\r\n\r\n", 403},
      {"no secret, chunked", "POST /__ipc HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 403},
      {"foreign Host", "POST /__ipc HTTP/1.1\r\nHost: evil.example\r\n" + secret + "Content-Length: 200000000\r\n\r\n",
       403},
      {"no Host", "POST /__ipc HTTP/1.1\r\n" + secret + "Content-Length: 10\r\n\r\n", 403},
      {"two Hosts", "GET / HTTP/1.1\r\n" + host + host + secret + "\r\n", 403},
      {"a foreign Host after ours", "GET / HTTP/1.1\r\n" + host + "Host: evil.example\r\n" + secret + "\r\n", 403},
      {"two Origins",
       "GET / HTTP/1.1\r\n" + host + secret + "Origin: http://" + b.authority() +
           "\r\nOrigin: http://evil.example\r\n\r\n",
       403},
      {"foreign Origin",
       "GET /__events?label=main HTTP/1.1\r\n" + host + secret + "Origin: http://evil.example\r\n\r\n", 403},
      {"body over the cap", "POST /__ipc HTTP/1.1\r\n" + host + secret + "Content-Length: 16777217\r\n\r\n", 413},
  };
  for (const auto& c : cases) {
    Raw raw(b.port());
    ASSERT_TRUE(raw.send(c.head)) << c.name;
    // The bridge answers and closes: the wait ends there, the limit is only a guard.
    std::string answer = raw.read_all(60s);
    EXPECT_EQ(status_of(answer), c.status) << c.name << ": " << answer.substr(0, 80);
    EXPECT_TRUE(raw.closed_by_bridge()) << c.name;
  }
  // A body just under the cap is served.
  std::string answer = exchange(b.port(), post_ipc(b, ipc_body(1024 * 1024)));
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_NE(answer.find(R"({"ok":true,"value":"cv-varlo"})"), std::string::npos) << answer.substr(0, 200);
}

// Idle sockets of another local program, more than the cap, do not lock the page out: the
// oldest stranger makes room for each newcomer, and a peer that never sends a header is cut
// long before the ordinary time-out.
TEST(Bridge, IdleStrangersCannotFillTheSlots) {
  shell::BridgeSettings s;
  s.max_connections = 8;
  s.io_timeout = 600'000ms;
  s.first_header_timeout = 1'000ms;
  Bridge b(s);
  std::vector<std::unique_ptr<Raw>> idle;
  for (int i = 0; i < 20; ++i) idle.push_back(std::make_unique<Raw>(b.port()));
  std::string answer = exchange(b.port(), post_ipc(b, ipc_body()));
  EXPECT_NE(answer.find(R"({"ok":true,"value":"cv-varlo"})"), std::string::npos) << answer.substr(0, 200);
  // The last stranger is closed by its own header deadline, well inside the ten minutes.
  EXPECT_EQ(idle.back()->read_all(60s), "");
  EXPECT_TRUE(idle.back()->closed_by_bridge());
  // A page that was let in keeps its connection: it is no stranger.
  Raw page(b.port());
  ASSERT_TRUE(page.send(get(b, "/__events?label=main")));
  EXPECT_NE(page.read_until(": connected", 60s).find(": connected"), std::string::npos);
  std::vector<std::unique_ptr<Raw>> more;
  for (int i = 0; i < 20; ++i) more.push_back(std::make_unique<Raw>(b.port()));
  ASSERT_TRUE(eventually([&] { return b.host().stats().streams == 1; }));
  // The stream is registered just after its head is written: emitted until it arrives.
  std::string got;
  for (int i = 0; i < 600 && got.find("still-here") == std::string::npos; ++i) {
    b.host().emit("still-here", json::Json(1));
    got += page.read_until("still-here", 100ms);
  }
  EXPECT_NE(got.find("still-here"), std::string::npos);
  EXPECT_FALSE(page.closed_by_bridge());
}

TEST(Bridge, IdleAndSlowPeersAreCutButEventStreamsStay) {
  shell::BridgeSettings s;
  s.io_timeout = 600ms;
  Bridge b(s);

  // Half a header, then nothing.
  Raw half(b.port());
  half.send("GET / HTTP/1.1\r\nHost: " + b.authority() + "\r\n");
  // One byte at a time, never finishing: the whole header has one deadline.
  Raw trickle(b.port());
  std::string slow = get(b, "/");
  auto start = Clock::now();
  for (char ch : slow.substr(0, slow.size() - 2)) {
    if (!trickle.send(std::string_view(&ch, 1))) break;
    std::this_thread::sleep_for(40ms);
    if (Clock::now() - start > 3s) break;
  }
  EXPECT_EQ(trickle.read_all(2s), "");
  EXPECT_TRUE(trickle.closed_by_bridge());
  EXPECT_EQ(half.read_all(2s), "");
  EXPECT_TRUE(half.closed_by_bridge());

  // A body that stops half way.
  Raw body(b.port());
  std::string whole = post_ipc(b, ipc_body(100));
  body.send(whole.substr(0, whole.find("\r\n\r\n") + 4 + 20));
  EXPECT_EQ(body.read_all(2s), "");
  EXPECT_TRUE(body.closed_by_bridge());

  // A keep-alive connection that goes quiet after its answer.
  Raw idle(b.port());
  idle.send("GET / HTTP/1.1\r\nHost: " + b.authority() + "\r\nX-Bridge-Secret: " + b.secret() + "\r\n\r\n");
  EXPECT_EQ(status_of(idle.read_all(2s)), 200);
  EXPECT_TRUE(idle.closed_by_bridge());

  // An event stream outlives the time-out.
  Raw events(b.port());
  events.send(get(b, "/__events?label=main"));
  EXPECT_NE(events.read_until(": connected", 2s).find(": connected"), std::string::npos);
  std::this_thread::sleep_for(1500ms);
  b.host().emit("still-here", json::Json{{"n", 1}});
  std::string got = events.read_until("still-here", 2s);
  EXPECT_NE(got.find(R"("event":"still-here")"), std::string::npos) << got;
  EXPECT_FALSE(events.closed_by_bridge());
}

TEST(Bridge, ConnectionsBeyondTheCapAreClosed) {
  shell::BridgeSettings s;
  s.max_connections = 8;
  Bridge b(s);
  std::vector<std::unique_ptr<Raw>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(std::make_unique<Raw>(b.port()));
    // Each was let in (its header carries the secret) and holds its connection, its body due.
    held.back()->send("POST /__ipc HTTP/1.1\r\nHost: " + b.authority() + "\r\nX-Bridge-Secret: " + b.secret() +
                      "\r\nContent-Length: 100\r\n\r\n");
  }
  ASSERT_TRUE(eventually([&] {
    auto st = b.host().stats();
    return st.connections == 8 && st.strangers == 0;
  })) << b.host().stats().connections;
  Raw extra(b.port());
  EXPECT_EQ(extra.read_all(60s), "");
  EXPECT_TRUE(extra.closed_by_bridge());
  for (int i = 0; i < 3; ++i) held[std::size_t(i)]->close();
  ASSERT_TRUE(eventually([&] { return b.host().stats().connections == 5; })) << b.host().stats().connections;
  EXPECT_EQ(status_of(exchange(b.port(), get(b, "/"))), 200);
  held.clear();
  EXPECT_TRUE(eventually([&] { return b.host().stats().connections == 0; })) << b.host().stats().connections;
}

// A reader that stops reading is let go once it is far behind; one that leaves while behind
// leaves nothing queued behind it.
TEST(Bridge, StalledEventReadersAreReleased) {
  Bridge b;  // the production cap, 8 MB
  const json::Json big(std::string(256 * 1024, 'e'));

  auto open_stalled = [&] {
    auto r = std::make_unique<Raw>(b.port(), 4096);
    r->send(get(b, "/__events?label=main"));
    return r;
  };
  auto stalled = open_stalled();
  ASSERT_TRUE(eventually([&] { return b.host().stats().streams == 1; }));
  // 24 MB: far more than the kernel's buffers (4 MB at most) and the cap hold.
  for (int i = 0; i < 96; ++i) b.host().emit("big", big);
  EXPECT_TRUE(eventually(
      [&] {
        auto st = b.host().stats();
        return st.streams == 0 && st.queued_bytes == 0;
      },
      120s))
      << b.host().stats().streams << " " << b.host().stats().queued_bytes;
  stalled.reset();

  // Behind, but under the cap, and then gone.
  auto leaving = open_stalled();
  ASSERT_TRUE(eventually([&] { return b.host().stats().streams == 1; }));
  // 6 MB: more than the kernel's buffers hold, less than the cap.
  for (int i = 0; i < 24; ++i) b.host().emit("big", big);
  ASSERT_TRUE(eventually([&] { return b.host().stats().queued_bytes > 0; }, 120s));
  leaving.reset();
  EXPECT_TRUE(eventually(
      [&] {
        auto st = b.host().stats();
        return st.streams == 0 && st.queued_bytes == 0 && st.connections == 0;
      },
      120s))
      << b.host().stats().streams << " " << b.host().stats().queued_bytes;

  // A reader that keeps up gets an event larger than the cap whole.
  Raw reader(b.port());
  reader.send(get(b, "/__events?label=main"));
  ASSERT_TRUE(eventually([&] { return b.host().stats().streams == 1; }));
  b.host().emit("huge", json::Json(std::string(9 * 1024 * 1024, 'h')));
  std::string got = reader.read_until("h\"}\n\n", 120s);
  EXPECT_NE(got.find(R"("event":"huge")"), std::string::npos);
  EXPECT_GT(got.size(), 9u * 1024 * 1024);
  EXPECT_FALSE(reader.closed_by_bridge());
}

// Hostile bytes, fixed seed: every answer is a 4xx (or a 200 where the mutation left a valid
// request) or a closed connection, and the bridge serves normally afterwards with nothing left.
TEST(Bridge, SurvivesHostileRequests) {
  shell::BridgeSettings s;
  s.io_timeout = 500ms;
  s.max_body = 64 * 1024;
  Bridge b(s);
  std::mt19937 rng(1107);
  auto pick = [&](std::size_t n) { return std::size_t(rng() % n); };

  std::vector<std::string> inputs;
  for (int i = 0; i < 40; ++i) {  // garbage
    std::string g(1 + pick(2048), '\0');
    for (auto& ch : g) ch = char(rng());
    inputs.push_back(g + "\r\n\r\n");
  }
  const std::string bases[] = {get(b, "/"), get(b, "/__events?label=main"), post_ipc(b, ipc_body(10))};
  for (int i = 0; i < 90; ++i) {  // valid requests with bytes flipped, dropped, cut or doubled
    std::string m = bases[i % 3];
    for (int k = 0, n = 1 + int(pick(4)); k < n && !m.empty(); ++k) {
      std::size_t at = pick(m.size());
      switch (pick(4)) {
        case 0: m[at] = char(rng()); break;
        case 1: m.erase(at, 1); break;
        case 2: m.resize(at); break;
        default: m.insert(at, m.substr(at, 1 + pick(16))); break;
      }
    }
    inputs.push_back(m);
  }
  std::string host = "Host: " + b.authority() + "\r\n";
  std::string secret = "X-Bridge-Secret: " + b.secret() + "\r\n";
  std::string chunk(8 * 1024, 'c');
  std::string chunked_over = "POST /__ipc HTTP/1.1\r\n" + host + secret + "Transfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 10; ++i) chunked_over += "2000\r\n" + chunk + "\r\n";
  chunked_over += "0\r\n\r\n";
  const std::string crafted[] = {
      "GET / HTTP/1.1\r\n" + host + secret + "X-Pad: " + std::string(100 * 1024, 'p') + "\r\n\r\n",
      "GET / HTTP/1.1\r\n" + host + secret + std::string(2000, 'A') + ": b\r\n" + std::string(2000, 'C') + ": d\r\n" +
          std::string(2000, 'E') + ": f\r\n" + std::string(2000, 'G') + ": h\r\n" + std::string(2000, 'I') +
          ": j\r\n\r\n",
      "GET /" + std::string(20 * 1024, 'a') + " HTTP/1.1\r\n" + host + secret + "\r\n",
      chunked_over,
      "POST /__ipc HTTP/1.1\r\n" + host + secret + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\nabc",
      "POST /__ipc HTTP/1.1\r\n" + host + secret + "Content-Length: 5\r\nContent-Length: 7\r\n\r\nabcde",
      "POST /__ipc HTTP/1.1\r\n" + host + secret + "Content-Length: -1\r\n\r\n",
      "POST /__ipc HTTP/1.1\r\n" + host + secret + "Content-Length: 99999999999999999999999\r\n\r\n",
      "POST /__ipc HTTP/1.1\r\n" + host + secret + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
      "GET / HTTP/9.9\r\n" + host + secret + "\r\n",
      std::string("GET / HTTP/1.1\r\nHo\0st: x\r\n", 26) + host + secret + "\r\n",
      "GET / HTTP/1.1\r\n" + host + "X-Bridge-Secret: " + std::string(8000, 's') + "\r\n\r\n",
      "GET /?secret=%zz%00 HTTP/1.1\r\n" + host + "\r\n",
      "GET / HTTP/1.1\r\n" + host + "Cookie: cvv_bridge=; cvv_bridge=" + b.secret().substr(1) + "\r\n\r\n",
      "\r\n\r\n\r\n\r\n",
      std::string(10000, '\n'),
      "GET / HTTP/1.1\r\n" + host + secret + "X-Fold: a\r\n folded\r\n\r\n",
      "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n",
      post_ipc(b, std::string(60 * 1024, '[')),
      post_ipc(b, "{\"cmd\":\"plugin:event|emit\",\"args\":{\"event\":\"__cvv:close\"}}"),
  };
  inputs.insert(inputs.end(), std::begin(crafted), std::end(crafted));

  // Sent all at once, so the time-outs run side by side (their time: bench/bridge_bench.cpp); in
  // batches under the connection cap.
  for (std::size_t at = 0; at < inputs.size(); at += 32) {
    std::vector<std::unique_ptr<Raw>> conns;
    for (std::size_t i = at; i < std::min(inputs.size(), at + 32); ++i) {
      conns.push_back(std::make_unique<Raw>(b.port()));
      conns.back()->send(inputs[i]);
    }
    for (std::size_t i = 0; i < conns.size(); ++i) {
      std::string answer = conns[i]->read_until(": connected\n\n", 30s);
      int status = status_of(answer);
      bool ok = answer.empty() || status == 200 || (status >= 400 && status < 500);
      EXPECT_TRUE(ok) << "input " << at + i << ": " << answer.substr(0, 80);
      // Event streams stay open; everything else ends.
      if (!answer.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream")) {
        EXPECT_TRUE(conns[i]->closed_by_bridge()) << "input " << at + i;
      }
    }
  }

  EXPECT_TRUE(eventually([&] {
    auto st = b.host().stats();
    return st.connections == 0 && st.streams == 0 && st.queued_bytes == 0;
  })) << b.host().stats().connections;
  std::string after = exchange(b.port(), post_ipc(b, ipc_body()));
  EXPECT_NE(after.find(R"({"ok":true,"value":"cv-varlo"})"), std::string::npos) << after;
}

}  // namespace
