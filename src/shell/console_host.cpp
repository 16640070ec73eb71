/*
 * Serves calls from a stream: `run` parses one line at a time and hands it to the dispatcher with
 * a responder that writes the answer. Answers may arrive from other threads and in another order
 * than the calls, so `write_line` holds `m_` for a whole line, and events share that path.
 */
#include "shell/console_host.hpp"

#include <atomic>
#include <condition_variable>
#include <istream>
#include <ostream>

namespace cvv::shell {

void ConsoleHost::write_line(const std::string& line) {
  std::lock_guard l(m_);
  out_ << line << '\n';
  out_.flush();
}

void ConsoleHost::emit(std::string_view event, const json::Json& payload) {
  write_line(json::Json{{"event", event}, {"payload", payload}}.dump());
}

int ConsoleHost::run(const commands::Dispatcher& dispatcher) {
  std::mutex pending_m;
  std::condition_variable pending_cv;
  int pending = 0;
  std::string line;
  while (std::getline(in_, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto doc = json::parse(line);
    if (!doc || !doc->value.is_object() || !doc->value.contains("cmd") || !doc->value["cmd"].is_string()) {
      write_line(R"({"ok":false,"error":"expected {\"cmd\": name, \"args\": {...}}"})");
      continue;
    }
    std::string name = doc->value["cmd"].get<std::string>();
    {
      std::lock_guard l(pending_m);
      ++pending;
    }
    ipc::Call call{name, doc->take("args"), AppHandle(this), ipc::Responder([&, this](ipc::Result r) {
                     // `*r` is already JSON text and is spliced in unchanged, while the error goes
                     // through `Json` so that it gets escaped.
                     std::string text = r ? R"({"ok":true,"value":)" + *r + "}"
                                          : json::Json{{"ok", false}, {"error", r.error()}}.dump();
                     write_line(text);
                     // The answer is written before the count drops, so `run` cannot return ahead
                     // of it. Notifying under the lock matters because the mutex and condition
                     // variable are locals of `run`, which may return once it sees zero.
                     std::lock_guard l(pending_m);
                     --pending;
                     pending_cv.notify_all();
                   })};
    if (std::get<json::Document>(call.payload).value.is_null())
      std::get<json::Document>(call.payload).value = json::Json::object();
    dispatcher.handle(std::move(call));
  }
  std::unique_lock l(pending_m);
  pending_cv.wait(l, [&] { return pending == 0; });
  return 0;
}

}  // namespace cvv::shell
