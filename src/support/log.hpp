// One line per step, "[TAG] emoji message", to the stream the step names. Lines from several
// threads never interleave. Tests can capture the lines.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace cvv::log {

enum class Stream { Out, Err };

void line(Stream stream, std::string_view text);

// Replaces the writer (tests); an empty function restores the process streams.
using Sink = std::function<void(Stream, std::string_view)>;
void set_sink(Sink sink);

template <class... A>
void err(fmt::format_string<A...> f, A&&... a) {
  line(Stream::Err, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void out(fmt::format_string<A...> f, A&&... a) {
  line(Stream::Out, fmt::format(f, std::forward<A>(a)...));
}

// A component's logger: every line starts with its tag, "[TAG] ".
class Logger {
 public:
  explicit constexpr Logger(std::string_view tag) : tag_(tag) {}

  template <class... A>
  void err(fmt::format_string<A...> f, A&&... a) const {
    line(Stream::Err, prefix() + fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  void out(fmt::format_string<A...> f, A&&... a) const {
    line(Stream::Out, prefix() + fmt::format(f, std::forward<A>(a)...));
  }

 private:
  std::string prefix() const { return fmt::format("[{}] ", tag_); }
  std::string_view tag_;
};

}  // namespace cvv::log
