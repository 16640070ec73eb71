/*
 * Exposes the updater's steps to pages, one by one or as a combined download and install. The
 * handlers share ownership of the updater, so it lives at least as long as they do.
 */
#include "shell/updater.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"

namespace cvv::shell {

void register_updater_plugin(IpcRouter& router, std::shared_ptr<Updater> updater) {
  router.add("updater", "check", [updater](PluginCall&) -> PluginResult { return updater->check(); });
  router.add("updater", "download", [updater](PluginCall& c) -> PluginResult {
    auto r = updater->download(c.host, c.label);
    if (!r) return std::unexpected(r.error());
    return nullptr;
  });
  router.add("updater", "install", [updater](PluginCall& c) -> PluginResult {
    auto r = updater->install(c.host);
    if (!r) return std::unexpected(r.error());
    return r->string();
  });
  router.add("updater", "download_and_install", [updater](PluginCall& c) -> PluginResult {
    // A failed download returns here, so `install` does not run after it. The calling window's
    // label goes along with the host, as in the separate command.
    if (auto d = updater->download(c.host, c.label); !d) return std::unexpected(d.error());
    auto r = updater->install(c.host);
    if (!r) return std::unexpected(r.error());
    return r->string();
  });
}

}  // namespace cvv::shell
