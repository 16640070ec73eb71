// The smart sync manager on a manual clock: the fallback stamps, the realtime flag, the status
// and the age of the last master-data pull.
#include "infrastructure/sync/smart_sync_manager.hpp"
#include "application/sync/context.hpp"
#include "helpers/error_of.hpp"
#include "helpers/log_capture.hpp"
#include "helpers/test_services.hpp"
#include "support/clock.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// The manual clock is the process's clock while it lives.
struct InstalledClock {
  // The member is built before the constructor's body runs and dies after the destructor's, so the
  // pointer given to the process is withdrawn while the clock still lives.
  InstalledClock() { set_clock(&clock); }
  ~InstalledClock() { set_clock(nullptr); }
  ManualClock clock{std::chrono::system_clock::now()};
};

// Member order carries the set-up: the clock is installed first, the services are built on it, and
// the reverse order of destruction takes the services down before the clock is removed.
class SmartSync : public ::testing::Test {
 protected:
  InstalledClock installed_;
  ManualClock& clock_ = installed_.clock;
  // Built after the clock is installed, so the monitor's cache age runs on it.
  std::unique_ptr<test::TestServices> svc_ =
      std::make_unique<test::TestServices>(test::ServicesOptions{.online = true});
  sync::SmartSyncManager& manager() { return *svc_->s.smart_sync; }
  network_service::NetworkService& network() { return svc_->network(); }
  test::LogCapture logs_{log::Stream::Out};
};

TEST_F(SmartSync, StatusBeforeAnythingHappened) {
  EXPECT_EQ(manager().get_status(), (Json{{"isSyncing", false},
                                          {"lastSync", nullptr},
                                          {"lastSyncSuccess", true},
                                          {"pendingOperations", 0},
                                          {"websocketConnected", false}}));
  EXPECT_EQ(manager().last_master_sync_text(), "Never synced");
}

// On the clock the rows fall at 10 s, which stamps; 20 s, ten after the stamp; 40 s, exactly
// thirty after it and not enough; 41 s, due but offline, which leaves the old stamp in place; and
// 51 s, where the server is back and the overdue stamp is made at once.
TEST_F(SmartSync, FallbackStampsAtMostOncePerIntervalWhileTheChannelIsDown) {
  struct Step {
    seconds advance;
    bool online;
    bool stamps;
  } steps[] = {
      {seconds(10), true, true},   // no stamp yet
      {seconds(10), true, false},  // 10 s since the stamp
      {seconds(20), true, false},  // exactly 30 s: not more than the interval
      {seconds(1), false, false},  // due, but the server is unreachable
      {seconds(10), true, true},   // due and back
  };
  int i = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(i++);
    clock_.advance(s.advance);
    svc_->set_online(s.online);
    EXPECT_EQ(manager().poll_once(network()), s.stamps);
  }
  EXPECT_EQ(manager().get_status()["lastSync"], 0);
  clock_.advance(seconds(5));
  EXPECT_EQ(manager().get_status()["lastSync"], 5);
  long stamps = 0;
  for (const auto& l : logs_.lines()) stamps += l == "[SmartSync] Fallback polling - sync needed" ? 1 : 0;
  EXPECT_EQ(stamps, 2);
}

TEST_F(SmartSync, ConnectedChannelStopsTheFallbackAndIsReported) {
  manager().set_websocket_connected(true);
  // Setting the flag again changes nothing but is logged again, as the two equal lines at the end
  // show.
  manager().set_websocket_connected(true);
  clock_.advance(seconds(60));
  // A minute is past the 30 second interval, so it is the connected channel alone that holds the
  // fallback back.
  EXPECT_FALSE(manager().poll_once(network()));
  EXPECT_EQ(manager().get_status()["websocketConnected"], true);
  EXPECT_TRUE(manager().get_status()["lastSync"].is_null());

  manager().set_websocket_connected(false);
  // No stamp was made while connected, so the first poll after the loss is due at once.
  EXPECT_TRUE(manager().poll_once(network()));
  EXPECT_EQ(manager().get_status()["websocketConnected"], false);
  EXPECT_EQ(logs_.lines(), (std::vector<std::string>{"[SmartSync] WebSocket connected - interval sync DISABLED",
                                                     "[SmartSync] WebSocket connected - interval sync DISABLED",
                                                     "[SmartSync] WebSocket disconnected - fallback polling ENABLED",
                                                     "[SmartSync] Fallback polling - sync needed"}));
}

TEST_F(SmartSync, MasterPullWithinADayIsSkippedWithTheTimeLeftEvenOffline) {
  manager().set_last_master_sync(clock_.steady_now());
  clock_.advance(seconds(42));
  EXPECT_EQ(manager().last_master_sync_text(), "42 seconds ago");

  // The text is what remains of 86400 s in a unit that fits: 86400 - 3600.75 gives 82799.25s, less
  // than a second is told in milliseconds, and the last row in nanoseconds.
  struct Case {
    std::chrono::nanoseconds since_pull;
    const char* left;
  } cases[] = {
      {seconds(3600) + milliseconds(750), "82799.25s"},
      {seconds(86400) - milliseconds(250), "250ms"},
      {seconds(86400) - std::chrono::microseconds(1500), "1.5ms"},
      {seconds(86400) - std::chrono::nanoseconds(20), "20ns"},
  };
  svc_->set_online(false);
  auto ctx = application::sync::sync_context(svc_->s);
  ASSERT_TRUE(ctx);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    // The pull is dated back from a clock that stands still, so the remainder is exact to the
    // nanosecond.
    manager().set_last_master_sync(clock_.steady_now() - c.since_pull);
    logs_.clear();
    auto r = sync::sync_master_data_now(*ctx);
    ASSERT_TRUE(r) << test::error_of(r);
    EXPECT_EQ(*r, "Master data sync completed successfully");
    EXPECT_EQ(logs_.lines(),
              (std::vector<std::string>{std::string("[SmartSync] Master data sync skipped - next sync in ") + c.left}));
  }

  // A day later the pull is due again: offline, that is the error.
  manager().set_last_master_sync(clock_.steady_now() - seconds(86400));
  // At exactly one day the pull is due, so this limit includes its end point, unlike the fallback
  // interval. The skip is decided before the network is looked at, which is why the cases above
  // succeed offline.
  auto due = sync::sync_master_data_now(*ctx);
  ASSERT_FALSE(due);
  EXPECT_EQ(due.error().text, "Offline - cannot pull master data");
}

}  // namespace
