/*
 * Checks and repairs UTF-8, folds ASCII case and strips control characters. Validation and repair
 * both step through the text with valid_at, which measures one sequence at a time. The stripping
 * functions share filtered, which repairs its input first and then asks a predicate about each
 * code point.
 */
#include "support/text.hpp"
#include "support/text_controls.hpp"

#include <cctype>
#include <cstdint>

namespace cvv::text {

namespace {
// Length of the valid sequence at s[i], or 0.
std::size_t valid_at(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  // The lead byte gives its low bits and each continuation byte six more: E2 82 AC gives 0x2,
  // 0x82, then 0x20AC.
  std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc >> 6) != 0x2) return 0;
    cp = (cp << 6) | (cc & 0x3f);
  }
  // Refuses overlong forms, values above U+10FFFF and surrogates. C0 AF would decode to 0x2F,
  // which fits in one byte, so it counts as invalid.
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
      (cp >= 0xd800 && cp <= 0xdfff))
    return 0;
  return n;
}
}  // namespace

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto n = valid_at(s, i);
    if (!n) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto n = valid_at(s, i);
    if (n) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      // Advancing by one byte lets a valid sequence right after a bad byte survive; a cut-off E2
      // 82 gives two replacement characters.
      ++i;
    }
  }
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

namespace {

bool is_bidi_control(std::uint32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F ||
         cp == 0x061C;
}

bool is_control(std::uint32_t cp) {
  // These three lie below 0x20, so they must be let through before the range test.
  if (cp == '\t' || cp == '\n' || cp == '\r') return false;
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || is_bidi_control(cp);
}

// Calls keep(cp) for every character of valid UTF-8 text; appends those it keeps.
template <class Drop>
std::string filtered(std::string_view raw, Drop drop) {
  // The loop below takes lengths from lead bytes and reads continuation bytes without checks,
  // which only valid UTF-8 allows. A character is left out when drop(cp) is true.
  const std::string text = is_valid_utf8(raw) ? std::string(raw) : utf8_lossy(raw);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1Fu : len == 3 ? c & 0x0Fu : c & 0x07u;
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    if (!drop(cp)) out.append(text, i, len);
    i += len;
  }
  return out;
}

}  // namespace

std::string without_controls(std::string_view s) { return filtered(s, is_control); }

// Validity is tested first because repair changes the length: FF C2 85 is three bytes, and so is
// its result, one replacement character with the control dropped. For valid text, an equal size
// means nothing was dropped.
bool has_controls(std::string_view s) { return !is_valid_utf8(s) || without_controls(s).size() != s.size(); }

std::string without_bidi_controls(std::string_view s) { return filtered(s, is_bidi_control); }

}  // namespace cvv::text
