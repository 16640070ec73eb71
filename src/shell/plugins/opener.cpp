/*
 * Hands addresses and folders to the system's opener through the host, after a check that differs
 * by command: `opener_allows` for an address, the file-system scope for a path.
 */
#include "shell/acl.hpp"
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"

#include <filesystem>

namespace cvv::shell {

using plugin_args::str_arg;

void register_opener_plugin(IpcRouter& router, FsScope& scope) {
  router.add("opener", "open_url", [](PluginCall& c) -> PluginResult {
    std::string url = str_arg(c.args, "url");
    if (!opener_allows(url))
      return std::unexpected(IpcFailure(fmt::format("Not allowed to open url {}", url), ErrorKind::Permission));
    auto r = c.host.open_external(url);
    if (!r) return std::unexpected(r.error());
    return nullptr;
  });
  router.add("opener", "reveal_item_in_dir", [&scope](PluginCall& c) -> PluginResult {
    std::string path = str_arg(c.args, "path");
    if (!scope.permits(path)) return std::unexpected(IpcFailure(FsScope::refusal(path), ErrorKind::Permission));
    std::error_code ec;
    // The scope was checked first, so only a permitted path can be reported as absent. With `ec`
    // the test does not throw; a failed lookup counts as not existing.
    if (!std::filesystem::exists(path, ec))
      return std::unexpected(IpcFailure(fmt::format("{} does not exist", path), ErrorKind::NotFound));
    auto r = c.host.open_external("file://" + std::filesystem::path(path).parent_path().string());
    if (!r) return std::unexpected(r.error());
    return nullptr;
  });
}

}  // namespace cvv::shell
