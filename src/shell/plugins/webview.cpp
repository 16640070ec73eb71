/*
 * Opens windows on behalf of a page: the label and address are checked, the host creates the
 * window, and the outcome goes out both as an event and as the call's answer.
 */
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"

#include <cctype>

namespace cvv::shell {

using plugin_args::int_arg;
using plugin_args::str_arg;

namespace {

// Accepts 1 to 200 bytes. The cast is needed because `isalnum` is undefined for negative values,
// which a plain `char` may hold for non-ASCII bytes.
bool valid_label(std::string_view l) {
  if (l.empty() || l.size() > 200) return false;
  for (char c : l)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '/' && c != ':') return false;
  return true;
}

// A window may only show a page of the application: a path, never another origin.
bool internal_url(std::string_view url) {
  if (url.empty()) return true;
  if (url.starts_with("//") || url.starts_with("/\\")) return false;
  auto colon = url.find(':');
  auto slash = url.find_first_of("/?#");
  return colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon);
}

}  // namespace

void register_webview_plugin(IpcRouter& router) {
  router.add("webview", "create_webview_window", [](PluginCall& c) -> PluginResult {
    WindowRequest w;
    w.label = str_arg(c.args, "label");
    w.url = str_arg(c.args, "url", false);
    w.title = str_arg(c.args, "title", false);
    w.width = int_arg(c.args, "width", 950);
    w.height = int_arg(c.args, "height", 750);
    std::expected<void, std::string> made;
    if (!valid_label(w.label))
      made = std::unexpected(
          fmt::format("window labels may only hold letters, digits, -, /, : and _ (got `{}`)", w.label));
    else if (!internal_url(w.url))
      made = std::unexpected(fmt::format("a window can only show a page of the application, not {}", w.url));
    else made = c.host.create_window(w);
    if (!made) {
      // The event goes to the calling window, with the requested window's label in the payload. A
      // host that keeps the default `emit_to` sends it to all windows, so listeners need that
      // label to tell which one is meant.
      c.host.emit_to(c.label, "window:error", {{"label", w.label}, {"error", made.error()}});
      return std::unexpected(made.error());
    }
    c.host.emit_to(c.label, "window:created", {{"label", w.label}});
    return nullptr;
  });
  router.add("webview", "print", [](PluginCall&) -> PluginResult { return nullptr; });
}

}  // namespace cvv::shell
