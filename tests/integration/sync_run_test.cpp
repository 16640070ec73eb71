// Whole synchronisation runs against the stand-in over loopback, with the local store in a real
// SQLite file: the run's own lines and events, one run at a time whoever asks, the counts the
// sync page shows, the sign-in's pulls and the run that coming back online starts.
#include "application/session/session.hpp"
#include "application/sync/context.hpp"
#include "application/sync/run.hpp"
#include "helpers/error_of.hpp"
#include "helpers/local_db.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/sync/sync_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace cvv;
using json::Json;
using namespace std::chrono_literals;

namespace {

namespace run = application::sync;

// Only the fixed prefix of the start line, since the text after "at " differs from run to run.
// run_lines matches it with starts_with and puts this constant in its output, so expected lists
// can be compared exactly.
const std::string kStarted = "[SYNC-SERVICE] Manual sync started at ";
const std::string kCompleted = "[SYNC-SERVICE] Manual sync completed";
const std::string kSeparator = "[SYNC-SERVICE] ========================================";

// The run's own lines, in order: its frame (the separators around the start line and after the
// end line; phases may log separators of their own) and the two failures it logs itself.
std::vector<std::string> run_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // Checks the upper bound, so asking for the line after the last one answers false instead of
  // reading past the end.
  auto separator_at = [&](std::size_t i) { return i < lines.size() && lines[i] == kSeparator; };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l.starts_with(kStarted)) {
      // A separator counts by its position beside a frame line, not by its text alone. For
      // separator, start, separator, phase line, separator, end, separator the result is
      // separator, start, separator, end, separator: the one after the phase line is dropped.
      if (i > 0 && separator_at(i - 1)) out.push_back(kSeparator);
      out.push_back(kStarted);
      if (separator_at(i + 1)) out.push_back(kSeparator);
    } else if (l == kCompleted) {
      out.push_back(kCompleted);
      if (separator_at(i + 1)) out.push_back(kSeparator);
    } else if (l.starts_with("[SYNC-SERVICE] ⚠ Schema patch gagal") ||
               l.starts_with("[SYNC-SERVICE] ⚠ Master pre-warm gagal")) {
      out.push_back(l);
    }
  }
  return out;
}

// Text for a failed assertion. The success branch keeps error() from being called on a result that
// holds a value.
template <class T>
std::string error_text(const Result<T>& r) {
  return r ? std::string("(succeeded)") : r.error().text;
}

// Polls every 20 ms until the condition holds or the limit passes. The last check after the loop
// catches a condition that came true during the final sleep, and gives a zero limit one try.
bool waits_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// Compared as a whole object, so a change to the counts or the message fails the tests as much as
// a change of phase.
const Json kRunDone{{"phase", "done"}, {"current", 0}, {"total", 0}, {"message", "Sinkronisasi selesai"}};

// Starts from a signed-in client and sets the event mark and the log to "now", so that what a test
// reads was caused by the test and not by the sign-in before it.
class SyncRun : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal failure in the base SetUp returns from that function alone; without this check the
    // lines below would run on a half-built client.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    // Events stay in the host's list, so the fixture remembers how many it has passed. The mark is
    // set after the network check, which leaves out anything that check announced.
    events_seen_ = svc_.host.events().size();
    logs_.clear();
  }

  test::Answer call(const std::string& name) { return test::call(dispatcher_, name); }
  // The "sync-progress" events since the test began (or since the last call).
  std::vector<Json> progress() {
    // Both the loop and the new mark work on this one copy. An event that arrives in the meantime
    // is not lost; the next call returns it.
    auto all = svc_.host.events();
    std::vector<Json> out;
    for (std::size_t i = events_seen_; i < all.size(); ++i)
      if (all[i].first == "sync-progress") out.push_back(all[i].second);
    events_seen_ = all.size();
    return out;
  }
  // Queues an INSERT for the next run to push, with the id doubling as the supplier's name. A
  // failed assertion here leaves this helper but does not stop the calling test.
  void queue_supplier(const std::string& id) {
    auto r = db::add_to_sync_queue_internal(svc_.store(), "suppliers", "INSERT", id, Json{{"id", id}, {"nama", id}});
    ASSERT_TRUE(r) << test::error_of(r);
  }

  std::size_t events_seen_ = 0;
};

// The events of one run come phase by phase: the schema's, the warm pull's "warm" and "done",
// and the run's own "done" last of all.
void expect_run_events(const std::vector<Json>& events) {
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), kRunDone);
  // Ranks may repeat but not fall: schema, warm, done, done reads 0, 1, 2, 2 and passes, while
  // warm after done fails. The repeat is needed because the warm pull and the run both send a
  // "done".
  const std::map<std::string, int> rank{{"schema", 0}, {"warm", 1}, {"done", 2}};
  int last = 0;
  for (const auto& e : events) {
    // A missing phase reads as an empty string, which has no rank, so it fails like an unknown
    // phase and prints the event.
    auto r = rank.find(e.value("phase", ""));
    ASSERT_NE(r, rank.end()) << e.dump();
    EXPECT_GE(r->second, last) << e.dump();
    last = r->second;
  }
}

TEST_F(SyncRun, TriggerAnswersAfterAWholeRunWithItsLinesAndEvents) {
  auto a = call("trigger_sync");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, (Json{{"success", true},
                           {"message", "Sync triggered successfully"},
                           {"syncedCount", 0},
                           {"failedCount", 0},
                           {"conflictCount", 0}}));
  EXPECT_EQ(run_lines(logs_.take()),
            (std::vector<std::string>{kSeparator, kStarted, kSeparator, kCompleted, kSeparator}));
  expect_run_events(progress());

  // The other commands that start a run must leave the same frame and events as trigger_sync; they
  // differ in their answer and, for pull_data, in one extra log line. A null line means there is
  // none to look for.
  struct Case {
    const char* command;
    Json answer;
    const char* line;
  } cases[] = {
      {"force_sync", "Sync completed", nullptr},
      {"pull_data",
       {{"success", true}, {"message", "Sync completed successfully"}},
       "[PULL-DATA] Full sync requested after login (PUSH + PULL)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto b = call(c.command);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.value, c.answer);
    auto lines = logs_.take();
    if (c.line) {
      EXPECT_NE(std::ranges::find(lines, c.line), lines.end());
    }
    // Five lines are one complete frame: separator, start, separator, end, separator. A second run
    // or a logged phase failure would make it more.
    EXPECT_EQ(run_lines(lines).size(), 5u);
    expect_run_events(progress());
  }
}

TEST_F(SyncRun, TriggerCountsTheChangesPushedAndRefusedInItsRun) {
  queue_supplier("S1");
  auto a = call("trigger_sync");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["syncedCount"], 1);
  EXPECT_EQ(a.value["failedCount"], 0);

  queue_supplier("S2");
  // Makes the next push answer 400. The control call has to succeed first, or S2 would simply be
  // accepted and the counts below would test nothing.
  ASSERT_FALSE(server_->control({{"action", "fail_next"}, {"path", "/sync/push"}, {"status", 400}}).is_null());
  auto b = call("trigger_sync");
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(b.value["syncedCount"], 0);
  EXPECT_EQ(b.value["failedCount"], 1);
  // A refused change shows in failedCount but does not make the run itself unsuccessful.
  EXPECT_EQ(b.value["success"], true);

  // A change made from a version the server has left behind is a conflict, not a synced change.
  ASSERT_TRUE(db::db_execute_helper(svc_.store(),
                                    "INSERT OR REPLACE INTO sync_records (table_name, record_id, server_updated_at, "
                                    "refetch) VALUES ('suppliers', 'S1', '2000-01-01T00:00:00.000Z', 0)",
                                    {}));
  ASSERT_TRUE(
      db::add_to_sync_queue_internal(svc_.store(), "suppliers", "UPDATE", "S1", Json{{"id", "S1"}, {"nama", "lama"}}));
  // Two changes wait here: S2 from the refused push and the S1 update, whose stored server time of
  // 2000 is older than the record pushed at the start. They end up in separate counts, one synced
  // and one in conflict.
  auto c = call("trigger_sync");
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.value["syncedCount"], 1);  // S2, refused before, went out again
  EXPECT_EQ(c.value["conflictCount"], 1);
}

TEST_F(SyncRun, AnOfflineRunStillCompletesWithItsEvents) {
  transport_->down_ = true;
  (void)svc_.network().check_and_update();
  auto a = call("trigger_sync");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["success"], false);
  EXPECT_EQ(a.value["message"],
            "Server tidak dapat dijangkau. Perubahan tetap tersimpan di perangkat dan dikirim saat online.");
  EXPECT_EQ(a.value["syncedCount"], 0);
  auto lines = run_lines(logs_.take());
  // A lower bound rather than exactly five, because offline phases may log their own failures
  // inside the frame. The start is therefore looked up from the front and the end from the back.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines.at(1), kStarted);
  EXPECT_EQ(lines.at(lines.size() - 2), kCompleted);
  expect_run_events(progress());
}

// "Sync Sekarang" never says "berhasil" for a run that reached nothing: the server failing, the
// session ended, or only another user's changes waiting are each answered with the reason.
TEST_F(SyncRun, ARunThatSentAndFetchedNothingSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* message;
  } cases[] = {
      {"the server answers 503",
       [&] {
         // A fail rate of 1.0 makes the requests under /sync fail without exception, so the queued
         // change cannot slip through.
         queue_supplier("S1");
         server_->control({{"action", "chaos"}, {"prefix", "/sync"}, {"failRate", 1.0}, {"status", 503}});
       },
       "Server tidak menjawab. Perubahan yang belum terkirim dikirim lagi pada sync berikutnya."},
      {"only another user's change waits",
       [&] {
         // Written straight into the table because the row must belong to a user other than the
         // one signed in. This single row is the "1" in the expected message.
         test::exec_ok(svc_.store(),
                       "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, "
                       "created_at) VALUES ('d', 'user-lain', 'suppliers', 'INSERT', 's9', '{}', '2026-01-01')");
       },
       "1 perubahan milik pengguna lain menunggu; dikirim saat pengguna itu login."},
      {"the session ended",
       [&] {
         // This case stands last because the loop does not sign in again; a case after it would
         // begin with expired tokens.
         queue_supplier("S2");
         server_->control({{"action", "expire_tokens"}});
       },
       "Sesi berakhir. Silakan login kembali agar perubahan terkirim."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Changes left by the case before would alter the outcome: S1, still queued after the 503,
    // could be sent in the second case and turn its syncedCount into 1.
    test::exec_ok(svc_.store(), "DELETE FROM sync_queue");
    c.arrange();
    auto a = call("trigger_sync");
    // Switched off before the assertions, so the next case meets an answering server whatever this
    // one finds.
    server_->control({{"action", "chaos"}, {"off", true}});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value["success"], false) << a.value;
    EXPECT_EQ(a.value["message"], c.message);
    EXPECT_EQ(a.value["syncedCount"], 0);
  }
}

TEST_F(SyncRun, ATriggerDuringARunAnswersOnlyAfterARunOfItsOwn) {
  auto answer = [&] {
    // Another run holds the lock: the trigger waits and has not begun its own.
    std::unique_lock held(svc_.s.sync->run_lock());
    auto pending = std::async(std::launch::async, [&] { return call("trigger_sync"); });
    // Still pending after 300 ms means the trigger is blocked on the lock held here. EXPECT is
    // used because an ASSERT cannot return from a lambda that yields a value.
    EXPECT_EQ(pending.wait_for(300ms), std::future_status::timeout);
    EXPECT_FALSE(logs_.contains(kStarted));
    // Must come before get(): the trigger needs this lock to finish, so waiting for it while
    // holding the lock would never end.
    held.unlock();
    return pending.get();
  }();
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(run_lines(logs_.take()),
            (std::vector<std::string>{kSeparator, kStarted, kSeparator, kCompleted, kSeparator}));
}

// Phases that record what ran and can fail or throw, to see what the run itself does between them.
struct Recorder {
  // The state is static because the phases in kRecorded are lambdas without captures and have no
  // other way to reach it. It outlives a test, hence reset().
  static inline std::mutex m;
  static inline std::vector<std::string> calls;
  static inline bool schema_fails = false, master_fails = false, push_throws = false;
  // Like the failure flags, this is set before a run starts and then just read by the phases; the
  // mutex guards the list of calls.
  static inline std::chrono::milliseconds push_takes{0};
  static void note(std::string what) {
    std::lock_guard l(m);
    calls.push_back(std::move(what));
  }
  static void reset() {
    std::lock_guard l(m);
    calls.clear();
    schema_fails = master_fails = push_throws = false;
    push_takes = 0ms;
  }
};

const run::RunPhases kRecorded{
    .push = [](sync::SyncContext&) -> sync::PushSummary {
      // Noted before the sleep and the throw, so a push that fails still appears in the list of
      // calls.
      Recorder::note("push");
      std::this_thread::sleep_for(Recorder::push_takes);
      if (Recorder::push_throws) throw std::runtime_error("boom");
      return {};
    },
    .schema = [](sync::SyncContext&) -> Result<void> {
      Recorder::note("schema");
      if (Recorder::schema_fails) return fail(Error::local_store("Schema manifest HTTP 401: nope"));
      return {};
    },
    .pull = [](sync::SyncContext&, const std::optional<std::string>& since) -> sync::PullSummary {
      // Records whether a starting point was passed, which lets the tests tell a full pull from an
      // incremental one.
      Recorder::note(since ? "pull since" : "full pull");
      return {};
    },
    .warm = [](sync::SyncContext&) { Recorder::note("warm"); },
    .master = [](sync::SyncContext&) -> Result<std::string> {
      Recorder::note("master");
      if (Recorder::master_fails) return fail(Error::local_store("Offline - cannot pull master data"));
      return std::string("Master data sync completed successfully");
    },
};

// Calls the run directly with recorded phases, so that order, logging and events can be checked
// without what real phases would add. The push that throws expects the same lines as a good run
// because run_lines picks out schema and pre-warm failures alone.
TEST_F(SyncRun, EveryPhaseRunsInOrderAndAFailingOneIsOnlyLogged) {
  struct Case {
    const char* name;
    bool schema_fails, master_fails, push_throws;
    std::vector<std::string> lines;
  } cases[] = {
      {"all well", false, false, false, {kSeparator, kStarted, kSeparator, kCompleted, kSeparator}},
      {"schema and pre-warm fail",
       true,
       true,
       false,
       {kSeparator, kStarted, kSeparator,
        "[SYNC-SERVICE] ⚠ Schema patch gagal (lanjut pakai skema lokal): Schema manifest HTTP 401: nope",
        "[SYNC-SERVICE] ⚠ Master pre-warm gagal (non-fatal): Offline - cannot pull master data", kCompleted,
        kSeparator}},
      {"push throws", false, false, true, {kSeparator, kStarted, kSeparator, kCompleted, kSeparator}},
  };
  auto ctx = run::sync_context(svc_.s);
  ASSERT_TRUE(ctx) << error_text(ctx);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder::reset();
    Recorder::schema_fails = c.schema_fails;
    Recorder::master_fails = c.master_fails;
    Recorder::push_throws = c.push_throws;
    auto sum = run::sync(*ctx, kRecorded);
    EXPECT_TRUE(sum.ran);
    // The same five calls are expected in all three cases: neither an error result nor an
    // exception may stop the phases that follow.
    EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"push", "schema", "full pull", "warm", "master"}));
    EXPECT_EQ(run_lines(logs_.take()), c.lines);
    // The recorded phases send no events, so the single one left is the event the run sends
    // itself.
    EXPECT_EQ(progress(), std::vector<Json>{kRunDone});
  }
}

TEST_F(SyncRun, TwoRunsAtOnceNeverInterleave) {
  auto ctx = run::sync_context(svc_.s);
  ASSERT_TRUE(ctx) << error_text(ctx);
  Recorder::reset();
  // Keeps the first run inside its push long enough for the second to start. Without a lock
  // between them the list would begin push, push instead of completing one run first.
  Recorder::push_takes = 150ms;
  auto first = std::async(std::launch::async, [&] { return run::sync(*ctx, kRecorded); });
  auto second = std::async(std::launch::async, [&] { return run::sync(*ctx, kRecorded); });
  // Both must report that they ran: the second waits its turn and is not dropped or merged into
  // the first.
  EXPECT_TRUE(first.get().ran);
  EXPECT_TRUE(second.get().ran);
  const std::vector<std::string> one{"push", "schema", "full pull", "warm", "master"};
  std::vector<std::string> both = one;
  both.insert(both.end(), one.begin(), one.end());
  EXPECT_EQ(Recorder::calls, both);
  const std::vector<std::string> frame{kSeparator, kStarted, kSeparator, kCompleted, kSeparator};
  std::vector<std::string> twice = frame;
  twice.insert(twice.end(), frame.begin(), frame.end());
  EXPECT_EQ(run_lines(logs_.take()), twice);
}

TEST_F(SyncRun, ComingBackOnlineStartsARun) {
  svc_.network().set_reconnect_hook(run::reconnect_hook(svc_.s));
  svc_.network().init(&svc_.host);  // the monitor announces changes only once it has the host
  transport_->down_ = true;
  // The monitor has to see the server as gone first, since the run is started by the change from
  // offline to online.
  ASSERT_FALSE(svc_.network().check_and_update());
  logs_.clear();
  transport_->down_ = false;
  ASSERT_TRUE(svc_.network().check_and_update());
  // The run is not awaited through a result here, so its end is recognised by its last log line.
  ASSERT_TRUE(waits_for([&] { return logs_.contains(kCompleted); }));
  auto lines = logs_.take();
  auto back = std::ranges::find(lines, "[NETWORK-SERVICE] 🔄 Online kembali - auto sync (flush queue + pull)...");
  ASSERT_NE(back, lines.end());
  auto started = std::ranges::find_if(lines, [](const std::string& l) { return l.starts_with(kStarted); });
  EXPECT_LT(back, started);
  // The run has logged its last line before it lets go of the lock.
  std::lock_guard done(svc_.s.sync->run_lock());
}

// A sign-in to a server that stops answering right after it answered the login.
class GoneAfterLogin final : public api::Transport {
 public:
  explicit GoneAfterLogin(std::shared_ptr<test::SwitchableTransport> server) : server_(std::move(server)) {}
  api::HttpResult send(const api::HttpRequest& r) override {
    // The request is forwarded before the switch is thrown, so the login's own answer still
    // arrives and the requests after it find the server down.
    auto res = server_->send(r);
    if (r.url.ends_with("/auth/login")) server_->down_ = true;
    return res;
  }

 private:
  // Shared with the fixture, so the down flag set here also holds for other users of that
  // transport until someone clears it.
  std::shared_ptr<test::SwitchableTransport> server_;
};

TEST_F(SyncRun, SignInPullsAnnounceThemselvesAndNeverFailTheSignIn) {
  for (bool goes_away : {false, true}) {
    SCOPED_TRACE(goes_away ? "server goes away after the login" : "server stays");
    transport_->down_ = false;
    std::shared_ptr<api::Transport> net = transport_;
    if (goes_away) net = std::make_shared<GoneAfterLogin>(transport_);
    // A second, separate client. Its health check follows the same switch as its transport, so
    // both agree on whether the server is there.
    test::TestServices other{
        {.url = server_->url(), .transport = net, .health = std::make_shared<test::SwitchedHealth>(transport_)}};
    auto in = session::login(other.s, "owner", test::Standin::kPassword);
    ASSERT_TRUE(in) << error_text(in);
    std::vector<Json> events;
    for (auto& [name, payload] : other.host.events())
      if (name == "sync-progress") events.push_back(payload);
    auto pull = std::ranges::find(
        events, Json{{"phase", "pull"}, {"current", 0}, {"total", 0}, {"message", "Menarik data dari server..."}});
    ASSERT_NE(pull, events.end());
    ASSERT_NE(pull + 1, events.end());
    // The run's "done" must directly follow the "pull" event, also when the server vanished after
    // the login, so the page is not left showing a pull in progress.
    EXPECT_EQ(*(pull + 1), kRunDone);
    EXPECT_TRUE(logs_.contains("[Login] 📥 Pulling data from server after login..."));
    EXPECT_TRUE(logs_.contains("[Login] ✅ Login completed - all backend logic finished"));
    // The warm cache is filled after login has returned; its closing line can be expected only
    // once the background work is finished.
    other.s.sync->wait_background();
    EXPECT_TRUE(logs_.contains("[Login] ✅ Background warm cache (transaksional 90 hari + master) selesai"));
    // Without this the second pass would find the first pass's lines and succeed on them.
    logs_.clear();
  }
  // The last pass leaves the shared transport down, so it is brought back up before the fixture is
  // torn down.
  transport_->down_ = false;
}

// The sign-in's pull takes the same lock as a run. While the lock is held the login stays
// unanswered and its completion line is absent; both follow after the release.
TEST_F(SyncRun, SignInPullsWaitForARunningRun) {
  auto answer = [&] {
    std::unique_lock held(svc_.s.sync->run_lock());
    auto pending = std::async(std::launch::async, [&] {
      return test::call(dispatcher_, "login",
                        Json{{"username", "owner"}, {"password", test::Standin::kPassword}}.dump());
    });
    EXPECT_EQ(pending.wait_for(300ms), std::future_status::timeout);
    EXPECT_FALSE(logs_.contains("[Login] ✅ Data pull completed"));
    // As with the trigger, the lock must be released before get(), or the login and this thread
    // would wait for each other.
    held.unlock();
    return pending.get();
  }();
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_TRUE(logs_.contains("[Login] ✅ Data pull completed"));
}

}  // namespace
