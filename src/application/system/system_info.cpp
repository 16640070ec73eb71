/*
 * Answers small questions with independent functions: they share no state and can be called in any
 * order.
 */
#include "application/system/system_info.hpp"

#include "domain/value_objects/money.hpp"
#include "support/siphash.hpp"
#include "support/text.hpp"
#include "support/uuid.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace cvv::application::system {

std::string money_text(double amount) {
  // printf rounds the exact binary value, ties to even, and writes every digit ("-0" kept).
  char buf[400];
  // The largest finite double has 309 digits, so 400 bytes leave room for the sign and the end
  // mark.
  int n = std::snprintf(buf, sizeof buf, "%.0f", amount);
  return "Rp " + domain::group_thousands(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
}

json::Json machine() {
  json::Json info = {{"os", "linux"}, {"arch", "x86_64"}, {"family", "unix"}};
#if defined(__aarch64__)
  info["arch"] = "aarch64";
#endif
  for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
    const char* v = std::getenv(name);
    // A value that is not UTF-8 is passed over and the next name is tried.
    if (v && text::is_valid_utf8(v)) {
      info["hostname"] = v;
      break;
    }
  }
  return info;
}

std::string checksum(std::string_view data) {
  std::string marked(data);
  marked.push_back(static_cast<char>(0xff));
  // Leading zeros are not written, so the text has no fixed length.
  return fmt::format("{:x}", siphash13(0, 0, marked));
}

std::string new_device_id() { return "device-" + uuid_v4(); }

}  // namespace cvv::application::system
