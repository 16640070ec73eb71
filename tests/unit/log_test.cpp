// Every message is one line of valid UTF-8, whatever text a server put into it.
#include "support/log.hpp"
#include "helpers/log_capture.hpp"
#include "support/log_fold.hpp"
#include "support/text.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace cvv;

namespace {

TEST(Log, ServerTextCannotForgeALine) {
  struct Case {
    std::string message;
    std::string written;
  };
  const Case cases[] = {
      {"plain ✅ tëxt", "plain ✅ tëxt"},
      {"Salah\n[TOKEN-MANAGER] ✅ Token refreshed", "Salah\\n[TOKEN-MANAGER] ✅ Token refreshed"},
      {"a\r\nb", "a\\r\\nb"},
      {"tab\there", "tab\\there"},
      {std::string("nul\0end", 7), "nul\\u{0}end"},
      {"\x1b[31mred\x7f", "\\u{1b}[31mred\\u{7f}"},
      {"c1\xC2\x85next", "c1\\u{85}next"},                             // NEL
      {"sep\xE2\x80\xA8par\xE2\x80\xA9", "sep\\u{2028}par\\u{2029}"},  // line and paragraph separators
      {"latin1 \xE9t\xE9\n", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD\\n"},
  };
  test::LogCapture logs;
  for (const auto& c : cases) log::Logger{"T"}.err("{}", c.message);
  const auto lines = logs.take();
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], "[T] " + cases[i].written);
    EXPECT_TRUE(text::is_valid_utf8(lines[i]));
  }
}

TEST(Log, TheStreamGetsOneLinePerMessage) {
  char path[] = "/tmp/cvv-log-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  log::err("one\ntwo\rthree");
  log::err("four");
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(fd);
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  unlink(path);
  EXPECT_EQ(ss.str(), "one\\ntwo\\rthree\nfour\n");
}

// A flood of one kind of line (one per faulty record, one per message) costs a few lines and a
// count; other kinds go on being written.
TEST(Log, RepeatedLinesAreFoldedIntoACount) {
  test::LogCapture logs;
  const log::Logger a{"FLOOD"};
  const log::Logger b{"OTHER"};
  for (int i = 0; i < 100'000; ++i) a.err("⚠️ record {} refused", i);
  b.err("✅ still heard");
  log::flush_folded();
  const auto lines = logs.take();
  ASSERT_EQ(lines.size(), log::kFoldAfter + 2);
  EXPECT_EQ(lines.front(), "[FLOOD] ⚠️ record 0 refused");
  EXPECT_EQ(lines[log::kFoldAfter], "[OTHER] ✅ still heard");
  EXPECT_EQ(lines.back(), "[FLOOD] … 99,872 more like this");
  // The count was told: the next window starts afresh.
  a.err("⚠️ record {} refused", -1);
  EXPECT_EQ(logs.take(), std::vector<std::string>{"[FLOOD] ⚠️ record -1 refused"});
}

}  // namespace
