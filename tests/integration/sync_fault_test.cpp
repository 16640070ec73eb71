// Offline changes reach the server exactly once while answers are lost, requests fail and the
// client process is killed at random moments. The client runs as a child process (this test
// program started again in its child mode) so that a kill is a real SIGKILL.
#include "helpers/local_db.hpp"
#include "helpers/standin.hpp"
#include "helpers/sync_client.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

using namespace cvv;
using json::Json;

namespace {

constexpr const char* kChildEnv = "CVV_SYNC_FAULT_CHILD";

long unsent(db::Pool& store) {
  return test::select_ok(
      store, "SELECT COUNT(*) AS n FROM sync_queue WHERE status IN ('pending', 'syncing', 'failed')")[0]["n"];
}

// The child: pushes until nothing is left to send.
TEST(SyncFaultChild, PushUntilEmpty) {
  const char* dir = std::getenv(kChildEnv);
  if (!dir) GTEST_SKIP() << "runs only as the child of the fault test";
  test::SyncClient client(dir, std::getenv("CVV_SYNC_FAULT_URL"));
  for (int round = 0; round < 400 && unsent(client.store()) > 0; ++round) {
    // The user's "retry" for rows whose tries ran out.
    (void)db::db_execute_helper(client.store(), "UPDATE sync_queue SET status = 'pending' WHERE status = 'failed'", {});
    client.push();
  }
  std::_Exit(unsent(client.store()) == 0 ? 0 : 3);
}

pid_t start_child(const std::string& dir, const std::string& url) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv(kChildEnv, dir.c_str(), 1);
    setenv("CVV_SYNC_FAULT_URL", url.c_str(), 1);
    // The parent may run as one shard of the suite; the child runs its one case whatever shard
    // that case falls into.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execl("/proc/self/exe", "integration_tests", "--gtest_filter=SyncFaultChild.PushUntilEmpty", nullptr);
    _exit(127);
  }
  return pid;
}

struct Tally {
  long lost = 0;
  long duplicated = 0;
};

// One trial: K changes queued offline, then pushed by children killed at random until one
// finishes.
Tally trial(test::Standin& server, std::mt19937& rng, int k) {
  server.control({{"action", "wipe"}});
  server.control({{"action", "reset"}});
  test::TempDir dir;
  {
    test::SyncClient client(dir.path(), server.url());
    client.login();
    test::exec_ok(client.store(),
                  "CREATE TABLE suppliers (id TEXT PRIMARY KEY, nama TEXT, alamat TEXT, deleted_at TEXT)");
    for (int i = 0; i < k; ++i) {
      // Half of the records get a device-local id, which the server replaces with its own.
      const std::string id = (i % 2 ? "local-" : "s-") + std::to_string(i) + "-" + std::to_string(rng());
      test::exec_ok(client.store(), "INSERT INTO suppliers (id, nama) VALUES (?, ?)",
                    {Json(id), Json("N" + std::to_string(i))});
      (void)db::add_to_sync_queue_internal(client.store(), "suppliers", "INSERT", id,
                                           Json{{"id", id}, {"nama", "N" + std::to_string(i)}});
      if (i % 3 == 0)
        (void)db::add_to_sync_queue_internal(client.store(), "suppliers", "UPDATE", id,
                                             Json{{"id", id}, {"nama", "N" + std::to_string(i)}, {"alamat", "ubah"}});
    }
  }
  server.control({{"action", "chaos"},
                  {"prefix", "/sync/push"},
                  {"failRate", 0.15},
                  {"dropRate", 0.15},
                  {"status", 503},
                  {"maxDelayMs", 5},
                  {"seed", rng()}});
  std::uniform_int_distribution<int> wait_ms(0, 120);
  for (int attempt = 0; attempt < 60; ++attempt) {
    pid_t pid = start_child(dir.path().string(), server.url());
    const bool kill_it = attempt < 4;  // a few killed runs, then one left to finish
    if (kill_it) {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms(rng)));
      kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!kill_it && WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
  }
  server.control({{"action", "chaos"}, {"off", true}});

  Tally t;
  auto state = server.control({{"action", "sync_state"}})["data"];
  std::map<std::string, std::vector<Json>> by_name;
  if (state["tables"].contains("suppliers"))
    for (const auto& r : state["tables"]["suppliers"]) by_name[r.value("nama", "")].push_back(r);
  for (int i = 0; i < k; ++i) {
    auto& found = by_name["N" + std::to_string(i)];
    if (found.empty()) ++t.lost;
    else if (found.size() > 1) ++t.duplicated;
    else if (i % 3 == 0 && found[0].value("alamat", "") != "ubah") ++t.lost;  // the later change
  }
  return t;
}

TEST(SyncFault, EveryChangeReachesTheServerExactlyOnce) {
  if (std::getenv(kChildEnv)) GTEST_SKIP();
  test::Standin server;
  ASSERT_FALSE(server.url().empty());
  const char* env_trials = std::getenv("CVV_SYNC_TRIALS");
  const int trials = env_trials ? std::atoi(env_trials) : 6;
  const char* env_seed = std::getenv("CVV_SYNC_SEED");
  std::mt19937 rng(env_seed ? static_cast<unsigned>(std::atol(env_seed)) : 20261215u);
  Tally sum;
  for (int n = 0; n < trials; ++n) {
    auto t = trial(server, rng, 12);
    sum.lost += t.lost;
    sum.duplicated += t.duplicated;
  }
  std::printf("lost %ld / duplicated %ld / trials %d\n", sum.lost, sum.duplicated, trials);
  EXPECT_EQ(sum.lost, 0);
  EXPECT_EQ(sum.duplicated, 0);
}

}  // namespace
