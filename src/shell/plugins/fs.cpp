#include "shell/acl.hpp"
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"
#include "support/base64.hpp"

#include <fstream>
#include <sstream>

namespace cvv::shell {

using plugin_args::str_arg;

void register_fs_plugin(IpcRouter& router, FsScope& scope) {
  router.add("fs", "read_file", [&scope](PluginCall& c) -> PluginResult {
    std::string path = str_arg(c.args, "path");
    if (!scope.permits(path)) return std::unexpected(FsScope::refusal(path));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(fmt::format("failed to open file at path: {}", path));
    std::ostringstream s;
    s << in.rdbuf();
    return base64::encode(s.str());
  });
  router.add("fs", "write_file", [&scope](PluginCall& c) -> PluginResult {
    std::string path = str_arg(c.args, "path");
    if (!scope.permits(path)) return std::unexpected(FsScope::refusal(path));
    auto data = base64::decode(str_arg(c.args, "data"));
    if (!data) return std::unexpected(std::string("the file's data is not Base64"));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data->data(), std::streamsize(data->size()));
    if (!out) return std::unexpected(fmt::format("failed to write file at path: {}", path));
    return nullptr;
  });
}

}  // namespace cvv::shell
