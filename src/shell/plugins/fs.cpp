/*
 * Lets pages read, inspect and write files, with the contents carried as Base64 in the JSON
 * messages. Each handler asks the shared scope before it touches the disk, so a refused path gets
 * the same permission error whether or not it exists. Other failures are answered as plain errors
 * naming the path or the bad data.
 */
#include "shell/acl.hpp"
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"
#include "support/base64.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cvv::shell {

using plugin_args::str_arg;

void register_fs_plugin(IpcRouter& router, FsScope& scope) {
  router.add("fs", "read_file", [&scope](PluginCall& c) -> PluginResult {
    std::string path = str_arg(c.args, "path");
    if (!scope.permits(path)) return std::unexpected(IpcFailure(FsScope::refusal(path), ErrorKind::Permission));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(fmt::format("failed to open file at path: {}", path));
    std::ostringstream s;
    // The whole file is held in memory, and Base64 adds a third: 3 MB becomes 4 MB of text. An
    // empty file sets the fail bit of `s`, which is not consulted, so it does not count as an
    // error.
    s << in.rdbuf();
    return base64::encode(s.str());
  });
  // Size and kind without reading: a page can refuse a large file before it travels over IPC.
  router.add("fs", "stat", [&scope](PluginCall& c) -> PluginResult {
    std::string path = str_arg(c.args, "path");
    if (!scope.permits(path)) return std::unexpected(IpcFailure(FsScope::refusal(path), ErrorKind::Permission));
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(st))
      return std::unexpected(fmt::format("failed to stat file at path: {}", path));
    const bool file = std::filesystem::is_regular_file(st);
    // `file_size` reports an error for a directory, so anything but a regular file gets size 0 and
    // `ec` stays clear from the check above.
    const auto size = file ? std::filesystem::file_size(path, ec) : 0;
    if (ec) return std::unexpected(fmt::format("failed to stat file at path: {}", path));
    return json::Json{{"size", size}, {"isFile", file}, {"isDirectory", std::filesystem::is_directory(st)}};
  });
  router.add("fs", "write_file", [&scope](PluginCall& c) -> PluginResult {
    std::string path = str_arg(c.args, "path");
    if (!scope.permits(path)) return std::unexpected(IpcFailure(FsScope::refusal(path), ErrorKind::Permission));
    // Decoding comes before the open, because opening with `trunc` empties an existing file; bad
    // Base64 therefore leaves the old content in place.
    auto data = base64::decode(str_arg(c.args, "data"));
    if (!data) return std::unexpected(std::string("the file's data is not Base64"));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data->data(), std::streamsize(data->size()));
    if (!out) return std::unexpected(fmt::format("failed to write file at path: {}", path));
    return nullptr;
  });
}

}  // namespace cvv::shell
