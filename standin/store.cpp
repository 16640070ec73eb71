#include "store.hpp"
#include "sqlite.hpp"

#include "jwt.hpp"

#include <crypt.h>
#include <openssl/crypto.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace standin {

namespace {

using sql::Stmt;

}  // namespace

Store::Store(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open the data file");
  sqlite3_busy_timeout(db_, 5000);  // the business records share the file
  exec("PRAGMA foreign_keys = ON");
  exec(R"(
    CREATE TABLE IF NOT EXISTS roles (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE);
    CREATE TABLE IF NOT EXISTS role_permissions (role_id TEXT NOT NULL REFERENCES roles(id), permission TEXT NOT NULL,
                                                 PRIMARY KEY (role_id, permission));
    CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, username TEXT NOT NULL UNIQUE COLLATE NOCASE,
                                      nama TEXT NOT NULL, password_hash TEXT NOT NULL, is_active INTEGER NOT NULL DEFAULT 1);
    CREATE TABLE IF NOT EXISTS user_roles (user_id TEXT NOT NULL REFERENCES users(id), role_id TEXT NOT NULL REFERENCES roles(id),
                                           PRIMARY KEY (user_id, role_id));
    CREATE TABLE IF NOT EXISTS revoked_tokens (jti TEXT PRIMARY KEY);
  )");
}

Store::~Store() { sqlite3_close(db_); }

void Store::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string e = err ? err : "sqlite error";
    sqlite3_free(err);
    throw std::runtime_error(e);
  }
}

void Store::add_role(const std::string& name, const std::vector<std::string>& permissions) {
  std::lock_guard l(m_);
  std::string id = random_hex(16);
  Stmt(db_, "INSERT INTO roles (id, name) VALUES (?, ?) ON CONFLICT(name) DO NOTHING").bind(1, id).bind(2, name).step();
  Stmt q(db_, "SELECT id FROM roles WHERE name = ?");
  q.bind(1, name);
  q.step();
  id = std::string(q.text(0));
  for (const auto& p : permissions)
    Stmt(db_, "INSERT OR IGNORE INTO role_permissions (role_id, permission) VALUES (?, ?)")
        .bind(1, id)
        .bind(2, p)
        .step();
}

namespace {

// An id in the form of a UUID, the same for the same name: FNV-1a over the name, twice seeded.
std::string user_id_for(const std::string& username) {
  auto fnv = [&](std::uint64_t h) {
    for (unsigned char c : username) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  const std::uint64_t a = fnv(14695981039346656037ull), b = fnv(a ^ 0x9e3779b97f4a7c15ull);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-a%03x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                static_cast<unsigned>((b >> 48) & 0xfff), static_cast<unsigned long long>(b & 0xffffffffffffull));
  return buf;
}

}  // namespace

void Store::add_user(const std::string& username, const std::string& nama, const std::string& password,
                     const std::vector<std::string>& roles) {
  std::string hash = bcrypt_hash(password);
  std::lock_guard l(m_);
  std::string id;
  {
    Stmt q(db_, "SELECT id FROM users WHERE username = ?");
    q.bind(1, username);
    // A user keeps one id over restarts, as a real server's users do: the id follows the name.
    id = q.step() ? std::string(q.text(0)) : user_id_for(username);
  }
  Stmt(db_,
       "INSERT INTO users (id, username, nama, password_hash) VALUES (?, ?, ?, ?) "
       "ON CONFLICT(username) DO UPDATE SET nama = excluded.nama, password_hash = excluded.password_hash")
      .bind(1, id)
      .bind(2, username)
      .bind(3, nama)
      .bind(4, hash)
      .step();
  for (const auto& r : roles)
    Stmt(db_, "INSERT OR IGNORE INTO user_roles (user_id, role_id) SELECT ?, id FROM roles WHERE name = ?")
        .bind(1, id)
        .bind(2, r)
        .step();
}

std::optional<User> Store::load(const char* where, const std::string& value) {
  std::lock_guard l(m_);
  std::string sql = std::string("SELECT id, username, nama, password_hash, is_active FROM users WHERE ") + where;
  Stmt q(db_, sql.c_str());
  q.bind(1, value);
  if (!q.step()) return std::nullopt;
  User u{std::string(q.text(0)),
         std::string(q.text(1)),
         std::string(q.text(2)),
         std::string(q.text(3)),
         sqlite3_column_int(q.s, 4) != 0,
         {},
         {}};
  Stmt r(db_,
         "SELECT r.name FROM roles r JOIN user_roles ur ON ur.role_id = r.id WHERE ur.user_id = ? ORDER BY r.name");
  r.bind(1, u.id);
  while (r.step()) u.roles.emplace_back(r.text(0));
  Stmt p(db_,
         "SELECT DISTINCT rp.permission FROM role_permissions rp JOIN user_roles ur ON ur.role_id = rp.role_id "
         "WHERE ur.user_id = ? ORDER BY rp.permission");
  p.bind(1, u.id);
  while (p.step()) u.permissions.emplace_back(p.text(0));
  return u;
}

std::optional<User> Store::user_by_name(const std::string& username) { return load("username = ?", username); }
std::optional<User> Store::user_by_id(const std::string& id) { return load("id = ?", id); }

void Store::revoke(const std::string& jti) {
  std::lock_guard l(m_);
  Stmt(db_, "INSERT OR IGNORE INTO revoked_tokens (jti) VALUES (?)").bind(1, jti).step();
}

bool Store::revoked(const std::string& jti) {
  std::lock_guard l(m_);
  Stmt q(db_, "SELECT 1 FROM revoked_tokens WHERE jti = ?");
  q.bind(1, jti);
  return q.step();
}

std::string bcrypt_hash(const std::string& password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$2b$", 10, nullptr, 0, salt, sizeof salt)) throw std::runtime_error("no bcrypt salt");
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_rn(password.c_str(), salt, data.get(), sizeof(crypt_data));
  if (!out || out[0] == '*') throw std::runtime_error("bcrypt failed");
  return out;
}

bool bcrypt_check(const std::string& password, const std::string& hash) {
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_rn(password.c_str(), hash.c_str(), data.get(), sizeof(crypt_data));
  if (!out || out[0] == '*' || std::strlen(out) != hash.size()) return false;
  return CRYPTO_memcmp(out, hash.data(), hash.size()) == 0;
}

nlohmann::json user_json(const User& u) {
  return {{"id", u.id},
          {"username", u.username},
          {"nama", u.nama},
          // Each stand-in user has a mailbox named after the account.
          {"email", u.username + "@cv-orvi-varlo.example"},
          {"roles", u.roles},
          {"permissions", u.permissions},
          {"isActive", u.active},
          {"_embed", {{"roles", u.roles}, {"permissions", u.permissions}}}};
}

}  // namespace standin
