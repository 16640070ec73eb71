/*
 * Takes a call from its text to its answer. `handle_message` parses and fills in defaults, then
 * `handle` checks the capability table and sends the call to the dispatcher or to a plugin handler
 * run on the runtime. Malformed, refused and unknown calls are answered before `handle` returns,
 * while plugin answers come from the spawned task. `m_` guards the handler table and plugin names,
 * as plugins can be added later.
 */
#include "shell/router.hpp"

#include "shell/config.hpp"
#include "shell/plugins/plugins.hpp"

#include <algorithm>

namespace cvv::shell {

std::string answer_text(const ipc::Result& r) {
  // The value is JSON text already, so it is spliced in without parsing: [1,2] gives
  // {"ok":true,"value":[1,2]}.
  if (r) return R"({"ok":true,"value":)" + *r + "}";
  return json::to_text(
      json::Json{{"ok", false}, {"error", r.error().text}, {"kind", std::string(kind_name(r.error().kind))}});
}

IpcRouter::IpcRouter(ShellHost& host, const commands::Dispatcher& dispatcher, Runtime& runtime,
                     const CapabilityTable& acl, FsScope& scope)
    : host_(host), dispatcher_(dispatcher), runtime_(runtime), acl_(acl), scope_(scope) {}

IpcRouter::~IpcRouter() = default;

void IpcRouter::handle_message(std::string_view text, std::optional<std::string> label, Reply reply) {
  auto doc = json::parse(text);
  if (!doc || !doc->value.is_object() || !doc->value.contains("cmd") || !doc->value["cmd"].is_string()) {
    // Text the reader refuses (too deep, not JSON) is told why; other shapes get the expected one.
    std::string why = doc ? std::string(R"(expected {"cmd": name, "args": {...}, "label": label})") : doc.error();
    reply(answer_text(std::unexpected(IpcFailure(std::move(why), ErrorKind::InvalidArgument))));
    return;
  }
  std::string cmd = doc->value["cmd"].get<std::string>();
  if (!label) {
    const auto& l = doc->value.contains("label") ? doc->value["label"] : json::Json();
    // A label passed by the shell wins over the message's own; a missing or non-string one becomes
    // "main".
    label = l.is_string() ? l.get<std::string>() : std::string("main");
  }
  json::Document args = doc->take("args");
  if (args.value.is_null()) args.value = json::Json::object();
  handle(std::move(cmd), std::move(args), std::move(*label), std::move(reply));
}

void IpcRouter::handle(std::string cmd, json::Document args, std::string label, Reply reply) {
  // This comes before the split below, so gated dispatcher commands are checked as well as plugin
  // calls.
  if (acl_.gated(cmd) && !acl_.allows(cmd, label)) {
    reply(answer_text(std::unexpected(IpcFailure(CapabilityTable::refusal(cmd), ErrorKind::Permission))));
    return;
  }
  if (!CapabilityTable::is_plugin_key(cmd)) {
    ipc::Call call{cmd, std::move(args), label, ipc::Responder([reply](ipc::Result r) { reply(answer_text(r)); })};
    dispatcher_.handle(std::move(call));
    return;
  }
  PluginHandler handler;
  {
    // The handler is copied out so that it runs without the lock. The block must also end before
    // `has_plugin`, which locks the same non-recursive mutex.
    std::lock_guard l(m_);
    if (auto it = handlers_.find(cmd); it != handlers_.end()) handler = it->second;
  }
  if (!handler) {
    auto bar = cmd.find('|');
    // 7 is the length of "plugin:". For plugin:fs|x the bar is at 9, so 2 characters are taken:
    // fs. Without a bar the rest of the name is used.
    std::string plugin = cmd.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    bool known = has_plugin(plugin);
    reply(answer_text(std::unexpected(IpcFailure(
        known ? fmt::format("{} is not supported by this shell", cmd) : fmt::format("plugin {} not found", plugin),
        ErrorKind::NotFound))));
    return;
  }
  // The lambda's captures are const, but a handler takes `PluginCall&`; the shared pointer gives
  // it a mutable call. The call refers to the host, which must outlive the task.
  auto call = std::make_shared<PluginCall>(PluginCall{cmd, std::move(label), std::move(args.value), host_});
  runtime_.spawn([handler = std::move(handler), call, reply = std::move(reply)] {
    PluginResult r;
    try {
      r = handler(*call);
    } catch (const std::exception& e) {
      // Argument readers such as `str_arg` throw on a missing key; catching here turns that into
      // an error answer, so the caller still gets a reply.
      r = std::unexpected(std::string(e.what()));
    } catch (...) {
      r = std::unexpected(std::string("unknown error"));
    }
    reply(answer_text(r ? ipc::Result(json::to_text(*r)) : ipc::Result(std::unexpected(r.error()))));
  });
}

void IpcRouter::add(std::string_view plugin, std::string_view command, PluginHandler handler) {
  std::lock_guard l(m_);
  // Adding the same command again replaces its handler, while the plugin's name is listed once.
  handlers_[fmt::format("plugin:{}|{}", plugin, command)] = std::move(handler);
  if (std::find(plugins_.begin(), plugins_.end(), plugin) == plugins_.end()) plugins_.emplace_back(plugin);
}

bool IpcRouter::has_plugin(std::string_view name) const {
  std::lock_guard l(m_);
  return std::find(plugins_.begin(), plugins_.end(), name) != plugins_.end();
}

void IpcRouter::register_builtin_plugins() {
  register_app_plugin(*this, app_config());
  register_event_plugin(*this);
  register_webview_plugin(*this);
  register_window_plugin(*this);
  register_opener_plugin(*this, scope_);
  register_clipboard_manager_plugin(*this);
  register_fs_plugin(*this, scope_);
  register_notification_plugin(*this);
  register_dialog_plugin(*this, scope_);
}

// The `shell::` qualifier is needed: inside the class the bare name finds this member and hides
// the free function.
void IpcRouter::register_process_plugin() { shell::register_process_plugin(*this); }

void IpcRouter::register_updater_plugin(std::shared_ptr<Updater> updater) {
  shell::register_updater_plugin(*this, std::move(updater));
}

}  // namespace cvv::shell
