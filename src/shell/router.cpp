#include "shell/router.hpp"

#include "support/base64.hpp"
#include "shell/config.hpp"
#include "shell/updater.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace cvv::shell {

std::string answer_text(const ipc::Result& r) {
  if (r) return R"({"ok":true,"value":)" + *r + "}";
  return json::to_text(json::Json{{"ok", false}, {"error", r.error()}});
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
    reply(answer_text(std::unexpected(std::move(why))));
    return;
  }
  std::string cmd = doc->value["cmd"].get<std::string>();
  if (!label) {
    const auto& l = doc->value.contains("label") ? doc->value["label"] : json::Json();
    label = l.is_string() ? l.get<std::string>() : std::string("main");
  }
  json::Document args = doc->take("args");
  if (args.value.is_null()) args.value = json::Json::object();
  handle(std::move(cmd), std::move(args), std::move(*label), std::move(reply));
}

void IpcRouter::handle(std::string cmd, json::Document args, std::string label, Reply reply) {
  if (!CapabilityTable::is_plugin_key(cmd)) {
    ipc::Call call{cmd, std::move(args), AppHandle(&host_),
                   ipc::Responder([reply](ipc::Result r) { reply(answer_text(r)); })};
    dispatcher_.handle(std::move(call));
    return;
  }
  if (!acl_.allows(cmd, label)) {
    reply(answer_text(std::unexpected(CapabilityTable::refusal(cmd))));
    return;
  }
  PluginHandler handler;
  {
    std::lock_guard l(m_);
    if (auto it = handlers_.find(cmd); it != handlers_.end()) handler = it->second;
  }
  if (!handler) {
    auto bar = cmd.find('|');
    std::string plugin = cmd.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    bool known = has_plugin(plugin);
    reply(answer_text(std::unexpected(known ? fmt::format("{} is not supported by this shell", cmd)
                                            : fmt::format("plugin {} not found", plugin))));
    return;
  }
  auto call = std::make_shared<PluginCall>(PluginCall{cmd, std::move(label), std::move(args.value), host_});
  runtime_.spawn([handler = std::move(handler), call, reply = std::move(reply)] {
    PluginResult r;
    try {
      r = handler(*call);
    } catch (const std::exception& e) {
      r = std::unexpected(std::string(e.what()));
    } catch (...) {
      r = std::unexpected(std::string("unknown error"));
    }
    reply(answer_text(r ? ipc::Result(json::to_text(*r)) : ipc::Result(std::unexpected(r.error()))));
  });
}

void IpcRouter::add(std::string_view plugin, std::string_view command, PluginHandler handler) {
  std::lock_guard l(m_);
  handlers_[fmt::format("plugin:{}|{}", plugin, command)] = std::move(handler);
  if (std::find(plugins_.begin(), plugins_.end(), plugin) == plugins_.end()) plugins_.emplace_back(plugin);
}

bool IpcRouter::has_plugin(std::string_view name) const {
  std::lock_guard l(m_);
  return std::find(plugins_.begin(), plugins_.end(), name) != plugins_.end();
}

// ---- argument helpers ----------------------------------------------------------------------

namespace {

std::string str_arg(const json::Json& args, const char* key, bool required = true) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  if (required) throw std::runtime_error(fmt::format("missing required key {}", key));
  return {};
}

const json::Json& obj_arg(const json::Json& args, const char* key) {
  static const json::Json empty = json::Json::object();
  if (args.is_object() && args.contains(key) && args[key].is_object()) return args[key];
  return empty;
}

int int_arg(const json::Json& obj, const char* key, int fallback) {
  if (obj.is_object() && obj.contains(key) && obj[key].is_number()) return obj[key].get<int>();
  return fallback;
}

bool valid_label(std::string_view l) {
  if (l.empty() || l.size() > 200) return false;
  for (char c : l)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '/' && c != ':') return false;
  return true;
}

// Events only the back end sends. From a page, `auth:session-expired` would sign every window
// out, `__cvv:close` would close a window without a close grant, and the window lifecycle events
// would tell other windows of windows that never opened or closed.
constexpr std::array<std::string_view, 4> kBackEndEvents = {"auth:session-expired", "window:created",
                                                            "window:destroyed", "window:error"};
constexpr std::string_view kShellEventPrefix = "__cvv:";

bool back_end_event(std::string_view name) {
  return name.starts_with(kShellEventPrefix) || std::ranges::find(kBackEndEvents, name) != kBackEndEvents.end();
}

std::string back_end_event_refusal(std::string_view name) {
  return fmt::format("the event {} can only be sent by the application itself", name);
}

// A window may only show a page of the application: a path, never another origin.
bool internal_url(std::string_view url) {
  if (url.empty()) return true;
  if (url.starts_with("//") || url.starts_with("/\\")) return false;
  auto colon = url.find(':');
  auto slash = url.find_first_of("/?#");
  return colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon);
}

}  // namespace

void IpcRouter::register_builtin_plugins() {
  const AppConfig& cfg = app_config();

  // -- the shell's own areas --
  add("app", "name", [&cfg](PluginCall&) -> PluginResult { return cfg.product_name; });
  add("app", "version", [&cfg](PluginCall&) -> PluginResult { return cfg.version; });
  add("app", "identifier", [&cfg](PluginCall&) -> PluginResult { return cfg.identifier; });
  add("app", "shell_version", [](PluginCall&) -> PluginResult { return CVV_VERSION; });
  add("app", "bundle_type", [](PluginCall&) -> PluginResult { return nullptr; });

  add("event", "listen", [](PluginCall&) -> PluginResult { return nullptr; });
  add("event", "unlisten", [](PluginCall&) -> PluginResult { return nullptr; });
  add("event", "emit", [](PluginCall& c) -> PluginResult {
    std::string event = str_arg(c.args, "event");
    if (back_end_event(event)) return std::unexpected(back_end_event_refusal(event));
    c.host.emit(event, c.args.value("payload", json::Json()));
    return nullptr;
  });
  add("event", "emit_to", [](PluginCall& c) -> PluginResult {
    std::string target = str_arg(c.args, "target");
    std::string event = str_arg(c.args, "event");
    if (back_end_event(event)) return std::unexpected(back_end_event_refusal(event));
    c.host.emit_to(target, event, c.args.value("payload", json::Json()));
    return nullptr;
  });

  add("webview", "create_webview_window", [](PluginCall& c) -> PluginResult {
    WindowRequest w;
    w.label = str_arg(c.args, "label");
    w.url = str_arg(c.args, "url", false);
    w.title = str_arg(c.args, "title", false);
    w.width = int_arg(c.args, "width", 950);
    w.height = int_arg(c.args, "height", 750);
    std::expected<void, std::string> made;
    if (!valid_label(w.label))
      made = std::unexpected(fmt::format("window labels may only hold letters, digits, -, /, : and _ (got `{}`)", w.label));
    else if (!internal_url(w.url))
      made = std::unexpected(fmt::format("a window can only show a page of the application, not {}", w.url));
    else
      made = c.host.create_window(w);
    if (!made) {
      c.host.emit_to(c.label, "window:error", {{"label", w.label}, {"error", made.error()}});
      return std::unexpected(made.error());
    }
    c.host.emit_to(c.label, "window:created", {{"label", w.label}});
    return nullptr;
  });
  add("webview", "print", [](PluginCall&) -> PluginResult { return nullptr; });
  auto close = [](PluginCall& c) -> PluginResult {
    std::string label = str_arg(c.args, "label", false);
    auto r = c.host.close_window(label.empty() ? c.label : label);
    if (!r) return std::unexpected(r.error());
    return nullptr;
  };
  add("window", "close", close);
  add("window", "destroy", close);
  add("window", "get_all_windows", [](PluginCall& c) -> PluginResult { return c.host.window_labels(); });

  // -- 1. opener --
  add("opener", "open_url", [](PluginCall& c) -> PluginResult {
    std::string url = str_arg(c.args, "url");
    if (!opener_allows(url)) return std::unexpected(fmt::format("Not allowed to open url {}", url));
    auto r = c.host.open_external(url);
    if (!r) return std::unexpected(r.error());
    return nullptr;
  });
  add("opener", "reveal_item_in_dir", [this](PluginCall& c) -> PluginResult {
    std::string path = str_arg(c.args, "path");
    if (!scope_.permits(path)) return std::unexpected(FsScope::refusal(path));
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::unexpected(fmt::format("{} does not exist", path));
    auto r = c.host.open_external("file://" + std::filesystem::path(path).parent_path().string());
    if (!r) return std::unexpected(r.error());
    return nullptr;
  });

  // -- 2. clipboard manager --
  add("clipboard-manager", "read_text", [](PluginCall& c) -> PluginResult {
    auto t = c.host.clipboard_read_text();
    if (!t) return std::unexpected(t.error());
    return *t;
  });
  add("clipboard-manager", "write_text", [](PluginCall& c) -> PluginResult {
    auto r = c.host.clipboard_write_text(str_arg(c.args, "text"));
    if (!r) return std::unexpected(r.error());
    return nullptr;
  });
  add("clipboard-manager", "read_image", [](PluginCall& c) -> PluginResult {
    auto img = c.host.clipboard_read_image();
    if (!img) return std::unexpected(img.error());
    return json::Json{{"rgba", base64::encode(img->rgba)}, {"width", img->width}, {"height", img->height}};
  });

  // -- 3. file system --
  add("fs", "read_file", [this](PluginCall& c) -> PluginResult {
    std::string path = str_arg(c.args, "path");
    if (!scope_.permits(path)) return std::unexpected(FsScope::refusal(path));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(fmt::format("failed to open file at path: {}", path));
    std::ostringstream s;
    s << in.rdbuf();
    return base64::encode(s.str());
  });
  add("fs", "write_file", [this](PluginCall& c) -> PluginResult {
    std::string path = str_arg(c.args, "path");
    if (!scope_.permits(path)) return std::unexpected(FsScope::refusal(path));
    auto data = base64::decode(str_arg(c.args, "data"));
    if (!data) return std::unexpected(std::string("the file's data is not Base64"));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data->data(), std::streamsize(data->size()));
    if (!out) return std::unexpected(fmt::format("failed to write file at path: {}", path));
    return nullptr;
  });

  // -- 4. notification --
  add("notification", "is_permission_granted", [](PluginCall&) -> PluginResult { return true; });
  add("notification", "request_permission", [](PluginCall&) -> PluginResult { return "granted"; });
  add("notification", "permission_state", [](PluginCall&) -> PluginResult { return "granted"; });
  auto notify = [](PluginCall& c) -> PluginResult {
    const json::Json& o = obj_arg(c.args, "options");
    const json::Json& src = o.empty() ? c.args : o;
    c.host.notify(str_arg(src, "title"), str_arg(src, "body", false));
    return nullptr;
  };
  add("notification", "notify", notify);
  add("notification", "show", notify);

  // -- 5. dialog --
  auto file_dialog = [this](std::string kind) {
    return [this, kind](PluginCall& c) -> PluginResult {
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
      if (picked->is_string()) scope_.allow(picked->get<std::string>());
      if (picked->is_array())
        for (const auto& p : *picked)
          if (p.is_string()) scope_.allow(p.get<std::string>());
      return *picked;
    };
  };
  add("dialog", "save", file_dialog("save"));
  add("dialog", "open", file_dialog("open"));
  for (const char* kind : {"ask", "confirm", "message"}) {
    add("dialog", kind, [kind](PluginCall& c) -> PluginResult {
      DialogRequest d;
      d.kind = kind;
      d.message = str_arg(c.args, "message", false);
      d.title = str_arg(c.args, "title", false);
      return c.host.show_dialog(d);
    });
  }
}

void IpcRouter::register_process_plugin() {
  add("process", "restart", [](PluginCall& c) -> PluginResult {
    c.host.restart_process();
    return nullptr;
  });
  add("process", "exit", [](PluginCall& c) -> PluginResult {
    c.host.exit_process(int_arg(c.args, "code", 0));
    return nullptr;
  });
}

void IpcRouter::register_updater_plugin(std::shared_ptr<Updater> updater) {
  add("updater", "check", [updater](PluginCall&) -> PluginResult { return updater->check(); });
  add("updater", "download", [updater](PluginCall& c) -> PluginResult {
    auto r = updater->download(c.host, c.label);
    if (!r) return std::unexpected(r.error());
    return nullptr;
  });
  add("updater", "install", [updater](PluginCall& c) -> PluginResult {
    auto r = updater->install(c.host);
    if (!r) return std::unexpected(r.error());
    return r->string();
  });
  add("updater", "download_and_install", [updater](PluginCall& c) -> PluginResult {
    if (auto d = updater->download(c.host, c.label); !d) return std::unexpected(d.error());
    auto r = updater->install(c.host);
    if (!r) return std::unexpected(r.error());
    return r->string();
  });
}

}  // namespace cvv::shell
