// The session against the stand-in server over loopback, with the settings in a real SQLite file.
#include "helpers/dispatch.hpp"
#include "helpers/local_db.hpp"
#include "helpers/standin.hpp"
#include "helpers/switchable_transport.hpp"
#include "helpers/test_host.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/permission_helpers/permission_helpers.hpp"
#include "infrastructure/token_manager/db_session_store.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "interface/commands/auth.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/runtime.hpp"
#include "support/time.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

using namespace cvv;
namespace tokens = token_manager;

namespace {

using test::SwitchableTransport;

std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The server and the transport are shared by the suite, while GoogleTest builds a new fixture
// object for each test, with its own services and settings. The suite's setup runs before the
// first of these objects, which matters because svc_ reads server_ and transport_ in its
// initialiser. The members after svc_ point into it, so they must stay declared below it.
class Session : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = &test::Standin::shared();
    ASSERT_FALSE(server_->url().empty()) << "stand-in did not start";
    // The address is also read from the environment configuration. If that named another server,
    // requests could go there while the tests looked at this one.
    ASSERT_EQ(env::get_api_base_url_safe(), server_->url()) << "configuration set elsewhere";
    transport_ = std::make_shared<SwitchableTransport>(server_->url());
  }

  void SetUp() override {
    // Clears what the previous test left on the shared server, such as request counts and planned
    // failures. The shared transport is switched on again for the same reason, since a test may
    // end with it down.
    ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
    transport_->down_ = false;
  }

  test::Answer call(const std::string& name, const std::string& args = "{}") {
    return test::call(dispatcher_, name, args);
  }
  // Answered once the sign-in's background warm-up has ended too, so its events and requests
  // stay out of what a test looks at next.
  test::Answer login(const std::string& user, const std::string& password = test::Standin::kPassword) {
    auto a = call("login", json::Json{{"username", user}, {"password", password}}.dump());
    svc_.s.sync->wait_background();
    return a;
  }
  // Reads the row as it is stored, so a protected token appears with its prefix and not in plain
  // text. An empty optional means that the key has no row.
  std::optional<std::string> raw(const std::string& key) { return *store_->read(key); }
  // The monitor sees the server gone at once, as its next probe would.
  void go_down() {
    transport_->down_ = true;
    network_->check_and_update();
  }

  static test::Standin* server_;
  static std::shared_ptr<SwitchableTransport> transport_;
  // The session's keys go to the real local database, as in the program.
  test::TestServices svc_{{.url = server_->url(), .transport = transport_}};
  tokens::SessionStore* store_ = svc_.s.session.get();
  network_service::NetworkService* network_ = svc_.s.network.get();
  tokens::TokenManager* tm_ = svc_.s.tokens.get();
  commands::Dispatcher dispatcher_{runtime(), svc_.s};
};

test::Standin* Session::server_ = nullptr;
std::shared_ptr<SwitchableTransport> Session::transport_;

TEST_F(Session, OnlineLoginStoresTheSessionProtected) {
  // The spaces and the capital letter show that the name is normalised: "owner" is what gets
  // signed in and stored.
  auto a = login("  Owner ");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_FALSE(a.value.contains("refreshToken"));
  const std::string access = a.value["accessToken"];
  EXPECT_EQ(a.value["user"]["username"], "owner");
  EXPECT_EQ(raw("offline_username"), "owner");
  // The prefix is that of a bcrypt hash with cost 10, so an offline sign-in can check the password
  // without the password itself being stored.
  EXPECT_TRUE(raw("offline_password_hash")->starts_with("$2b$10$"));
  EXPECT_EQ(raw("current_user_id"), a.value["user"]["id"].get<std::string>());
  // The rows hold the protected form, while get_access_token() below returns the plain token the
  // server gave.
  EXPECT_TRUE(raw("access_token")->starts_with("cvvp1:"));
  EXPECT_TRUE(raw("refresh_token")->starts_with("cvvp1:"));
  EXPECT_EQ(tm_->get_access_token(), access);
  EXPECT_EQ(svc_.api().get_token(), access);

  auto refresh = tm_->get_refresh_token();
  ASSERT_TRUE(refresh);
  const std::string disk = file_bytes(svc_.dir.path() / "cv_varlo_local.db");
  // An empty read would let the three searches below succeed without looking at anything.
  ASSERT_FALSE(disk.empty());
  // The part after the last dot is the token's signature, which differs from token to token. The
  // later search for "eyJ" is wider: it is how Base64 of a JSON object starting with {" begins,
  // and so how a JWT starts.
  EXPECT_EQ(disk.find(access.substr(access.rfind('.'))), std::string::npos);
  EXPECT_EQ(disk.find(refresh->substr(refresh->rfind('.'))), std::string::npos);
  EXPECT_EQ(disk.find("eyJ"), std::string::npos);

  auto stored = call("get_stored_access_token");
  EXPECT_EQ(stored.value, access);
  // The token passed in is not a real one, yet the owner's data comes back, so the command uses
  // the session's token and not its argument.
  auto me = call("get_me", R"({"token":"x"})");
  ASSERT_TRUE(me.ok) << me.error;
  EXPECT_EQ(me.value["username"], "owner");
  auto check = call("check_session_on_startup");
  EXPECT_EQ(check.value["isValid"], true);
  EXPECT_GT(check.value["secondsUntilExpiry"].get<long>(), 800);
}

TEST_F(Session, LoginRefusalsStoreNothing) {
  EXPECT_EQ(login("   ", "").error, "Username is required");
  EXPECT_EQ(login("owner", "  ").error, "Password is required");
  EXPECT_EQ(login("owner", "salah").error, "Username atau password salah");
  // The planned failure hits only the next request to that path. Its body is not JSON, so the
  // message falls back to the status line followed by the raw text.
  server_->control({{"action", "fail_next"}, {"path", "/auth/login"}, {"status", 502}, {"body", "<html>bad</html>"}});
  EXPECT_EQ(login("owner").error, "Login failed: 502 Bad Gateway - <html>bad</html>");
  EXPECT_EQ(*store_->count({"access_token", "offline_username", "current_user_id"}), 0);
}

TEST_F(Session, OfflineLoginAndPromotionWhenTheServerIsBack) {
  go_down();
  EXPECT_EQ(
      login("owner").error,
      "NETWORK_ERROR: Server tidak dapat dijangkau. Periksa koneksi internet dan pastikan API server berjalan di " +
          server_->url() +
          "/auth/login. (Login offline belum tersedia — login online minimal sekali di perangkat ini.)");
  // Only the transport is back and the monitor has not checked again. This sign-in must still
  // succeed, so it tries the server whatever the monitor last saw; it also stores what the offline
  // sign-ins below need.
  transport_->down_ = false;
  ASSERT_TRUE(login("owner").ok);
  go_down();
  EXPECT_EQ(
      login("admin").error,
      "Mode offline: hanya akun terakhir (owner) yang bisa login di perangkat ini. Akun lain butuh koneksi ke server.");
  auto wrong = login("owner", "salah");
  EXPECT_EQ(wrong.error, "Password salah");
  // Not the server's refusal of the name and password: the page shows "Login gagal" with it.
  EXPECT_EQ(wrong.kind, "invalid_argument");
  // The offline comparison normalises the name as the online one does. The fixed text "OFFLINE"
  // takes the place of an access token, and no refresh token is handed out.
  auto a = login("  OWNER ");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["offline"], true);
  EXPECT_EQ(a.value["accessToken"], "OFFLINE");
  EXPECT_EQ(a.value["refreshToken"], "");
  EXPECT_EQ(raw("access_token"), "OFFLINE");
  EXPECT_FALSE(raw("refresh_token"));  // the old one would end the session on reconnection
  EXPECT_EQ(call("check_session_on_startup").value, (json::Json{{"isValid", true}, {"offline", true}}));

  // Offline, a renewal is deferred and changes nothing.
  EXPECT_EQ(tm_->refresh_token().error().text, "OFFLINE_MODE: refresh token ditunda (tidak ada koneksi)");
  // An "auth:" event would tell the page that the session ended, but being offline must not sign
  // anyone out.
  EXPECT_TRUE(std::ranges::none_of(svc_.host.events(), [](const auto& e) { return e.first.starts_with("auth:"); }));

  transport_->down_ = false;
  network_->check_and_update();
  // There is no refresh token to renew with, so the credentials held since the offline sign-in are
  // used to get real tokens. They are dropped afterwards, as the check on offline_reauth_creds()
  // shows.
  auto t = tm_->refresh_token();
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(tm_->get_access_token(), *t);
  EXPECT_TRUE(tm_->get_refresh_token());
  EXPECT_FALSE(tm_->offline_reauth_creds());
  EXPECT_EQ(svc_.api().get_token(), *t);
}

TEST_F(Session, ConcurrentCallersShareOneRefreshAndTheRequestIsSentAgain) {
  ASSERT_TRUE(login("staff").ok);
  network_->check_and_update();
  // Only the API client gets the bad token, and the stored session stays good. The first request
  // is thus answered 401 while a renewal can still succeed.
  svc_.api().set_token("rusak");  // the server refuses this one
  // The renewal is held up so that the second caller's 401 arrives while it runs.
  server_->control({{"action", "delay_next"}, {"path", "/auth/refresh"}, {"ms", 300}});
  auto first = std::async(std::launch::async, [this] { return svc_.api().get("/auth/me"); });
  auto second = std::async(std::launch::async, [this] { return svc_.api().get("/auth/me"); });
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ((*a->data)["username"], "staff");
  EXPECT_EQ(server_->count("/auth/refresh"), 1);
  // Two requests refused with 401 and the same two sent again after the renewal make 4, although
  // only one renewal reached the server.
  EXPECT_EQ(server_->count("/auth/me"), 4);
  EXPECT_EQ(tm_->refresh_requests(), 1u);
}

TEST_F(Session, OnlyARefusedOrExpiredRefreshEndsTheSessionAndTheEventSaysWhy) {
  ASSERT_TRUE(login("admin").ok);
  network_->check_and_update();

  // A 503 says nothing about the refresh token, so the call fails but the session goes on and no
  // expiry event is sent.
  server_->control({{"action", "fail_next"}, {"path", "/auth/refresh"}, {"status", 503}});
  EXPECT_EQ(tm_->refresh_token().error().text, "Refresh failed: 503 Service Unavailable");
  EXPECT_TRUE(svc_.host.events().empty() || svc_.host.events().back().first != "auth:session-expired");

  server_->control({{"action", "fail_next"}, {"path", "/auth/refresh"}, {"status", 400}});
  EXPECT_EQ(tm_->refresh_token().error().text, "SESSION_EXPIRED");
  auto ev = svc_.host.events().back();
  EXPECT_EQ(ev.first, "auth:session-expired");
  EXPECT_EQ(ev.second, (json::Json{{"reason", "REFRESH_TOKEN_EXPIRED"},
                                   {"message", "Your session has expired. Please login again."},
                                   {"statusCode", 400}}));
  // After the server's refusal the four stored rows are still there; the expired token below
  // removes them all.
  EXPECT_EQ(*store_->count(tokens::session_keys()), 4);

  // A stored refresh token that is past its expiry ends the session here.
  const std::string expired =
      "eyJhbGciOiJIUzI1NiJ9." + cvv::base64::encode_url(R"({"sub":"u","iat":1000,"exp":1001})") + ".x";
  // The token expired at second 1001 of 1970. Its signature is just "x", so the expiry is read
  // from the payload without checking the signature.
  ASSERT_TRUE(tm_->save_token("refresh_token", expired));
  EXPECT_EQ(tm_->refresh_token().error().text, "Both tokens expired - please login again");
  EXPECT_EQ(svc_.host.events().back().second["reason"], "BOTH_TOKENS_EXPIRED");
  EXPECT_EQ(*store_->count(tokens::session_keys()), 0);
  EXPECT_FALSE(svc_.api().get_token());
  // With the rows gone, the same call now reports a missing sign-in instead of an expired one.
  EXPECT_EQ(tm_->refresh_token().error().text, "User not logged in - please login again");
}

TEST_F(Session, LogoutEndsTheSessionOnBothSides) {
  ASSERT_TRUE(login("owner").ok);
  // Copied before the logout, because afterwards it can no longer be read from the store, and the
  // last part needs it to ask the server.
  const std::string refresh = *tm_->get_refresh_token();
  go_down();
  // An unreachable server makes the logout fail and leaves the session in place, so it can be
  // tried again and end on both sides.
  EXPECT_TRUE(call("logout", "{}").error.starts_with("Network error: "));
  EXPECT_TRUE(raw("access_token"));
  transport_->down_ = false;
  auto out = call("logout", "{}");
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(*store_->count(tokens::session_keys()), 0);
  // The name for offline sign-in is not one of the session's keys and survives the logout.
  EXPECT_EQ(raw("offline_username"), "owner");
  EXPECT_FALSE(svc_.api().get_token());
  // The server no longer accepts the ended session's refresh token.
  api::HttpRequest r;
  // Built by hand and sent through a transport of its own, so that the client's session handling
  // takes no part and the server's bare status is seen.
  r.method = "POST";
  r.url = server_->url() + "/auth/refresh";
  r.body = json::Json{{"refreshToken", refresh}}.dump();
  EXPECT_EQ(api::make_curl_transport()->send(r)->status, 401);
  EXPECT_EQ(call("check_session_on_startup").value["reason"], "NOT_LOGGED_IN");
  EXPECT_TRUE(call("clear_session_manual").ok);
}

TEST_F(Session, PermissionAsksTheServerFirstAndLocalDataOnlyWhenUnreachable) {
  EXPECT_EQ(permission_helpers::require_permission(*store_, *tm_, svc_.server(), "nota:create").error().text,
            "User not logged in");
  ASSERT_TRUE(login("staff").ok);
  network_->check_and_update();
  EXPECT_TRUE(permission_helpers::require_permission(*store_, *tm_, svc_.server(), "nota:create"));
  EXPECT_EQ(permission_helpers::require_permission(*store_, *tm_, svc_.server(), "user:manage").error().text,
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: user:manage");
  // Permission names are compared with their case: "Nota:create" is refused although "nota:create"
  // is granted.
  EXPECT_FALSE(permission_helpers::require_permission(*store_, *tm_, svc_.server(), "Nota:create"));
  go_down();
  EXPECT_TRUE(
      permission_helpers::require_permission(*store_, *tm_, svc_.server(), "reflas:create"));  // sealed at sign-in
  EXPECT_FALSE(permission_helpers::require_permission(*store_, *tm_, svc_.server(), "kas:allocate"));
}

TEST_F(Session, PermissionCheckWithoutAVerdictSaysWhy) {
  // This is the text for a permission the server says is not held. None of the cases below may
  // show it, since in each of them no verdict was reached.
  const std::string refusal =
      "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: nota:create";
  const std::string expired =
      "eyJhbGciOiJIUzI1NiJ9." + cvv::base64::encode_url(R"({"sub":"u","iat":1000,"exp":1001})") + ".x";
  // Each case breaks one thing in a session that was just shown to work, and names the error that
  // must come out of it.
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string expected;
  };
  const Case cases[] = {
      {"server fault",
       [&] {
         server_->control(
             {{"action", "fail_next"}, {"path", "/auth/me"}, {"status", 500}, {"body", "<html>mati</html>"}});
       },
       "API error (500): Internal Server Error"},
      {"server refusal text",
       [&] {
         // Without a body of its own, the planned failure carries the server's message, which is
         // passed on as it is. The HTML body in the case before has no such message, so the status
         // and its standard text are shown.
         server_->control({{"action", "fail_next"}, {"path", "/auth/me"}, {"status", 503}});
       },
       "Gangguan uji"},
      {"no refresh token",
       [&] {
         ASSERT_TRUE(store_->remove({"refresh_token"}));
         svc_.api().set_token("rusak");
       },
       "SESSION_EXPIRED"},
      {"refresh token refused",
       [&] {
         svc_.api().set_token("rusak");
         server_->control({{"action", "fail_next"}, {"path", "/auth/refresh"}, {"status", 401}});
       },
       "SESSION_EXPIRED"},
      {"refresh token expired",
       [&] {
         ASSERT_TRUE(tm_->save_token("refresh_token", expired));
         svc_.api().set_token("rusak");
       },
       "SESSION_EXPIRED"},
      {"unreachable, no local list",
       [&] {
         // Without the rights stored at sign-in there is nothing to decide by offline, so the
         // connection error itself is reported.
         ASSERT_TRUE(store_->remove({"offline_rights"}));
         go_down();
       },
       "Connection failed - server unreachable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so each round first undoes the one before: the connection is
    // back, held credentials are dropped and a new sign-in replaces removed or expired tokens. The
    // permission check before arrange() proves that the failure afterwards comes from the case.
    transport_->down_ = false;
    tm_->clear_offline_reauth_creds();
    ASSERT_TRUE(login("staff").ok);
    network_->check_and_update();
    ASSERT_TRUE(permission_helpers::require_permission(*store_, *tm_, svc_.server(), "nota:create"));
    c.arrange();
    auto r = permission_helpers::require_permission(*store_, *tm_, svc_.server(), "nota:create");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.expected);
    EXPECT_NE(r.error().text, refusal);
  }
}

TEST_F(Session, GetMeNeedsItsTokenArgument) {
  ASSERT_TRUE(login("owner").ok);
  EXPECT_EQ(call("get_me", "{}").error,
            "invalid args `token` for command `get_me`: command get_me missing required key token");
  EXPECT_EQ(call("get_me").error,
            "invalid args `token` for command `get_me`: command get_me missing required key token");
  // The key has to be present, but null, text and even an object are accepted, because its value
  // is not used.
  for (const char* args : {R"({"token":null})", R"({"token":"x"})", R"({"token":{"a":[1]}})"}) {
    auto me = call("get_me", args);
    ASSERT_TRUE(me.ok) << args << ": " << me.error;
    EXPECT_EQ(me.value["username"], "owner");
  }
}

TEST_F(Session, SessionRowsCarryRfc3339Stamps) {
  ASSERT_TRUE(login("owner").ok);
  auto rows = test::select_ok(svc_.store(),
                              "SELECT key, created_at, updated_at FROM settings WHERE key IN "
                              "('access_token', 'refresh_token', 'current_user_id', 'current_username', "
                              "'offline_username', 'offline_password_hash', 'offline_user_json')");
  ASSERT_EQ(rows.size(), 7u);
  for (auto& row : rows) {
    for (const char* col : {"created_at", "updated_at"}) {
      const std::string stamp = row[col];
      auto parsed = time::parse_rfc3339(stamp);
      ASSERT_TRUE(parsed) << row["key"] << " " << col << ": " << stamp;
      // Parsing the stamp and writing it again must give the same text, so only the one form the
      // program writes passes, with "+00:00" and not "Z".
      EXPECT_EQ(stamp, time::rfc3339(*parsed)) << row["key"];
      EXPECT_TRUE(stamp.ends_with("+00:00")) << stamp;
    }
  }
}

TEST_F(Session, NetworkMonitorReportsChangesAndReusesAnswers) {
  // Time moves only when the test says so, which makes the reuse period exact without waiting. The
  // clock is set for the whole program and points at this local object, so it has to be taken out
  // again before the test returns.
  ManualClock clk(std::chrono::system_clock::now());
  set_clock(&clk);
  auto ns = std::make_shared<network_service::NetworkService>(server_->url());
  ns->init(&svc_.host);
  ASSERT_FALSE(svc_.host.events().empty());
  EXPECT_EQ(svc_.host.events().back().second["isOnline"], true);
  const long probes = server_->count("/health");
  // After 4 seconds the last answer is reused and the probe count stays. One more second makes 5,
  // and the next question probes again.
  clk.advance(std::chrono::seconds(4));
  EXPECT_TRUE(ns->is_online());
  EXPECT_EQ(server_->count("/health"), probes);
  clk.advance(std::chrono::seconds(1));
  server_->control({{"action", "fail_next"}, {"path", "/health"}, {"status", 503}});
  EXPECT_FALSE(ns->is_online());
  EXPECT_EQ(server_->count("/health"), probes + 1);
  // A failed health probe is final: no second attempt is made on the root path.
  EXPECT_EQ(server_->count("/"), 0);
  EXPECT_EQ(svc_.host.events().back().second["isOnline"], false);
  auto status = call("get_network_status").value;
  EXPECT_EQ(status["apiUrl"], server_->url());
  EXPECT_TRUE(status["lastChecked"].is_number_unsigned());
  // The address passed in is not the server's, yet the answer is true, so the argument does not
  // choose what is checked.
  EXPECT_TRUE(call("check_online_status", R"({"apiUrl":"http://198.51.100.1"})").value.get<bool>());
  set_clock(nullptr);
}

}  // namespace
