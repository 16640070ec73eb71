// The executable as a user starts it: its environment decides whether it starts at all.
#include "helpers/test_host.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Run {
  int exit_code;
  std::string output;  // standard output and error together
};

// The program as the loopback bridge: `request` (curl's arguments before the path) goes to `path`
// once it is ready, then the program is stopped.
std::string bridge_command(const std::string& env, const std::string& bin, const std::string& request,
                           const std::string& path) {
  return "{ env -i " + env + " CV_VARLO_SHELL=bridge CV_VARLO_BRIDGE_ADDR=127.0.0.1:0 " + bin +
         " > out.log 2>&1 & pid=$!; url=; for i in $(seq 100); do "
         "url=$(grep -a '^\\[BRIDGE\\] ' out.log | grep -o 'http://[^ ]*'); [ -n \"$url\" ] && break; sleep 0.1; done; "
         "port=${url#http://127.0.0.1:}; port=${port%%/*}; "
         "curl -s --noproxy '*' -H \"X-Bridge-Secret: ${url#*secret=}\" " +
         request + " http://127.0.0.1:$port" + path + "; echo; kill $pid; wait $pid; cat out.log; exit 0; } 2>&1";
}

Run run_command(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (auto n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string program(const char* name) { return "'" + std::string(CVV_BINARY_DIR) + "/" + name + "'"; }

// With a call, the program runs as the loopback bridge and the call is posted to it.
Run run_program(const std::string& env, const fs::path& cwd, const std::string& call = "") {
  std::string cmd = "cd '" + cwd.string() + "' && ";
  if (call.empty()) cmd += "env -i " + env + " " + program("cv_varlo") + " 2>&1";
  else cmd += bridge_command(env, program("cv_varlo"), "-d '" + call + "'", "/__ipc");
  return run_command(cmd);
}

TEST(ProcessEntry, StopsWithCode101WithoutABaseAddress) {
  cvv::test::TempDir dir;
  auto r = run_program("HOME=" + dir.path().string(), dir.path());
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_NE(r.output.find("[ENV] VITE_API_BASE_URL tidak ditemukan. Buat file .env dengan VITE_API_BASE_URL="),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("[PROD]"), std::string::npos);
}

// The .env of the working directory is read; one in a folder above belongs to someone else and
// could name another server: the program stops as if there were none.
TEST(ProcessEntry, ReadsTheBaseAddressFromTheWorkingDirectoryNeverFromAFolderAbove) {
  cvv::test::TempDir dir;
  std::ofstream(dir.path() / ".env") << "VITE_API_BASE_URL=https://api.contoh.co.id/\n";
  fs::create_directories(dir.path() / "sub");
  auto above = run_program("HOME=" + dir.path().string(), dir.path() / "sub");
  EXPECT_EQ(above.exit_code, 101) << above.output;
  EXPECT_NE(above.output.find("[ENV] VITE_API_BASE_URL tidak ditemukan."), std::string::npos) << above.output;
  EXPECT_EQ(above.output.find("[PROD]"), std::string::npos) << above.output;

  auto r = run_program("HOME=" + dir.path().string(), dir.path(), R"({"cmd":"format_money","args":{"amount":2.5}})");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("[PROD] API URL: https://api.contoh.co.id/"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[ENV]   WebSocket URL: wss://api.contoh.co.id/ws"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(R"({"ok":true,"value":"Rp 2"})"), std::string::npos) << r.output;
}

// Once the start-up tasks run, the setup hook closes with its four lines, in this order.
TEST(ProcessEntry, TheSetupHookClosesWithItsFourLinesInOrder) {
  cvv::test::TempDir dir;
  std::ofstream(dir.path() / ".env") << "VITE_API_BASE_URL=http://127.0.0.1:9/\n";
  auto r = run_program("HOME=" + dir.path().string(), dir.path(), R"({"cmd":"format_money","args":{"amount":1}})");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::size_t at = 0;
  for (const char* line : {"[INIT] Hybrid Approach: Smart Sync Manager & Network Service initialized\n",
                           "[INIT] Old sync_service interval removed (redundant with SmartSyncManager)\n",
                           "[INIT] WebSocket Client initialized (auto-reconnect enabled)\n",
                           "[INIT] Startup sync check scheduled (5s delay)\n"}) {
    auto found = r.output.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << r.output;
    at = found + 1;
  }
}

// Only the tests' build of the program has the bridge's test routes; the shipped one refuses
// them whatever its environment says.
TEST(ProcessEntry, OnlyTheTestsBuildServesTheBridgesTestRoutes) {
  for (auto [name, status] : {std::pair{"cv_varlo", "404"}, std::pair{"cv_varlo_e2e", "200"}}) {
    cvv::test::TempDir dir;
    std::ofstream(dir.path() / ".env") << "VITE_API_BASE_URL=http://127.0.0.1:9/\n";
    auto r = run_command("cd '" + dir.path().string() + "' && " +
                         bridge_command("HOME=" + dir.path().string() + " CV_VARLO_BRIDGE_TEST_CONTROLS=1",
                                        program(name), "-o /dev/null -w '%{http_code}'", "/__test/state"));
    EXPECT_EQ(r.output.substr(0, 3), status) << name << "\n" << r.output;
  }
}

}  // namespace
