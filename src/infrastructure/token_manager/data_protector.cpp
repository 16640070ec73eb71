/*
 * Seals short secrets with AES-256-GCM under a key read from a file, or made there on first use.
 * open is the way to an instance: it checks the file, loads or creates the key and hands it to the
 * private constructor. protect then yields the prefix plus base64url text, and unprotect reverses
 * it. Both build a cipher context per call and share nothing but the key, which they only read.
 */
#include "infrastructure/token_manager/data_protector.hpp"

#include "support/base64.hpp"
#include "support/private_files.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cvv::token_manager {

namespace {

// A sealed value is nonce, ciphertext, tag, in that order: 5 plain bytes become 12 + 5 + 16 = 33
// bytes before base64url.
constexpr int kKeyLen = 32;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;

std::string errno_text() { return std::strerror(errno); }

Result<std::string> read_key(int fd) {
  // One byte more than a key, so that a longer file reads as 33 bytes and is refused instead of
  // being cut to a key that looks valid.
  char buf[kKeyLen + 1];
  ssize_t n = ::read(fd, buf, sizeof buf);
  Result<std::string> key = fail(Error::internal("session key file is damaged"));
  if (n == kKeyLen) key = std::string(buf, kKeyLen);
  OPENSSL_cleanse(buf, sizeof buf);
  return key;
}

}  // namespace

Result<std::unique_ptr<AesGcmProtector>> AesGcmProtector::open(const std::filesystem::path& key_file) {
  (void)files::make_private_dir(key_file.parent_path());  // the open below reports a failure
  int fd = ::open(key_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    // The checks run on the open descriptor, not on the path, so the file that was checked is the
    // file that is read.
    bool owned = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    // A key left readable by others (an older version, a copy) is narrowed to its owner.
    if (owned && (st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) owned = false;
    if (!owned) {
      ::close(fd);
      return fail(Error::internal("session key file must be a regular file readable only by its owner"));
    }
    auto key = read_key(fd);
    ::close(fd);
    if (!key) return std::unexpected(key.error());
    return std::unique_ptr<AesGcmProtector>(new AesGcmProtector(std::move(*key)));
  }
  // Just a missing file leads to a new key. Other failures, such as a symbolic link refused by
  // O_NOFOLLOW, end here, because a new key could not open values sealed under the old one.
  if (errno != ENOENT) return fail(Error::internal("cannot open session key file: " + errno_text()));
  std::string key(kKeyLen, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyLen) != 1)
    return fail(Error::internal("no random bytes for the session key"));
  // O_EXCL lets one process alone create the file; another that loses the race gets EEXIST and
  // starts over to read the winner's key.
  fd = ::open(key_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return open(key_file);  // another process made it first
    return fail(Error::internal("cannot create session key file: " + errno_text()));
  }
  // A short write counts as a failure, and fsync comes before the key is used, so nothing is
  // sealed under a key that has not reached the disk.
  bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) return fail(Error::internal("cannot write session key file: " + errno_text()));
  return std::unique_ptr<AesGcmProtector>(new AesGcmProtector(std::move(key)));
}

Result<std::string> AesGcmProtector::protect(std::string_view plain) {
  unsigned char nonce[kNonceLen];
  if (RAND_bytes(nonce, kNonceLen) != 1) return fail(Error::internal("no random bytes"));
  std::string out(reinterpret_cast<char*>(nonce), kNonceLen);
  // Sized in full before dst is taken, since a later resize could move the buffer.
  out.resize(kNonceLen + plain.size() + kTagLen);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, total = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                      reinterpret_cast<const unsigned char*>(key_.data()), nonce) == 1;
  auto* dst = reinterpret_cast<unsigned char*>(out.data()) + kNonceLen;
  ok = ok && EVP_EncryptUpdate(ctx, dst, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                               static_cast<int>(plain.size())) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx, dst + total, &len) == 1;
  total += len;
  // The tag exists only after the final step; it goes straight behind the ciphertext, where
  // unprotect looks for it.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, dst + total) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return fail(Error::internal("encryption failed"));
  return std::string(kProtectedPrefix) + cvv::base64::encode_url(out);
}

std::optional<std::string> AesGcmProtector::unprotect(std::string_view stored) {
  if (!stored.starts_with(kProtectedPrefix)) return std::string(stored);
  auto raw = cvv::base64::decode_url(stored.substr(kProtectedPrefix.size()));
  // An empty secret still takes 12 + 16 = 28 bytes; with fewer, clen below would be negative.
  if (!raw || raw->size() < static_cast<size_t>(kNonceLen + kTagLen)) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw->data());
  const int clen = static_cast<int>(raw->size()) - kNonceLen - kTagLen;
  std::string plain(static_cast<size_t>(clen), '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                      reinterpret_cast<const unsigned char*>(key_.data()), bytes) == 1;
  ok = ok && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, bytes + kNonceLen, clen) == 1;
  // The tag must be set before the final step, which compares it; until that succeeds the
  // decrypted bytes are unverified and are not handed out.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLen,
                                 const_cast<unsigned char*>(bytes + kNonceLen + clen)) == 1;
  unsigned char tail[16];
  ok = ok && EVP_DecryptFinal_ex(ctx, tail, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return plain;
}

}  // namespace cvv::token_manager
