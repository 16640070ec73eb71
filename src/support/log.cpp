#include "support/log.hpp"
#include "support/log_fold.hpp"

#include "support/text.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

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

// Caller holds the mutex.
void write_locked(Stream stream, const std::string& text) {
  if (auto& s = sink()) {
    s(stream, text);
    return;
  }
  std::FILE* f = stream == Stream::Out ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

using SteadyClock = std::chrono::steady_clock;

struct Kind {
  Stream stream;
  std::string tag;
  SteadyClock::time_point window_start;
  std::size_t written = 0;
  std::size_t held = 0;
};

// Kinds are few (one per message of the program); a text that makes new ones without end only
// makes the table start afresh.
constexpr std::size_t kMaxKinds = 4096;
constexpr std::size_t kKindWords = 6;

std::size_t& fold_after() {
  static std::size_t n = kFoldAfter;
  return n;
}

std::map<std::string, Kind>& kinds() {
  static std::map<std::string, Kind> k;
  return k;
}
SteadyClock::time_point& last_sweep() {
  static SteadyClock::time_point t;
  return t;
}

// "[TAG] " of a line, or nothing.
std::string_view tag_of(std::string_view text) {
  if (!text.starts_with('[')) return {};
  auto close = text.find("] ");
  return close == std::string_view::npos || close > 64 ? std::string_view() : text.substr(1, close - 1);
}

// The tag and the first words of the message, every word with a digit in it (a count, an id, a
// time) taken as "#".
std::string kind_of(Stream stream, std::string_view text) {
  std::string key(1, stream == Stream::Out ? 'o' : 'e');
  std::size_t words = 0;
  std::size_t i = 0;
  while (i < text.size() && words < kKindWords) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    bool digit = false;
    while (j < text.size() && text[j] != ' ') digit = digit || (text[j] >= '0' && text[j] <= '9'), ++j;
    if (j == i) break;
    key += ' ';
    key += digit ? std::string_view("#") : text.substr(i, std::min<std::size_t>(j - i, 48));
    ++words;
    i = j;
  }
  return key;
}

std::string grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void tell_held(Kind& k) {
  if (k.held == 0) return;
  const std::string count = grouped(k.held) + " more like this";
  write_locked(k.stream, k.tag.empty() ? "… " + count : "[" + k.tag + "] … " + count);
  k.held = 0;
}

// Kinds whose window has passed tell what they held and start afresh.
void sweep(SteadyClock::time_point now, bool all) {
  for (auto& [key, k] : kinds()) {
    if (!all && now - k.window_start < kFoldWindow) continue;
    tell_held(k);
    k.window_start = now;
    k.written = 0;
  }
  last_sweep() = now;
}
}  // namespace

void line(Stream stream, std::string_view raw) {
  const std::string text = one_line(raw);
  const auto now = SteadyClock::now();
  std::lock_guard lock(mutex());
  if (now - last_sweep() >= std::chrono::seconds(1)) sweep(now, false);
  if (kinds().size() >= kMaxKinds) {
    sweep(now, true);
    kinds().clear();
  }
  auto [it, fresh] = kinds().try_emplace(kind_of(stream, text), Kind{stream, std::string(tag_of(text)), now});
  Kind& k = it->second;
  if (k.written >= fold_after()) {
    ++k.held;
    return;
  }
  ++k.written;
  write_locked(stream, text);
}

void set_fold_after(std::size_t lines) {
  std::lock_guard lock(mutex());
  fold_after() = lines;
}

void flush_folded() {
  std::lock_guard lock(mutex());
  sweep(SteadyClock::now(), true);
}

void set_sink(Sink s) {
  std::lock_guard lock(mutex());
  sink() = std::move(s);
  // A new writer starts with nothing folded: what was held before is not its to tell.
  kinds().clear();
}

}  // namespace cvv::log
