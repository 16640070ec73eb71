/*
 * Hashes and checks passwords with libxcrypt's reentrant calls, each working in its own crypt_data
 * on the heap, so calls share no state. Hashing makes a fresh salt, and the result carries cost
 * and salt; verifying hashes the candidate again with the stored hash as the setting and compares
 * the two strings. Both wipe their password copy before they look at the outcome.
 */
#include "infrastructure/token_manager/bcrypt.hpp"

#include <crypt.h>
#include <openssl/crypto.h>

#include <cstring>
#include <memory>

namespace cvv::token_manager {

Result<std::string> bcrypt_hash(std::string_view password, int cost) {
  // crypt reads a C string, so everything after a NUL would be ignored.
  if (password.find('\0') != std::string_view::npos) return fail(Error::internal("password holds a NUL byte"));
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, salt, sizeof salt))
    return fail(Error::internal("cannot make a bcrypt salt"));
  auto data = std::make_unique<crypt_data>();
  std::string pw(password);
  const char* out = crypt_rn(pw.c_str(), salt, data.get(), sizeof(crypt_data));
  OPENSSL_cleanse(pw.data(), pw.size());
  if (!out || out[0] == '*') return fail(Error::internal("bcrypt hashing failed"));
  return std::string(out);
}

Result<bool> bcrypt_verify(std::string_view password, std::string_view hash) {
  // 60 characters: 7 for a prefix such as "$2b$10$", 22 of salt and 31 of hash.
  if (!(hash.starts_with("$2b$") || hash.starts_with("$2a$") || hash.starts_with("$2y$")) || hash.size() != 60)
    return fail(Error::internal("invalid bcrypt hash"));
  auto data = std::make_unique<crypt_data>();
  std::string pw(password.substr(0, password.find('\0')));
  std::string h(hash);
  const char* out = crypt_rn(pw.c_str(), h.c_str(), data.get(), sizeof(crypt_data));
  OPENSSL_cleanse(pw.data(), pw.size());
  if (!out || out[0] == '*') return fail(Error::internal("invalid bcrypt hash"));
  if (std::strlen(out) != h.size()) return false;
  // Compares in constant time; the lengths must already match, since h.size() bytes are read from
  // both.
  return CRYPTO_memcmp(out, h.data(), h.size()) == 0;
}

}  // namespace cvv::token_manager
