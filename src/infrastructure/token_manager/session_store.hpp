// Every access of the session to the local `settings` table, behind one interface so that the session does not depend
// on how the store is built. Values are stored as given: token values arrive here already protected.
#pragma once

#include "support/error.hpp"
#include "support/json.hpp"

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::token_manager {

class SessionStore {
 public:
  virtual ~SessionStore() = default;
  // The value of a key: nothing when there is no row or the value is not text.
  virtual Result<std::optional<std::string>> read(std::string_view key) = 0;
  // Insert or update one key; `writer` is the user id recorded as creator / updater.
  virtual Result<void> upsert(std::string_view key, std::string_view value, std::string_view writer) = 0;
  virtual Result<void> remove(const std::vector<std::string>& keys) = 0;
  // How many of the keys have a row.
  virtual Result<long long> count(const std::vector<std::string>& keys) = 0;
};

// Process memory only (tests).
class InMemorySessionStore final : public SessionStore {
 public:
  Result<std::optional<std::string>> read(std::string_view key) override;
  Result<void> upsert(std::string_view key, std::string_view value, std::string_view writer) override;
  Result<void> remove(const std::vector<std::string>& keys) override;
  Result<long long> count(const std::vector<std::string>& keys) override;
  // Test controls.
  void fail_with(std::optional<std::string> error);  // every call fails with this text
  std::map<std::string, std::string> snapshot() const;

 private:
  mutable std::mutex m_;
  std::map<std::string, std::string, std::less<>> values_;
  std::optional<std::string> fail_;
};

// The keys of a signed-in session.
const std::vector<std::string>& session_keys();

}  // namespace cvv::token_manager
