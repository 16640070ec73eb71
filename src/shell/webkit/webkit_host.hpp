// The desktop shell: GTK 3 windows with WebKitGTK views. Pages are served from the embedded
// assets under the cvv://app/ scheme; IPC arrives as script messages with a reply; events are
// delivered by evaluating script in each page. Work from other threads is marshalled onto the
// GTK main thread.
#pragma once

#include "shell/config.hpp"
#include "shell/host.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace cvv::shell {

class IpcRouter;

class WebKitHost final : public ShellHost {
 public:
  // Throws when no display can be opened.
  explicit WebKitHost(WindowConfig main_window);
  ~WebKitHost() override;

  void set_router(IpcRouter* router) { router_ = router; }
  std::expected<void, std::string> open_main_window();
  // The GTK main loop; returns when the last window has closed.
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

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  IpcRouter* router_ = nullptr;
  WindowConfig main_;
};

}  // namespace cvv::shell
