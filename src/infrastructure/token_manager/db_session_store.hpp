// The session's keys in the local database's `settings` table.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "support/error.hpp"

#include <memory>
#include <string>

namespace cvv::token_manager {

class DbSessionStore final : public SessionStore {
 public:
  // `pool` empty: the store could not be opened, and every call answers `why`.
  DbSessionStore(std::shared_ptr<db::Pool> pool, std::string why) : pool_(std::move(pool)), why_(std::move(why)) {}

  Result<std::optional<std::string>> read(std::string_view key) override;
  Result<void> upsert(std::string_view key, std::string_view value, std::string_view writer) override;
  Result<void> remove(const std::vector<std::string>& keys) override;
  Result<long long> count(const std::vector<std::string>& keys) override;

 private:
  std::shared_ptr<db::Pool> pool_;
  std::string why_;
};

}  // namespace cvv::token_manager
