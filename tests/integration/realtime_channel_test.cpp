// The realtime channel against the stand-in over loopback: the back-off with a clock that moves
// only when the client sleeps, the session's order, the server's misbehaviour, and the session
// changes that must end a connection.
#include "application/realtime/effects.hpp"
#include "helpers/local_db.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/realtime/client.hpp"
#include "infrastructure/sync/smart_sync_manager.hpp"
#include "support/time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace cvv::test {
namespace {

using namespace std::chrono_literals;
using realtime::WebSocketClient;

// Disabled: under AddressSanitizer a connection's coroutine frame is freed by the wrong
// deallocator (bad-free in Asio's awaitable frame) as soon as the first connection opens; the
// cases run again once the connection is no longer built on coroutines.
class RealtimeChannel : public SignedInClient {
 protected:
  void TearDown() override { stop(); }

  std::string ws_url() const {
    std::string u = server_->url();
    return "ws" + u.substr(4) + "/ws";
  }

  realtime::ClientDeps deps(Clock* clock = nullptr) {
    return {svc_.s.tokens, svc_.s.smart_sync, &svc_.host, clock,
            [this](const realtime::WebSocketMessage& m) { application::realtime::process_message(svc_.s, m); }};
  }

  void start(std::string url, Clock* clock = nullptr, realtime::ClientSettings settings = {}) {
    client_ =
        std::make_shared<WebSocketClient>(std::move(url), svc_.tokens().get_access_token(), deps(clock), settings);
    svc_.s.realtime = client_;
    loop_ = std::thread([c = client_] { c->start(); });
  }
  void stop() {
    if (client_) client_->stop();
    if (loop_.joinable()) loop_.join();
    svc_.s.realtime.reset();
  }

  // The status events so far: (connected, time).
  std::vector<std::pair<bool, time::SysTime>> statuses() const {
    std::vector<std::pair<bool, time::SysTime>> out;
    for (const auto& [name, payload] : svc_.host.events())
      if (name == "websocket:status-changed")
        out.emplace_back(payload["connected"].get<bool>(),
                         *time::parse_rfc3339(payload["timestamp"].get<std::string>()));
    return out;
  }
  std::vector<json::Json> messages(const std::string& type = {}) const {
    std::vector<json::Json> out;
    for (const auto& [name, payload] : svc_.host.events())
      if (name == "websocket:message" && (type.empty() || payload["type"] == type)) out.push_back(payload);
    return out;
  }
  static bool eventually(const std::function<bool()>& ok, std::chrono::milliseconds within = 10s) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
      if (ok()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return ok();
  }
  json::Json ws(const json::Json& control) { return server_->control(control)["data"]; }
  long open_connections() { return ws({{"action", "ws_counts"}})["open"].get<long>(); }

  std::shared_ptr<WebSocketClient> client_;
  std::thread loop_;
};

std::vector<long> seconds_between_failures(const std::vector<std::pair<bool, time::SysTime>>& events) {
  std::vector<long> out;
  std::optional<time::SysTime> last;
  for (const auto& [connected, at] : events) {
    if (connected) continue;
    if (last) out.push_back(std::chrono::duration_cast<std::chrono::seconds>(at - *last).count());
    last = at;
  }
  return out;
}

TEST_F(RealtimeChannel, DISABLED_UnreachableServerBacksOffGivesUpAndStartsOverWhenOnline) {
  ManualClock clock;
  // A closed port refuses at once; the configured query is not sent.
  start("ws://127.0.0.1:1/ws?x=1", &clock);
  ASSERT_TRUE(eventually([&] { return statuses().size() >= 11; }));
  ASSERT_TRUE(eventually([&] { return client_->status().error == "Max reconnection attempts"; }));
  std::this_thread::sleep_for(300ms);
  auto events = statuses();
  ASSERT_EQ(events.size(), 11u);
  for (const auto& e : events) EXPECT_FALSE(e.first);
  EXPECT_EQ(seconds_between_failures(events), (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60, 60, 60}));
  EXPECT_TRUE(logs_.contains("[WebSocket] Max reconnection attempts reached. Giving up."));
  EXPECT_TRUE(logs_.contains("[WebSocket] Connecting to ws://127.0.0.1:1/ws..."));
  EXPECT_FALSE(logs_.contains("token="));

  client_->network_online();
  ASSERT_TRUE(eventually([&] { return statuses().size() >= 13; }));
  EXPECT_EQ(seconds_between_failures(statuses())[11], 2);
}

TEST_F(RealtimeChannel, DISABLED_AcceptThenCloseWaitsTwoSecondsEachTime) {
  ManualClock clock;
  ws({{"action", "ws_close_after_handshake"}, {"count", 4}});
  start(ws_url() + "?x=1", &clock);
  ASSERT_TRUE(eventually([&] {
    return ws({{"action", "ws_counts"}})["handshakes"].get<long>() >= 5 && open_connections() == 1;
  }));
  auto events = statuses();
  EXPECT_EQ(seconds_between_failures(events), (std::vector<long>{2, 2, 2}));
  EXPECT_LE(client_->attempts(), 1u);
  EXPECT_TRUE(events.back().first);
}

TEST_F(RealtimeChannel, DISABLED_GatesWaitWithoutCountingAttempts) {
  struct Gate {
    const char* name;
    std::function<void()> arrange;
    long seconds;
    const char* line;  // the gate's log line, once per pass
  };
  const std::vector<Gate> gates = {
      {"not signed in", [&] { (void)svc_.session().remove({"current_user_id"}); }, 30, "User not logged in"},
      {"no token", [&] { (void)svc_.session().remove({"access_token"}); }, 5, "no token available"},
      {"offline token", [&] { ASSERT_TRUE(svc_.tokens().save_token("access_token", "OFFLINE")); }, 30, nullptr},
      {"not a JWT", [&] { ASSERT_TRUE(svc_.tokens().save_token("access_token", "abc")); }, 10,
       "Token expired (0 seconds ago)"},
  };
  for (const auto& g : gates) {
    SCOPED_TRACE(g.name);
    sign_in_as("owner");
    g.arrange();
    svc_.host.clear_events();
    logs_.clear();
    ManualClock clock;
    const auto t0 = clock.now();
    start(ws_url(), &clock);
    ASSERT_TRUE(eventually([&] { return clock.now() - t0 >= std::chrono::seconds(g.seconds * 3); }));
    stop();
    const auto elapsed = clock.now() - t0;
    if (g.line) {
      long passes = 0;
      for (const auto& l : logs_.lines()) passes += l.find(g.line) != std::string::npos;
      EXPECT_GT(elapsed, std::chrono::seconds(g.seconds * (passes - 1)));
      EXPECT_LE(elapsed, std::chrono::seconds(g.seconds * passes));
    }
    EXPECT_TRUE(statuses().empty());
    EXPECT_EQ(client_->attempts(), 0u);
    EXPECT_FALSE(logs_.contains("Connecting to"));
  }
}

TEST_F(RealtimeChannel, DISABLED_SessionSubscribesPingsAndPassesMessagesOn) {
  ManualClock clock{time::parse_rfc3339("2026-03-04T05:06:07Z").value()};
  start(ws_url(), &clock, {.ping_interval = 400ms});
  ASSERT_TRUE(eventually([&] { return !statuses().empty() && !messages("user:presence_list").empty(); }));
  EXPECT_TRUE(statuses()[0].first);
  EXPECT_TRUE(svc_.s.smart_sync->websocket_connected());
  ASSERT_TRUE(eventually([&] { return messages("system:pong").size() >= 1; }));
  const auto received = ws({{"action", "ws_counts"}})["received"];
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[0], R"({"type":"subscribe","channels":["kas","nota","reflas","user"]})");
  EXPECT_EQ(received[1], R"({"type":"ping","timestamp":"2026-03-04T05:06:07+00:00"})");
  EXPECT_TRUE(logs_.contains(R"([WebSocket] Subscribed to channels: ["kas", "nota", "reflas", "user"])"));

  // Either form, camelCase keys: one event each, in the snake_case form.
  ws({{"action", "ws_push"},
      {"frame",
       R"({"event":"reflas:updated","data":{"reflasId":"r1","noReflas":"R","changes":{"b":1,"a":2},"userId":"u","username":"x"}})"}});
  ws({{"action", "ws_push"}, {"frame", R"({"type":"nota:mystery","data":{}})"}});
  ws({{"action", "ws_push"}, {"frame", R"({"type":"system:error","data":{"code":"E1","message":"m"}})"}});
  ASSERT_TRUE(eventually([&] { return messages("system:error").size() == 1; }));
  auto updated = messages("reflas:updated");
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0]["data"]["reflas_id"], "r1");
  EXPECT_EQ(updated[0]["data"]["changes"], (json::Json{{"a", 2}, {"b", 1}}));
  EXPECT_TRUE(messages("nota:mystery").empty());
  EXPECT_TRUE(logs_.contains("Failed to parse message (missing event/data)"));
}

TEST_F(RealtimeChannel, DISABLED_MisbehavingServerNeverBreaksTheClient) {
  realtime::ClientSettings fast{.connect_timeout = 800ms, .idle_timeout = 1500ms, .ping_interval = 30s};
  start(ws_url(), nullptr, fast);
  ASSERT_TRUE(eventually([&] { return open_connections() == 1; }));

  // Garbage of every kind: dropped, the connection stays.
  for (json::Json push : {json::Json{{"frame", "not json"}}, json::Json{{"frame", R"({"type":"x:y","data":{}})"}},
                          json::Json{{"frame", R"({"type":"system:ping","data":{"timestamp":"a","timestamp":"b"}})"}},
                          json::Json{{"binary", "\x01\x02"}}, json::Json{{"ping", true}}}) {
    push["action"] = "ws_push";
    ws(push);
  }
  ws({{"action", "ws_push"}, {"frame", R"({"type":"system:connected","data":{"client_id":"c1","server_time":"t"}})"}});
  ASSERT_TRUE(eventually([&] { return messages("system:connected").size() == 1; }));
  EXPECT_EQ(ws({{"action", "ws_counts"}})["handshakes"], 1);
  EXPECT_TRUE(logs_.contains("[WebSocket] Received ping"));

  // A frame over the limit ends the connection; a dropped TCP connection too; each comes back.
  const auto handshakes = [&] { return ws({{"action", "ws_counts"}})["handshakes"].get<long>(); };
  ws({{"action", "ws_push"}, {"frame", std::string(1100 * 1024, 'x')}});
  ASSERT_TRUE(eventually([&] { return handshakes() == 2 && open_connections() == 1; }));
  ws({{"action", "ws_drop"}});
  ASSERT_TRUE(eventually([&] { return handshakes() == 3 && open_connections() == 1; }));

  // A server that answers no handshake, or no pings, is left.
  ws({{"action", "ws_stall"}, {"mode", "handshake"}});
  ws({{"action", "ws_stall"}, {"mode", "silent"}});
  ws({{"action", "ws_refuse_next"}});
  ws({{"action", "ws_drop"}});
  ASSERT_TRUE(eventually([&] { return handshakes() == 5 && open_connections() == 1; }, 30s));
  EXPECT_TRUE(logs_.contains("Connection error"));

  // Each message once, whatever happened before.
  ws({{"action", "ws_push"}, {"frame", R"({"type":"system:connected","data":{"client_id":"c2","server_time":"t"}})"}});
  ASSERT_TRUE(eventually([&] { return messages("system:connected").size() == 2; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(messages("system:connected").size(), 2u);
  EXPECT_EQ(open_connections(), 1);
}

TEST_F(RealtimeChannel, DISABLED_LogoutClosesTheSocketAndAnotherUsersApprovalReachesTheLocalRow) {
  start(ws_url());
  ASSERT_TRUE(eventually([&] { return open_connections() == 1; }));
  auto out = call(dispatcher_, "logout", "{}");
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_TRUE(eventually([&] { return open_connections() == 0; }, 1s));
  EXPECT_FALSE(svc_.s.smart_sync->websocket_connected());

  sign_in_as("owner");
  ASSERT_TRUE(eventually([&] { return open_connections() == 1; }));

  // Another user approves a nota on the server; this device's copy follows without a sync.
  seed("notas", json::Json::array({{{"id", "nota-rt-1"},
                                    {"noNota", "N-RT-1"},
                                    {"status", "draft"},
                                    {"createdBy", "someone-else"},
                                    {"requiredApprovals", 2}}}));
  auto saved = db::db_save_to_table_internal(svc_.store(), "notas", {{"id", "nota-rt-1"}, {"status", "draft"}}, true);
  ASSERT_TRUE(saved) << saved.error();
  api::HttpRequest login;
  login.method = "POST";
  login.url = server_->url() + "/auth/login";
  login.headers = {{"Content-Type", "application/json"}};
  login.body = json::Json{{"username", "admin"}, {"password", Standin::kPassword}}.dump();
  auto curl = api::make_curl_transport();
  auto in = curl->send(login);
  ASSERT_TRUE(in && in->status == 200);
  const auto token = json::Json::parse(in->body)["data"]["accessToken"].get<std::string>();
  api::HttpRequest approve;
  approve.method = "POST";
  approve.url = server_->url() + "/notas/nota-rt-1/approve";
  approve.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}};
  approve.body = "{}";
  auto done = curl->send(approve);
  ASSERT_TRUE(done && done->status == 200) << (done ? done->body : done.error().message);
  ASSERT_TRUE(eventually([&] {
    auto rows = select_ok(svc_.store(), "SELECT status FROM notas WHERE id = 'nota-rt-1'");
    return !rows.empty() && rows[0]["status"] == "validasi_1";
  }));
  ASSERT_EQ(messages("nota:approved").size(), 1u);
  EXPECT_EQ(messages("nota:approved")[0]["data"]["approver_username"], "Admin Kantor");
}

}  // namespace
}  // namespace cvv::test
