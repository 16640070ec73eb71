/*
 * Answers a page's questions about the application from its configuration and the build's version;
 * the handlers hold `cfg` by reference, so it must outlive the router they are added to.
 */
#include "shell/config.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"

namespace cvv::shell {

void register_app_plugin(IpcRouter& router, const AppConfig& cfg) {
  router.add("app", "name", [&cfg](PluginCall&) -> PluginResult { return cfg.product_name; });
  router.add("app", "version", [&cfg](PluginCall&) -> PluginResult { return cfg.version; });
  router.add("app", "identifier", [&cfg](PluginCall&) -> PluginResult { return cfg.identifier; });
  router.add("app", "shell_version", [](PluginCall&) -> PluginResult { return CVV_VERSION; });
  // `nullptr` becomes JSON null, which is a successful answer without a value.
  router.add("app", "bundle_type", [](PluginCall&) -> PluginResult { return nullptr; });
}

}  // namespace cvv::shell
