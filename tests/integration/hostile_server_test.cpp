// The program behind a server that misbehaves: a hostile server on loopback in front of the
// stand-in answers chosen paths with lists too costly to hold, lists of the wrong shape, names
// full of control characters, or no answer at all. Every call is answered, the local copy keeps
// only what may be kept, the log stays short, and local commands do not wait for the server.
#include "helpers/hostile_server.hpp"
#include "helpers/dispatch.hpp"
#include "helpers/log_capture.hpp"
#include "helpers/standin.hpp"
#include "helpers/switchable_transport.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/api/request_gate.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "support/log_fold.hpp"
#include "support/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace cvv;
using json::Json;

namespace {

bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

std::string envelope(const std::string& data) { return R"({"success":true,"data":)" + data + "}"; }

std::string empty_objects(std::size_t bytes) {
  std::string out = "[";
  while (out.size() + 3 < bytes) out += "{},";
  out += "{}]";
  return out;
}

class HostileServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = &test::Standin::shared();
    ASSERT_FALSE(server_->url().empty()) << "stand-in did not start";
    switchable_ = std::make_shared<test::SwitchableTransport>(server_->url());
  }

  void SetUp() override {
    ASSERT_FALSE(server_->control({{"action", "wipe"}}).is_null());
    ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
    auto in =
        test::call(dispatcher_, "login", Json{{"username", "owner"}, {"password", test::Standin::kPassword}}.dump());
    ASSERT_TRUE(in.ok) << in.error;
    svc_.s.sync->wait_background();
    auto schema = svc_.apply_server_schema();
    ASSERT_TRUE(schema) << schema.error();
    (void)svc_.network().check_and_update();
  }
  void TearDown() override { hostile_.release(); }

  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  Json local_rows(const std::string& sql) {
    auto rows = db::db_select_helper(svc_.store(), sql, {});
    EXPECT_TRUE(rows) << rows.error();
    return rows ? Json(*rows) : Json::array();
  }

  static inline test::Standin* server_ = nullptr;
  static inline std::shared_ptr<test::SwitchableTransport> switchable_;
  test::HostileServer hostile_;
  std::shared_ptr<test::DivertingTransport> transport_ =
      std::make_shared<test::DivertingTransport>(switchable_, server_->url(), hostile_);
  test::TestServices svc_{
      {.url = server_->url(), .transport = transport_, .health = std::make_shared<test::SwitchedHealth>(switchable_)}};
  commands::Dispatcher dispatcher_{runtime(), svc_.s};
};

// Each answer is either an error or the correct list (here: the local copy the stand-in's
// answer left), the log grows by a few lines, and the process goes on.
TEST_F(HostileServerTest, ListAnswersTooCostlyOrOfTheWrongShapeLeaveTheLocalCopy) {
  ASSERT_FALSE(server_
                   ->control({{"action", "seed"},
                              {"resource", "mills"},
                              {"records", Json::array({{{"id", "M1"}, {"kode", "A"}, {"nama", "PKS Air"}},
                                                       {{"id", "M2"}, {"kode", "B"}, {"nama", "PKS Bukit"}}})}})
                   .is_null());
  auto good = call("get_mills");
  ASSERT_TRUE(good.ok) << good.error;
  ASSERT_EQ(good.value.size(), 2u);

  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"8 MB of empty records", envelope(empty_objects(8u << 20))},
      {"records that are not objects", envelope(R"(["not an object", 5, null])")},
      {"a list inside the list", envelope(R"([{"id":"M9"}, [{"id":"M8"}]])")},
  };
  for (const auto& c : cases) {
    hostile_.answer("/mills", c.body);
    test::LogCapture logs;
    auto a = call("get_mills");
    ASSERT_TRUE(a.ok) << c.name << ": " << a.error;
    ASSERT_EQ(a.value.size(), 2u) << c.name << ": " << a.value.dump().substr(0, 200);
    std::set<std::string> ids{a.value[0].value("id", ""), a.value[1].value("id", "")};
    EXPECT_EQ(ids, (std::set<std::string>{"M1", "M2"})) << c.name;
    EXPECT_LT(logs.lines().size(), 40u) << c.name;
  }
  EXPECT_EQ(local_rows("SELECT id FROM mills WHERE deleted_at IS NULL ORDER BY id").size(), 2u);

  // A list small enough to hold but made of records that cannot be kept costs a few log lines.
  hostile_.answer("/mills", envelope(empty_objects(30'000)));
  test::LogCapture logs;
  auto a = call("get_mills");
  EXPECT_TRUE(a.ok) << a.error;
  EXPECT_LT(logs.lines().size(), 3 * log::kFoldAfter) << logs.lines().size();
}

TEST_F(HostileServerTest, IdsAndNamesAreBoundedAndCleanBeforeTheyAreKept) {
  const std::string huge(300 * 1024, 'x');
  hostile_.answer(
      "/mills",
      envelope(Json::array({
                               {{"id", "M1"}, {"kode", "A"}, {"nama", std::string(1000, '\0') + "PKS\u202E Air\x07"}},
                               {{"id", "../../x"}, {"kode", "B"}, {"nama", "climbs"}},
                               {{"id", std::string("M\0X", 3)}, {"kode", "C"}, {"nama", "nul id"}},
                               {{"id", "M4"}, {"kode", "D"}, {"nama", huge}},
                               {{"id", std::string(200, 'm')}, {"kode", "E"}, {"nama", "long id"}},
                           })
                   .dump()));
  auto a = call("get_mills");
  ASSERT_TRUE(a.ok) << a.error;
  const Json kept = local_rows("SELECT id, nama FROM mills WHERE deleted_at IS NULL ORDER BY id");
  ASSERT_EQ(kept.size(), 1u) << kept.dump().substr(0, 300);
  EXPECT_EQ(kept[0]["id"], "M1");
  EXPECT_EQ(kept[0]["nama"], "PKS Air");
}

// While the server holds every request it may have, the requests beyond fail at once (and are
// answered from the local copy) and the store's commands go on.
TEST_F(HostileServerTest, LocalCommandsAnswerWhileTheServerHangs) {
  hostile_.hang("/mills");
  const std::size_t cap = api::max_requests_in_flight();
  const std::size_t calls = cap + 8;
  auto answered = std::make_shared<std::atomic<std::size_t>>(0);
  for (std::size_t i = 0; i < calls; ++i) {
    ipc::Call c{"get_mills", ipc::Payload{json::Document(Json::object())}, "main",
                ipc::Responder([answered](ipc::Result) { answered->fetch_add(1); })};
    dispatcher_.handle(std::move(c));
  }
  ASSERT_TRUE(eventually([&] { return hostile_.held() >= cap; })) << hostile_.held();
  const std::size_t before = answered->load();
  auto errors = call("get_errors", {{"limit", 10}});
  EXPECT_TRUE(errors.ok) << errors.error;
  // The server still holds its requests: the local read did not wait for them.
  EXPECT_GE(hostile_.held(), cap);
  EXPECT_LE(before, calls - cap);
  hostile_.release();
  EXPECT_TRUE(eventually([&] { return answered->load() == calls; })) << answered->load();
}

}  // namespace
