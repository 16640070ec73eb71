/*
 * Lets a page restart or end the application through the host.
 */
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"

namespace cvv::shell {

using plugin_args::int_arg;

void register_process_plugin(IpcRouter& router) {
  router.add("process", "restart", [](PluginCall& c) -> PluginResult {
    c.host.restart_process();
    return nullptr;
  });
  router.add("process", "exit", [](PluginCall& c) -> PluginResult {
    // A missing or unusable `code` counts as 0. `ShellHost`'s own version does not return, so the
    // answer below is sent only by a host whose override does.
    c.host.exit_process(int_arg(c.args, "code", 0));
    return nullptr;
  });
}

}  // namespace cvv::shell
