// The loopback bridge: the application served over HTTP on 127.0.0.1 for headless browsers.
// Every request must carry the per-run secret (header, query or the cookie set when the page
// was opened with it) and a Host/Origin of the bridge itself; anything else gets 403, decided on
// the header alone, before any body is read.
#pragma once

#include "shell/host.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace cvv::shell {

class IpcRouter;

class BridgeHost;

// What a /__test/* request answers; an empty type is plain text.
struct TestControlAnswer {
  int status = 404;
  std::string body;
  std::string type;
};

// Answers a /__test/* request (method, path, body) on the host.
using TestControls = TestControlAnswer (*)(BridgeHost& host, bool post, std::string_view path, std::string_view body);

struct BridgeSettings {
  // The /__test/* routes (dialog answers, clipboard, recorded state): only the tests' build of
  // the program has them, as they let a page pick any file. None: every /__test/* path is 404.
  TestControls test_controls = nullptr;
  // A header or body read, or an answer's write, that takes longer closes the connection.
  // Event streams have none: they stay open as long as the page does.
  std::chrono::milliseconds io_timeout{30'000};
  // A connection that has not yet sent the secret has this long (or io_timeout, if shorter) for
  // its header, and is the first to be closed when the connections are at their cap, so that
  // idle sockets of other local programs cannot lock the page out.
  std::chrono::milliseconds first_header_timeout{5'000};
  std::size_t max_body = 16u * 1024 * 1024;
  std::size_t max_connections = 64;
  // A reader this far behind has stalled: its stream is closed.
  std::size_t max_stream_queue = 8u * 1024 * 1024;
};

// What the bridge holds right now; any thread may ask.
struct BridgeStats {
  std::size_t connections = 0;   // open sockets, event streams included
  std::size_t streams = 0;       // event streams still alive
  std::size_t queued_bytes = 0;  // event bytes not yet written to a stream
  std::size_t strangers = 0;     // connections that have not yet sent the secret
};

class BridgeHost final : public ShellHost {
 public:
  // addr: "127.0.0.1:PORT" (port 0: any free port). Throws when it cannot listen.
  explicit BridgeHost(const std::string& addr, BridgeSettings settings = {});
  ~BridgeHost() override;

  void set_router(IpcRouter* router) { router_ = router; }
  unsigned short port() const { return port_; }
  const std::string& secret() const { return secret_; }
  // http://127.0.0.1:PORT/?secret=SECRET
  std::string address() const;

  // Serves on the calling thread until exit_process.
  int run();

  std::expected<std::filesystem::path, std::string> app_data_dir() const override { return default_app_data_dir(); }
  void emit(std::string_view event, const json::Json& payload) override;
  void emit_ordered(std::string_view event, const json::OrderedJson& payload) override;
  void emit_to(std::string_view label, std::string_view event, const json::Json& payload) override;
  std::expected<void, std::string> create_window(const WindowRequest& request) override;
  std::expected<void, std::string> close_window(std::string_view label) override;
  std::vector<std::string> window_labels() const override;
  std::expected<json::Json, std::string> show_dialog(const DialogRequest& request) override;
  std::expected<std::string, std::string> clipboard_read_text() override;
  std::expected<void, std::string> clipboard_write_text(const std::string& text) override;
  std::expected<ClipboardImage, std::string> clipboard_read_image() override;
  void notify(const std::string& title, const std::string& body) override;
  std::expected<void, std::string> open_external(const std::string& target) override;
  void exit_process(int code) override;
  void restart_process() override;

  BridgeStats stats() const;

  // Test controls, reached over /__test/* when the settings have them.
  void push_dialog_answer(json::Json answer);
  void set_clipboard(json::Json content);
  json::Json recorded() const;

  struct EventStream;
  class Connection;

 private:
  friend class Connection;
  void accept();
  void stream_opened(const std::shared_ptr<EventStream>& s);
  void stream_closed(const std::shared_ptr<EventStream>& s);
  void send(std::string_view label, bool to_all, const std::string& data);
  void pump(const std::shared_ptr<EventStream>& s);

  BridgeSettings settings_;
  // Before io_: handlers destroyed with it still count down.
  std::atomic<std::size_t> connections_{0};
  std::atomic<std::size_t> live_streams_{0};
  std::atomic<std::size_t> queued_bytes_{0};
  std::atomic<std::size_t> strangers_open_{0};
  // Commands whose answer callback still lives on a pool thread: it reaches io_ and holds its
  // connection, so the host outlives them.
  std::atomic<std::size_t> answers_due_{0};
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::string secret_;
  IpcRouter* router_ = nullptr;
  int exit_code_ = 0;

  mutable std::mutex m_;
  std::vector<std::shared_ptr<EventStream>> streams_;  // io thread only
  // Connections not yet let in, oldest first (io thread only).
  std::deque<std::weak_ptr<Connection>> strangers_;
  std::set<std::string> windows_;
  std::map<std::string, std::string> titles_;
  std::deque<json::Json> dialog_answers_;
  std::vector<json::Json> dialogs_shown_;
  json::Json clipboard_ = nullptr;
  std::vector<json::Json> notifications_;
  std::vector<std::string> opened_;
  int restarts_ = 0;
};

}  // namespace cvv::shell
