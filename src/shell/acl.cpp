/*
 * Decides which commands a window may call and which paths may be touched. CapabilityTable turns
 * the grant lists into a map from command key to capability indices; a call is allowed when a
 * label pattern of one of those capabilities matches the window's label through glob_match.
 * FsScope works apart from that: it resolves a path, then asks the excluded directories, the home
 * directory and the picked paths, in that order. The refusal texts come from separate functions,
 * so the tests themselves only answer yes or no.
 */
#include "shell/acl.hpp"

#include "shell/host.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace cvv::shell {

// Goes back only to the latest star: on a mismatch that star takes one more character and matching
// resumes just after it. With "nota-*" and "nota-12", five characters match literally, the star is
// noted at text index 5, then takes "1" and "2" one at a time, and pattern and text end together.
bool glob_match(std::string_view p, std::string_view t) {
  std::size_t pi = 0, ti = 0, star_p = std::string_view::npos, star_t = 0;
  auto match_one = [&](std::size_t& i, char c) -> bool {
    // i is at p[i]; advances past the pattern element when it matches c.
    if (p[i] == '?') {
      ++i;
      return true;
    }
    if (p[i] == '[') {
      std::size_t j = i + 1;
      bool negate = j < p.size() && p[j] == '!';
      if (negate) ++j;
      bool hit = false;
      std::size_t start = j;
      // A "]" directly after "[" or "[!" belongs to the set instead of closing it, so "[]a]"
      // matches "]" or "a".
      while (j < p.size() && (p[j] != ']' || j == start)) {
        // A dash makes a range only when a character other than "]" follows it; in "[a-]" the dash
        // stands for itself.
        if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
          if (c >= p[j] && c <= p[j + 2]) hit = true;
          j += 3;
        } else {
          if (c == p[j]) hit = true;
          ++j;
        }
      }
      if (j >= p.size()) {  // no closing bracket: a literal "["
        if (c != '[') return false;
        ++i;
        return true;
      }
      // Covers both refusals: no hit in a plain set, and a hit in a negated one.
      if (hit == negate) return false;
      i = j + 1;
      return true;
    }
    if (p[i] != c) return false;
    ++i;
    return true;
  };
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star_p = pi++;
      star_t = ti;
      continue;
    }
    std::size_t next = pi;
    if (pi < p.size() && match_one(next, t[ti])) {
      pi = next;
      ++ti;
      continue;
    }
    if (star_p == std::string_view::npos) return false;
    pi = star_p + 1;
    ti = ++star_t;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // The text is used up here, so the pattern must be too, apart from trailing stars, which match
  // nothing.
  return pi == p.size();
}

namespace {

// Each single bit stands for a position in caps_: builtin tests 1u << i, so kDetail, which is 8,
// means index 3. Changing the order on one side alone would hand grants to the wrong windows.
enum Cap : unsigned { kMain = 1, kPreview = 2, kNota = 4, kDetail = 8, kAll = 15 };

struct Group {
  std::string_view plugin;
  std::initializer_list<std::string_view> commands;
  unsigned caps;
};

// A plugin may have several groups, as "window" does to keep close and destroy from the preview
// windows. Grants add up, so a command named in two groups would get the capabilities of both.
const std::initializer_list<Group> kGrants = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version", "shell_version"},
     kAll},
    {"clipboard-manager", {"read_image", "read_text", "write_text"}, kAll},
    {"dialog", {"ask", "confirm", "message", "open", "save"}, kAll},
    {"event", {"emit", "emit_to", "listen", "unlisten"}, kAll},
    {"fs", {"open", "read_file", "stat", "write", "write_file"}, kAll},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, kAll},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"},
     kAll},
    {"opener", {"open_url", "reveal_item_in_dir"}, kAll},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
     kAll},
    {"resources", {"close"}, kAll},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu", "set_show_menu_on_left_click",
      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
     kAll},
    {"webview",
     {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "print", "webview_position",
      "webview_size"},
     kAll},
    {"window",
     {"available_monitors",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "theme",
      "title"},
     kAll},
    {"window", {"close", "destroy"}, kMain | kNota | kDetail},
    {"notification",
     {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
      "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
      "register_listener", "remove_active", "request_permission", "show"},
     kMain | kPreview},
    {"updater", {"check", "download", "download_and_install", "install"}, kMain},
    // An installed update restarts the program from the main window.
    {"process", {"restart"}, kMain},
};

// The program's own commands that only the main window may call: queue maintenance that no
// screen uses, so no other window can inject or alter a change the push would send.
const std::initializer_list<std::string_view> kMainWindowOnly = {
    "sync_queue_get_pending", "sync_queue_add",  "sync_queue_update_status", "sync_queue_retry_failed",
    "sync_queue_cleanup",     "conflict_create", "conflict_resolve"};

}  // namespace

const CapabilityTable& CapabilityTable::builtin() {
  // Built on the first call, and concurrent first callers wait for it to be finished. The table
  // stays at one address, so the pointer kept in AppContext remains valid.
  static const CapabilityTable table = [] {
    CapabilityTable t;
    t.caps_ = {
        {"capability-main", {"main"}},
        {"capability-preview", {"faktur-pajak-preview-*", "invoice-preview-*"}},
        {"capability-nota", {"nota-*"}},
        {"capability-detail", {"reflas-detail-*", "reflas-edit-*", "standalone-*", "ba-detail-*"}},
    };
    for (const Group& g : kGrants)
      for (std::string_view cmd : g.commands) {
        // For example, "plugin:window|close" has the mask 1 + 4 + 8 = 13 and so gets the indices
        // 0, 2 and 3.
        auto& entries = t.grants_[fmt::format("plugin:{}|{}", g.plugin, cmd)];
        for (std::size_t i = 0; i < t.caps_.size(); ++i)
          if (g.caps & (1u << i)) entries.push_back(i);
      }
    // Index 0 is capability-main, so it must stay first in caps_. Being in the map is also what
    // makes these unprefixed keys gated.
    for (std::string_view cmd : kMainWindowOnly) t.grants_[std::string(cmd)].push_back(0);
    return t;
  }();
  return table;
}

// A plugin key counts as gated even when no grant names it, so an unknown plugin command ends up
// refused and not open.
bool CapabilityTable::gated(std::string_view key) const {
  return is_plugin_key(key) || grants_.find(key) != grants_.end();
}

// A key without an entry gives false, and that includes the program's own ungated commands. A
// caller that wants to let those through has to ask gated first.
bool CapabilityTable::allows(std::string_view key, std::string_view label) const {
  auto it = grants_.find(key);
  if (it == grants_.end()) return false;
  for (std::size_t i : it->second)
    for (const auto& pattern : caps_[i].windows)
      if (glob_match(pattern, label)) return true;
  return false;
}

std::vector<std::string> CapabilityTable::granted(std::string_view label) const {
  std::vector<std::string> out;
  for (const auto& [key, _] : grants_)
    if (is_plugin_key(key) && allows(key, label)) out.push_back(key);
  return out;
}

std::string CapabilityTable::refusal(std::string_view key) { return fmt::format("Command {} not allowed by ACL", key); }

// ---- file-system scope -------------------------------------------------------------------

namespace {
// An empty result means the path could not be made absolute. weakly_canonical follows links in the
// part that exists and normalises the rest, so a file not yet written can be tested too; if it
// fails, the textual normal form is used.
std::filesystem::path resolved(const std::filesystem::path& p) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(p, ec);
  if (ec) return {};
  auto canon = std::filesystem::weakly_canonical(abs, ec);
  return ec ? abs.lexically_normal() : canon;
}

// Compares whole components, so "/home/ab" is not within "/home/a". Equal paths give false, which
// is why callers that accept the directory itself test for equality separately.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& dir) {
  auto [d, p] = std::mismatch(dir.begin(), dir.end(), path.begin(), path.end());
  if (d != dir.end()) return false;
  return p != path.end();  // strictly below the directory
}

// The directory itself or one of the path's existing ancestors is it, by device and inode: a
// bind mount or another name of the same directory counts too.
bool inside_by_identity(const std::filesystem::path& path, const std::filesystem::path& dir) {
  struct stat d {};
  // A directory that does not exist has no identity to compare, so only the tests by name apply to
  // it.
  if (::stat(dir.c_str(), &d) != 0) return false;
  for (auto p = path; !p.empty(); p = p.parent_path()) {
    struct stat s {};
    if (::stat(p.c_str(), &s) == 0 && s.st_dev == d.st_dev && s.st_ino == d.st_ino) return true;
    // The parent of the root is the root itself, so the loop would not end without this stop.
    if (p == p.root_path()) break;
  }
  return false;
}
}  // namespace

FsScope& FsScope::process() {
  static FsScope scope(
      [] {
        const char* home = std::getenv("HOME");
        // Without a usable HOME the path is empty, and permits then skips the home test, leaving
        // only picked paths.
        return (home && *home) ? resolved(home) : std::filesystem::path();
      }(),
      [] {
        auto data = default_app_data_dir();
        return data ? std::vector<std::filesystem::path>{*data} : std::vector<std::filesystem::path>{};
      }());
  return scope;
}

// Stored in resolved form because permits compares resolved paths. Picking a directory opens
// everything below it as well, except what is excluded.
void FsScope::allow(const std::filesystem::path& picked) {
  std::lock_guard l(m_);
  picked_.insert(resolved(picked));
}

// Exclusions come first and win over home and picks. With home "/home/u" and "/home/u/data"
// excluded, "/home/u/a.txt" passes while "/home/u/data/x" is refused even after being picked.
// Relative paths are refused, as their meaning would depend on the working directory.
bool FsScope::permits(const std::filesystem::path& path) const {
  if (path.empty() || !path.is_absolute()) return false;
  auto p = resolved(path);
  if (p.empty()) return false;
  for (const auto& dir : excluded_) {
    auto d = resolved(dir);
    if (!d.empty() && (p == d || is_within(p, d) || inside_by_identity(p, d))) return false;
  }
  if (!home_.empty() && is_within(p, home_)) return true;
  // The lock guards picked_ alone; home_ and excluded_ are set in the constructor and not changed
  // by the methods.
  std::lock_guard l(m_);
  for (const auto& picked : picked_)
    if (p == picked || is_within(p, picked)) return true;
  return false;
}

std::string FsScope::refusal(std::string_view path) { return fmt::format("forbidden path: {}", path); }

bool opener_allows(std::string_view url) {
  return url.starts_with("mailto:") || url.starts_with("tel:") || url.starts_with("http://") ||
         url.starts_with("https://");
}

}  // namespace cvv::shell
