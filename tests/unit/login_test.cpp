// The login's reading of the server's answers, with the network faked.
#include "helpers/fake_transport.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "interface/commands/auth.hpp"

#include <gtest/gtest.h>

using namespace cvv;

namespace {

class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    env::init_env_with(env::EnvConfig{"http://srv", std::nullopt});
    api::set_default_transport(net_);
    token_manager::set_session_store(store_);
    api::set_api_client(std::make_shared<api::ApiClient>("http://srv", net_));
    auto tm = std::make_shared<token_manager::TokenManager>(token_manager::Deps{net_, [] { return true; }});
    token_manager::set_token_manager(tm);
    tm->init(host_.handle());
  }
  void TearDown() override {
    api::set_default_transport(nullptr);
    token_manager::set_session_store(nullptr);
    token_manager::set_token_manager(nullptr);
    api::set_api_client(nullptr);
  }
  std::expected<json::Json, std::string> login(std::string user = "Owner", std::string pw = "pw") {
    return interface::auth::login(host_.handle(), user, pw);
  }

  std::shared_ptr<test::FakeTransport> net_ = std::make_shared<test::FakeTransport>();
  std::shared_ptr<token_manager::InMemorySessionStore> store_ = std::make_shared<token_manager::InMemorySessionStore>();
  test::TempDir dir_;
  test::TestHost host_{dir_.path()};
};

TEST_F(Login, ServerRefusalsGiveTheirTexts) {
  struct Case {
    int status;
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {401, R"({"error":{"message":"Salah"}})", "Salah"},
      {400, R"({"error":{"message":"Validasi","details":[{"path":["user",0,"name"],"message":"m"},{"path":["b"]},{"message":"x"}]}})",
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
    if (c.expected.empty()) EXPECT_TRUE(r.error().starts_with("Failed to parse response: ")) << r.error();
    else EXPECT_EQ(r.error(), c.expected);
  }
  EXPECT_TRUE(store_->snapshot().empty());
}

TEST_F(Login, SendsTheTrimmedNameFirstAndAcceptsAFlatAnswer) {
  net_->push(200, R"({"accessToken":"a.b.c","refreshToken":"r.s.t","user":{"username":"owner","nama":"N"}})");
  auto r = login("  Owner ", " pw ");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(net_->sent()[0].body, R"({"username":"Owner","password":" pw "})");
  EXPECT_FALSE(r->contains("refreshToken"));
  auto kv = store_->snapshot();
  EXPECT_EQ(kv["offline_username"], "owner");
  EXPECT_EQ(kv.count("current_user_id"), 0u);  // the user had no id
  EXPECT_EQ(kv["current_username"], "owner");
  EXPECT_NE(kv["refresh_token"], "r.s.t");
  EXPECT_EQ(token_manager::get_token_manager()->get_refresh_token(), "r.s.t");
}

TEST_F(Login, UnreachableWithoutOfflineCredentials) {
  net_->push(std::unexpected(api::TransportError{api::TransportFailure::Other, "tls handshake broke"}));
  EXPECT_EQ(login().error(), "NETWORK_ERROR: tls handshake broke");
  net_->push(std::unexpected(api::TransportError{api::TransportFailure::Timeout, "operation timeout: x"}));
  EXPECT_TRUE(login().error().starts_with("NETWORK_ERROR: Server tidak dapat dijangkau."));
  store_->upsert("offline_username", "owner", "u");
  store_->upsert("offline_password_hash", "$2b$10$broken", "u");
  store_->upsert("offline_user_json", "{}", "u");
  EXPECT_TRUE(login().error().starts_with("Gagal verifikasi password offline: "));
}

}  // namespace

namespace {

TEST_F(Login, StartupCheckAnnouncesAnExpiredToken) {
  auto tm = token_manager::get_token_manager();
  EXPECT_EQ(interface::auth::check_session_on_startup(host_.handle())["reason"], "NOT_LOGGED_IN");
  store_->upsert("current_user_id", "u1", "u1");
  EXPECT_EQ(interface::auth::check_session_on_startup(host_.handle())["reason"], "NO_ACCESS_TOKEN");
  ASSERT_TRUE(tm->save_token("access_token", "not-a-jwt"));
  auto r = interface::auth::check_session_on_startup(host_.handle());
  EXPECT_EQ(r, (json::Json{{"isValid", false}, {"reason", "TOKEN_EXPIRED"}, {"secondsAgo", 0}}));
  ASSERT_EQ(host_.events().size(), 1u);
  EXPECT_EQ(host_.events()[0].second["reason"], "TOKEN_EXPIRED_ON_STARTUP");
  EXPECT_EQ(host_.events()[0].second["statusCode"], 401);
  EXPECT_EQ(store_->snapshot().size(), 2u);  // nothing removed
}

}  // namespace
