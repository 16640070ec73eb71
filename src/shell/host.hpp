// What the back end sees of the WebView shell. The desktop window and the loopback bridge both
// implement it; commands reach it through the application handle of the calling window.
#pragma once

#include "infrastructure/seams.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::shell {

// A window the pages ask for: an address inside the application, a title and a size.
struct WindowRequest {
  std::string label;
  std::string url;
  std::string title;
  int width = 950;
  int height = 750;
};

// One native dialog. kind: "save", "open", "ask", "confirm" or "message".
struct DialogRequest {
  std::string kind;
  std::string title;
  std::string message;
  std::string default_path;
  bool multiple = false;
  bool directory = false;
  json::Json filters = json::Json::array();
};

struct ClipboardImage {
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};

// The shell is the event sink and the data directory infrastructure sees.
class ShellHost : public EventSink, public DataDirectory {
 public:
  // The per-user application data directory of the application's identifier.
  std::expected<std::filesystem::path, std::string> app_data_dir() const override = 0;

  // Whether a path a page gave lies in the pages' file-system scope (the fs plugin's scope,
  // FsScope::process()), for commands that write where a page says.
  virtual bool file_scope_permits(const std::filesystem::path& path) const;

  // An event to every window.
  void emit(std::string_view event, const json::Json& payload) override = 0;
  // An event to the window with that label only.
  virtual void emit_to(std::string_view label, std::string_view event, const json::Json& payload) {
    (void)label;
    emit(event, payload);
  }

  // Windows. create_window answers once the window exists (or why it cannot).
  virtual std::expected<void, std::string> create_window(const WindowRequest& request);
  virtual std::expected<void, std::string> close_window(std::string_view label);
  virtual std::vector<std::string> window_labels() const { return {}; }

  // The dialog's answer: a path, a list of paths, null, or a truth value.
  virtual std::expected<json::Json, std::string> show_dialog(const DialogRequest& request);

  virtual std::expected<std::string, std::string> clipboard_read_text();
  virtual std::expected<void, std::string> clipboard_write_text(const std::string& text);
  virtual std::expected<ClipboardImage, std::string> clipboard_read_image();

  virtual void notify(const std::string& title, const std::string& body);

  // Hands an address or a folder to the system's opener.
  virtual std::expected<void, std::string> open_external(const std::string& target);

  virtual void exit_process(int code);
  virtual void restart_process();
};

// The shell's cloneable reference to the running application.
class AppHandle {
 public:
  AppHandle() = default;
  explicit AppHandle(ShellHost* host) : host_(host) {}
  ShellHost& host() const { return *host_; }
  explicit operator bool() const { return host_ != nullptr; }

 private:
  ShellHost* host_ = nullptr;
};

// $CV_VARLO_DATA_DIR, else $XDG_DATA_HOME/com.user.cv-varlo, else ~/.local/share/com.user.cv-varlo.
std::expected<std::filesystem::path, std::string> default_app_data_dir();

}  // namespace cvv::shell
