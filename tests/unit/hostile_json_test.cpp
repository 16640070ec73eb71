// Hostile JSON through the real IPC door and from a faked server: bodies nested far too deep,
// error texts that are not UTF-8, a NUL after the message. Every call is answered with valid
// UTF-8 JSON and the process goes on.
#include "helpers/fake_transport.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "shell/bridge/bridge_host.hpp"
#include "shell/router.hpp"
#include "support/base64.hpp"
#include "support/text.hpp"

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace cvv;

std::string deep_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string deep_mixed(std::size_t levels) {
  std::string open, close;
  for (std::size_t i = 0; i < levels; ++i) {
    open += i % 2 ? "[" : R"({"a":)";
    close += i % 2 ? "]" : "}";
  }
  return open + "1" + std::string(close.rbegin(), close.rend());
}

class HostileJson : public ::testing::Test {
 protected:
  void SetUp() override { router_.register_builtin_plugins(); }

  // The answer text as the shell sends it, checked to be valid UTF-8 JSON.
  json::Json ask(const std::string& message) {
    auto p = std::make_shared<std::promise<std::string>>();
    auto f = p->get_future();
    router_.handle_message(message, std::nullopt, [p](std::string answer) { p->set_value(std::move(answer)); });
    if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "not answered: " << message.substr(0, 80);
      return {};
    }
    std::string answer = f.get();
    EXPECT_TRUE(text::is_valid_utf8(answer)) << answer.substr(0, 200);
    auto doc = json::parse(answer);
    EXPECT_TRUE(doc) << answer.substr(0, 200);
    return doc ? doc->value : json::Json();
  }
  std::string error_of(const std::string& message) {
    auto a = ask(message);
    EXPECT_EQ(a.value("ok", true), false) << a.dump().substr(0, 200);
    return a.value("error", std::string());
  }

  Runtime rt_{1, 4};
  std::shared_ptr<test::FakeTransport> net_ = std::make_shared<test::FakeTransport>();
  std::shared_ptr<token_manager::InMemorySessionStore> store_ = std::make_shared<token_manager::InMemorySessionStore>();
  test::TestServices svc_{{.transport = net_, .session = store_, .online = true}};
  commands::Dispatcher dispatcher_{rt_, svc_.s};
  shell::IpcRouter router_{svc_.host, dispatcher_, rt_};
};

TEST_F(HostileJson, DeepMessagesAreRefusedAndTheProcessGoesOn) {
  const std::string too_deep = "nesting deeper than 128 levels";
  const std::string messages[] = {
      R"({"cmd":"format_money","args":{"amount":)" + deep_arrays(60000) + "}}",
      R"({"cmd":"format_money","args":{"amount":1},"label":)" + deep_mixed(60000) + "}",
      R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" + deep_mixed(60000) + "}}",
      deep_arrays(60000),
  };
  for (const auto& m : messages) EXPECT_EQ(error_of(m), too_deep) << m.substr(0, 60);
  // 128 levels are still read (the argument then has the wrong kind).
  EXPECT_EQ(error_of(R"({"cmd":"format_money","args":{"amount":)" + deep_arrays(126) + "}}"),
            "invalid args `amount` for command `format_money`: invalid type: sequence, expected f64");
  EXPECT_EQ(ask(R"({"cmd":"format_money","args":{"amount":2500}})"), (json::Json{{"ok", true}, {"value", "Rp 2.500"}}));
  EXPECT_TRUE(svc_.host.events().empty());
}

TEST_F(HostileJson, ANulAfterTheMessageIsRefused) {
  const std::string message = R"({"cmd":"format_money","args":{"amount":2500}})";
  EXPECT_EQ(error_of(message + std::string(1, '\0')),
            "[json.exception.parse_error.101] parse error at line 1, column 46: syntax error while parsing value - "
            "unexpected NUL byte; expected end of input");
  // A refusal quoting bytes that are not UTF-8 is still written as UTF-8.
  EXPECT_NE(error_of(R"({"cmd":"format_money","args":")" + std::string("\xe9t\xe9") + "\"}").find("last read"),
            std::string::npos);
}

TEST_F(HostileJson, ServerAnswersNestedTooDeepGiveAnErrorNotACrash) {
  struct Case {
    const char* message;
    std::vector<std::pair<int, std::string>> answers;
    std::string error;
  };
  const std::string deep = deep_arrays(60000);
  const std::string deep_envelope = R"({"success":true,"data":)" + deep_mixed(60000) + "}";
  store_->upsert("current_user_id", "u1", "u1");
  const std::string refresh = "h." + base64::encode_url(R"({"sub":"u1","iat":1700000000,"exp":4102444800})") + ".s";
  ASSERT_TRUE(svc_.tokens().save_token("refresh_token", refresh));
  svc_.api().set_token("a.b.c");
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
    for (const auto& [status, body] : c.answers) net_->push(status, body);
    EXPECT_EQ(error_of(c.message), c.error) << c.message;
  }
}

TEST_F(HostileJson, AServerErrorPageInLatin1IsAnsweredAsUtf8) {
  net_->push(502,
             "<html>Passerelle indisponible : \xe9"
             "chec de la requ\xeate</html>");
  EXPECT_EQ(error_of(R"({"cmd":"login","args":{"username":"owner","password":"pw"}})"),
            "Login failed: 502 Bad Gateway - <html>Passerelle indisponible : \xef\xbf\xbd"
            "chec de la requ\xef\xbf\xbd"
            "te</html>");
  EXPECT_EQ(ask(R"({"cmd":"format_money","args":{"amount":1}})").value("ok", false), true);
}

TEST(HostileEvents, APayloadThatIsNotUtf8CanStillBeSent) {
  shell::BridgeHost bridge("127.0.0.1:0");
  const json::Json payload{{"error", "gagal: \xff\xfe"}};
  EXPECT_NO_THROW(bridge.emit("sync-error", payload));
  EXPECT_NO_THROW(bridge.emit_to("main", "sync-error", payload));
}

}  // namespace
