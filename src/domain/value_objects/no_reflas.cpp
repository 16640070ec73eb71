/*
 * Normalizes delivery numbers with ICU, going from UTF-8 to UTF-16 and back in each helper. create
 * trims, then upper-cases, then tests for emptiness, so blanks alone are refused and numbers that
 * differ only in case or outer blanks compare equal.
 */
#include "domain/value_objects/no_reflas.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace cvv::domain {

std::string trim_unicode(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t start = 0, end = u.length();
  while (start < end) {
    // Stepping by whole code points keeps a surrogate pair together.
    UChar32 c = u.char32At(start);
    if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    start += U16_LENGTH(c);
  }
  // Stops at start, so a text of blanks alone leaves an empty range.
  while (end > start) {
    int32_t prev = u.moveIndex32(end, -1);
    UChar32 c = u.char32At(prev);
    if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    end = prev;
  }
  std::string out;
  u.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

std::string to_upper_unicode(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale: the language-independent full mapping (ß becomes SS).
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::expected<NoReflas, std::string> NoReflas::create(std::string_view text) {
  std::string v = to_upper_unicode(trim_unicode(text));
  if (v.empty()) return std::unexpected(std::string("No Reflas tidak boleh kosong"));
  return NoReflas(std::move(v));
}

}  // namespace cvv::domain
