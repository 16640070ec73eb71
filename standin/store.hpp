// The stand-in's data: users with bcrypt hashes, roles and their permissions, revoked tokens.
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
  std::vector<std::string> roles;
  std::vector<std::string> permissions;
};

class Store {
 public:
  explicit Store(const std::string& path);
  ~Store();

  void add_role(const std::string& name, const std::vector<std::string>& permissions);
  void add_user(const std::string& username, const std::string& nama, const std::string& password,
                const std::vector<std::string>& roles);
  std::optional<User> user_by_name(const std::string& username);
  std::optional<User> user_by_id(const std::string& id);
  void revoke(const std::string& jti);
  bool revoked(const std::string& jti);

 private:
  void exec(const char* sql);
  std::optional<User> load(const char* where, const std::string& value);
  std::mutex m_;
  sqlite3* db_ = nullptr;
};

std::string bcrypt_hash(const std::string& password);
bool bcrypt_check(const std::string& password, const std::string& hash);

// The record the client reads.
nlohmann::json user_json(const User& u);

}  // namespace standin
