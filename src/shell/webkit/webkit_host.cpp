/*
 * Shows the application's pages in GTK windows, each holding one WebKit view, and connects them to
 * the native side. Pages load from the cvv scheme through serve_asset; a page's message goes
 * through on_message to the router, and the answer returns to the page on the main thread. Events
 * go the other way, as scripts run in one view or all of them. GTK objects and the window map
 * belong to the main thread, so calls from other threads are queued with post_main or waited for
 * with on_main_wait. Construct the host, open the main window, then call run.
 */
#include "shell/webkit/webkit_host.hpp"

#include "shell/acl.hpp"
#include "shell/assets.hpp"
#include "shell/router.hpp"
#include "support/log.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <future>
#include <stdexcept>

namespace cvv::shell {

namespace {
const log::Logger kLog{"SHELL"};
constexpr const char* kScheme = "cvv";
constexpr const char* kOrigin = "cvv://app/";

// Unset, empty and "0" mean off; any other value, even "false", turns tracing on. The variable is
// read at each call.
bool tracing() {
  const char* t = std::getenv("CV_VARLO_SHELL_TRACE");
  return t && *t && std::string_view(t) != "0";
}

// Runs f on the GTK main thread, soon; safe from any thread.
void post_main(std::function<void()> f) {
  // GLib carries only a plain pointer, so the function moves to the heap. The last argument of
  // g_idle_add_full deletes it when the source is removed.
  auto* fn = new std::function<void()>(std::move(f));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        // Removing the source makes the function run once; keeping it would run it again at each
        // idle turn.
        return G_SOURCE_REMOVE;
      },
      fn, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Runs f on the main thread and waits for its result (dialogs and the clipboard live there).
template <class F>
auto on_main_wait(F f) -> decltype(f()) {
  using R = decltype(f());
  // The thread that runs the loop must call f directly: waiting for a queued function would block
  // the very loop that has to run it. Other threads wait until the loop gets to it, so they depend
  // on run being active.
  if (g_main_context_is_owner(g_main_context_default())) return f();
  // std::function needs a copyable callable and a promise can only be moved, so the lambda holds
  // it through a shared pointer.
  auto promise = std::make_shared<std::promise<R>>();
  auto fut = promise->get_future();
  post_main([promise, f = std::move(f)]() mutable { promise->set_value(f()); });
  return fut.get();
}

std::string page_url(std::string_view url) {
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  // The entry page is the application's root: the page's router reads the path, and
  // "/index.html" is no route of it. The asset table answers "/" with index.html.
  if (url == "index.html") url = {};
  return std::string(kOrigin) + std::string(url);
}
}  // namespace

struct WebKitHost::Impl {
  // The pointers are borrowed. GTK owns the top-level window and the window owns its view; the
  // "destroy" handler set in open removes the entry when they go.
  struct Window {
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
  };
  WebKitHost* self = nullptr;
  WebKitWebContext* context = nullptr;
  std::map<std::string, Window> windows;  // main thread only
  mutable std::mutex labels_m;
  std::vector<std::string> labels;  // a copy readable from any thread

  // Must follow each change of windows, on the main thread. Other threads read only the copy, so a
  // missed call would leave them with stale labels.
  void sync_labels() {
    std::lock_guard l(labels_m);
    labels.clear();
    for (const auto& [k, _] : windows) labels.push_back(k);
  }

  std::expected<void, std::string> open(const WindowRequest& r, int min_w, int min_h);
  // A null label means every window. A label that matches none drops the script silently, and no
  // callback is given, so script errors are not reported back. Main thread only, as it walks
  // windows.
  void dispatch(const std::string* label, const std::string& script) {
    for (auto& [l, w] : windows)
      if (!label || l == *label)
        webkit_web_view_evaluate_javascript(w.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
};

namespace {

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = find_asset(path ? path : "/");
  if (tracing()) kLog.err("asset {} {}", path ? path : "/", asset ? "served" : "missing");
  if (!asset) {
    // WebKit keeps its own copy of the error, so this one is freed here.
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  // The stream borrows the asset's bytes: there is no copy and no release function. That memory
  // must stay valid until WebKit has read it all, which can be after this function returns.
  GInputStream* stream = g_memory_input_stream_new_from_data(asset->body.data(), gssize(asset->body.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(asset->body.size()));
  webkit_uri_scheme_response_set_content_type(response, std::string(asset->mime).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy().c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // With headers given, the response takes its type from them.
  soup_message_headers_append(headers, "Content-Type", std::string(asset->mime).c_str());
  // The constructor registers the scheme as CORS-enabled, so responses have to name the origin
  // that may read them. An origin has no trailing slash, which is why kOrigin is not used.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "cvv://app");
  // The response takes over the headers object, so only the response and the stream are released
  // below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Keeps every page inside the application: other addresses go to the system's opener when
// they are ones it may open, and never replace the page.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  // FALSE leaves other decisions, such as those about responses, to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view u = uri ? uri : "";
  bool own = u.starts_with(kOrigin) || u.starts_with("blob:cvv://app/") || u == "about:blank" || u == "about:srcdoc";
  // Only navigation is let through. A request for a new window is ignored below even for an own
  // address, since windows are made through open.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own) return FALSE;
  webkit_policy_decision_ignore(decision);
  // The user-gesture test keeps a page's script from starting outside programs by itself. A failed
  // launch is dropped, and the page stays as it was either way.
  if (opener_allows(u) && webkit_navigation_action_is_user_gesture(action))
    (void)static_cast<WebKitHost*>(data)->open_external(std::string(u));
  return TRUE;
}

// Lives as long as the message signal's connection, whose closure deletes it. router points at the
// host's pointer rather than at the router, so a router set after the window was opened is still
// found. The label is fixed on the native side, so a page cannot claim another window's.
struct MessageCtx {
  WebKitHost* host;
  IpcRouter** router;
  std::string label;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* ctx = static_cast<MessageCtx*>(data);
  char* text = jsc_value_to_string(value);
  std::string message = text ? text : "";
  g_free(text);
  // The answer may come long after this handler has returned, so the script context and the reply
  // each get a reference. Each path that answers must drop both exactly once.
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  // A page can send messages before a router is set; it gets an error answer at once instead of a
  // promise that stays open.
  if (!*ctx->router) {
    JSCValue* v = jsc_value_new_string(js, R"({"ok":false,"error":"the shell is not ready","kind":"internal"})");
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
    return TRUE;
  }
  // The label is copied because the window, and ctx with it, may be gone by the time the answer
  // comes.
  std::string label = ctx->label;
  (*ctx->router)->handle_message(message, label, [reply, js, label](std::string answer) {
    // Script values and the reply may be touched only on the main thread, and posting lets the
    // router answer from any thread. The callback must be called only once, as each call releases
    // the references taken above.
    post_main([reply, js, label, answer = std::move(answer)] {
      if (tracing()) kLog.err("ipc from {} answered {}", label, answer.substr(0, 120));
      JSCValue* v = jsc_value_new_string(js, answer.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  });
  // TRUE tells WebKit that the reply is taken care of, now or later.
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED || !tracing()) return;
  kLog.err("✅ {} loaded {}", static_cast<MessageCtx*>(data)->label, webkit_web_view_get_uri(view));
}

}  // namespace

// Must run on the main thread. The steps build from the inside out: content manager with script
// and handler, view, window, map entry, and only then the page load, so that the bridge exists
// before any page code runs.
std::expected<void, std::string> WebKitHost::Impl::open(const WindowRequest& r, int min_w, int min_h) {
  if (windows.contains(r.label))
    return std::unexpected(fmt::format("a window with label `{}` already exists", r.label));
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  // The label is written as JSON, so quotes or backslashes in it stay inside the script's string.
  // The object starts without dispatch; the page adds it, which is why the event scripts test for
  // it first.
  std::string script = fmt::format(
      "window.__CVV_SHELL__ = {{ label: {}, post: function (m) {{ "
      "return window.webkit.messageHandlers.cvv.postMessage(m); }} }};",
      json::Json(r.label).dump());
  // Injected at document start so that the page's own scripts find the object, and in the top
  // frame only, so embedded frames do not get it.
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, user_script);
  webkit_user_script_unref(user_script);
  // Shared by two signals: the message connection owns and deletes it, while "load-changed" below
  // only borrows it.
  auto* mctx = new MessageCtx{self, &self->router_, r.label};
  g_signal_connect_data(
      ucm, "script-message-with-reply-received::cvv", G_CALLBACK(on_message), mctx,
      [](gpointer p, GClosure*) { delete static_cast<MessageCtx*>(p); }, GConnectFlags(0));
  // Registered after the signal is connected, so no message can arrive without a handler. The name
  // must match the signal's detail and the messageHandlers entry in the script.
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "cvv", nullptr);

  // Context and content manager can be set only while the view is constructed, hence g_object_new
  // with properties.
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", ucm, nullptr));
  // The view holds its own reference now.
  g_object_unref(ucm);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, tracing());
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), self);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), mctx);

  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), r.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(win), r.width, r.height);
  // Both limits must be positive to count; create_window passes zeros and so sets no minimum.
  if (min_w > 0 && min_h > 0) {
    GdkGeometry g{};
    g.min_width = min_w;
    g.min_height = min_h;
    gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));

  // The destroy handler gets no user data and finds the host and label on the window instead. The
  // label is a separate copy that is freed with the window.
  g_object_set_data(G_OBJECT(win), "cvv-impl", this);
  g_object_set_data_full(G_OBJECT(win), "cvv-label", g_strdup(r.label.c_str()), g_free);
  g_signal_connect(win, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                     auto* impl = static_cast<Impl*>(g_object_get_data(G_OBJECT(w), "cvv-impl"));
                     std::string label = static_cast<const char*>(g_object_get_data(G_OBJECT(w), "cvv-label"));
                     // The entry goes first, so the script below reaches only the remaining
                     // windows and not the view being destroyed, and the test for the last window
                     // sees the true count.
                     impl->windows.erase(label);
                     impl->sync_labels();
                     std::string script = fmt::format(
                         "window.__CVV_SHELL__ && window.__CVV_SHELL__.dispatch && "
                         "window.__CVV_SHELL__.dispatch(\"window:destroyed\", {});",
                         json::Json{{"label", label}}.dump());
                     impl->dispatch(nullptr, script);
                     // The process ends with its last window.
                     if (impl->windows.empty()) gtk_main_quit();
                   }),
                   nullptr);

  // Stored before loading starts, so events can reach the view as soon as its page is up.
  windows[r.label] = Window{r.label, win, view};
  sync_labels();
  webkit_web_view_load_uri(view, page_url(r.url).c_str());
  gtk_widget_show_all(win);
  return {};
}

WebKitHost::WebKitHost(WindowConfig main_window) : impl_(std::make_unique<Impl>()), main_(std::move(main_window)) {
  // Unlike gtk_init, which ends the process without a display, this form reports failure and lets
  // the caller handle the exception.
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open a display for the application window");
  impl_->self = this;
  // The default context is borrowed, so it is not released anywhere here. The scheme belongs to
  // the context, so registering it once serves every view opened later.
  impl_->context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(impl_->context, kScheme, serve_asset, nullptr, nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(impl_->context);
  // Makes the pages a secure context, which some web features require.
  webkit_security_manager_register_uri_scheme_as_secure(sm, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, kScheme);
}

// Defined here because deleting Impl through its unique_ptr needs the complete type.
WebKitHost::~WebKitHost() = default;

std::expected<void, std::string> WebKitHost::open_main_window() {
  WindowRequest r{main_.label, main_.url, main_.title, main_.width, main_.height};
  // Calls open directly, not through on_main_wait: the loop is not running yet, so waiting for it
  // would never end. The caller must therefore be on the main thread.
  return impl_->open(r, main_.min_width, main_.min_height);
}

int WebKitHost::run() {
  // Blocks until gtk_main_quit, which the last window's destroy handler calls. With no window
  // opened first, that handler never runs.
  gtk_main();
  return 0;
}

// The payload becomes text on the calling thread, so it need not outlive the call. A page that has
// not yet installed dispatch misses the event, because nothing is kept for it.
void WebKitHost::emit(std::string_view event, const json::Json& payload) {
  std::string script =
      fmt::format("window.__CVV_SHELL__ && window.__CVV_SHELL__.dispatch && window.__CVV_SHELL__.dispatch({}, {});",
                  json::to_text(json::Json(event)), json::to_text(payload));
  // The queued function holds a bare this, so the host must outlive all that is still waiting in
  // the loop.
  post_main([this, script] { impl_->dispatch(nullptr, script); });
}

void WebKitHost::emit_ordered(std::string_view event, const json::OrderedJson& payload) {
  std::string script =
      fmt::format("window.__CVV_SHELL__ && window.__CVV_SHELL__.dispatch && window.__CVV_SHELL__.dispatch({}, {});",
                  json::to_text(json::Json(event)), json::to_text(payload));
  post_main([this, script] { impl_->dispatch(nullptr, script); });
}

void WebKitHost::emit_to(std::string_view label, std::string_view event, const json::Json& payload) {
  std::string script =
      fmt::format("window.__CVV_SHELL__ && window.__CVV_SHELL__.dispatch && window.__CVV_SHELL__.dispatch({}, {});",
                  json::to_text(json::Json(event)), json::to_text(payload));
  // The label is a view of the caller's text, which may be gone when the loop gets here, so it is
  // copied. An unknown label is no error: the event is dropped.
  post_main([this, script, l = std::string(label)] { impl_->dispatch(&l, script); });
}

std::expected<void, std::string> WebKitHost::create_window(const WindowRequest& request) {
  return on_main_wait([this, request] { return impl_->open(request, 0, 0); });
}

// Waits for the main thread, so the window has left the map and the label list when this returns.
std::expected<void, std::string> WebKitHost::close_window(std::string_view label) {
  return on_main_wait([this, l = std::string(label)]() -> std::expected<void, std::string> {
    auto it = impl_->windows.find(l);
    if (it == impl_->windows.end()) return std::unexpected(fmt::format("window not found: {}", l));
    // Runs the destroy handler before returning, which erases this map entry, so it must not be
    // used afterwards. Closing the last window also ends run.
    gtk_widget_destroy(it->second.window);
    return {};
  });
}

std::vector<std::string> WebKitHost::window_labels() const {
  // The mutex is enough here: any thread gets its own copy without waiting for the main loop.
  std::lock_guard l(impl_->labels_m);
  return impl_->labels;
}

// Blocks the calling thread until the user answers. On the main thread GTK runs a nested loop
// meanwhile, so posted functions such as events still run while the dialog is open.
std::expected<json::Json, std::string> WebKitHost::show_dialog(const DialogRequest& d) {
  return on_main_wait([this, d]() -> std::expected<json::Json, std::string> {
    GtkWindow* parent = nullptr;
    if (auto it = impl_->windows.find("main"); it != impl_->windows.end()) parent = GTK_WINDOW(it->second.window);
    if (d.kind == "save" || d.kind == "open") {
      // The directory flag counts only for "open"; a "save" request ignores it.
      GtkFileChooserAction action = d.kind == "save" ? GTK_FILE_CHOOSER_ACTION_SAVE
                                    : d.directory    ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                     : GTK_FILE_CHOOSER_ACTION_OPEN;
      GtkFileChooserNative* chooser =
          gtk_file_chooser_native_new(d.title.empty() ? nullptr : d.title.c_str(), parent, action, nullptr, nullptr);
      GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
      gtk_file_chooser_set_select_multiple(fc, d.kind == "open" && d.multiple);
      if (d.kind == "save") {
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
        if (!d.default_path.empty()) {
          std::filesystem::path p(d.default_path);
          // "/tmp/a.txt" sets the folder "/tmp" and the name "a.txt". A bare "a.txt" has no parent
          // path, so the chooser keeps its own starting folder.
          if (p.has_parent_path()) gtk_file_chooser_set_current_folder(fc, p.parent_path().c_str());
          gtk_file_chooser_set_current_name(fc, p.filename().c_str());
        }
      }
      for (const auto& f : d.filters) {
        if (!f.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.value("name", std::string()).c_str());
        // An extension "png" becomes the pattern "*.png"; entries that are not strings are passed
        // over.
        if (f.contains("extensions") && f["extensions"].is_array())
          for (const auto& e : f["extensions"])
            if (e.is_string()) gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
        gtk_file_chooser_add_filter(fc, filter);
      }
      // Stays null when the user cancels, so cancelling is a normal answer and not an error. A
      // multiple choice answers an array even for a single file.
      json::Json answer = nullptr;
      if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        if (d.kind == "open" && d.multiple) {
          answer = json::Json::array();
          GSList* files = gtk_file_chooser_get_filenames(fc);
          // The list and the names in it are separate allocations: each name is freed once copied,
          // the list after the loop.
          for (GSList* i = files; i; i = i->next) {
            answer.push_back(static_cast<char*>(i->data));
            g_free(i->data);
          }
          g_slist_free(files);
        } else if (char* name = gtk_file_chooser_get_filename(fc)) {
          answer = name;
          g_free(name);
        }
      }
      // The native chooser is not a widget, so it is released by its reference and not with
      // gtk_widget_destroy.
      g_object_unref(chooser);
      return answer;
    }
    bool question = d.kind != "message";
    // The message is passed through "%s" because GTK treats this argument as a printf format; a
    // "%" in the text would otherwise be read as a directive.
    GtkWidget* dlg =
        gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                               d.kind == "ask"       ? GTK_BUTTONS_YES_NO
                               : d.kind == "confirm" ? GTK_BUTTONS_OK_CANCEL
                                                     : GTK_BUTTONS_OK,
                               "%s", d.message.c_str());
    if (!d.title.empty()) gtk_window_set_title(GTK_WINDOW(dlg), d.title.c_str());
    int rc = gtk_dialog_run(GTK_DIALOG(dlg));
    gtk_widget_destroy(dlg);
    // A plain message answers true however it was closed. For questions, closing the dialog
    // without a button gives another response code and so counts as false.
    if (!question) return json::Json(true);
    return json::Json(rc == GTK_RESPONSE_YES || rc == GTK_RESPONSE_OK);
  });
}

namespace {
constexpr const char* kNoClipboard =
    "The clipboard contents were not available in the requested format or the clipboard is empty.";
}

std::expected<std::string, std::string> WebKitHost::clipboard_read_text() {
  return on_main_wait([]() -> std::expected<std::string, std::string> {
    // Null means the clipboard holds no text. Otherwise the string is newly allocated and must be
    // freed after copying.
    gchar* t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!t) return std::unexpected(std::string(kNoClipboard));
    std::string s = t;
    g_free(t);
    return s;
  });
}

std::expected<void, std::string> WebKitHost::clipboard_write_text(const std::string& text) {
  return on_main_wait([text]() -> std::expected<void, std::string> {
    // The length is in bytes, as GTK expects, not in characters.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), gint(text.size()));
    return {};
  });
}

std::expected<ClipboardImage, std::string> WebKitHost::clipboard_read_image() {
  return on_main_wait([]() -> std::expected<ClipboardImage, std::string> {
    GdkPixbuf* pb = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!pb) return std::unexpected(std::string(kNoClipboard));
    // Makes a new image with four channels even when the source had no alpha, so the copy below
    // can count on 4 bytes a pixel. FALSE means that no colour is made transparent.
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pb, FALSE, 0, 0, 0);
    g_object_unref(pb);
    ClipboardImage img;
    img.width = gdk_pixbuf_get_width(rgba);
    img.height = gdk_pixbuf_get_height(rgba);
    int stride = gdk_pixbuf_get_rowstride(rgba);
    const guchar* px = gdk_pixbuf_read_pixels(rgba);
    img.rgba.reserve(std::size_t(img.width) * img.height * 4);
    // Rows start stride bytes apart, which may be more than width * 4, so each is copied without
    // its padding. A 10 by 2 image gives 80 packed bytes, with the second row read from px +
    // stride.
    for (int y = 0; y < img.height; ++y)
      img.rgba.insert(img.rgba.end(), px + y * stride, px + y * stride + img.width * 4);
    g_object_unref(rgba);
    return img;
  });
}

void WebKitHost::notify(const std::string& title, const std::string& body) {
  // The desktop notification service when there is one; otherwise the notice is only logged.
  GError* err = nullptr;
  // Runs on the calling thread, without going through the main loop. The call further down may
  // hold that thread for up to 2000 ms.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (bus) {
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Building the arguments uses up both builders, and the call takes over the resulting variant,
    // so only the reply needs releasing. The 0 replaces no earlier notice, and -1 leaves the
    // display time to the service.
    GVariant* r = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify",
        g_variant_new("(susssasa{sv}i)", "cv-varlo", 0u, "", title.c_str(), body.c_str(), &actions, &hints, -1),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &err);
    if (r) g_variant_unref(r);
    g_object_unref(bus);
  }
  // Set by a failed connection or by a failed call, never both, since the call is made only with a
  // connection. The caller is not told.
  if (err) {
    kLog.err("notification not shown (no notification service): {}", title);
    g_error_free(err);
  }
}

// Launches the desktop's default handler on the calling thread and does not look at the address
// itself; decide_policy asks opener_allows before it calls this.
std::expected<void, std::string> WebKitHost::open_external(const std::string& target) {
  GError* err = nullptr;
  if (!g_app_info_launch_default_for_uri(target.c_str(), nullptr, &err)) {
    std::string msg = err ? err->message : "failed to open";
    if (err) g_error_free(err);
    return std::unexpected(msg);
  }
  return {};
}

}  // namespace cvv::shell
