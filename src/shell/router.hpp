// The shell's IPC door, shared by the desktop window and the bridge: a "plugin:…|…" call is
// checked by the capability table for the calling window's label and handled by its plugin;
// every other name goes to the command dispatcher.
#pragma once

#include "commands/dispatcher.hpp"
#include "shell/acl.hpp"
#include "shell/host.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace cvv::shell {

class Updater;

struct PluginCall {
  std::string key;
  std::string label;
  json::Json args;
  ShellHost& host;
};
using PluginResult = std::expected<json::Json, IpcFailure>;
using PluginHandler = std::function<PluginResult(PluginCall&)>;

// {"ok":true,"value":…} or {"ok":false,"error":"…","kind":"…"}.
std::string answer_text(const ipc::Result& result);

class IpcRouter {
 public:
  using Reply = std::function<void(std::string answer)>;

  IpcRouter(ShellHost& host, const commands::Dispatcher& dispatcher, Runtime& runtime,
            const CapabilityTable& acl = CapabilityTable::builtin(), FsScope& scope = FsScope::process());
  ~IpcRouter();

  // One message {"cmd", "args", "label"}. label: the window's own label when the shell knows it
  // (desktop); otherwise the message's declared one is used.
  void handle_message(std::string_view text, std::optional<std::string> label, Reply reply);
  void handle(std::string cmd, json::Document args, std::string label, Reply reply);

  // The plugins registered by run, in their order: opener, clipboard manager, fs, notification,
  // dialog; the shell's own areas (app, event, webview, window) are always there.
  void register_builtin_plugins();
  // Registered later by the setup hook.
  void register_process_plugin();
  void register_updater_plugin(std::shared_ptr<Updater> updater);

  bool has_plugin(std::string_view name) const;

  // Used by the plugins' register functions (shell/plugins/), one file per plugin.
  void add(std::string_view plugin, std::string_view command, PluginHandler handler);

 private:
  ShellHost& host_;
  const commands::Dispatcher& dispatcher_;
  Runtime& runtime_;
  const CapabilityTable& acl_;
  FsScope& scope_;
  mutable std::mutex m_;
  std::map<std::string, PluginHandler, std::less<>> handlers_;
  std::vector<std::string> plugins_;
};

}  // namespace cvv::shell
