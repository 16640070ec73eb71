/*
 * Closes windows and lists their labels through the host; `close` and `destroy` share one handler
 * and behave alike.
 */
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"

namespace cvv::shell {

using plugin_args::str_arg;

void register_window_plugin(IpcRouter& router) {
  auto close = [](PluginCall& c) -> PluginResult {
    std::string label = str_arg(c.args, "label", false);
    // Without a label, or with an empty one, the calling window closes itself.
    auto r = c.host.close_window(label.empty() ? c.label : label);
    if (!r) return std::unexpected(r.error());
    return nullptr;
  };
  router.add("window", "close", close);
  router.add("window", "destroy", close);
  router.add("window", "get_all_windows", [](PluginCall& c) -> PluginResult { return c.host.window_labels(); });
}

}  // namespace cvv::shell
