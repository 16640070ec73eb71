// The realtime channel against the stand-in over loopback: the back-off with a clock that moves
// only when the client sleeps, the session's order, the server's misbehaviour, and the session
// changes that must end a connection.
#include "application/realtime/effects.hpp"
#include "helpers/local_db.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/api/transport.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/realtime/client.hpp"
#include "infrastructure/sync/smart_sync_manager.hpp"
#include "support/log_fold.hpp"
#include "support/time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <span>
#include <thread>

namespace cvv::test {
namespace {

using namespace std::chrono_literals;
using realtime::WebSocketClient;

// Runs the real client on a thread of its own and watches it from two sides: the events it emits
// to the host, and the connections the server counts. `start` and `stop` frame the thread's life,
// and `eventually` bridges the gap between the threads, since nothing here happens at a fixed
// moment.
class RealtimeChannel : public SignedInClient {
 protected:
  // The client works on objects the fixture owns, so its thread has to end before they go.
  // Destroying a thread that is still joinable would also terminate the process.
  void TearDown() override { stop(); }

  std::string ws_url() const {
    std::string u = server_->url();
    return "ws" + u.substr(4) + "/ws";
  }

  // Messages go to the application's own processing, so the tests see its effects on the local
  // tables too. The callback holds `this`, which means the fixture must outlive the client.
  realtime::ClientDeps deps(Clock* clock = nullptr) {
    return {svc_.s.tokens, svc_.s.smart_sync, &svc_.host, clock,
            [this](std::span<const realtime::WebSocketMessage> batch) {
              application::realtime::process_messages(svc_.s, batch);
            }};
  }

  // The previous loop must have been stopped, because assigning to a running thread terminates the
  // process. The client is published in the services before its thread starts, so commands such as
  // logout can find it from the beginning.
  void start(std::string url, Clock* clock = nullptr, realtime::ClientSettings settings = {}) {
    client_ =
        std::make_shared<WebSocketClient>(std::move(url), svc_.tokens().get_access_token(), deps(clock), settings);
    svc_.s.realtime = client_;
    // The thread owns a share of the client, which therefore lives as long as its loop does.
    loop_ = std::thread([c = client_] { c->start(); });
  }
  // May be called repeatedly: a test stops early and `TearDown` stops again. The client is asked
  // to end before the join, which would otherwise wait forever. `client_` itself is kept, so its
  // counters can still be read.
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
  // Polls every 20 ms in real time, whatever clock the client uses, and looks one last time after
  // the deadline so that a slow machine gets a final chance.
  static bool eventually(const std::function<bool()>& ok, std::chrono::milliseconds within = 10s) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
      if (ok()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return ok();
  }
  json::Json ws(const json::Json& control) { return server_->control(control)["data"]; }
  // Another user's device, over REST: the answer's `data`, or null when it was refused.
  json::Json other_device(const std::string& method, const std::string& path, const json::Json& body = {}) {
    // Uses a transport and login of its own. This device's session stays untouched, and the call
    // gets through even while `go_offline` has cut the fixture's transport.
    auto curl = api::make_curl_transport();
    api::HttpRequest login;
    login.method = "POST";
    login.url = server_->url() + "/auth/login";
    login.headers = {{"Content-Type", "application/json"}};
    login.body = json::Json{{"username", "admin"}, {"password", Standin::kPassword}}.dump();
    auto in = curl->send(login);
    if (!in || in->status != 200) return nullptr;
    api::HttpRequest r;
    r.method = method;
    r.url = server_->url() + path;
    r.headers = {{"Content-Type", "application/json"},
                 {"Authorization", "Bearer " + json::Json::parse(in->body)["data"]["accessToken"].get<std::string>()}};
    // A POST without a body still sends an empty JSON object; a GET sends nothing.
    if (method != "GET") r.body = body.is_null() ? "{}" : body.dump();
    auto out = curl->send(r);
    if (!out || out->status != 200) return nullptr;
    return json::Json::parse(out->body)["data"];
  }
  // Null when the row isn't there, so a poll for a status just keeps waiting.
  json::Json local_nota(const std::string& id) {
    auto rows = select_ok(svc_.store(), "SELECT * FROM notas WHERE id = ?", {json::Json(id)});
    return rows.empty() ? json::Json() : rows[0];
  }
  void go_offline(bool offline) {
    transport_->down_ = offline;
    (void)svc_.network().check_and_update();
  }
  // As the server sees it, which may run slightly ahead of the client's own state.
  long open_connections() { return ws({{"action", "ws_counts"}})["open"].get<long>(); }

  // Declared after a test's own clock: the client's loop ends before the clock it sleeps on goes,
  // also when an assertion ends the test early.
  struct StopsFirst {
    RealtimeChannel& t;
    ~StopsFirst() { t.stop(); }
  };

  std::shared_ptr<WebSocketClient> client_;
  std::thread loop_;
};

// Connected events are skipped but don't restart the count, so a gap can span a success. Failures
// at 0, 2 and 6 seconds give 2 and 4; n failures give n - 1 gaps.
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

TEST_F(RealtimeChannel, UnreachableServerBacksOffGivesUpAndStartsOverWhenOnline) {
  ManualClock clock;
  StopsFirst stops_first{*this};
  // A closed port refuses at once; the configured query is not sent.
  start("ws://127.0.0.1:1/ws?x=1", &clock);
  // One first failure and ten retries.
  ASSERT_TRUE(eventually([&] { return statuses().size() >= 11; }));
  ASSERT_TRUE(eventually([&] { return client_->status().error == "Max reconnection attempts"; }));
  // Waits in real time for a twelfth event. Since simulated sleeps cost next to nothing, a client
  // that hadn't given up would show one by now.
  std::this_thread::sleep_for(300ms);
  auto events = statuses();
  ASSERT_EQ(events.size(), 11u);
  for (const auto& e : events) EXPECT_FALSE(e.first);
  // The delay doubles from 2 seconds and is capped: 64 would follow 32, but 60 is the most.
  EXPECT_EQ(seconds_between_failures(events), (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60, 60, 60}));
  EXPECT_TRUE(logs_.contains("[WebSocket] Max reconnection attempts reached. Giving up."));
  // The logged address has lost its query, and the token must not appear in the log either.
  EXPECT_TRUE(logs_.contains("[WebSocket] Connecting to ws://127.0.0.1:1/ws..."));
  EXPECT_FALSE(logs_.contains("token="));

  client_->network_online();
  ASSERT_TRUE(eventually([&] { return statuses().size() >= 13; }));
  // Thirteen failures have twelve gaps. Index 10 spans the pause before the network returned;
  // index 11 is the first delay of the new series, back at 2 seconds.
  EXPECT_EQ(seconds_between_failures(statuses())[11], 2);
}

TEST_F(RealtimeChannel, AcceptThenCloseWaitsTwoSecondsEachTime) {
  ManualClock clock;
  StopsFirst stops_first{*this};
  // The first four connections are accepted and closed at once, so the fifth is the one that
  // stays.
  ws({{"action", "ws_close_after_handshake"}, {"count", 4}});
  start(ws_url() + "?x=1", &clock);
  ASSERT_TRUE(eventually([&] {
    return ws({{"action", "ws_counts"}})["handshakes"].get<long>() >= 5 && open_connections() == 1;
  }));
  auto events = statuses();
  // Four closings make three gaps. They don't grow, because a completed handshake resets the
  // back-off even when the connection dies right after it.
  EXPECT_EQ(seconds_between_failures(events), (std::vector<long>{2, 2, 2}));
  EXPECT_LE(client_->attempts(), 1u);
  EXPECT_TRUE(events.back().first);
}

TEST_F(RealtimeChannel, GatesWaitWithoutCountingAttempts) {
  // Every pass's line is counted: none may be folded into a count.
  struct Unfolded {
    // The largest value of the type, a threshold no count reaches. The destructor restores the
    // usual one also when an assertion leaves the test early.
    Unfolded() { log::set_fold_after(static_cast<std::size_t>(-1)); }
    ~Unfolded() { log::set_fold_after(log::kFoldAfter); }
  } unfolded;
  // `arrange` breaks one condition for connecting, and `seconds` is how long the client should
  // wait before looking again. A null `line` means the log isn't counted.
  struct Gate {
    const char* name;
    std::function<void()> arrange;
    long seconds;
    const char* line;  // the gate's log line, once per pass
  };
  // The last gate removes the refresh token as well; with it the client would renew the unreadable
  // token and connect.
  const std::vector<Gate> gates = {
      {"not signed in", [&] { (void)svc_.session().remove({"current_user_id"}); }, 30, "User not logged in"},
      {"no token", [&] { (void)svc_.session().remove({"access_token"}); }, 5, "no token available"},
      {"offline token", [&] { ASSERT_TRUE(svc_.tokens().save_token("access_token", "OFFLINE")); }, 30, nullptr},
      {"not a JWT and nothing to renew it with",
       [&] {
         ASSERT_TRUE(svc_.tokens().save_token("access_token", "abc"));
         ASSERT_TRUE(svc_.session().remove({"refresh_token"}));
       },
       10, "Token expired (0 seconds ago)"},
  };
  for (const auto& g : gates) {
    SCOPED_TRACE(g.name);
    // The gate before removed parts of the session, so each one starts from a fresh sign-in.
    sign_in_as("owner");
    g.arrange();
    // Cleared after arranging, so that traces of the sign-in aren't taken for the client's.
    svc_.host.clear_events();
    logs_.clear();
    ManualClock clock;
    StopsFirst stops_first{*this};
    const auto t0 = clock.now();
    start(ws_url(), &clock);
    ASSERT_TRUE(eventually([&] { return clock.now() - t0 >= std::chrono::seconds(g.seconds * 3); }));
    // Stopped before measuring: with the loop ended, neither the clock nor the log moves while
    // they are compared.
    stop();
    const auto elapsed = clock.now() - t0;
    if (g.line) {
      long passes = 0;
      for (const auto& l : logs_.lines()) passes += l.find(g.line) != std::string::npos;
      // One pass per interval of the simulated clock: as many passes as intervals begun, and
      // at most one more.
      const auto interval = std::chrono::seconds(g.seconds);
      // With 30-second intervals, 90 seconds elapsed mean 3 begun and allow 3 or 4 passes, as the
      // loop may have ended just before or after a look. At 95 seconds 4 are begun and exactly 4
      // are expected.
      const long whole = static_cast<long>(elapsed / interval);
      const long begun = whole + (elapsed % interval != decltype(elapsed)::zero() ? 1 : 0);
      EXPECT_GE(passes, begun);
      EXPECT_LE(passes, whole + 1);
    }
    // Waiting at a gate isn't a failed connection: no status event, no attempt counted, no
    // connection tried.
    EXPECT_TRUE(statuses().empty());
    EXPECT_EQ(client_->attempts(), 0u);
    EXPECT_FALSE(logs_.contains("Connecting to"));
  }
}

// An idle channel whose token ran out renews it itself, as any request would, and connects.
TEST_F(RealtimeChannel, AnExpiredTokenIsRenewedByTheChannelItself) {
  sign_in_as("owner");
  // Unreadable as a token, but the refresh token is still there, unlike in the gate test.
  ASSERT_TRUE(svc_.tokens().save_token("access_token", "abc"));
  StopsFirst stops_first{*this};
  start(ws_url());
  ASSERT_TRUE(eventually([&] { return !statuses().empty(); }, 60s));
  EXPECT_TRUE(statuses()[0].first);
  // The fallback makes a missing token fail the check just like an unchanged one.
  EXPECT_NE(svc_.tokens().get_access_token().value_or("abc"), "abc");
  EXPECT_TRUE(logs_.contains("Token renewed for the connection"));
}

TEST_F(RealtimeChannel, SessionSubscribesPingsAndPassesMessagesOn) {
  // A fixed start, so the timestamp inside the ping can be compared as literal text.
  ManualClock clock{time::parse_rfc3339("2026-03-04T05:06:07Z").value()};
  StopsFirst stops_first{*this};
  start(ws_url(), &clock, {.ping_interval = 400ms});
  ASSERT_TRUE(eventually([&] { return !statuses().empty() && !messages("user:presence_list").empty(); }));
  EXPECT_TRUE(statuses()[0].first);
  EXPECT_TRUE(svc_.s.smart_sync->websocket_connected());
  ASSERT_TRUE(eventually([&] { return messages("system:pong").size() >= 1; }));
  const auto received = ws({{"action", "ws_counts"}})["received"];
  ASSERT_GE(received.size(), 2u);
  // The subscription must be the first frame, ahead of any ping.
  EXPECT_EQ(received[0], R"({"type":"subscribe","channels":["kas","nota","reflas","user"]})");
  EXPECT_EQ(received[1], R"({"type":"ping","timestamp":"2026-03-04T05:06:07+00:00"})");
  EXPECT_TRUE(logs_.contains(R"([WebSocket] Subscribed to channels: ["kas", "nota", "reflas", "user"])"));

  // Either form, camelCase keys: one event each, in the snake_case form.
  ws({{"action", "ws_push"},
      {"frame",
       R"({"event":"reflas:updated","data":{"reflasId":"r1","noReflas":"R","changes":{"b":1,"a":2},"userId":"u","username":"x"}})"}});
  ws({{"action", "ws_push"}, {"frame", R"({"type":"nota:mystery","data":{}})"}});
  ws({{"action", "ws_push"}, {"frame", R"({"type":"system:error","data":{"code":"E1","message":"m"}})"}});
  // Frames arrive in order, so once the last one pushed has come through, the two before it have
  // been dealt with and can be checked without waiting.
  ASSERT_TRUE(eventually([&] { return messages("system:error").size() == 1; }));
  auto updated = messages("reflas:updated");
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0]["data"]["reflas_id"], "r1");
  EXPECT_EQ(updated[0]["data"]["changes"], (json::Json{{"a", 2}, {"b", 1}}));
  // An unknown type is dropped and logged, not passed on.
  EXPECT_TRUE(messages("nota:mystery").empty());
  EXPECT_TRUE(logs_.contains("Failed to parse message (missing event/data)"));
}

TEST_F(RealtimeChannel, MisbehavingServerNeverBreaksTheClient) {
  // Short limits let the client leave an unresponsive server within the test's time.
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
  // A good frame after the bad ones. Its arrival shows they have been read, and the handshake
  // count of 1 shows that none of them cost the connection.
  ws({{"action", "ws_push"}, {"frame", R"({"type":"system:connected","data":{"client_id":"c1","server_time":"t"}})"}});
  ASSERT_TRUE(eventually([&] { return messages("system:connected").size() == 1; }));
  EXPECT_EQ(ws({{"action", "ws_counts"}})["handshakes"], 1);
  EXPECT_TRUE(logs_.contains("[WebSocket] Received ping"));

  // A frame over the limit ends the connection; a dropped TCP connection too; each comes back.
  const auto handshakes = [&] { return ws({{"action", "ws_counts"}})["handshakes"].get<long>(); };
  // 1,126,400 characters in a single frame.
  ws({{"action", "ws_push"}, {"frame", std::string(1100 * 1024, 'x')}});
  ASSERT_TRUE(eventually([&] { return handshakes() == 2 && open_connections() == 1; }));
  ws({{"action", "ws_drop"}});
  ASSERT_TRUE(eventually([&] { return handshakes() == 3 && open_connections() == 1; }));

  // A server that answers no handshake, or no pings, is left.
  ws({{"action", "ws_stall"}, {"mode", "handshake"}});
  // All three faults are set up while the connection still stands; the drop that follows sends the
  // client into them as it reconnects.
  ws({{"action", "ws_stall"}, {"mode", "silent"}});
  ws({{"action", "ws_refuse_next"}});
  ws({{"action", "ws_drop"}});
  ASSERT_TRUE(eventually([&] { return handshakes() == 5 && open_connections() == 1; }, 30s));
  EXPECT_TRUE(logs_.contains("Connection error"));

  // Each message once, whatever happened before.
  ws({{"action", "ws_push"}, {"frame", R"({"type":"system:connected","data":{"client_id":"c2","server_time":"t"}})"}});
  ASSERT_TRUE(eventually([&] { return messages("system:connected").size() == 2; }));
  // Leaves time for a late duplicate to show up before the count is checked again.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(messages("system:connected").size(), 2u);
  EXPECT_EQ(open_connections(), 1);
}

TEST_F(RealtimeChannel, LogoutClosesTheSocketAndAnotherUsersApprovalReachesTheLocalRow) {
  start(ws_url());
  ASSERT_TRUE(eventually([&] { return open_connections() == 1; }));
  auto out = call(dispatcher_, "logout", "{}");
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_TRUE(eventually([&] { return open_connections() == 0; }, 1s));
  // The server sees the close before the client's own thread has marked it.
  EXPECT_TRUE(eventually([&] { return !svc_.s.smart_sync->websocket_connected(); }, 1s));

  sign_in_as("owner");
  // Nothing restarts the client: the loop that logout left running must connect again. The 10
  // seconds allowed are fewer than the 30 of the signed-out gate, so sitting out that wait would
  // fail here.
  ASSERT_TRUE(eventually([&] { return open_connections() == 1; }));

  // Another user approves a nota on the server; this device's copy follows without a sync.
  seed("notas", json::Json::array({{{"id", "nota-rt-1"},
                                    {"noNota", "N-RT-1"},
                                    {"status", "draft"},
                                    {"createdBy", "someone-else"},
                                    {"requiredApprovals", 2}}}));
  // The local row starts with just id and status, enough to see the approval arrive.
  auto saved = db::db_save_to_table_internal(svc_.store(), "notas", {{"id", "nota-rt-1"}, {"status", "draft"}}, true);
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_FALSE(other_device("POST", "/notas/nota-rt-1/approve").is_null());
  // Two approvals are required, so the first one moves the nota to `validasi_1` only.
  ASSERT_TRUE(eventually([&] {
    auto rows = select_ok(svc_.store(), "SELECT status FROM notas WHERE id = 'nota-rt-1'");
    return !rows.empty() && rows[0]["status"] == "validasi_1";
  }));
  ASSERT_EQ(messages("nota:approved").size(), 1u);
  // The field holds the display name, although the login name is "admin".
  EXPECT_EQ(messages("nota:approved")[0]["data"]["approver_username"], "Admin Kantor");
}

// Two devices: another user sends a nota back for revision while this one is connected. The
// local copy follows, and so does the version this device has seen, so an edit made here offline
// afterwards reaches the server as an edit of the current record, not as a conflict.
TEST_F(RealtimeChannel, AnotherUsersChangeMovesTheSeenVersionSoALaterOfflineEditIsNoConflict) {
  seed("notas", json::Json::array({{{"id", "nota-rt-2"},
                                    {"noNota", "N-RT-2"},
                                    {"status", "draft"},
                                    {"tanggalNota", "2026-05-01"},
                                    {"createdBy", "someone-else"},
                                    {"requiredApprovals", 2}}}));
  // A full sync gives this device its copy and the version it has seen, which the later edit is
  // measured against.
  ASSERT_TRUE(call(dispatcher_, "trigger_sync", "{}").ok);
  ASSERT_EQ(local_nota("nota-rt-2")["status"], "draft");
  start(ws_url());
  ASSERT_TRUE(eventually([&] { return open_connections() == 1; }));

  ASSERT_FALSE(other_device("POST", "/notas/nota-rt-2/approve").is_null());
  ASSERT_FALSE(other_device("POST", "/notas/nota-rt-2/request-revision", {{"catatan", "Cek tanggal"}}).is_null());
  // The nota goes from draft to approved once and back to draft, so the status alone can't show
  // that anything happened. The event has to be awaited before the row is read.
  ASSERT_TRUE(eventually([&] { return messages("nota:status_changed").size() == 1; }));
  ASSERT_TRUE(eventually([&] { return local_nota("nota-rt-2")["status"] == "draft"; }));
  const auto on_server = other_device("GET", "/notas/nota-rt-2");
  ASSERT_TRUE(on_server.is_object());
  // The local row must take over the server's timestamp as well as the status; a stale one would
  // make the coming edit look like a conflict.
  EXPECT_EQ(local_nota("nota-rt-2")["updated_at"], on_server["updatedAt"]);

  go_offline(true);
  // Queued directly with nothing but the id and the changed date, as an edit made while cut off.
  auto queued = db::add_to_sync_queue_internal(svc_.store(), "notas", "UPDATE", "nota-rt-2",
                                               {{"id", "nota-rt-2"}, {"tanggalNota", "2026-05-02"}});
  ASSERT_TRUE(queued) << queued.error();
  go_offline(false);
  ASSERT_TRUE(call(dispatcher_, "trigger_sync", "{}").ok);
  // An empty conflict table isn't enough by itself: the queue entry must also be completed and the
  // new date must stand on the server.
  EXPECT_TRUE(select_ok(svc_.store(), "SELECT * FROM sync_conflicts").empty());
  EXPECT_TRUE(select_ok(svc_.store(), "SELECT id FROM sync_queue WHERE status != 'completed'").empty());
  EXPECT_EQ(other_device("GET", "/notas/nota-rt-2")["tanggalNota"], "2026-05-02");
}

}  // namespace
}  // namespace cvv::test
