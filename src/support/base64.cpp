/*
 * Converts between raw bytes and base64 text in two alphabets, without any shared state. The
 * decoders look each character up as a six-bit number, shift it into an accumulator and release a
 * byte whenever eight bits are waiting; the URL encoder runs the same scheme backwards. Standard
 * text has a lenient decoder that gives no reason for a refusal and a strict one that names the
 * fault and its offset, while the URL pair works without padding.
 */
#include "support/base64.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace cvv::base64 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string encode(std::string_view in) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The casts matter where char is signed: a byte such as 0xFF would otherwise widen to a
    // negative number and overwrite its neighbours' bits.
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over: "M" (0x4D) gives the indexes 19 and 16, hence "TQ==".
  if (i + 1 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> decode(std::string_view text) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  std::size_t pad = 0, count = 0;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++pad;
      ++count;
      continue;
    }
    if (pad) return std::nullopt;  // data after padding
    int v = value_of(c);
    if (v < 0) return std::nullopt;
    ++count;
    // Old bits fall off the top of the unsigned accumulator; only the lowest `bits` of them still
    // count.
    acc = (acc << 6) | unsigned(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((acc >> bits) & 0xff);
    }
  }
  // `count` includes the padding but no blanks, so "TQ==" counts 4 and passes, while an unpadded
  // "TQ" is refused.
  if (pad > 2 || count % 4 != 0) return std::nullopt;
  return out;
}

std::expected<std::string, std::string> decode_strict(std::string_view text) {
  auto fault = [](std::string what) { return std::unexpected(std::move(what)); };
  // Empty text passes this check and decodes to an empty string.
  if (text.size() % 4 != 0) return fault(fmt::format("invalid length {}, not a multiple of 4", text.size()));
  // At most two "=" are taken off the end. A third stays in the data part, so "A===" fails in the
  // loop as misplaced padding at offset 1.
  const std::size_t pad = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  const std::size_t data = text.size() - pad;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data; ++i) {
    const int v = value_of(text[i]);
    if (v < 0) {
      return fault(fmt::format("{} at offset {}", text[i] == '=' ? "misplaced padding" : "invalid character", i));
    }
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // A padded group leaves 2 or 4 bits over, which a canonical encoder writes as zero.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0)
    return fault(fmt::format("non-zero unused bits in the last character at offset {}", data - 1));
  return out;
}

namespace {
constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int url_value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}
}  // namespace

std::string encode_url(std::string_view bytes) {
  std::string out;
  // An upper bound, since no padding is written.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kUrlAlphabet[(acc >> bits) & 0x3F]);
    }
  }
  // Left-aligns the remaining 2 or 4 bits in a last character: "M" leaves 01, shifted to 16, and
  // the result is "TQ".
  if (bits > 0) out.push_back(kUrlAlphabet[(acc << (6 - bits)) & 0x3F]);
  return out;
}

std::optional<std::string> decode_url(std::string_view text) {
  // A single character beyond whole groups carries six bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = url_value_of(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // Refusing leftover bits keeps one spelling per byte string: "TQ" decodes to "M", but "TR"
  // leaves 0001 and fails.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace cvv::base64
