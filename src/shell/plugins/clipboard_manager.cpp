/*
 * Passes clipboard calls on to the host and turns its results into JSON, with a host's error
 * becoming the call's error.
 */
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"
#include "support/base64.hpp"

namespace cvv::shell {

using plugin_args::str_arg;

void register_clipboard_manager_plugin(IpcRouter& router) {
  router.add("clipboard-manager", "read_text", [](PluginCall& c) -> PluginResult {
    auto t = c.host.clipboard_read_text();
    if (!t) return std::unexpected(t.error());
    return *t;
  });
  router.add("clipboard-manager", "write_text", [](PluginCall& c) -> PluginResult {
    // A missing `text` throws here, before the host is called, so the clipboard keeps its content.
    auto r = c.host.clipboard_write_text(str_arg(c.args, "text"));
    if (!r) return std::unexpected(r.error());
    return nullptr;
  });
  router.add("clipboard-manager", "read_image", [](PluginCall& c) -> PluginResult {
    auto img = c.host.clipboard_read_image();
    if (!img) return std::unexpected(img.error());
    // JSON strings cannot carry arbitrary bytes, so the pixels travel as Base64 beside the size
    // needed to lay them out.
    return json::Json{{"rgba", base64::encode(img->rgba)}, {"width", img->width}, {"height", img->height}};
  });
}

}  // namespace cvv::shell
