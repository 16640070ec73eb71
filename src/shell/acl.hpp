// Which window, told by its label, may call which plugin command, and the file-system scope.
// Every "plugin:…" key is gated; of the program's own commands only a few (main window only),
// the rest are open to every window.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::shell {

// Whole-text glob match, case-sensitive: "*" any run, "?" one character, "[…]"/"[!…]" sets.
bool glob_match(std::string_view pattern, std::string_view text);

struct WindowCapability {
  std::string identifier;
  std::vector<std::string> windows;  // label patterns
};

class CapabilityTable {
 public:
  // The program's four capabilities and their grants.
  static const CapabilityTable& builtin();

  bool allows(std::string_view key, std::string_view label) const;
  // Whether the key is granted to some windows only.
  bool gated(std::string_view key) const;
  // Every plugin key the window with that label may call (sorted).
  std::vector<std::string> granted(std::string_view label) const;
  const std::vector<WindowCapability>& capabilities() const { return caps_; }

  static bool is_plugin_key(std::string_view name) { return name.starts_with("plugin:"); }
  static std::string refusal(std::string_view key);

 private:
  std::vector<WindowCapability> caps_;
  std::map<std::string, std::vector<std::size_t>, std::less<>> grants_;  // key → capability indices
};

// Paths the file-system plugin may touch: below the home directory, or picked by the user in a
// dialog while the program runs, but never in an excluded directory (the application data
// directory, which holds the database and the key that seals the tokens), picked or not. Paths
// are made absolute and ".." is resolved (symbolic links included) before the test, so a path
// cannot climb out of the scope or into an excluded directory.
class FsScope {
 public:
  explicit FsScope(std::filesystem::path home, std::vector<std::filesystem::path> excluded = {})
      : home_(std::move(home)), excluded_(std::move(excluded)) {}
  static FsScope& process();  // $HOME of the process without the application data directory

  void allow(const std::filesystem::path& picked);
  bool permits(const std::filesystem::path& path) const;
  static std::string refusal(std::string_view path);

 private:
  std::filesystem::path home_;
  std::vector<std::filesystem::path> excluded_;  // resolved at each test: they may appear later
  mutable std::mutex m_;
  std::set<std::filesystem::path> picked_;
};

// "Not allowed to open url {url}" unless the address is mailto:, tel:, http:// or https://.
bool opener_allows(std::string_view url);

}  // namespace cvv::shell
