// Protection of secrets at rest: tokens are sealed with AES-256-GCM under a per-user key kept in
// a file only its owner may read. A stored value without the version prefix is an older plain
// value and reads back unchanged.
#pragma once

#include "support/error.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::token_manager {

class DataProtector {
 public:
  virtual ~DataProtector() = default;
  virtual Result<std::string> protect(std::string_view plain) = 0;
  // The plain value; a value that is not in the protected form is returned unchanged; a sealed
  // value that fails to open (other key, tampered) gives nothing.
  virtual std::optional<std::string> unprotect(std::string_view stored) = 0;
};

inline constexpr std::string_view kProtectedPrefix = "cvvp1:";

class AesGcmProtector final : public DataProtector {
 public:
  // Reads the 32-byte key from the file, creating it (mode 0600, its directory 0700) when
  // missing; a key file others may read is narrowed to 0600 first.
  static Result<std::unique_ptr<AesGcmProtector>> open(const std::filesystem::path& key_file);

  Result<std::string> protect(std::string_view plain) override;
  std::optional<std::string> unprotect(std::string_view stored) override;

 private:
  explicit AesGcmProtector(std::string key) : key_(std::move(key)) {}
  std::string key_;
};

// The key file inside the application data directory.
inline constexpr const char* kKeyFileName = "session.key";

}  // namespace cvv::token_manager
