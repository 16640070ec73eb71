// A suite's client signed in to the stand-in over loopback: the shared server, a transport that
// can make it unreachable, the program's services on a real SQLite file with the business tables
// of the server's manifest, and the command dispatch. Each test starts on a wiped server.
#pragma once

#include "commands/dispatcher.hpp"
#include "helpers/dispatch.hpp"
#include "helpers/log_capture.hpp"
#include "helpers/standin.hpp"
#include "helpers/switchable_transport.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "support/runtime.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

namespace cvv::test {

class SignedInClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = &Standin::shared();
    ASSERT_FALSE(server_->url().empty()) << "stand-in did not start";
    transport_ = std::make_shared<SwitchableTransport>(server_->url());
  }

  void SetUp() override {
    ASSERT_FALSE(server_->control({{"action", "wipe"}}).is_null());
    ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
    transport_->down_ = false;
    sign_in_as("owner");
    if (HasFatalFailure()) return;
    auto schema = svc_.apply_server_schema();
    ASSERT_TRUE(schema) << schema.error();
    // Requests a test counts are its own, not the sign-in's pulls.
    ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
  }

  // A sign-in's warm-up pulls in the background: it is over before the test goes on, so a stale
  // pulled copy never lands on top of what the test does next.
  void sign_in_as(const std::string& user) {
    auto in = call(dispatcher_, "login", json::Json{{"username", user}, {"password", Standin::kPassword}}.dump());
    ASSERT_TRUE(in.ok) << in.error;
    svc_.s.sync->wait_background();
  }

  void seed(const std::string& resource, json::Json records) {
    ASSERT_FALSE(
        server_->control({{"action", "seed"}, {"resource", resource}, {"records", std::move(records)}}).is_null());
  }

  // Capital in the nota category (a draw dated today), so that cash payments are covered.
  void seed_capital(double amount) {
    seed("kas/kategori-alokasi-modal",
         json::Json::array({{{"id", "kas-nota"}, {"nama", "KAS VARLO"}, {"isActive", true}}}));
    seed("kas/settings", json::Json::array({{{"id", "modal.default_kategori_nota"}, {"value", "kas-nota"}}}));
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
    seed("kas/modal",
         json::Json::array({{{"id", "modal-uji"}, {"tanggal", day}, {"jumlah", amount}, {"sisa", amount}}}));
  }

  static inline Standin* server_ = nullptr;
  static inline std::shared_ptr<SwitchableTransport> transport_;
  TestServices svc_{
      {.url = server_->url(), .transport = transport_, .health = std::make_shared<SwitchedHealth>(transport_)}};
  commands::Dispatcher dispatcher_{runtime(), svc_.s};
  LogCapture logs_;
};

}  // namespace cvv::test
