#include "support/log.hpp"

#include "support/text.hpp"

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace cvv::log {

namespace {

// One message, one line: a CR or LF from a server's text must not start a line of its own in
// the log, and no control character reaches a terminal. Bytes that are not UTF-8 are replaced.
std::string one_line(std::string_view raw) {
  const std::string text = text::is_valid_utf8(raw) ? std::string(raw) : text::utf8_lossy(raw);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1Fu : len == 3 ? c & 0x0Fu : c & 0x07u;
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    // C0 and C1 controls, DEL, and the line and paragraph separators.
    if (cp == '\n') out += "\\n";
    else if (cp == '\r') out += "\\r";
    else if (cp == '\t') out += "\\t";
    else if (cp < 0x20 || (cp >= 0x7f && cp < 0xA0) || cp == 0x2028 || cp == 0x2029)
      out += fmt::format("\\u{{{:x}}}", cp);
    else out.append(text, i, len);
    i += len;
  }
  return out;
}

std::mutex& mutex() {
  static std::mutex m;
  return m;
}
Sink& sink() {
  static Sink s;
  return s;
}
}  // namespace

void line(Stream stream, std::string_view raw) {
  const std::string text = one_line(raw);
  std::lock_guard lock(mutex());
  if (auto& s = sink()) {
    s(stream, text);
    return;
  }
  std::FILE* f = stream == Stream::Out ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

void set_sink(Sink s) {
  std::lock_guard lock(mutex());
  sink() = std::move(s);
}

}  // namespace cvv::log
