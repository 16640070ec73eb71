// Standard Base64 (with padding), for the bytes that plugin calls carry inside JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::shell::base64 {

std::string encode(std::string_view bytes);
inline std::string encode(const std::vector<std::uint8_t>& bytes) {
  return encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
// Blanks and line breaks are skipped; anything else outside the alphabet is an error.
std::optional<std::string> decode(std::string_view text);

}  // namespace cvv::shell::base64
