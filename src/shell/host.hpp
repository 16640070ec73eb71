// What the back end sees of the WebView shell. The desktop window and the loopback bridge both
// implement it; commands reach it through the application handle of the calling window.
#pragma once

#include "support/json.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace cvv::shell {

class ShellHost {
 public:
  virtual ~ShellHost() = default;

  // The per-user application data directory of the application's identifier.
  virtual std::expected<std::filesystem::path, std::string> app_data_dir() const = 0;

  // An event to every window.
  virtual void emit(std::string_view event, const json::Json& payload) = 0;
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
