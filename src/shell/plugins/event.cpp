#include "shell/plugins/args.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"

#include <algorithm>
#include <array>

namespace cvv::shell {

using plugin_args::str_arg;

namespace {

// Events only the back end sends. From a page, `auth:session-expired` would sign every window
// out, `__cvv:close` would close a window without a close grant, and the window lifecycle events
// would tell other windows of windows that never opened or closed.
constexpr std::array<std::string_view, 4> kBackEndEvents = {"auth:session-expired", "window:created",
                                                            "window:destroyed", "window:error"};
constexpr std::string_view kShellEventPrefix = "__cvv:";

bool back_end_event(std::string_view name) {
  return name.starts_with(kShellEventPrefix) || std::ranges::find(kBackEndEvents, name) != kBackEndEvents.end();
}

std::string back_end_event_refusal(std::string_view name) {
  return fmt::format("the event {} can only be sent by the application itself", name);
}

}  // namespace

void register_event_plugin(IpcRouter& router) {
  router.add("event", "listen", [](PluginCall&) -> PluginResult { return nullptr; });
  router.add("event", "unlisten", [](PluginCall&) -> PluginResult { return nullptr; });
  router.add("event", "emit", [](PluginCall& c) -> PluginResult {
    std::string event = str_arg(c.args, "event");
    if (back_end_event(event)) return std::unexpected(IpcFailure(back_end_event_refusal(event), ErrorKind::Permission));
    c.host.emit(event, c.args.value("payload", json::Json()));
    return nullptr;
  });
  router.add("event", "emit_to", [](PluginCall& c) -> PluginResult {
    std::string target = str_arg(c.args, "target");
    std::string event = str_arg(c.args, "event");
    if (back_end_event(event)) return std::unexpected(IpcFailure(back_end_event_refusal(event), ErrorKind::Permission));
    c.host.emit_to(target, event, c.args.value("payload", json::Json()));
    return nullptr;
  });
}

}  // namespace cvv::shell
