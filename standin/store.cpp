/*
 * Keeps accounts, roles, grants and revoked tokens in SQLite, over one connection guarded by one
 * mutex. The public operations lock for themselves or through load; the mutex is not recursive, so
 * code that holds it calls only exec and add_permission_locked. Seeding can be repeated: ids are
 * derived from names, and rows that exist are skipped or updated. load gathers an account, its
 * roles and its effective permissions under a single lock.
 */
#include "store.hpp"
#include "sqlite.hpp"

#include "jwt.hpp"

#include <crypt.h>
#include <openssl/crypto.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace standin {

using sql::Stmt;

Store::Store(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open the data file");
  sqlite3_busy_timeout(db_, 5000);  // the business records share the file
  // SQLite enforces the REFERENCES clauses below only with this on, and the setting belongs to the
  // connection, not the file.
  exec("PRAGMA foreign_keys = ON");
  // An existing data file opens again with its rows kept. Usernames compare without regard to
  // ASCII case, so Budi and budi are one account.
  exec(R"(
    CREATE TABLE IF NOT EXISTS admin_roles (id TEXT PRIMARY KEY, name TEXT NOT NULL, slug TEXT NOT NULL UNIQUE,
                                            description TEXT, is_active INTEGER NOT NULL DEFAULT 1,
                                            is_system INTEGER NOT NULL DEFAULT 0, created_at TEXT, updated_at TEXT);
    CREATE TABLE IF NOT EXISTS admin_permissions (id TEXT PRIMARY KEY, name TEXT NOT NULL, slug TEXT NOT NULL UNIQUE,
                                                  module TEXT NOT NULL, description TEXT,
                                                  is_active INTEGER NOT NULL DEFAULT 1, created_at TEXT, updated_at TEXT);
    CREATE TABLE IF NOT EXISTS admin_role_permissions (
        role_id TEXT NOT NULL REFERENCES admin_roles(id), permission_id TEXT NOT NULL REFERENCES admin_permissions(id),
        PRIMARY KEY (role_id, permission_id));
    CREATE TABLE IF NOT EXISTS admin_users (id TEXT PRIMARY KEY, username TEXT NOT NULL UNIQUE COLLATE NOCASE,
                                            nama TEXT NOT NULL, email TEXT, password_hash TEXT NOT NULL,
                                            is_active INTEGER NOT NULL DEFAULT 1, created_at TEXT, updated_at TEXT);
    CREATE TABLE IF NOT EXISTS admin_user_roles (user_id TEXT NOT NULL REFERENCES admin_users(id),
                                                 role_id TEXT NOT NULL REFERENCES admin_roles(id),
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

// Lays two 64-bit hashes out as 8-4-4-4-12 hex digits: from a the top 32 bits, the next 16 and the
// low 12, from b 12 bits and the low 48. The fixed 4 and a fill the version and variant places of
// a UUID. Changing a constant here changes the id of each newly seeded row.
std::string stable_id(const std::string& text) {
  auto fnv = [&](std::uint64_t h) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  const std::uint64_t a = fnv(14695981039346656037ull), b = fnv(a ^ 0x9e3779b97f4a7c15ull);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-a%03x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                static_cast<unsigned>((b >> 48) & 0xfff), static_cast<unsigned long long>(b & 0xffffffffffffull));
  return buf;
}

std::string display_name(const std::string& key) {
  std::string out;
  bool start = true;
  for (char c : key) {
    if (c == '-' || c == ':' || c == '_') {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      start = true;
      continue;
    }
    out.push_back(start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    start = false;
  }
  return out;
}

// Expects m_ to be held. The module is the part before the first colon: "harga-tbs:read" goes
// under harga-tbs, and a key without a colon is its own module. A slug already there keeps its row
// as it is.
void Store::add_permission_locked(const std::string& key) {
  const auto colon = key.find(':');
  const std::string module = colon == std::string::npos ? key : key.substr(0, colon);
  Stmt(db_,
       "INSERT INTO admin_permissions (id, name, slug, module, created_at, updated_at) "
       "VALUES (?, ?, ?, ?, datetime('now'), datetime('now')) ON CONFLICT(slug) DO NOTHING")
      .bind(1, stable_id("permission:" + key))
      .bind(2, display_name(key))
      .bind(3, key)
      .bind(4, module)
      .step();
}

void Store::add_permissions(const std::vector<std::string>& keys) {
  std::lock_guard l(m_);
  for (const auto& k : keys) add_permission_locked(k);
}

// An existing role keeps its row and grants are only added, so a key dropped from the list stays
// granted in an old data file.
void Store::add_role(const std::string& slug, const std::vector<std::string>& permissions) {
  std::lock_guard l(m_);
  Stmt(db_,
       "INSERT INTO admin_roles (id, name, slug, is_system, created_at, updated_at) "
       "VALUES (?, ?, ?, 1, datetime('now'), datetime('now')) ON CONFLICT(slug) DO NOTHING")
      .bind(1, stable_id("role:" + slug))
      .bind(2, display_name(slug))
      .bind(3, slug)
      .step();
  for (const auto& p : permissions) {
    // The permission goes in first, since the SELECT below finds nothing to grant for a slug the
    // catalogue lacks.
    add_permission_locked(p);
    Stmt(db_,
         "INSERT OR IGNORE INTO admin_role_permissions (role_id, permission_id) "
         "SELECT r.id, p.id FROM admin_roles r, admin_permissions p WHERE r.slug = ? AND p.slug = ?")
        .bind(1, slug)
        .bind(2, p)
        .step();
  }
}

void Store::add_user(const std::string& username, const std::string& nama, const std::string& password,
                     const std::vector<std::string>& roles) {
  // Hashed before the lock is taken: bcrypt is slow by design and would hold up everyone else who
  // needs the store.
  std::string hash = bcrypt_hash(password);
  std::lock_guard l(m_);
  std::string id;
  {
    // The account may be stored under another spelling. With budi stored, BUDI finds that row's
    // id, while stable_id would give a different one and the role rows below would point at no
    // user.
    Stmt q(db_, "SELECT id FROM admin_users WHERE username = ?");
    q.bind(1, username);
    // A user keeps one id over restarts, as a real server's users do: the id follows the name.
    id = q.step() ? std::string(q.text(0)) : stable_id(username);
  }
  // For a known username the name and password are replaced, while id, email and is_active stay as
  // stored.
  Stmt(db_,
       "INSERT INTO admin_users (id, username, nama, email, password_hash, created_at, updated_at) "
       "VALUES (?, ?, ?, ?, ?, datetime('now'), datetime('now')) "
       "ON CONFLICT(username) DO UPDATE SET nama = excluded.nama, password_hash = excluded.password_hash")
      .bind(1, id)
      .bind(2, username)
      .bind(3, nama)
      // Each seeded user has a mailbox named after the account.
      .bind(4, username + "@cv-orvi-varlo.example")
      .bind(5, hash)
      .step();
  for (const auto& r : roles)
    Stmt(db_, "INSERT OR IGNORE INTO admin_user_roles (user_id, role_id) SELECT ?, id FROM admin_roles WHERE slug = ?")
        .bind(1, id)
        .bind(2, r)
        .step();
}

// where becomes part of the SQL, so it has to be a fixed condition with one placeholder; the value
// itself is bound.
std::optional<User> Store::load(const char* where, const std::string& value) {
  std::lock_guard l(m_);
  std::string sql =
      std::string("SELECT id, username, nama, password_hash, is_active, email FROM admin_users WHERE ") + where;
  Stmt q(db_, sql.c_str());
  q.bind(1, value);
  if (!q.step()) return std::nullopt;
  User u{std::string(q.text(0)),
         std::string(q.text(1)),
         std::string(q.text(2)),
         std::string(q.text(3)),
         sqlite3_column_int(q.s, 4) != 0,
         {},
         {},
         std::string(q.text(5))};
  // An inactive role gives its holders no rights.
  Stmt r(db_,
         "SELECT r.slug FROM admin_roles r JOIN admin_user_roles ur ON ur.role_id = r.id WHERE ur.user_id = ? "
         "ORDER BY r.slug");
  r.bind(1, u.id);
  while (r.step()) u.roles.emplace_back(r.text(0));
  // DISTINCT, because two roles may grant the same permission. Role and permission must both be
  // active here, while the role list above names inactive roles too.
  Stmt p(db_,
         "SELECT DISTINCT p.slug FROM admin_permissions p JOIN admin_role_permissions rp ON rp.permission_id = p.id "
         "JOIN admin_roles r ON r.id = rp.role_id AND r.is_active = 1 "
         "JOIN admin_user_roles ur ON ur.role_id = rp.role_id WHERE ur.user_id = ? AND p.is_active = 1 "
         "ORDER BY p.slug");
  p.bind(1, u.id);
  while (p.step()) u.permissions.emplace_back(p.text(0));
  return u;
}

std::optional<User> Store::user_by_name(const std::string& username) { return load("username = ?", username); }
std::optional<User> Store::user_by_id(const std::string& id) { return load("id = ?", id); }

namespace {

// Each table stands after the tables it refers to, so restore can insert in this order with
// foreign keys on.
constexpr const char* kAdminTables[] = {"admin_roles", "admin_permissions", "admin_role_permissions", "admin_users",
                                        "admin_user_roles"};

}  // namespace

// Copies the tables whole, replacing an earlier copy. Revoked tokens are left out, so they stay
// revoked after a restore. The flag lives in memory: after a restart, restore does nothing until a
// new snapshot is taken.
void Store::snapshot() {
  std::lock_guard l(m_);
  for (const char* t : kAdminTables) {
    exec(("DROP TABLE IF EXISTS snapshot_" + std::string(t)).c_str());
    exec(("CREATE TABLE snapshot_" + std::string(t) + " AS SELECT * FROM " + t).c_str());
  }
  snapshot_ = true;
}

void Store::restore() {
  std::lock_guard l(m_);
  if (!snapshot_) return;
  exec("BEGIN IMMEDIATE");
  // Children first out, parents first in.
  for (const char* t :
       {"admin_user_roles", "admin_role_permissions", "admin_users", "admin_permissions", "admin_roles"})
    exec(("DELETE FROM " + std::string(t)).c_str());
  // SELECT * matches columns by position, which holds because snapshot copied them in the table's
  // own order.
  for (const char* t : kAdminTables) exec(("INSERT INTO " + std::string(t) + " SELECT * FROM snapshot_" + t).c_str());
  exec("COMMIT");
}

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
  // Cost 10 means 2^10 rounds. With no random bytes given, the library draws them from the system,
  // so the same password gets a different hash each time.
  if (!crypt_gensalt_rn("$2b$", 10, nullptr, 0, salt, sizeof salt)) throw std::runtime_error("no bcrypt salt");
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_rn(password.c_str(), salt, data.get(), sizeof(crypt_data));
  if (!out || out[0] == '*') throw std::runtime_error("bcrypt failed");
  return out;
}

bool bcrypt_check(const std::string& password, const std::string& hash) {
  auto data = std::make_unique<crypt_data>();
  // The stored hash serves as the setting: it carries the method, cost and salt, so the right
  // password gives the same text again.
  const char* out = crypt_rn(password.c_str(), hash.c_str(), data.get(), sizeof(crypt_data));
  // The lengths must agree first, because CRYPTO_memcmp reads hash.size() bytes from both sides.
  // Its time does not depend on where they differ.
  if (!out || out[0] == '*' || std::strlen(out) != hash.size()) return false;
  return CRYPTO_memcmp(out, hash.data(), hash.size()) == 0;
}

nlohmann::json user_json(const User& u) {
  return {{"id", u.id},           {"username", u.username},
          {"nama", u.nama},       {"email", u.email},
          {"roles", u.roles},     {"permissions", u.permissions},
          {"isActive", u.active}, {"_embed", {{"roles", u.roles}, {"permissions", u.permissions}}}};
}

}  // namespace standin
