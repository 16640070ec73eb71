// The application's own configuration, fixed at build time: identity, the main window, the
// updater's settings and the content security policy of every page.
#pragma once

#include <string>

namespace cvv::shell {

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

struct UpdaterConfig {
  // The release manifest's address.
  std::string endpoint;
  // Base64 of a minisign public-key file.
  std::string pubkey;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig main_window;
  UpdaterConfig updater;
};

// The built-in values. The updater's endpoint and key are build settings only.
AppConfig build_app_config();

// Built once on first use, read-only afterwards.
const AppConfig& app_config();

// The policy sent with every page: scripts only from the application itself, connections to the
// application and the configured server.
std::string content_security_policy();

}  // namespace cvv::shell
