// The shell's routing: own commands to the dispatcher, plugin keys through the capability gate,
// and the two plugins the setup hook adds existing only after it.
#include "helpers/test_host.hpp"
#include "shell/router.hpp"
#include "shell/updater.hpp"

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace cvv;

// The router answers through a callback, and this turns that into a plain return value. The
// promise sits behind a shared pointer because the callback keeps its own copy, so it outlives
// whichever side finishes first. The wait has no time limit: a message that gets no answer hangs
// the test.
std::string ask(shell::IpcRouter& router, const std::string& message) {
  auto p = std::make_shared<std::promise<std::string>>();
  auto f = p->get_future();
  router.handle_message(message, std::nullopt, [p](std::string answer) { p->set_value(std::move(answer)); });
  return f.get();
}

// The order of the questions matters: the updater check is asked before and after
// register_updater_plugin, first to see the plugin missing, then to see it answer.
TEST(IpcRouter, RoutesGatesAndKnowsWhichPluginsExist) {
  test::TempDir dir;
  test::TestHost host(dir.path());
  Services services;
  commands::Dispatcher dispatcher(runtime(), services);
  shell::IpcRouter router(host, dispatcher, runtime());
  router.register_builtin_plugins();

  EXPECT_EQ(ask(router, R"({"cmd":"format_money","args":{"amount":2500},"label":"anything"})"),
            R"({"ok":true,"value":"Rp 2.500"})");
  EXPECT_EQ(ask(router, R"({"cmd":"nope"})"), R"({"error":"Command nope not found","kind":"not_found","ok":false})");
  EXPECT_EQ(ask(router, R"({"cmd":"plugin:app|name","label":"nota-1"})"), R"({"ok":true,"value":"cv-varlo"})");
  // The capability gate comes before the plugin lookup. The updater is not registered yet, still a
  // nota window is told of a missing permission, while the main window, which holds the grant,
  // gets as far as not_found.
  EXPECT_EQ(ask(router, R"({"cmd":"plugin:updater|check","label":"nota-1"})"),
            R"({"error":"Command plugin:updater|check not allowed by ACL","kind":"permission","ok":false})");
  EXPECT_EQ(ask(router, R"({"cmd":"plugin:updater|check","label":"main"})"),
            R"({"error":"plugin updater not found","kind":"not_found","ok":false})");
  // A message that is not the call's shape, or that the reader refuses, is a bad argument.
  EXPECT_EQ(
      ask(router, R"({"args":{}})"),
      R"({"error":"expected {\"cmd\": name, \"args\": {...}, \"label\": label}","kind":"invalid_argument","ok":false})");
  EXPECT_EQ(json::Json::parse(ask(router, "[[[[")).value("kind", ""), "invalid_argument");
  EXPECT_EQ(ask(router, R"({"cmd":"plugin:menu|new","label":"main"})"),
            R"({"error":"plugin menu not found","kind":"not_found","ok":false})");

  // The ftp address makes the check end in the updater's own error, so an answer naming https
  // shows that the request reached the newly registered plugin, with no server needed.
  router.register_updater_plugin(
      std::make_shared<shell::Updater>(shell::UpdaterConfig{"ftp://x/latest.json", ""}, "2.6.0"));
  auto r = ask(router, R"({"cmd":"plugin:updater|check","label":"main"})");
  EXPECT_NE(r.find("only https"), std::string::npos) << r;

  ask(router, R"({"cmd":"plugin:event|emit","args":{"event":"sync-progress","payload":{"phase":"a"}},"label":"main"})");
  ASSERT_EQ(host.events().size(), 1u);
  EXPECT_EQ(host.events()[0].first, "sync-progress");
}

TEST(IpcRouter, PagesCannotSendTheBackEndsEvents) {
  test::TempDir dir;
  test::TestHost host(dir.path());
  Services services;
  commands::Dispatcher dispatcher(runtime(), services);
  shell::IpcRouter router(host, dispatcher, runtime());
  router.register_builtin_plugins();

  struct Case {
    const char* event;
    bool refused;
  };
  // The rows mark where the refusal ends. The auth name is matched whole, as a longer name
  // starting with it passes; under window: the names created, destroyed and error are refused,
  // while focus passes.
  const Case cases[] = {
      {"auth:session-expired", true}, {"__cvv:close", true},
      {"__cvv:anything", true},       {"window:created", true},
      {"window:destroyed", true},     {"window:error", true},
      {"sync-progress", false},       {"auth:session-expired-not", false},
      {"window:focus", false},        {"nota:saved", false},
  };
  for (const auto& c : cases) {
    for (const char* cmd : {"emit", "emit_to"}) {
      json::Json msg = {{"cmd", std::string("plugin:event|") + cmd},
                        {"args", {{"event", c.event}, {"target", "main"}, {"payload", {{"reason", "x"}}}}},
                        {"label", "main"}};
      // One host serves the whole table, so the events are counted against the number before the
      // call: a refused event must add none and a permitted one exactly one.
      std::size_t before = host.events().size();
      std::string answer = ask(router, msg.dump());
      if (c.refused) {
        EXPECT_EQ(
            answer,
            json::Json({{"ok", false},
                        {"error", fmt::format("the event {} can only be sent by the application itself", c.event)},
                        {"kind", "permission"}})
                .dump())
            << cmd << " " << c.event;
        EXPECT_EQ(host.events().size(), before) << cmd << " " << c.event;
      } else {
        EXPECT_EQ(answer, R"({"ok":true,"value":null})") << cmd << " " << c.event;
        ASSERT_EQ(host.events().size(), before + 1) << cmd << " " << c.event;
        EXPECT_EQ(host.events().back().first, c.event);
      }
    }
  }
}

}  // namespace
