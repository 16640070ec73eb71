/*
 * Checks how .env files fill an environment and how the API settings are then read from it. The
 * EnvFiles tests write files into a temporary tree, call load() and compare both the variables,
 * kept in a map, and the captured log lines. The EnvConfig tests call the address derivation and
 * the config reader directly, without files.
 */
#include "infrastructure/env/env.hpp"
#include "helpers/log_capture.hpp"
#include "helpers/test_host.hpp"
#include "support/log.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace cvv;
namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// loader can open it. Writing the same path again replaces its content.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

class EnvFiles : public ::testing::Test {
 protected:
  test::LogCapture logs{log::Stream::Err};
  test::TempDir root;
  env::MapEnvironment vars;
  // load() appends here, so a test that loads twice must clear it in between.
  std::vector<std::string> lines;
  // Two levels below the root, which leaves folders above the working directory where a test can
  // place files that must be ignored.
  fs::path cwd() const { return root.path() / "work" / "project"; }
  fs::path exe() const { return root.path() / "app"; }
  void load() {
    fs::create_directories(cwd());
    fs::create_directories(exe());
    env::load_env_files(vars, cwd(), exe());
    for (auto& l : logs.take()) lines.push_back(std::move(l));
  }
};

// Precedence runs from the variables already set, to the working directory, to the executable's
// folder. A is in both files and keeps "parent"; B is only beside the executable and becomes
// "exe".
TEST_F(EnvFiles, TheFirstSourceThatSetsAVariableWins) {
  vars.vars["VITE_API_BASE_URL"] = "http://from-process";
  write(cwd() / ".env", "VITE_API_BASE_URL=http://from-cwd\nWEBSOCKET_URL=ws://parent/ws\nA=parent\n");
  write(exe() / ".env", "WEBSOCKET_URL=ws://exe/ws\nA=exe\nB=exe\n");
  write(exe() / "resources" / ".env", "C=resources\n");
  load();
  EXPECT_EQ(vars.vars["VITE_API_BASE_URL"], "http://from-process");
  EXPECT_EQ(vars.vars["WEBSOCKET_URL"], "ws://parent/ws");
  EXPECT_EQ(vars.vars["A"], "parent");
  EXPECT_EQ(vars.vars["B"], "exe");
  EXPECT_FALSE(vars.vars.contains("C")) << "resources is read only when the file beside the executable was not loaded";
  // Two files were loaded but only one line is logged, because loading from the working directory
  // is silent.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[ENV] ✅ Loaded .env from executable directory: \"" + (exe() / ".env").string() + "\"");
}

TEST_F(EnvFiles, ResourcesAreReadWhenTheFileBesideTheExecutableCannotBeLoaded) {
  fs::create_directories(exe() / ".env");  // a directory, not a file
  write(exe() / "resources" / ".env", "C=resources\n");
  load();
  EXPECT_EQ(vars.vars["C"], "resources");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "[ENV] ✅ Loaded .env from resources directory: \"" + (exe() / "resources" / ".env").string() + "\"");
}

TEST_F(EnvFiles, NothingFoundIsOneWarningAndAFileFoundUpwardsIsNeverReported) {
  load();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[ENV] ⚠️  No .env file found - using environment variables or defaults");

  lines.clear();
  write(cwd() / ".env", "X=1\n");
  load();
  // Neither a success line nor the warning: the file in the working directory counts as found, so
  // the warning is dropped as well.
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(vars.vars["X"], "1");
}

// A .env in a folder above the working directory is someone else's: it could name another
// server. Only the working directory and the program's own folder count.
TEST_F(EnvFiles, AFileInAFolderAboveIsNeverRead) {
  write(root.path() / "work" / ".env", "VITE_API_BASE_URL=http://elsewhere\nFOUND=parent\n");
  write(root.path() / ".env", "FOUND=grandparent\n");
  load();
  EXPECT_FALSE(vars.vars.contains("FOUND"));
  EXPECT_FALSE(vars.vars.contains("VITE_API_BASE_URL"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("No .env file found"), std::string::npos);
}

// Double quotes turn the two characters \n into a line break and protect the #; single quotes keep
// $ and \n as written. "not a line" ends the parse, so A to E stay set and F is not reached.
TEST_F(EnvFiles, ParsesCommentsQuotesAndExportsAndKeepsLinesBeforeAFailure) {
  write(cwd() / ".env",
        "# comment\n"
        "export A=1\n"
        "B = two words # trailing comment\n"
        "C=\"quoted # not a comment\\nnext\"\n"
        "D='single $x \\n'\n"
        "E=\n"
        "not a line\n"
        "F=after\n");
  load();
  EXPECT_EQ(vars.vars["A"], "1");
  EXPECT_EQ(vars.vars["B"], "two words");
  EXPECT_EQ(vars.vars["C"], "quoted # not a comment\nnext");
  EXPECT_EQ(vars.vars["D"], "single $x \\n");
  EXPECT_EQ(vars.vars["E"], "");
  EXPECT_FALSE(vars.vars.contains("F"));
  // The upward file failed, so nothing counts as loaded.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("No .env file found"), std::string::npos);
}

TEST(EnvConfig, DerivesTheWebSocketAddress) {
  // Trailing slashes are all removed before "/ws" is added. The scheme is replaced wherever it
  // occurs, even inside the query, and a base without one gets only the suffix.
  const std::pair<const char*, const char*> cases[] = {
      {"https://api.contoh.co.id//", "wss://api.contoh.co.id/ws"},
      {"http://localhost:3000/api/", "ws://localhost:3000/api/ws"},
      {"api.contoh.co.id", "api.contoh.co.id/ws"},
      {"https://a/x?u=http://b", "wss://a/x?u=ws://b/ws"},
      {"", "/ws"},
  };
  for (auto [base, ws] : cases) EXPECT_EQ(env::derive_websocket_url(base), ws) << base;
}

TEST(EnvConfig, ReadsTheVariablesAndExplainsAMissingBaseAddress) {
  env::MapEnvironment e;
  std::string fatal;
  EXPECT_FALSE(env::read_config(e, &fatal));
  EXPECT_TRUE(fatal.starts_with("[ENV] VITE_API_BASE_URL tidak ditemukan. Buat file .env dengan VITE_API_BASE_URL="));
  EXPECT_TRUE(fatal.ends_with(" (atau set env var). Error: environment variable not found")) << fatal;

  // These bytes are not valid UTF-8, so the variable is set but unreadable and gets a different
  // message from a missing one.
  e.vars["VITE_API_BASE_URL"] = "\xff\xfe";
  EXPECT_FALSE(env::read_config(e, &fatal));
  EXPECT_NE(fatal.find("not valid unicode"), std::string::npos);

  e.vars["VITE_API_BASE_URL"] = "https://api.contoh.co.id/";
  auto c = env::read_config(e, nullptr);
  // The base address keeps its trailing slash; only the derived one is trimmed.
  EXPECT_EQ(c->api_base_url, "https://api.contoh.co.id/");
  EXPECT_EQ(c->websocket_url, "wss://api.contoh.co.id/ws");
  // An empty WEBSOCKET_URL still counts as set, so it is returned as it is and nothing is derived.
  e.vars["WEBSOCKET_URL"] = "";
  EXPECT_EQ(env::read_config(e, nullptr)->websocket_url, "");
  EXPECT_EQ(
      env::debug_string(*c),
      R"(EnvConfig { api_base_url: "https://api.contoh.co.id/", websocket_url: Some("wss://api.contoh.co.id/ws") })");
}

}  // namespace
