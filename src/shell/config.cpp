#include "shell/config.hpp"

#include "infrastructure/env/env.hpp"

#include <fmt/format.h>

#include <cstdlib>

#ifndef CVV_UPDATER_ENDPOINT
#define CVV_UPDATER_ENDPOINT "https://updates.cv-varlo.invalid/latest.json"
#endif
#ifndef CVV_UPDATER_PUBKEY
#define CVV_UPDATER_PUBKEY ""
#endif

namespace cvv::shell {

namespace {
// scheme://host[:port] of an address, or empty when it has none.
std::string origin_of(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return {};
  auto host_end = url.find_first_of("/?#", scheme_end + 3);
  std::string origin = url.substr(0, host_end);
  for (char c : origin)
    if (c == ' ' || c == ';' || c == '\'' || c == ',') return {};
  return origin;
}
}  // namespace

AppConfig build_app_config() {
  AppConfig c;
  c.product_name = "cv-varlo";
  c.version = CVV_VERSION;
  c.identifier = "com.user.cv-varlo";
  c.main_window = WindowConfig{"main", "index.html", "CV. ORVI v" CVV_VERSION, 1400, 900, 1024, 768};
  // Build settings only: no variable and no .env file can point the updater at another
  // manifest or make it trust another key.
  c.updater.endpoint = CVV_UPDATER_ENDPOINT;
  c.updater.pubkey = CVV_UPDATER_PUBKEY;
  return c;
}

const AppConfig& app_config() {
  static const AppConfig config = build_app_config();
  return config;
}

std::string policy(const std::string& connect);

std::string content_security_policy() {
  std::string connect = "'self'";
  // Only a configuration already read: building a page's policy never starts reading it.
  if (!env::is_initialized()) return policy(connect);
  if (auto o = origin_of(env::get_api_base_url_safe()); !o.empty()) connect += " " + o;
  if (auto ws = env::get_websocket_url_safe()) {
    if (auto o = origin_of(*ws); !o.empty()) connect += " " + o;
  }
  return policy(connect);
}

// media-src: the notification beep plays from a data address the page synthesises.
std::string policy(const std::string& connect) {
  return fmt::format(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob:; font-src 'self' data:; media-src 'self' data:; connect-src {}; "
      "object-src 'none'; "
      "base-uri 'self'; form-action 'self'; frame-ancestors 'none'",
      connect);
}

}  // namespace cvv::shell
