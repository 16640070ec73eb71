/*
 * Escapes bytes for use in URLs, reverses that, and joins key and value pairs into a query string.
 * QueryString keeps the pairs raw, in the order added, and encodes them only in str(), so text
 * that is already encoded would be encoded twice.
 */
#include "support/percent.hpp"

namespace cvv::percent {

namespace {
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}
int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 0x7F; the bytes C3 A9 become
  // "%C3%A9".
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0f];
    }
  }
  return out;
}

std::string decode(std::string_view text, bool plus_as_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      int hi = hexval(text[i + 1]), lo = hexval(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // The decoded byte is not scanned again, so "%2541" gives "%41", not "A".
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (plus_as_space && c == '+') ? ' ' : c;
  }
  return out;
}

QueryString& QueryString::add(std::string_view key, std::string_view value) {
  pairs_.emplace_back(key, value);
  return *this;
}

std::string QueryString::str() const {
  std::string out;
  for (const auto& [k, v] : pairs_) {
    // A pair writes at least "=", so even after an empty key and value the next pair gets its "&".
    if (!out.empty()) out += '&';
    out += encode(k);
    out += '=';
    out += encode(v);
  }
  return out;
}

}  // namespace cvv::percent
