// The stand-in's data: users with bcrypt hashes, roles, the permission catalogue, the grants of
// permissions to roles, revoked tokens. A user's rights are read from the grants on every
// request, so a change of a role shows at the user's next request and sign-in.
#pragma once

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct User {
  std::string id;
  std::string username;
  std::string nama;
  std::string password_hash;
  bool active = true;
  std::vector<std::string> roles;        // role slugs
  std::vector<std::string> permissions;  // permission keys
  std::string email;
};

class Store {
 public:
  explicit Store(const std::string& path);
  ~Store();

  // A system role of the demo (slug `slug`) granted these keys; keys new to the catalogue join it.
  void add_role(const std::string& slug, const std::vector<std::string>& permissions);
  // Catalogue entries for these keys, when they are not there yet.
  void add_permissions(const std::vector<std::string>& keys);
  void add_user(const std::string& username, const std::string& nama, const std::string& password,
                const std::vector<std::string>& roles);
  std::optional<User> user_by_name(const std::string& username);
  std::optional<User> user_by_id(const std::string& id);
  // The users, roles, catalogue and grants as they are now, and back to that state (the tests'
  // wipe): restoring without a snapshot changes nothing.
  void snapshot();
  void restore();
  void revoke(const std::string& jti);
  bool revoked(const std::string& jti);

  // Runs f(db) under the store's lock, for the administration rules.
  template <class F>
  decltype(auto) with_db(F&& f) {
    std::lock_guard l(m_);
    return f(db_);
  }

 private:
  void exec(const char* sql);
  void add_permission_locked(const std::string& key);
  std::optional<User> load(const char* where, const std::string& value);
  std::mutex m_;
  sqlite3* db_ = nullptr;
  bool snapshot_ = false;
};

std::string bcrypt_hash(const std::string& password);
bool bcrypt_check(const std::string& password, const std::string& hash);

// The same id for the same text, in the form of a UUID (FNV-1a, twice seeded): seeded records
// keep their ids over restarts, as a real server's do.
std::string stable_id(const std::string& text);

// The display name of a key or slug: "harga-tbs:read" → "Harga Tbs Read".
std::string display_name(const std::string& key);

// The record the client reads.
nlohmann::json user_json(const User& u);

}  // namespace standin
