// Hostile input through the real IPC door and from a faked server: bodies nested far too deep,
// error texts that are not UTF-8, a NUL after the message, idempotency keys that could forge a
// header, reads of a nota without the right, rights written into local tables, a write whose
// answer never comes. Every call is answered with valid UTF-8 JSON and the process goes on.
#include "helpers/fake_transport.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "shell/bridge/bridge_host.hpp"
#include "shell/router.hpp"
#include "support/base64.hpp"
#include "support/error.hpp"
#include "support/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

namespace {

using namespace cvv;

// The innermost array is empty, so the depth equals levels: 2 gives "[[]]".
std::string deep_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Objects and arrays alternate, starting with an object. Closers are collected in opening order
// and reversed at the end; each is one character, so reversing the string is enough. For 2 levels,
// open is {"a":[ and close is }] before reversal, giving {"a":[1]}.
std::string deep_mixed(std::size_t levels) {
  std::string open, close;
  for (std::size_t i = 0; i < levels; ++i) {
    open += i % 2 ? "[" : R"({"a":)";
    close += i % 2 ? "]" : "}";
  }
  return open + "1" + std::string(close.rbegin(), close.rend());
}

// Messages enter the router as text and answers leave it as text, so a test covers parsing,
// dispatch and the writing of the answer together. Only the far side, the HTTP transport, is
// faked.
class HostileJson : public ::testing::Test {
 protected:
  void SetUp() override { router_.register_builtin_plugins(); }

  // The answer text as the shell sends it, checked to be valid UTF-8 JSON.
  json::Json ask(const std::string& message) {
    // The promise is shared with the callback because the answer may arrive after this function
    // has given up waiting; the callback's own pointer keeps the promise alive until then.
    auto p = std::make_shared<std::promise<std::string>>();
    auto f = p->get_future();
    router_.handle_message(message, std::nullopt, [p](std::string answer) { p->set_value(std::move(answer)); });
    // The time limit turns a lost answer into a test failure instead of a hang. ADD_FAILURE is
    // used because the ASSERT macros cannot return from a function that yields a value.
    if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "not answered: " << message.substr(0, 80);
      return {};
    }
    std::string answer = f.get();
    // Checked on the raw text, before parsing, so an encoding fault is reported separately from a
    // syntax fault.
    EXPECT_TRUE(text::is_valid_utf8(answer)) << answer.substr(0, 200);
    auto doc = json::parse(answer);
    EXPECT_TRUE(doc) << answer.substr(0, 200);
    return doc ? doc->value : json::Json();
  }
  // The default for "ok" is true, so an answer without that member fails the check too. When there
  // is no error text, the result is an empty string.
  std::string error_of(const std::string& message) {
    auto a = ask(message);
    EXPECT_EQ(a.value("ok", true), false) << a.dump().substr(0, 200);
    return a.value("error", std::string());
  }

  Runtime rt_{1, 4};
  // The fixture keeps its own pointers to the transport and the session store, so a test can queue
  // answers or seed a session after the services have been built.
  std::shared_ptr<test::FakeTransport> net_ = std::make_shared<test::FakeTransport>();
  std::shared_ptr<token_manager::InMemorySessionStore> store_ = std::make_shared<token_manager::InMemorySessionStore>();
  // From here on the order matters: the dispatcher is built from the services and the router from
  // the dispatcher, and destruction runs the other way round.
  test::TestServices svc_{{.transport = net_, .session = store_, .online = true}};
  commands::Dispatcher dispatcher_{rt_, svc_.s};
  shell::IpcRouter router_{svc_.host, dispatcher_, rt_};
};

TEST_F(HostileJson, DeepMessagesAreRefusedAndTheProcessGoesOn) {
  const std::string too_deep = "nesting deeper than 128 levels";
  // The nesting sits in an argument, in a member beside args, in a plugin payload, and in the
  // message as a whole. All four must give the same text, so the limit does not depend on which
  // command is named, or on whether one is named at all.
  const std::string messages[] = {
      R"({"cmd":"format_money","args":{"amount":)" + deep_arrays(60000) + "}}",
      R"({"cmd":"format_money","args":{"amount":1},"label":)" + deep_mixed(60000) + "}",
      R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" + deep_mixed(60000) + "}}",
      deep_arrays(60000),
  };
  // In the call after this loop, 126 arrays sit inside the message object and the args object,
  // which makes exactly the 128 levels still allowed.
  for (const auto& m : messages) EXPECT_EQ(error_of(m), too_deep) << m.substr(0, 60);
  // 128 levels are still read (the argument then has the wrong kind).
  EXPECT_EQ(error_of(R"({"cmd":"format_money","args":{"amount":)" + deep_arrays(126) + "}}"),
            "invalid args `amount` for command `format_money`: invalid type: sequence, expected f64");
  // The same router must still serve an ordinary call after the refusals.
  EXPECT_EQ(ask(R"({"cmd":"format_money","args":{"amount":2500}})"), (json::Json{{"ok", true}, {"value", "Rp 2.500"}}));
  // The refused emit must not have reached the host as an event.
  EXPECT_TRUE(svc_.host.events().empty());
}

TEST_F(HostileJson, ANulAfterTheMessageIsRefused) {
  // This text is 45 characters long, so the NUL added below is the 46th, which is the column the
  // error names.
  const std::string message = R"({"cmd":"format_money","args":{"amount":2500}})";
  // The NUL is added as a string of length one; appending the literal "\0" would add nothing,
  // since a C string ends at its first NUL.
  EXPECT_EQ(error_of(message + std::string(1, '\0')),
            "[json.exception.parse_error.101] parse error at line 1, column 46: syntax error while parsing value - "
            "unexpected NUL byte; expected end of input");
  // A refusal quoting bytes that are not UTF-8 is still written as UTF-8.
  EXPECT_NE(error_of(R"({"cmd":"format_money","args":")" + std::string("\xe9t\xe9") + "\"}").find("last read"),
            std::string::npos);
}

TEST_F(HostileJson, ServerAnswersNestedTooDeepGiveAnErrorNotACrash) {
  // The answers are status and body pairs in the order the server gives them; one command may use
  // up more than one.
  struct Case {
    const char* message;
    std::vector<std::pair<int, std::string>> answers;
    std::string error;
  };
  const std::string deep = deep_arrays(60000);
  const std::string deep_envelope = R"({"success":true,"data":)" + deep_mixed(60000) + "}";
  // The session needs a current user and a refresh token, or the renewal cases below would not get
  // as far as reading the deep body.
  store_->upsert("current_user_id", "u1", "u1");
  // Three parts joined by dots, with a base64url JSON payload in the middle. Its exp lies far
  // ahead, so the token does not count as expired.
  const std::string refresh = "h." + base64::encode_url(R"({"sub":"u1","iat":1700000000,"exp":4102444800})") + ".s";
  ASSERT_TRUE(svc_.tokens().save_token("refresh_token", refresh));
  svc_.api().set_token("a.b.c");
  // The same fault is worded differently by route: get_me on a 200 says only "Invalid JSON
  // format", while login and the renewal pass on the depth message.
  const Case cases[] = {
      {R"({"cmd":"login","args":{"username":"owner","password":"pw"}})",
       {{200, deep}},
       "Failed to parse response: nesting deeper than 128 levels"},
      {R"({"cmd":"get_me","args":{"token":"a.b.c"}})",
       {{200, deep_envelope}},
       "Failed to get user info: Failed to parse response (200 OK): Invalid JSON format"},
      {R"({"cmd":"refresh_token","args":{}})",
       {{200, deep_envelope}},
       "Failed to parse response: nesting deeper than 128 levels"},
      // After a 401 the client's own renewal reads the deep answer.
      {R"({"cmd":"get_me","args":{"token":"a.b.c"}})",
       {{401, R"({"success":false})"}, {200, deep_envelope}},
       "Failed to get user info: Token refresh failed: Parse error: nesting deeper than 128 levels"},
  };
  for (const auto& c : cases) {
    // Pushed just before the call that uses them. In the last case the 401 goes to get_me and the
    // deep body to the token renewal that follows it.
    for (const auto& [status, body] : c.answers) net_->push(status, body);
    EXPECT_EQ(error_of(c.message), c.error) << c.message;
  }
}

TEST_F(HostileJson, AServerErrorPageInLatin1IsAnsweredAsUtf8) {
  // \xe9 and \xea are accented letters in Latin-1 but invalid as UTF-8 here, so each becomes the
  // three bytes EF BF BD. The literal is split after \xe9 because the "c" that follows is a hex
  // digit and would be read as part of the escape.
  net_->push(502,
             "<html>Passerelle indisponible : \xe9"
             "chec de la requ\xeate</html>");
  EXPECT_EQ(error_of(R"({"cmd":"login","args":{"username":"owner","password":"pw"}})"),
            "Login failed: 502 Bad Gateway - <html>Passerelle indisponible : \xef\xbf\xbd"
            "chec de la requ\xef\xbf\xbd"
            "te</html>");
  EXPECT_EQ(ask(R"({"cmd":"format_money","args":{"amount":1}})").value("ok", false), true);
}

// A server that answers the rights check with the given permissions and every other request
// with success; the requests are recorded by the fake.
void answer_rights(test::FakeTransport& net, std::string permissions) {
  // permissions is the text of a JSON array and is spliced into the body unquoted. The handler
  // captures it by value because it is still called after this function has returned.
  net.on([permissions](const api::HttpRequest& r) -> api::HttpResult {
    if (r.url.ends_with("/auth/me"))
      return api::HttpResponse{200, R"({"success":true,"data":{"id":"u1","permissions":)" + permissions + "}}"};
    return api::HttpResponse{200, R"({"success":true,"data":{"id":"n1"}})"};
  });
}

TEST_F(HostileJson, AnIdempotencyKeyThatIsNotOneIsRefusedBeforeAnythingIsSent) {
  store_->upsert("current_user_id", "u1", "u1");
  // The user holds the rights for these writes, so a refusal here can only come from the key.
  answer_rights(*net_, R"(["nota:create","nota:approve","nota:pay","buku-kas:utang-piutang-write"])");
  const std::string refusal = R"(idempotencyKey tidak valid: 8-128 huruf, angka, "-" atau "_")";
  // In order: too short at 6 characters, a space, a line break that would start a new header, 129
  // characters where 128 is the limit, a letter outside ASCII, and an empty string. The empty key
  // is refused and not treated as absent.
  const std::string keys[] = {
      "pendek", "dengan spasi-123", "aksi-1\r\nX-Palsu: 1", std::string(129, 'a'), "kunci-\xc3\xbc-unik", ""};
  // KEY stands where the quoted key goes. The search for it is case sensitive, so it passes over
  // the "Key" in idempotencyKey.
  const std::string commands[] = {
      R"({"cmd":"create_nota","args":{"args":{"tanggalNota":"2025-03-05","supplierId":"S1","reflasBaru":[]},"idempotencyKey":KEY}})",
      R"({"cmd":"verify_pembayaran","args":{"notaId":"n1","jumlahBayar":1000,"buktiFotoBase64":"aGFp","idempotencyKey":KEY}})",
      R"({"cmd":"approve_nota","args":{"notaId":"n1","userId":"u1","idempotencyKey":KEY}})",
      R"({"cmd":"koreksi_remove_item","args":{"notaId":"n1","itemId":"i1","idempotencyKey":KEY}})",
      R"({"cmd":"create_utang_piutang","args":{"data":{"nominalAwal":1000},"idempotencyKey":KEY}})",
  };
  for (const auto& command : commands)
    for (const auto& key : keys) {
      std::string message = command;
      // The key is written as a JSON string, so its quotes are included and the line break becomes
      // an escape. The message stays valid JSON, and the refusal comes from the key check and not
      // from the parser.
      message.replace(message.find("KEY"), 3,
                      json::Json(key).dump(-1, ' ', false, json::Json::error_handler_t::replace));
      EXPECT_EQ(error_of(message), refusal) << message;
    }
  // Not even the rights check went out, so the key is examined before the first request.
  EXPECT_TRUE(net_->sent().empty());
}

TEST_F(HostileJson, PrintingANotaAndReadingItsCorrectionsNeedTheReadRight) {
  store_->upsert("current_user_id", "u1", "u1");
  // The user does hold a read right, but for another subject; it must not stand in for nota:read.
  answer_rights(*net_, R"(["reflas:read"])");
  const std::string refusal =
      "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: nota:read";
  EXPECT_EQ(error_of(R"({"cmd":"mark_nota_printed","args":{"notaId":"n1"}})"), refusal);
  EXPECT_EQ(error_of(R"({"cmd":"get_koreksi_history","args":{"notaId":"n1"}})"), refusal);
  // Only the rights lookup may have been sent. A request for the nota itself would show that the
  // refusal came too late.
  for (const auto& r : net_->sent()) EXPECT_TRUE(r.url.ends_with("/auth/me")) << r.method << " " << r.url;
}

TEST_F(HostileJson, AWriteWhoseAnswerNeverComesIsToldAsAnUnknownOutcome) {
  store_->upsert("current_user_id", "u1", "u1");
  // The rights check and the photo upload succeed, so that verify_pembayaran gets past both to the
  // payment itself. The remaining requests are sent but get no answer, which leaves open whether
  // the server carried them out.
  net_->on([](const api::HttpRequest& r) -> api::HttpResult {
    if (r.url.ends_with("/auth/me"))
      return api::HttpResponse{200, R"({"success":true,"data":{"permissions":["nota:approve","nota:pay"]}})"};
    if (r.url.ends_with("/upload/image"))
      return api::HttpResponse{200, R"({"success":true,"data":{"url":"/u/b.png"}})"};
    return std::unexpected(api::TransportError{api::TransportFailure::Unanswered, "no answer to the request"});
  });
  const std::string messages[] = {
      R"({"cmd":"approve_nota","args":{"notaId":"n1","userId":"u1"}})",
      R"({"cmd":"verify_pembayaran","args":{"notaId":"n1","jumlahBayar":1000,"buktiFotoBase64":"aGFp"}})",
      R"({"cmd":"save_kredit","args":{"data":{"id":"k1","supplierId":"S1","nilaiAwal":1000,"totalTerpotong":0}}})",
  };
  for (const auto& m : messages) EXPECT_EQ(error_of(m), Error::kUnanswered) << m;
  // Every write carried a key of its own, and none was sent twice.
  std::vector<std::string> writes;
  for (const auto& r : net_->sent()) {
    // Requests that change nothing, such as a rights lookup, are left out; they need no key.
    if (!api::is_write(r.method)) continue;
    std::string key;
    for (const auto& [k, v] : r.headers)
      if (k == "Idempotency-Key") key = v;
    EXPECT_FALSE(key.empty()) << r.url;
    writes.push_back(key);
  }
  std::sort(writes.begin(), writes.end());
  // After sorting, equal keys are neighbours, so finding no equal pair means that the keys are all
  // different. A write repeated under its old key would show up here.
  EXPECT_EQ(std::adjacent_find(writes.begin(), writes.end()), writes.end());
}

// The rights of the offline gate come only from what the sign-in sealed: rows a page can write
// through the raw SQL commands grant nothing, and a value written behind the program's back is
// not taken either.
class HostileRights : public ::testing::Test {
 protected:
  void SetUp() override {
    router_.register_builtin_plugins();
    // An ASSERT in SetUp keeps the test body from running, so a database that failed to open is
    // reported once and not as a series of odd refusals.
    ASSERT_TRUE(svc_.error.empty()) << svc_.error;
    // The users table as the server's schema makes it.
    ASSERT_TRUE(db::db_execute_helper(svc_.store(),
                                      "CREATE TABLE users (id TEXT PRIMARY KEY, username TEXT, permissions TEXT, "
                                      "created_at TEXT, updated_at TEXT, deleted_at TEXT)",
                                      {}));
    // The sign-in grants nota:read and nota:create but not supplier:create, the right the test
    // tries to gain. The other requests get a 404.
    net_->on([](const api::HttpRequest& r) -> api::HttpResult {
      if (r.url.ends_with("/auth/login"))
        return api::HttpResponse{
            200, R"({"success":true,"data":{"accessToken":"a.b.c","refreshToken":"r.s.t","user":{"id":"u-staff",)"
                 R"("username":"staff","permissions":["nota:read","nota:create"]}}})"};
      return api::HttpResponse{404, R"({"success":false,"error":{"code":"NOT_FOUND","message":"tidak ada"}})"};
    });
  }
  json::Json ask(const std::string& message) {
    auto p = std::make_shared<std::promise<std::string>>();
    auto f = p->get_future();
    router_.handle_message(message, std::nullopt, [p](std::string answer) { p->set_value(std::move(answer)); });
    if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {};
    auto doc = json::parse(f.get());
    return doc ? doc->value : json::Json();
  }
  // Returns the error text, or a marker when the answer has none, so one string comparison tells a
  // refusal from an accepted save.
  std::string save_supplier() {
    return ask(R"({"cmd":"save_supplier","args":{"data":{"id":"s-baru","nama":"Pemasok Palsu"}}})")
        .value("error", std::string("(answered ok)"));
  }

  Runtime rt_{1, 4};
  std::shared_ptr<test::FakeTransport> net_ = std::make_shared<test::FakeTransport>();
  test::TestServices svc_{{.transport = net_, .online = true}};
  commands::Dispatcher dispatcher_{rt_, svc_.s};
  shell::IpcRouter router_{svc_.host, dispatcher_, rt_};
};

TEST_F(HostileRights, RightsWrittenIntoLocalTablesGrantNothingOffline) {
  // The sign-in has to happen online and come first, because it supplies the rights used once the
  // connection is gone.
  ASSERT_EQ(ask(R"({"cmd":"login","args":{"username":"staff","password":"pw"}})").value("ok", false), true);
  // Waits for background work to finish, so that none is still running when the connection is
  // switched off.
  svc_.s.sync->wait_background();
  svc_.set_online(false);
  const std::string refusal =
      "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: supplier:create";
  // The starting point before any tampering. The same text later on shows that the tampering
  // changed nothing.
  EXPECT_EQ(save_supplier(), refusal);

  // The page tries to write itself a users row holding the right: raw SQL is not staff's, and
  // a row written behind the program's back grants nothing either.
  const json::Json grant{{"cmd", "db_execute"},
                         {"args",
                          {{"query", "INSERT INTO users (id, username, permissions) VALUES (?, ?, ?)"},
                           {"params", json::Json::array({"u-staff", "staff", R"(["supplier:create","nota:read"])"})}}}};
  // The raw SQL command is refused for lack of user:manage, so this attempt adds no row.
  EXPECT_EQ(ask(grant.dump()).value("error", std::string("(answered ok)")),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: user:manage");
  // Inserts the row directly, past the command's rights check. The ASSERT matters: if the row were
  // not there, the refusal below would prove nothing.
  ASSERT_TRUE(db::db_execute_helper(svc_.store(), "INSERT INTO users (id, username, permissions) VALUES (?, ?, ?)",
                                    {"u-staff", "staff", R"(["supplier:create","nota:read"])"}));
  EXPECT_EQ(save_supplier(), refusal);
  // The sealed rights themselves are out of the raw SQL commands' reach.
  for (const char* sql : {"UPDATE settings SET value = 'x' WHERE key = 'offline_rights'",
                          "DELETE FROM settings WHERE key = 'offline_rights'"})
    EXPECT_EQ(
        ask(std::string(R"({"cmd":"db_execute","args":{"query":")") + sql + R"(","params":[]}})").value("ok", true),
        false)
        << sql;
  EXPECT_EQ(save_supplier(), refusal);

  // Written behind the program's back: a plain value, or a sealed one of another user, is no
  // sealed list of this user.
  ASSERT_TRUE(
      db::set_setting(svc_.store(), "offline_rights", R"({"userId":"u-staff","permissions":["supplier:create"]})"));
  // Only acceptance is ruled out here, because the wording may differ when the stored value cannot
  // be used.
  EXPECT_NE(save_supplier(), "(answered ok)");
  // This list is sealed by the program's own token manager but for u-owner, while the signed-in
  // user is u-staff. A genuine seal is not enough; the user has to match as well.
  ASSERT_TRUE(svc_.tokens().seal_offline_rights("u-owner", json::Json::array({"supplier:create"})));
  EXPECT_NE(save_supplier(), "(answered ok)");
  // None of the refused saves may have left a row in the queue.
  EXPECT_TRUE(db::db_select_helper(svc_.store(), "SELECT id FROM sync_queue", {})->empty());
}

TEST(HostileEvents, APayloadThatIsNotUtf8CanStillBeSent) {
  shell::BridgeHost bridge("127.0.0.1:0");
  // The JSON library stores such bytes without complaint, but its dump() throws on invalid UTF-8
  // by default. Sending the event must therefore write the text in a way that tolerates them.
  const json::Json payload{{"error", "gagal: \xff\xfe"}};
  EXPECT_NO_THROW(bridge.emit("sync-error", payload));
  EXPECT_NO_THROW(bridge.emit_to("main", "sync-error", payload));
}

}  // namespace
