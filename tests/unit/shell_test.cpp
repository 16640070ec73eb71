// The shell's decisions that need no window: label globs, grants, the fs scope, asset lookup,
// version order, Base64 and plugin arguments.
#include "helpers/test_host.hpp"
#include "shell/acl.hpp"
#include "shell/assets.hpp"
#include "shell/config.hpp"
#include "shell/plugins/args.hpp"
#include "shell/updater.hpp"
#include "support/base64.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace cvv::shell;

// The pattern must cover the label from end to end, so main does not match main2. A star may stand
// for nothing (nota-) and runs across a slash (nota-12/A), a question mark takes exactly one
// character, and [!ab] takes a character outside the set.
TEST(Glob, MatchesTheWholeLabelCaseSensitively) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"main", "main", true},    {"main", "Main", false},       {"main", "main2", false},
      {"nota-*", "nota-", true}, {"nota-*", "nota-12/A", true}, {"nota-*", "xnota-1", false},
      {"a?c", "abc", true},      {"a?c", "ac", false},          {"[ab]x", "bx", true},
      {"[!ab]x", "bx", false},   {"[a-c]*", "cz", true},        {"*-preview-*", "invoice-preview-9", true},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(Capabilities, GrantCountsPerWindow) {
  // The counts are pinned as exact numbers, so a grant added to or taken from the built-in table
  // fails here until the number is changed on purpose. A label that no capability covers gets an
  // empty set, not a default one.
  const auto& t = CapabilityTable::builtin();
  // The main window also holds the process restart an installed update needs.
  EXPECT_EQ(t.granted("main").size(), 128u);
  EXPECT_EQ(t.granted("faktur-pajak-preview-1").size(), 121u);
  EXPECT_EQ(t.granted("nota-7").size(), 107u);
  EXPECT_EQ(t.granted("ba-detail-3").size(), 107u);
  EXPECT_EQ(t.granted("standalone-image-viewer"), t.granted("reflas-edit-9"));
  EXPECT_TRUE(t.granted("unknown-window").empty());
  EXPECT_TRUE(t.allows("plugin:process|restart", "main"));
  // Lists copy an id to the clipboard from any window.
  EXPECT_TRUE(t.allows("plugin:clipboard-manager|write_text", "ba-detail-3"));
  EXPECT_FALSE(t.allows("plugin:process|exit", "main"));
  EXPECT_FALSE(t.allows("plugin:fs|read_text_file", "main"));
  // A pasted file's size is read before the file, in every window that takes pasted photos.
  EXPECT_TRUE(t.allows("plugin:fs|stat", "nota-7"));
  EXPECT_EQ(CapabilityTable::refusal("plugin:process|restart"), "Command plugin:process|restart not allowed by ACL");
}

TEST(FsScope, AllowsHomeAndPickedPathsOnly) {
  cvv::test::TempDir dir;
  auto home = dir.path() / "home";
  std::filesystem::create_directories(home / "docs");
  std::filesystem::create_directories(dir.path() / "elsewhere");
  std::filesystem::create_symlink(dir.path() / "elsewhere", home / "link");
  // The root is made canonical because permits looks through links, and the temporary directory
  // may itself be reached through one.
  FsScope scope(std::filesystem::weakly_canonical(home));
  EXPECT_TRUE(scope.permits(home / "docs" / "a.pdf"));
  // Neither new nor deep exists: a file about to be created must pass, so the check cannot depend
  // on the path being there.
  EXPECT_TRUE(scope.permits(home / "new" / "deep" / "b.xlsx"));
  EXPECT_FALSE(scope.permits(home));
  EXPECT_FALSE(scope.permits(home / ".." / "x"));
  EXPECT_FALSE(scope.permits(home / "link" / "x"));  // a link out of home is outside
  EXPECT_FALSE(scope.permits("relative/path"));
  auto picked = dir.path() / "elsewhere" / "export.pdf";
  EXPECT_FALSE(scope.permits(picked));
  // Allowing a picked file opens that one path; other.pdf in the same folder stays refused.
  scope.allow(picked);
  EXPECT_TRUE(scope.permits(picked));
  EXPECT_FALSE(scope.permits(dir.path() / "elsewhere" / "other.pdf"));
  EXPECT_EQ(FsScope::refusal("/etc/passwd"), "forbidden path: /etc/passwd");
}

// The data directory holds the database and the key that seals the tokens: outside every scope,
// however the path names it, and also when a dialog picked it or a folder above it.
TEST(FsScope, TheDataDirectoryIsOutsideEveryScope) {
  cvv::test::TempDir dir;
  auto home = std::filesystem::weakly_canonical(dir.path()) / "home";
  auto data = home / ".local" / "share" / "com.user.cv-varlo";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(home / "docs");
  std::ofstream(data / "session.key") << "k";
  std::filesystem::create_directory_symlink(data, home / "docs" / "innocent");
  std::filesystem::create_symlink(data / "session.key", home / "docs" / "key.txt");
  // The second argument lists directories cut out of the scope. The cut wins over home, although
  // the data directory lies under it.
  FsScope scope(home, {data});
  // The paths reach the directory by its plain name, through files not made yet, by a dot-dot
  // step, through links to the directory and to the key, and through /proc/self/root, which leads
  // back to the root of the file system. Comparing the text of the paths alone would miss several
  // of them.
  const std::filesystem::path refused[] = {
      data,
      data / "session.key",
      data / "cv_varlo_local.db",
      data / "new" / "file.txt",
      home / ".local" / "share" / "x" / ".." / "com.user.cv-varlo" / "session.key",
      home / "docs" / "innocent" / "session.key",
      home / "docs" / "innocent",
      home / "docs" / "key.txt",
      std::filesystem::path("/proc/self/root") / data.relative_path() / "session.key",
  };
  for (const auto& p : refused) EXPECT_FALSE(scope.permits(p)) << p;
  EXPECT_TRUE(scope.permits(home / ".local" / "share" / "other.txt"));
  EXPECT_TRUE(scope.permits(home / "docs" / "a.pdf"));

  // The picks widen step by step, from the directory itself to the whole file system, and the cut
  // has to hold against them together.
  scope.allow(data);
  scope.allow(data / "session.key");
  scope.allow(home / ".local");
  scope.allow("/");
  for (const auto& p : refused) EXPECT_FALSE(scope.permits(p)) << "picked: " << p;
  EXPECT_TRUE(scope.permits(home / ".local" / "state.json"));

  // the process's own scope leaves out the data directory the shell uses
  if (auto own = cvv::shell::default_app_data_dir()) {
    EXPECT_FALSE(FsScope::process().permits(*own / "session.key"));
    EXPECT_FALSE(FsScope::process().permits(*own / "cv_varlo_local.db"));
  }
}

TEST(Assets, RequestPathsFallBackToTheEntryPage) {
  const Asset table[] = {
      {"assets/index-AbC.js", "js"}, {"index.html", "entry"},         {"logo.png", "png"},
      {"nota.html", "nota page"},    {"report/index.html", "report"}, {"vite.svg", "svg"},
  };
  struct Case {
    const char* path;
    const char* body;
    const char* mime;
  };
  // A path is decoded (%2D becomes a hyphen), loses its outer slashes and may match a key as it
  // is, with .html added or with /index.html added: /nota gives nota.html and /report gives
  // report/index.html. What matches nothing gets the entry page and its text/html type, as does a
  // name in the wrong letter case.
  const Case cases[] = {
      {"", "entry", "text/html"},
      {"/", "entry", "text/html"},
      {"/nota/approval", "entry", "text/html"},
      {"/assets/index-AbC.js/", "js", "text/javascript"},
      {"/assets/index%2DAbC.js", "js", "text/javascript"},
      {"/assets/INDEX-abc.js", "entry", "text/html"},
      {"/nota", "nota page", "text/html"},
      {"/report", "report", "text/html"},
      {"/logo.png", "png", "image/png"},
      {"/vite.svg", "svg", "image/svg+xml"},
  };
  for (const auto& c : cases) {
    auto found = find_asset(table, c.path);
    ASSERT_TRUE(found) << c.path;
    EXPECT_EQ(found->body, c.body) << c.path;
    EXPECT_EQ(found->mime, c.mime) << c.path;
  }
  // With no index.html in the table there is nothing to fall back to, and the lookup comes back
  // empty.
  const Asset no_entry[] = {{"a.js", "js"}};
  EXPECT_FALSE(find_asset(no_entry, "/b"));
}

TEST(Assets, TheEmbeddedTableHasAnEntryPage) {
  auto entry = find_asset("/");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->key, "index.html");
  EXPECT_NE(entry->body.find("<script"), std::string_view::npos);
}

TEST(Config, TheProductNameVersionMainWindowAndUpdateKeyAreBuiltIn) {
  const AppConfig& c = app_config();
  EXPECT_EQ(c.product_name, "cv-varlo");
  EXPECT_EQ(c.version, "2.6.0");
  EXPECT_EQ(c.identifier, "com.user.cv-varlo");
  EXPECT_EQ(c.main_window.label, "main");
  EXPECT_EQ(c.main_window.url, "index.html");
  EXPECT_EQ(c.main_window.title, "CV. ORVI v2.6.0");
  EXPECT_EQ(c.main_window.width, 1400);
  EXPECT_EQ(c.main_window.height, 900);
  EXPECT_EQ(c.main_window.min_width, 1024);
  EXPECT_EQ(c.main_window.min_height, 768);
  EXPECT_EQ(c.updater.pubkey.size(), 152u);
  EXPECT_NE(content_security_policy().find("script-src 'self';"), std::string::npos);
  // The notification beep is a data address the page makes.
  EXPECT_NE(content_security_policy().find("media-src 'self' data:;"), std::string::npos);
}

TEST(SemVer, ComparesNumericallyIgnoresBuildMetadataAndPutsPreReleasesFirst) {
  // This unwraps without a check, so it may be given well-formed versions only; the malformed ones
  // below go to parse_semver directly.
  auto v = [](const char* t) { return *parse_semver(t); };
  EXPECT_GT(compare_semver(v("2.6.1"), v("2.6.0")), 0);
  // Text order would put 2.10.0 before 2.9.9, since 1 sorts before 9; the parts have to be
  // compared as numbers, 10 against 9.
  EXPECT_GT(compare_semver(v("2.10.0"), v("2.9.9")), 0);
  EXPECT_EQ(compare_semver(v("v2.6.0"), v("2.6.0+build.5")), 0);
  EXPECT_LT(compare_semver(v("2.7.0-beta.1"), v("2.7.0")), 0);
  EXPECT_LT(compare_semver(v("2.5.9"), v("2.6.0")), 0);
  for (const char* bad : {"", "2.6", "2.6.x", "2..6", "2.6.0-"}) EXPECT_FALSE(parse_semver(bad)) << bad;
}

TEST(Base64, RoundTripAndRejects) {
  // The last sample states its length of 3 because it starts with a zero byte, at which a plain
  // literal would end.
  for (std::string s : std::initializer_list<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)})
    EXPECT_EQ(cvv::base64::decode(cvv::base64::encode(s)), s);
  EXPECT_EQ(cvv::base64::encode("halo"), "aGFsbw==");
  // Seven characters do not make whole groups of four; in the next line the length is right but
  // the star is outside the alphabet.
  EXPECT_FALSE(cvv::base64::decode("aGFsbw="));
  EXPECT_FALSE(cvv::base64::decode("aGF*bw=="));
}

}  // namespace

TEST(PluginArgs, NumbersOutsideIntRangeCountAsAbsent) {
  using cvv::shell::plugin_args::int_arg;
  // The fallback passed below is 7, a number none of the inputs holds, so a want of 7 means the
  // argument was ignored. Fractions are cut off, 12.9 to 12. 2147483648 and -2147483649 lie one
  // step outside the range of a 32-bit int, and a number written as text is not converted.
  const struct {
    const char* json;
    int want;
  } cases[] = {
      {R"({"n": 800})", 800},
      {R"({"n": -5})", -5},
      {R"({"n": 12.9})", 12},
      {R"({"n": 1e300})", 7},
      {R"({"n": -1e300})", 7},
      {R"({"n": 18446744073709551615})", 7},
      {R"({"n": 2147483648})", 7},
      {R"({"n": -2147483649})", 7},
      {R"({"n": "800"})", 7},
      {R"({"m": 1})", 7},
      {R"([1])", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(int_arg(cvv::json::Json::parse(c.json), "n", 7), c.want) << c.json;
}
