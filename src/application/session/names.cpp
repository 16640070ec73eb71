/*
 * Strips blanks from both ends of a UTF-8 text or turns it into small letters, with ICU judging
 * the characters. Both functions keep no state and hand back a new string; input too long for
 * ICU's 32-bit lengths comes back unchanged.
 */
#include "application/session/names.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>

namespace cvv::session {

namespace {
constexpr std::size_t kIcuMax = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
}

std::string trim(std::string_view s) {
  if (s.size() > kIcuMax) return std::string(s);
  const char* p = s.data();
  int32_t b = 0;
  int32_t e = static_cast<int32_t>(s.size());
  while (b < e) {
    int32_t i = b;
    UChar32 c;
    U8_NEXT(p, i, e, c);
    // A malformed sequence gives a negative c and stops the trim, so broken bytes stay in the
    // result.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    b = i;
  }
  while (e > b) {
    int32_t i = e;
    UChar32 c;
    U8_PREV(p, b, i, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    e = i;
  }
  return std::string(s.substr(static_cast<std::size_t>(b), static_cast<std::size_t>(e - b)));
}

std::string lower(std::string_view s) {
  if (s.size() > kIcuMax) return std::string(s);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace cvv::session
