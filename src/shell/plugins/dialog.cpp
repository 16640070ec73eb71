/*
 * Turns dialog calls into a `DialogRequest` for the host and returns its answer. The file dialogs
 * also widen the file-system scope with the paths that come back, which is how a later fs or
 * opener call on them gets permitted. The scope is held by reference and must outlive the router's
 * handlers.
 */
#include "shell/acl.hpp"
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/router.hpp"

namespace cvv::shell {

using plugin_args::obj_arg;
using plugin_args::str_arg;

void register_dialog_plugin(IpcRouter& router, FsScope& scope) {
  // Makes one handler per kind; `kind` is captured by value because the parameter is gone when the
  // handler runs.
  auto file_dialog = [&scope](std::string kind) {
    return [&scope, kind](PluginCall& c) -> PluginResult {
      const json::Json& o = obj_arg(c.args, "options");
      DialogRequest d;
      d.kind = kind;
      d.title = str_arg(o, "title", false);
      d.default_path = str_arg(o, "defaultPath", false);
      d.multiple = o.value("multiple", false);
      d.directory = o.value("directory", false);
      if (o.contains("filters") && o["filters"].is_array()) d.filters = o["filters"];
      auto picked = c.host.show_dialog(d);
      if (!picked) return std::unexpected(picked.error());
      // What the user picked becomes reachable by the file-system plugin.
      if (picked->is_string()) scope.allow(picked->get<std::string>());
      // With `multiple` the answer may be a list, and each string in it is allowed. A null answer
      // matches neither test and leaves the scope as it was.
      if (picked->is_array())
        for (const auto& p : *picked)
          if (p.is_string()) scope.allow(p.get<std::string>());
      return *picked;
    };
  };
  router.add("dialog", "save", file_dialog("save"));
  router.add("dialog", "open", file_dialog("open"));
  for (const char* kind : {"ask", "confirm", "message"}) {
    // The captured pointer stays valid because it points to a string literal. These kinds read
    // their texts from the top level of the arguments, not from `options`.
    router.add("dialog", kind, [kind](PluginCall& c) -> PluginResult {
      DialogRequest d;
      d.kind = kind;
      d.message = str_arg(c.args, "message", false);
      d.title = str_arg(c.args, "title", false);
      return c.host.show_dialog(d);
    });
  }
}

}  // namespace cvv::shell
