// The login's reading of the server's answers, with the network faked.
#include "application/session/session.hpp"
#include "helpers/fake_transport.hpp"
#include "helpers/log_capture.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "interface/commands/auth.hpp"
#include "support/base64.hpp"
#include "support/log.hpp"

#include <gtest/gtest.h>

using namespace cvv;

namespace {

// The error text, or a marker when the call unexpectedly succeeded.
template <class T>
std::string error_of(const Answer<T>& r) {
  return r ? std::string("(succeeded)") : r.error().text;
}
// Answer and Result are separate templates, so each needs its own overload.
template <class T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(succeeded)") : r.error().text;
}

// Each test gets a fresh network, store and set of services. Answers are queued with push before
// the call that consumes them, and sent() keeps the requests for checking.
class Login : public ::testing::Test {
 protected:
  Answer<json::Json> login(std::string user = "Owner", std::string pw = "pw") {
    return interface::auth::login(svc_.s, user, pw);
  }

  std::shared_ptr<test::FakeTransport> net_ = std::make_shared<test::FakeTransport>();
  std::shared_ptr<token_manager::InMemorySessionStore> store_ = std::make_shared<token_manager::InMemorySessionStore>();
  // Must stay below net_ and store_: members are initialised in declaration order, and this one is
  // built from both.
  test::TestServices svc_{{.transport = net_, .session = store_, .online = true}};
};

TEST_F(Login, ServerRefusalsGiveTheirTexts) {
  struct Case {
    int status;
    std::string body;
    std::string expected;
  };
  // In the Validasi case the number in the path is skipped, giving user.name; the entry without a
  // message leaves "b: ", and the one without a path is dropped. The tokens may sit under data or
  // at the top level, and a user that is a list counts as missing.
  const Case cases[] = {
      {401, R"({"error":{"message":"Salah"}})", "Salah"},
      {400,
       R"({"error":{"message":"Validasi","details":[{"path":["user",0,"name"],"message":"m"},{"path":["b"]},{"message":"x"}]}})",
       "Validasi - user.name: m, b: "},
      {400, R"({"error":{}})", "Login failed"},
      {500, "mati", "Login failed: 500 Internal Server Error - mati"},
      {200, "{", ""},  // prefix checked below
      {200, R"({"success":false,"error":{"code":"E","message":"m"}})", "Invalid response: missing accessToken"},
      {200, R"({"data":{"accessToken":"a","refreshToken":"r","user":[]}})", "Invalid response: missing user"},
      {200, R"({"accessToken":"a","user":{}})", "Invalid response: missing refreshToken"},
  };
  for (const auto& c : cases) {
    net_->push(c.status, c.body);
    auto r = login();
    ASSERT_FALSE(r) << c.body;
    // An empty expectation marks the case where only the prefix is fixed, since the rest is the
    // parser's own wording.
    if (c.expected.empty()) EXPECT_TRUE(r.error().text.starts_with("Failed to parse response: ")) << r.error().text;
    else EXPECT_EQ(r.error().text, c.expected);
  }
  // None of the refused logins may leave anything in the store.
  EXPECT_TRUE(store_->snapshot().empty());
}

TEST_F(Login, SendsTheTrimmedNameFirstAndAcceptsAFlatAnswer) {
  net_->push(200, R"({"accessToken":"a.b.c","refreshToken":"r.s.t","user":{"username":"owner","nama":"N"}})");
  auto r = login("  Owner ", " pw ");
  ASSERT_TRUE(r) << r.error().text;
  // The name is trimmed but keeps its capitals on the wire, and the password is sent untouched,
  // blanks included. The lower-case form is used only for the stored offline name.
  EXPECT_EQ(net_->sent()[0].body, R"({"username":"Owner","password":" pw "})");
  // The refresh token is kept back from the caller's reply and goes to the store.
  EXPECT_FALSE(r->contains("refreshToken"));
  auto kv = store_->snapshot();
  EXPECT_EQ(kv["offline_username"], "owner");
  EXPECT_EQ(kv.count("current_user_id"), 0u);  // the user had no id
  EXPECT_EQ(kv["current_username"], "owner");
  // The stored form differs from the token itself; only the token manager turns it back into
  // r.s.t, as the next check shows.
  EXPECT_NE(kv["refresh_token"], "r.s.t");
  EXPECT_EQ(svc_.tokens().get_refresh_token(), "r.s.t");
}

TEST_F(Login, UnreachableWithoutOfflineCredentials) {
  net_->push(std::unexpected(api::TransportError{api::TransportFailure::Other, "tls handshake broke"}));
  EXPECT_EQ(login().error().text, "NETWORK_ERROR: tls handshake broke");
  // Timeout, Connect and Send share one sentence about an unreachable server, while Other, above,
  // passes its own text through.
  for (auto kind : {api::TransportFailure::Timeout, api::TransportFailure::Connect, api::TransportFailure::Send}) {
    net_->push(std::unexpected(api::TransportError{kind, "error sending request: x"}));
    EXPECT_TRUE(login().error().text.starts_with("NETWORK_ERROR: Server tidak dapat dijangkau."));
  }
  store_->upsert("offline_username", "owner", "u");
  // The hash has a bcrypt prefix but is cut short, so the check itself fails, and that is reported
  // as a failure to verify instead of a wrong password.
  store_->upsert("offline_password_hash", "$2b$10$broken", "u");
  store_->upsert("offline_user_json", "{}", "u");
  // Nothing is queued for this login; the test relies on the fake treating an empty queue as a
  // server out of reach.
  EXPECT_TRUE(login().error().text.starts_with("Gagal verifikasi password offline: "));
}

TEST_F(Login, NamesAreTrimmedAndLowerCasedInEveryScript) {
  // Ideographic and no-break spaces are trimmed too, leaving an empty name. It is refused before a
  // request goes out, which is why sent()[0] below belongs to the second login.
  EXPECT_EQ(error_of(login("\u3000\u00a0 ")), "Username is required");
  net_->push(200, R"({"accessToken":"a.b.c","refreshToken":"r.s.t","user":{"id":"u1","username":"ÖZGÜR"}})");
  // This online login stores the credentials that the offline logins below are checked against.
  ASSERT_TRUE(login("\u3000 ÖZGÜR\u00a0", "pw"));
  EXPECT_EQ(net_->sent()[0].body, R"({"username":"ÖZGÜR","password":"pw"})");
  EXPECT_EQ(store_->snapshot()["offline_username"], "özgür");
  // Offline, the same name typed with other capitals and blanks is the same account.
  for (std::string name : {std::string("Özgür\u2003"), std::string("\u205fözgüR")}) {
    // Each offline attempt first tries the server, so each needs its own queued failure.
    net_->push(std::unexpected(api::TransportError{api::TransportFailure::Connect, "failed to connect"}));
    auto off = login(name, "pw");
    ASSERT_TRUE(off) << name << ": " << off.error().text;
    EXPECT_EQ((*off)["offline"], true);
  }
  net_->push(std::unexpected(api::TransportError{api::TransportFailure::Connect, "failed to connect"}));
  auto other = login("ÖZGE", "pw");
  EXPECT_TRUE(error_of(other).starts_with("Mode offline: hanya akun terakhir (özgür) "));
  // Another account is no wrong password: the page shows this sentence, not its own.
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().kind, ErrorKind::InvalidArgument);
}

// The sign-in page picks its words by the kind: no server, a refusal of the name and password, or
// a fault of the server that says nothing about them.
TEST_F(Login, EachFailureCarriesTheKindTheSignInPageDecidesBy) {
  struct Case {
    int status;
    const char* body;
    ErrorKind kind;
  };
  // The status decides the kind, not the wording: the 500 answer mentions a password and is still
  // a server fault, while 400 and 401 are refusals.
  const Case cases[] = {
      {401, R"({"success":false,"error":{"message":"Invalid credentials"}})", ErrorKind::Refused},
      {400, R"({"success":false,"error":{"message":"Password salah"}})", ErrorKind::Refused},
      {500, R"({"success":false,"error":{"message":"password store down"}})", ErrorKind::HttpStatus},
      {503, "not json", ErrorKind::HttpStatus},
  };
  for (const auto& c : cases) {
    net_->push(c.status, c.body);
    auto r = login();
    ASSERT_FALSE(r) << c.status;
    EXPECT_EQ(r.error().kind, c.kind) << c.status << " " << r.error().text;
  }
  // With no earlier login there are no offline credentials to fall back on, so the transport
  // failure itself reaches the page.
  net_->push(std::unexpected(api::TransportError{api::TransportFailure::Connect, "failed to connect"}));
  auto away = login();
  ASSERT_FALSE(away);
  EXPECT_EQ(away.error().kind, ErrorKind::Transport) << away.error().text;
  EXPECT_TRUE(store_->snapshot().empty());
}

TEST_F(Login, TokensWithControlCharactersAreNotAnAnswer) {
  struct Case {
    std::string access;
    std::string refresh;
    std::string expected;
  };
  // DEL (0x7f) counts as a control character as well as CR, LF and NUL. The NUL case needs its
  // explicit length to keep the last byte.
  const Case cases[] = {
      {"a\r\nX-Injected: 1", "r", "Invalid response: invalid accessToken"},
      {"a", "r\nX-Injected: 1", "Invalid response: invalid refreshToken"},
      {std::string("a\0", 2), "r", "Invalid response: invalid accessToken"},
      {"a\x7f", "r", "Invalid response: invalid accessToken"},
  };
  for (const auto& c : cases) {
    // Dumping through Json escapes the control characters, so the body parses and it is the token
    // check that refuses it.
    net_->push(200,
               json::Json{{"data", {{"accessToken", c.access}, {"refreshToken", c.refresh}, {"user", {{"id", "u1"}}}}}}
                   .dump());
    EXPECT_EQ(error_of(login()), c.expected);
  }
  EXPECT_TRUE(store_->snapshot().empty());
  EXPECT_FALSE(svc_.api().get_token());

  auto* tm = &svc_.tokens();
  // The expiry is set far ahead so that the refresh token does not count as expired, and the
  // refresh gets as far as reading the server's answer.
  const std::string refresh =
      "eyJhbGciOiJIUzI1NiJ9." + cvv::base64::encode_url(R"({"sub":"u1","iat":1,"exp":99999999999})") + ".s";
  store_->upsert("current_user_id", "u1", "u1");
  ASSERT_TRUE(tm->save_token("refresh_token", refresh));
  ASSERT_TRUE(tm->save_token("access_token", "lama"));
  const auto evil = json::Json{{"data", {{"accessToken", "baru\r\nX-Injected: 1"}}}}.dump();
  net_->push(200, evil);
  EXPECT_EQ(error_of(tm->refresh_token()), "Invalid response: invalid accessToken");
  // An answer is used up by one call, so it is queued again to send the same refusal through the
  // command as well as the manager.
  net_->push(200, evil);
  EXPECT_EQ(error_of(interface::auth::refresh_token(svc_.s, json::Json())), "Invalid response: invalid accessToken");
  // A refused refresh must leave the earlier access token in place.
  EXPECT_EQ(tm->get_access_token(), "lama");
  EXPECT_FALSE(svc_.api().get_token());
  // Saving and protecting check the token themselves, so a bad one is stopped even when it did not
  // come from a server answer.
  EXPECT_EQ(error_of(tm->save_token("access_token", "x\ny")), "Invalid token: it holds a control character");
  EXPECT_FALSE(tm->protect("x\ry"));
}

TEST_F(Login, ErrorTextsFromAnswersStayShort) {
  net_->push(500, std::string(100'000, 'z'));
  // The quoted body is cut to 500 characters and an ellipsis, however long the answer was.
  EXPECT_EQ(error_of(login()), "Login failed: 500 Internal Server Error - " + std::string(500, 'z') + "…");
  // Bytes that are not valid UTF-8 each become U+FFFD, which keeps the error text valid.
  net_->push(502, "<p>\xE9t\xE9</p>");  // a Latin-1 error page
  EXPECT_EQ(error_of(login()), "Login failed: 502 Bad Gateway - <p>\uFFFDt\uFFFD</p>");
  json::Json details = json::Json::array();
  for (int i = 0; i < 10'000; ++i) details.push_back({{"path", {"f"}}, {"message", "m"}});
  net_->push(400, json::Json{{"error", {{"message", "Validasi"}, {"details", details}}}}.dump());
  const auto many = error_of(login());
  EXPECT_TRUE(many.starts_with("Validasi - f: m, f: m")) << many;
  // 500 bytes of text plus the ellipsis, which takes three bytes in UTF-8.
  EXPECT_LE(many.size(), 503u);
  // An answer whose body could not be read is still the server's answer: no offline login.
  const std::string why = "error decoding response body: answer body larger than 64 MiB";
  // The third value says why the body could not be read. A failing status then reports "Unknown
  // error" for the empty body, while a 200 passes the reason on.
  net_->push(api::HttpResponse{502, "", why});
  EXPECT_EQ(error_of(login()), "Login failed: 502 Bad Gateway - Unknown error");
  net_->push(api::HttpResponse{200, "", why});
  EXPECT_EQ(error_of(login()), "Failed to parse response: " + why);
  EXPECT_TRUE(store_->snapshot().empty());
}

TEST_F(Login, StartupSaysWhyTheStoredTokenCouldNotBeRead) {
  test::LogCapture logs;
  // The store fails until fail_with gets nullopt, so the first run meets a read error and the
  // second a readable but invalid token. Both log the reason and then go on as if no token were
  // stored.
  store_->fail_with("disk I/O error");
  session::load_stored_token_into_api_client(svc_.s);
  store_->fail_with(std::nullopt);
  store_->upsert("access_token", "a\r\nX-Injected: 1", "u");  // written behind the program's back
  session::load_stored_token_into_api_client(svc_.s);
  const auto lines = logs.take();
  const std::vector<std::string> expected{
      "[INIT] Loading access_token for ApiClient...",
      "[INIT] Failed to read access_token from settings: disk I/O error",
      "[INIT] No access_token found - ApiClient will use no auth",
      "[INIT] Please login to enable API authentication",
      "[INIT] Loading access_token for ApiClient...",
      "[INIT] Failed to read access_token from settings: Invalid token: it holds a control character",
      "[INIT] No access_token found - ApiClient will use no auth",
      "[INIT] Please login to enable API authentication",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(svc_.api().get_token());
}

}  // namespace

namespace {

// The checks run in order: a user id, then an access token, then its expiry. Each step here adds
// just what the previous answer lacked.
TEST_F(Login, StartupCheckAnnouncesAnExpiredToken) {
  auto* tm = &svc_.tokens();
  EXPECT_EQ(interface::auth::check_session_on_startup(svc_.s)["reason"], "NOT_LOGGED_IN");
  store_->upsert("current_user_id", "u1", "u1");
  EXPECT_EQ(interface::auth::check_session_on_startup(svc_.s)["reason"], "NO_ACCESS_TOKEN");
  // A token whose expiry cannot be read is treated as expired, with secondsAgo 0.
  ASSERT_TRUE(tm->save_token("access_token", "not-a-jwt"));
  auto r = interface::auth::check_session_on_startup(svc_.s);
  EXPECT_EQ(r, (json::Json{{"isValid", false}, {"reason", "TOKEN_EXPIRED"}, {"secondsAgo", 0}}));
  // Only the expired token raises an event; the two earlier checks raised none. Its reason has a
  // different name from the one in the reply, so the two must not be compared as equal.
  ASSERT_EQ(svc_.host.events().size(), 1u);
  EXPECT_EQ(svc_.host.events()[0].second["reason"], "TOKEN_EXPIRED_ON_STARTUP");
  EXPECT_EQ(svc_.host.events()[0].second["statusCode"], 401);
  EXPECT_EQ(store_->snapshot().size(), 2u);  // nothing removed
}

}  // namespace
