// Log lines a test reads back. While a LogCapture lives it is the log's only writer; when it
// ends the process streams get the lines again. Tasks on other threads may log at any time,
// so every access takes the lock.
#pragma once

#include "support/log.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvv::test {

class LogCapture {
 public:
  // Every line, or only the lines written to one stream.
  LogCapture() { install(); }
  explicit LogCapture(log::Stream only) : only_(only) { install(); }
  ~LogCapture() { log::set_sink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines so far, oldest first.
  std::vector<std::string> lines() const {
    std::lock_guard l(m_);
    return lines_;
  }
  // The lines so far; the next call sees only what is logged after this one.
  std::vector<std::string> take() {
    std::lock_guard l(m_);
    return std::exchange(lines_, {});
  }
  void clear() {
    std::lock_guard l(m_);
    lines_.clear();
  }
  // Whether some line holds `part`.
  bool contains(std::string_view part) const {
    std::lock_guard l(m_);
    return std::ranges::any_of(lines_, [&](const std::string& s) { return s.find(part) != std::string::npos; });
  }

 private:
  void install() {
    log::set_sink([this](log::Stream s, std::string_view text) {
      if (only_ && s != *only_) return;
      std::lock_guard l(m_);
      lines_.emplace_back(text);
    });
  }

  std::optional<log::Stream> only_;
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

}  // namespace cvv::test
