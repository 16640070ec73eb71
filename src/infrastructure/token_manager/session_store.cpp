/*
 * Holds session values in a map guarded by one mutex, and supplies the shared list of session
 * keys. Each store operation takes the lock, then answers the error set through fail_with, if
 * there is one, before touching the map. A failing call therefore leaves the values as they were,
 * and passing an empty optional to fail_with makes the store work again.
 */
#include "infrastructure/token_manager/session_store.hpp"

#include "infrastructure/database/tables.hpp"

namespace cvv::token_manager {

// Reads fail_, so it must come after the lock is taken.
#define CVV_STORE_FAIL_CHECK \
  if (fail_) return fail(Error::local_store(*fail_))

Result<std::optional<std::string>> InMemorySessionStore::read(std::string_view key) {
  std::lock_guard l(m_);
  CVV_STORE_FAIL_CHECK;
  // std::less<> lets the map be searched by string_view without building a string.
  auto it = values_.find(key);
  if (it == values_.end()) return std::optional<std::string>{};
  return std::optional<std::string>{it->second};
}

Result<void> InMemorySessionStore::upsert(std::string_view key, std::string_view value, std::string_view) {
  std::lock_guard l(m_);
  CVV_STORE_FAIL_CHECK;
  values_.insert_or_assign(std::string(key), std::string(value));
  return {};
}

Result<void> InMemorySessionStore::remove(const std::vector<std::string>& keys) {
  std::lock_guard l(m_);
  CVV_STORE_FAIL_CHECK;
  for (const auto& k : keys) values_.erase(k);
  return {};
}

Result<long long> InMemorySessionStore::count(const std::vector<std::string>& keys) {
  std::lock_guard l(m_);
  CVV_STORE_FAIL_CHECK;
  long long n = 0;
  for (const auto& k : keys) n += values_.count(k) ? 1 : 0;
  return n;
}

#undef CVV_STORE_FAIL_CHECK

void InMemorySessionStore::fail_with(std::optional<std::string> error) {
  std::lock_guard l(m_);
  fail_ = std::move(error);
}

std::map<std::string, std::string> InMemorySessionStore::snapshot() const {
  std::lock_guard l(m_);
  // Copies into a map with the default ordering, so the caller's result stays fixed while the
  // store changes.
  return {values_.begin(), values_.end()};
}

const std::vector<std::string>& session_keys() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> k(db::kSessionKeys.begin(), db::kSessionKeys.end());
  return k;
}

}  // namespace cvv::token_manager
