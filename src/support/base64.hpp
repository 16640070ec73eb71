// Base64: the standard alphabet with padding (bytes that plugin calls carry inside JSON, signed
// update files), and the URL-safe alphabet without padding (token segments).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::base64 {

std::string encode(std::string_view bytes);
inline std::string encode(const std::vector<std::uint8_t>& bytes) {
  return encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
// Blanks and line breaks are skipped; anything else outside the alphabet is an error.
std::optional<std::string> decode(std::string_view text);

// The standard alphabet decoded strictly: "=" padding required and canonical, the unused bits
// of the last character zero, nothing else in the text (no blanks, no line breaks). The error
// says what is wrong and where.
std::expected<std::string, std::string> decode_strict(std::string_view text);

// URL-safe alphabet, no padding; decoded strictly: padding, foreign characters and non-zero
// trailing bits are refused.
std::string encode_url(std::string_view bytes);
std::optional<std::string> decode_url(std::string_view text);

}  // namespace cvv::base64
