/*
 * Signs and checks compact tokens of three dot-separated parts, header, payload and signature,
 * each written in base64url without padding. Signing and checking run the same keyed hash over the
 * text of the first two parts as it stands in the token, so checking never has to serialise the
 * claims again. Claims are handed back only after the structure, the algorithm and the signature
 * have passed; a refusal is an empty optional.
 */
#include "jwt.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace standin {

namespace {
constexpr char kAlpha[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string hmac(std::string_view data, std::string_view key) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}
}  // namespace

std::string b64url(std::string_view bytes) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (unsigned char b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlpha[(acc >> bits) & 0x3F]);
    }
  }
  // The last short group is filled with zero bits on the right: the byte 0x4D gives 19 and then
  // 16, so "TQ", and no '=' follows.
  if (bits > 0) out.push_back(kAlpha[(acc << (6 - bits)) & 0x3F]);
  return out;
}

std::optional<std::string> b64url_decode(std::string_view text) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    // The length 64 leaves out the array's terminating NUL, so a NUL in the text is refused, as
    // '=' is.
    const char* p = std::char_traits<char>::find(kAlpha, 64, c);
    if (!p) return std::nullopt;
    acc = (acc << 6) | static_cast<unsigned>(p - kAlpha);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

std::string jwt_sign(const nlohmann::json& claims, std::string_view secret) {
  std::string head = b64url(R"({"alg":"HS256","typ":"JWT"})") + "." + b64url(claims.dump());
  return head + "." + b64url(hmac(head, secret));
}

std::optional<nlohmann::json> jwt_verify(std::string_view token, std::string_view secret) {
  auto d1 = token.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  auto d2 = token.find('.', d1 + 1);
  if (d2 == std::string_view::npos || token.find('.', d2 + 1) != std::string_view::npos) return std::nullopt;
  auto header = b64url_decode(token.substr(0, d1));
  auto payload = b64url_decode(token.substr(d1 + 1, d2 - d1 - 1));
  auto sig = b64url_decode(token.substr(d2 + 1));
  if (!header || !payload || !sig) return std::nullopt;
  // The last argument turns a parse error into a discarded value, which fails is_object(), instead
  // of an exception.
  auto h = nlohmann::json::parse(*header, nullptr, false);
  if (!h.is_object() || h.value("alg", "") != "HS256") return std::nullopt;
  std::string expect = hmac(token.substr(0, d2), secret);
  // CRYPTO_memcmp takes the same time wherever the first difference lies. It reads the same length
  // from both sides, so the sizes are compared first.
  if (sig->size() != expect.size() || CRYPTO_memcmp(sig->data(), expect.data(), expect.size()) != 0)
    return std::nullopt;
  auto claims = nlohmann::json::parse(*payload, nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  return claims;
}

std::string random_hex(size_t bytes) {
  std::string raw(bytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

}  // namespace standin
