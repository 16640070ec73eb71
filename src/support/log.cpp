#include "support/log.hpp"

#include <cstdio>
#include <mutex>

namespace cvv::log {

namespace {
std::mutex& mutex() {
  static std::mutex m;
  return m;
}
Sink& sink() {
  static Sink s;
  return s;
}
}  // namespace

void line(Stream stream, std::string_view text) {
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
