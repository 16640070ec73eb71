/*
 * Forwards notifications to the host and reports permission as granted without asking anyone.
 */
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"

namespace cvv::shell {

using plugin_args::obj_arg;
using plugin_args::str_arg;

void register_notification_plugin(IpcRouter& router) {
  router.add("notification", "is_permission_granted", [](PluginCall&) -> PluginResult { return true; });
  router.add("notification", "request_permission", [](PluginCall&) -> PluginResult { return "granted"; });
  router.add("notification", "permission_state", [](PluginCall&) -> PluginResult { return "granted"; });
  auto notify = [](PluginCall& c) -> PluginResult {
    const json::Json& o = obj_arg(c.args, "options");
    // The fields may sit in `options` or at the top level: {"options":{"title":"A"}} and
    // {"title":"A"} both give title A and an empty body. An empty `options` falls back to the top
    // level too, and a missing title throws.
    const json::Json& src = o.empty() ? c.args : o;
    c.host.notify(str_arg(src, "title"), str_arg(src, "body", false));
    return nullptr;
  };
  router.add("notification", "notify", notify);
  router.add("notification", "show", notify);
}

}  // namespace cvv::shell
