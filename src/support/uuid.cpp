/*
 * Builds UUIDs as 16 bytes, from a SHA-1 hash for version 5 or from random bytes for version 4.
 * Both then overwrite the version and variant bits and share hyphenated for the text form.
 */
#include "support/uuid.hpp"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <random>
#include <stdexcept>

namespace cvv {

namespace {

std::string hyphenated(const std::array<unsigned char, 16>& b) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0f];
  }
  return out;
}

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string uuid_v5(std::string_view ns, std::string_view name) {
  std::string input;
  for (std::size_t i = 0; i < ns.size(); ++i) {
    // Hyphens are skipped only between whole bytes; one that splits a digit pair fails the nibble
    // test and throws.
    if (ns[i] == '-') continue;
    const int hi = nibble(ns[i]), lo = i + 1 < ns.size() ? nibble(ns[i + 1]) : -1;
    if (hi < 0 || lo < 0) throw std::invalid_argument("uuid_v5: namespace is not a UUID");
    input += static_cast<char>(hi * 16 + lo);
    ++i;
  }
  // The hash covers the 16 raw namespace bytes, not their text, so upper or lower case in ns makes
  // no difference.
  if (input.size() != 16) throw std::invalid_argument("uuid_v5: namespace is not a UUID");
  input.append(name);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  std::array<unsigned char, 16> b{};
  // SHA-1 gives 20 bytes; the last four are dropped.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = digest[i];
  // The high half of byte 6 becomes the version, so 0xa7 turns into 0x57. The top two bits of byte
  // 8 become 10, so 0xff turns into 0xbf.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x50);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  return hyphenated(b);
}

std::string uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    std::random_device rd;  // the kernel's generator, when OpenSSL's is not seeded
    for (auto& x : b) x = static_cast<unsigned char>(rd());
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  return hyphenated(b);
}

}  // namespace cvv
