/*
 * Answers the administration requests on users, roles, permissions and grants from the SQLite
 * store. A save checks the shape of its body first, then enters `with_db` for the checks that need
 * stored rows. Changes that could cost somebody `user:manage` keep one order: `administered` is
 * read, a transaction opens, the rows are written, `leaves_no_administrator` looks at the outcome,
 * and only then comes the commit. A return before the commit gives the change up. The row helpers
 * turn columns into JSON by index, so each column list and its reader must change together.
 */
#include "admin_rules.hpp"

#include "body.hpp"
#include "sqlite.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <vector>

namespace standin::admin {

using nlohmann::json;
using sql::Stmt;

namespace {

// Counted in bytes, and shared by the text members and both kinds of slug.
constexpr std::size_t kMaxName = 100;
constexpr long kMaxLimit = 1000;
constexpr const char* kOwnAccount = "Anda tidak bisa mengubah role atau status akun Anda sendiri.";

// A null member counts as absent, so a save leaves that column alone. `contains` must come first:
// `[]` on a const json object with a missing key is undefined behaviour.
bool has(const json& o, const char* key) { return o.contains(key) && !o[key].is_null(); }

// Lower-case letters, digits and "-", at least one.
bool slug_word(std::string_view s) {
  // The characters are compared as ranges rather than with `islower` or `isalnum`, so the locale
  // plays no part and bytes of UTF-8 letters are refused.
  return !s.empty() && s.size() <= kMaxName && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// A permission key: an area and an action, "harga-tbs:read".
bool permission_key(std::string_view s) {
  // Splits at the first colon. `slug_word` takes no colon, so "a:b:c" fails on "b:c", and ":read"
  // fails on its empty area.
  const auto colon = s.find(':');
  return colon != std::string_view::npos && s.size() <= kMaxName && slug_word(s.substr(0, colon)) &&
         slug_word(s.substr(colon + 1));
}

// A text member of at most `max` bytes; `required` refuses an empty one. The refusal, or none.
std::optional<Answer> text_field(const json& b, const char* key, const char* label, bool required) {
  // An absent or null member passes unless it is required. The callers here pass false and test
  // for missing values later, once they know whether the record is new.
  if (!has(b, key)) return required ? std::optional(bad(fmt::format("{} wajib diisi", label))) : std::nullopt;
  if (!b[key].is_string()) return bad(fmt::format("{} harus berupa teks", label));
  const auto& v = b[key].get_ref<const std::string&>();
  if (required && v.empty()) return bad(fmt::format("{} wajib diisi", label));
  // `size` counts bytes: a name of 60 two-byte letters is 120 bytes and is refused.
  if (v.size() > kMaxName) return bad(fmt::format("{} paling banyak {} karakter", label, kMaxName));
  return std::nullopt;
}

// Takes JSON true and false only; 1 or "true" is refused. The saves rely on this when they call
// `get<bool>`, which throws on another type.
std::optional<Answer> flag_field(const json& b, const char* key) {
  if (has(b, key) && !b[key].is_boolean()) return bad(fmt::format("{} harus berupa boolean", key));
  return std::nullopt;
}

// A whole number from the query, or none when it is absent, empty, signed or not made of digits.
std::optional<long> whole(const QueryOptions& q, const char* key) {
  auto it = q.find(key);
  // Nine digits at most, so the largest value is 999999999, which fits even a 32-bit long and
  // keeps `stol` from throwing.
  if (it == q.end() || it->second.empty() || it->second.size() > 9) return std::nullopt;
  if (!std::all_of(it->second.begin(), it->second.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(it->second);
}

// " LIMIT … OFFSET …" of the query's page and limit; empty without either.
std::string page_clause(const QueryOptions& q) {
  // Either one alone turns paging on; the other then takes its default, page 1 or 10 rows.
  auto page = whole(q, "page"), limit = whole(q, "limit");
  if (!page && !limit) return {};
  // Clamped to 1 through 1000: limit=0 gives one row and limit=5000 gives 1000.
  const long l = std::clamp(limit.value_or(10), 1L, kMaxLimit);
  const long p = std::max(page.value_or(1), 1L);
  // Pages count from 1: page=3 and limit=20 give " LIMIT 20 OFFSET 40". Both are numbers by now,
  // so they can be formatted into the SQL without binding.
  return fmt::format(" LIMIT {} OFFSET {}", l, (p - 1) * l);
}

// Three outcomes: true, false, or none for an absent key and for other spellings such as "1" or
// "TRUE". The lists take none as no filter, not as an error.
std::optional<bool> flag(const QueryOptions& q, const char* key) {
  auto it = q.find(key);
  if (it == q.end()) return std::nullopt;
  if (it->second == "true") return true;
  if (it->second == "false") return false;
  return std::nullopt;
}

// NULL becomes an empty string, so the timestamps and the email are text in the answer even when
// the column is unset.
std::string opt_text(Stmt& s, int i) {
  return sqlite3_column_type(s.s, i) == SQLITE_NULL ? std::string() : std::string(s.text(i));
}

// ---- records -----------------------------------------------------------------------------------

json permission_row(Stmt& s) {
  // The indexes follow `kPermissionColumns`: 4 is the description and 5 the active flag. The
  // description starts as null and is replaced only when the column holds a value, so clients can
  // tell unset from empty.
  json p{{"id", std::string(s.text(0))},   {"name", std::string(s.text(1))},
         {"slug", std::string(s.text(2))}, {"module", std::string(s.text(3))},
         {"description", nullptr},         {"isActive", sqlite3_column_int(s.s, 5) != 0},
         {"createdAt", opt_text(s, 6)},    {"updatedAt", opt_text(s, 7)}};
  if (sqlite3_column_type(s.s, 4) != SQLITE_NULL) p["description"] = std::string(s.text(4));
  return p;
}
// Read by position in `permission_row`; a new column goes at the end or shifts the indexes there.
// The queries that use it must name the table `p`.
constexpr const char* kPermissionColumns =
    "p.id, p.name, p.slug, p.module, p.description, p.is_active, p.created_at, p.updated_at";

// The permissions granted to a role, in the order they entered the catalogue. Inactive ones are
// listed too, though `administered` does not count them. A role without grants gives an empty
// array.
json permissions_of(sqlite3* db, const std::string& role_id) {
  json out = json::array();
  Stmt s(db, fmt::format("SELECT {} FROM admin_permissions p JOIN admin_role_permissions rp ON rp.permission_id = p.id "
                         "WHERE rp.role_id = ? ORDER BY p.rowid",
                         kPermissionColumns)
                 .c_str());
  s.bind(1, role_id);
  while (s.step()) out.push_back(permission_row(s));
  return out;
}

// Read by position in `role_row`. The names carry no table alias, so a join would need them
// qualified.
constexpr const char* kRoleColumns = "id, name, slug, description, is_active, is_system, created_at, updated_at";

json role_row(Stmt& s) {
  json r{{"id", std::string(s.text(0))},
         {"name", std::string(s.text(1))},
         {"slug", std::string(s.text(2))},
         {"description", nullptr},
         {"isActive", sqlite3_column_int(s.s, 4) != 0},
         {"isSystem", sqlite3_column_int(s.s, 5) != 0},
         {"createdAt", opt_text(s, 6)},
         {"updatedAt", opt_text(s, 7)}};
  if (sqlite3_column_type(s.s, 3) != SQLITE_NULL) r["description"] = std::string(s.text(3));
  return r;
}

// None for an unknown id. `save_role` uses that to choose between creating and updating, the other
// callers to answer that the role is missing.
std::optional<json> find_role(sqlite3* db, const std::string& id) {
  Stmt s(db, fmt::format("SELECT {} FROM admin_roles WHERE id = ?", kRoleColumns).c_str());
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return role_row(s);
}

std::optional<json> find_permission(sqlite3* db, const std::string& id) {
  Stmt s(db, fmt::format("SELECT {} FROM admin_permissions p WHERE p.id = ?", kPermissionColumns).c_str());
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return permission_row(s);
}

// A user as the list and the users page read it; the password hash never leaves the store.
std::optional<json> find_user(sqlite3* db, const std::string& id) {
  Stmt s(db, "SELECT id, username, nama, email, is_active, created_at, updated_at FROM admin_users WHERE id = ?");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  json u{
      {"id", std::string(s.text(0))}, {"username", std::string(s.text(1))},          {"nama", std::string(s.text(2))},
      {"email", opt_text(s, 3)},      {"isActive", sqlite3_column_int(s.s, 4) != 0}, {"createdAt", opt_text(s, 5)},
      {"updatedAt", opt_text(s, 6)}};
  // One pass over the roles fills three arrays in the same order: slugs for `roles`, ids for
  // `roleIds`, and full objects under `_embed`. Inactive roles are included.
  json slugs = json::array(), roles = json::array(), ids = json::array();
  Stmt r(db,
         "SELECT r.id, r.slug, r.name FROM admin_roles r JOIN admin_user_roles ur ON ur.role_id = r.id "
         "WHERE ur.user_id = ? ORDER BY r.rowid");
  r.bind(1, id);
  while (r.step()) {
    slugs.push_back(std::string(r.text(1)));
    ids.push_back(std::string(r.text(0)));
    roles.push_back(
        {{"id", std::string(r.text(0))}, {"slug", std::string(r.text(1))}, {"name", std::string(r.text(2))}});
  }
  u["roles"] = std::move(slugs);
  u["roleIds"] = std::move(ids);
  u["_embed"] = {{"roles", std::move(roles)}};
  return u;
}

// Sorted by id, because `save_user` compares this list with the sorted, duplicate-free one it
// builds from the body.
std::vector<std::string> role_ids_of(sqlite3* db, const std::string& user_id) {
  std::vector<std::string> out;
  Stmt r(db, "SELECT role_id FROM admin_user_roles WHERE user_id = ? ORDER BY role_id");
  r.bind(1, user_id);
  while (r.step()) out.emplace_back(r.text(0));
  return out;
}

// Whether an active user still holds user:manage, through an active role and an active grant.
bool administered(sqlite3* db) {
  // Every link of the chain must hold: an active user, an active role of that user, and an active
  // permission with this slug granted to the role. Switching off, unlinking or renaming one of
  // them can therefore lose the last administrator. One row is enough, hence the limit.
  Stmt s(db,
         "SELECT 1 FROM admin_users u JOIN admin_user_roles ur ON ur.user_id = u.id "
         "JOIN admin_roles r ON r.id = ur.role_id AND r.is_active = 1 "
         "JOIN admin_role_permissions rp ON rp.role_id = r.id "
         "JOIN admin_permissions p ON p.id = rp.permission_id AND p.is_active = 1 "
         "WHERE u.is_active = 1 AND p.slug = 'user:manage' LIMIT 1");
  return s.step();
}

// A change inside `tx` that would leave nobody able to administer is refused (and rolled back
// by the transaction); a store that had no administrator before is not blocked by it.
std::optional<Answer> leaves_no_administrator(sqlite3* db, bool had_one) {
  // `had_one` must come from before the change. Read afterwards, it would equal the second test
  // and the refusal would never be given.
  if (!had_one || administered(db)) return std::nullopt;
  return refuse(409, "LAST_ADMINISTRATOR",
                "Perubahan ditolak: minimal satu user aktif harus tetap memiliki permission user:manage.");
}

// True when the query gives a row. An empty `b` is not bound, and SQLite reads an unbound
// parameter as NULL; `id <> NULL` is never true, so a query with two parameters needs a non-empty
// `b`.
bool exists(sqlite3* db, const char* sql, const std::string& a, const std::string& b = {}) {
  Stmt s(db, sql);
  s.bind(1, a);
  if (!b.empty()) s.bind(2, b);
  return s.step();
}

}  // namespace

// ---- users -------------------------------------------------------------------------------------

Answer list_users(Store& st, const QueryOptions& q) {
  // Collects the matching ids first, then loads each user with `find_user`, so a listed user has
  // the same shape as a single one. That costs two more queries for each user on the page.
  return st.with_db([&](sqlite3* db) {
    // Always true, so that each filter below can simply append its " AND …".
    std::string where = " WHERE 1 = 1";
    std::vector<std::string> args;
    if (auto it = q.find("search"); it != q.end() && !it->second.empty()) {
      where += " AND (u.username LIKE ? ESCAPE '\\' OR u.nama LIKE ? ESCAPE '\\')";
      std::string like = "%";
      for (char c : it->second) {
        // Escapes the LIKE wildcards and the escape character itself, so they match literally: a
        // search for "a_b" becomes "%a\_b%" and does not find "axb".
        if (c == '%' || c == '_' || c == '\\') like.push_back('\\');
        like.push_back(c);
      }
      like += "%";
      // Pushed twice, for the username and the nama placeholder. `args` must grow in the order the
      // question marks appear in `where`.
      args.push_back(like);
      args.push_back(like);
    }
    if (auto it = q.find("role"); it != q.end() && !it->second.empty()) {
      where +=
          " AND EXISTS (SELECT 1 FROM admin_user_roles ur JOIN admin_roles r ON r.id = ur.role_id "
          "WHERE ur.user_id = u.id AND r.slug = ?)";
      args.push_back(it->second);
    }
    if (auto active = flag(q, "isActive")) where += *active ? " AND u.is_active = 1" : " AND u.is_active = 0";
    Stmt s(db,
           ("SELECT u.id FROM admin_users u" + where + " ORDER BY u.username COLLATE NOCASE" + page_clause(q)).c_str());
    // SQLite numbers its parameters from 1, the vector from 0.
    for (std::size_t i = 0; i < args.size(); ++i) s.bind(static_cast<int>(i + 1), args[i]);
    std::vector<std::string> ids;
    while (s.step()) ids.emplace_back(s.text(0));
    json out = json::array();
    for (const auto& id : ids)
      if (auto u = find_user(db, id)) out.push_back(std::move(*u));
    return Answer{200, ok_envelope(std::move(out))};
  });
}

Answer get_user(Store& st, const std::string& id) {
  return st.with_db([&](sqlite3* db) {
    auto u = find_user(db, id);
    return u ? Answer{200, ok_envelope(std::move(*u))} : missing("User tidak ditemukan");
  });
}

// Serves both POST and PUT. An id that is not stored yet creates a user under that id, so PUT can
// answer 201; a known one changes only the members that the body brings.
Answer save_user(Store& st, const Actor& who, std::string id, const std::string& text_body) {
  auto parsed = object_body(text_body);
  if (!parsed) return bad("Body harus berupa objek");
  const json& b = *parsed;
  // Checked before the store is locked: bcrypt takes a while.
  std::optional<std::string> hash;
  if (has(b, "password")) {
    // The type is tested first because `get_ref` throws on a mismatch. Lengths are in bytes, 6
    // through 72; bcrypt does not use more than 72 bytes of a password.
    if (!b["password"].is_string() || b["password"].get_ref<const std::string&>().size() < 6)
      return bad("Password minimal 6 karakter");
    if (b["password"].get_ref<const std::string&>().size() > 72) return bad("Password paling banyak 72 karakter");
    hash = bcrypt_hash(b["password"].get<std::string>());
  }
  if (id.size() > 128) return bad("ID tidak valid");
  // The list is built in full before the loop, and the first refusal in this order is the one
  // returned. Past this point the text members and the flag are known to have the right type,
  // which the `get_ref` and `get` calls below depend on.
  for (auto refusal : {text_field(b, "username", "Username", false), text_field(b, "nama", "Nama", false),
                       text_field(b, "email", "Email", false), flag_field(b, "isActive")})
    if (refusal) return *refusal;
  // None leaves the roles as they are, while an empty list takes them all away.
  std::optional<std::vector<std::string>> role_ids;
  if (has(b, "roleIds")) {
    if (!b["roleIds"].is_array()) return bad("roleIds harus berupa daftar");
    // The set drops repeated ids, so no pair is inserted twice below, and sorts them for the
    // comparison with `role_ids_of`.
    std::set<std::string> unique;
    for (const auto& r : b["roleIds"]) {
      if (!r.is_string()) return bad("roleIds harus berupa daftar teks");
      unique.insert(r.get<std::string>());
    }
    role_ids = std::vector<std::string>(unique.begin(), unique.end());
  }

  return st.with_db([&](sqlite3* db) -> Answer {
    const bool is_new = id.empty() || !exists(db, "SELECT 1 FROM admin_users WHERE id = ?", id);
    if (is_new) {
      // Only a new user must bring a username and a password; an update may leave out both.
      if (!has(b, "username") || b["username"].get_ref<const std::string&>().empty())
        return bad("Username wajib diisi");
      if (!hash) return bad("Password minimal 6 karakter");
      // Chosen before the username check, which passes the id to `exists` and needs it non-empty.
      if (id.empty()) id = new_uuid();
    }
    // Runs before the first write, so one unknown role refuses the whole save.
    if (role_ids)
      for (const auto& r : *role_ids)
        if (!exists(db, "SELECT 1 FROM admin_roles WHERE id = ?", r)) return bad("Role tidak ditemukan");
    if (has(b, "username")) {
      const auto& name = b["username"].get_ref<const std::string&>();
      if (name.empty()) return bad("Username wajib diisi");
      // `id <> ?` leaves out the user being saved, so sending back an unchanged username is no
      // conflict.
      if (exists(db, "SELECT 1 FROM admin_users WHERE username = ? AND id <> ?", name, id))
        return conflict("Username sudah digunakan");
    }
    // Nobody takes their own account's roles or status away, nor gives it more.
    if (!is_new && id == who.id) {
      // Only a difference is refused, so a form may send the whole account back. With roles a and
      // b stored, ["b", "a", "b"] sorts to a, b and passes; ["a"] is refused.
      if (role_ids && *role_ids != role_ids_of(db, id)) return refuse(403, "FORBIDDEN", kOwnAccount);
      if (has(b, "isActive")) {
        Stmt s(db, "SELECT is_active FROM admin_users WHERE id = ?");
        s.bind(1, id);
        // The user is known to exist here, so the step lands on a row and the column can be read.
        s.step();
        if ((sqlite3_column_int(s.s, 0) != 0) != b["isActive"].get<bool>())
          return refuse(403, "FORBIDDEN", kOwnAccount);
      }
    }
    // Read before the writes below, as `leaves_no_administrator` needs the state from before the
    // change.
    const bool had_admin = administered(db);
    sql::Transaction tx(db);
    if (is_new) {
      Stmt s(db,
             "INSERT INTO admin_users (id, username, nama, email, password_hash, is_active, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
      const std::string now = now_stamp();
      s.bind(1, id).bind(2, b["username"].get<std::string>()).bind(3, text(b, "nama"));
      // Left unbound without an email, which SQLite stores as NULL; `opt_text` later reads it as
      // empty text.
      if (has(b, "email")) s.bind(4, b["email"].get<std::string>());
      s.bind(5, *hash);
      // A new user is active unless the body says otherwise.
      sqlite3_bind_int(s.s, 6, has(b, "isActive") ? b["isActive"].get<bool>() : 1);
      s.bind(7, now).bind(8, now);
      s.step();
    } else {
      // The column name is formatted into the SQL because it cannot be bound. Pass only literals
      // here; values go through `bind`.
      auto set = [&](const char* column, const std::string& value) {
        Stmt s(db, fmt::format("UPDATE admin_users SET {} = ? WHERE id = ?", column).c_str());
        s.bind(1, value).bind(2, id);
        s.step();
      };
      if (has(b, "username")) set("username", b["username"].get<std::string>());
      if (has(b, "nama")) set("nama", b["nama"].get<std::string>());
      if (has(b, "email")) set("email", b["email"].get<std::string>());
      // Without a password in the body the stored hash stays.
      if (hash) set("password_hash", *hash);
      if (has(b, "isActive")) set("is_active", b["isActive"].get<bool>() ? "1" : "0");
      set("updated_at", now_stamp());
    }
    if (role_ids) {
      // The new list replaces the old one as a whole. Both steps are in the transaction, so a
      // refusal below also brings the old links back.
      Stmt del(db, "DELETE FROM admin_user_roles WHERE user_id = ?");
      del.bind(1, id);
      del.step();
      for (const auto& r : *role_ids) {
        Stmt ins(db, "INSERT INTO admin_user_roles (user_id, role_id) VALUES (?, ?)");
        ins.bind(1, id).bind(2, r);
        ins.step();
      }
    }
    // Must follow the role links as well as the user row, since a change of either can take
    // `user:manage` from its last holder.
    if (auto refused = leaves_no_administrator(db, had_admin)) return *refused;
    tx.commit();
    return Answer{is_new ? 201 : 200, ok_envelope(*find_user(db, id))};
  });
}

Answer delete_user(Store& st, const Actor& who, const std::string& id) {
  // Comes before the lookup, as it needs nothing from the store. The last-administrator check
  // alone would let somebody delete themselves while another administrator remains.
  if (id == who.id) return refuse(403, "FORBIDDEN", kOwnAccount);
  return st.with_db([&](sqlite3* db) -> Answer {
    if (!exists(db, "SELECT 1 FROM admin_users WHERE id = ?", id)) return missing("User tidak ditemukan");
    const bool had_admin = administered(db);
    sql::Transaction tx(db);
    // The links go first, so none is left pointing at a user that is gone.
    for (const char* q : {"DELETE FROM admin_user_roles WHERE user_id = ?", "DELETE FROM admin_users WHERE id = ?"}) {
      Stmt s(db, q);
      s.bind(1, id);
      s.step();
    }
    if (auto refused = leaves_no_administrator(db, had_admin)) return *refused;
    tx.commit();
    return Answer{200, ok_envelope({{"id", id}})};
  });
}

// ---- roles -------------------------------------------------------------------------------------

Answer list_roles(Store& st, const QueryOptions& q) {
  return st.with_db([&](sqlite3* db) {
    std::string where = " WHERE 1 = 1";
    std::vector<std::string> args;
    if (auto it = q.find("search"); it != q.end() && !it->second.empty()) {
      where += " AND (instr(lower(name), lower(?)) > 0 OR instr(slug, lower(?)) > 0)";
      args = {it->second, it->second};
    }
    if (auto active = flag(q, "isActive")) where += *active ? " AND is_active = 1" : " AND is_active = 0";
    Stmt s(db,
           fmt::format("SELECT {} FROM admin_roles{} ORDER BY rowid{}", kRoleColumns, where, page_clause(q)).c_str());
    for (std::size_t i = 0; i < args.size(); ++i) s.bind(static_cast<int>(i + 1), args[i]);
    json out = json::array();
    while (s.step()) out.push_back(role_row(s));
    // Adds a query for each listed role, so it is done only on withPermissions=true. The column
    // list itself has no permissions.
    if (flag(q, "withPermissions").value_or(false))
      for (auto& r : out) r["permissions"] = permissions_of(db, r["id"].get<std::string>());
    return Answer{200, ok_envelope(std::move(out))};
  });
}

// Unlike the list, a single role always carries its permissions.
Answer get_role(Store& st, const std::string& id) {
  return st.with_db([&](sqlite3* db) {
    auto r = find_role(db, id);
    if (!r) return missing("Role tidak ditemukan");
    (*r)["permissions"] = permissions_of(db, id);
    return Answer{200, ok_envelope(std::move(*r))};
  });
}

// Creates or updates a role, depending on whether the id is stored. The body may name the id when
// the path gave none, so a POST with a known id updates that role and answers 200.
Answer save_role(Store& st, std::string id, const std::string& text_body) {
  auto parsed = object_body(text_body);
  if (!parsed) return bad("Body harus berupa objek");
  const json& b = *parsed;
  if (id.size() > 128) return bad("ID tidak valid");
  if (id.empty() && has(b, "id") && b["id"].is_string()) id = b["id"].get<std::string>();
  for (auto refusal : {text_field(b, "name", "Nama role", false), text_field(b, "slug", "Slug", false),
                       text_field(b, "description", "Deskripsi", false), flag_field(b, "isActive")})
    if (refusal) return *refusal;
  // Must come after the type checks above, as `get_ref` throws on a member that is not text.
  if (has(b, "slug") && !slug_word(b["slug"].get_ref<const std::string&>()))
    return bad("Slug hanya boleh huruf kecil, angka dan tanda hubung");
  return st.with_db([&](sqlite3* db) -> Answer {
    auto current = id.empty() ? std::nullopt : find_role(db, id);
    if (!current) {
      if (!has(b, "name") || b["name"].get_ref<const std::string&>().size() < 2)
        return bad("Nama role minimal 2 karakter");
      if (!has(b, "slug")) return bad("Slug wajib diisi");
    } else if ((*current)["isSystem"].get<bool>()) {
      // The code tests a system role by its slug: it keeps its name and slug.
      if ((has(b, "name") && b["name"] != (*current)["name"]) || (has(b, "slug") && b["slug"] != (*current)["slug"]))
        return refuse(403, "FORBIDDEN", "Nama dan slug role sistem tidak dapat diubah");
    }
    if (has(b, "name") && b["name"].get_ref<const std::string&>().empty()) return bad("Nama role wajib diisi");
    // A role without an id yet passes "-", because `exists` would leave an empty id unbound and
    // the comparison with NULL would hide a slug already in use.
    if (has(b, "slug") && exists(db, "SELECT 1 FROM admin_roles WHERE slug = ? AND id <> ?",
                                 b["slug"].get<std::string>(), id.empty() ? "-" : id))
      return conflict("Slug role sudah digunakan");
    const std::string now = now_stamp();
    const bool had_admin = administered(db);
    sql::Transaction tx(db);
    if (!current) {
      if (id.empty()) id = new_uuid();
      // Repeated because an id from the body is read after the first length test. Nothing has been
      // written yet at this point.
      if (id.size() > 128) return bad("ID tidak valid");
      // `is_system` is fixed at 0, so a role created here can later be renamed and deleted.
      Stmt s(db,
             "INSERT INTO admin_roles (id, name, slug, description, is_active, is_system, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?, 0, ?, ?)");
      s.bind(1, id).bind(2, b["name"].get<std::string>()).bind(3, b["slug"].get<std::string>());
      if (has(b, "description")) s.bind(4, b["description"].get<std::string>());
      sqlite3_bind_int(s.s, 5, has(b, "isActive") ? b["isActive"].get<bool>() : 1);
      s.bind(6, now).bind(7, now);
      s.step();
    } else {
      auto set = [&](const char* column, const std::string& value) {
        Stmt s(db, fmt::format("UPDATE admin_roles SET {} = ? WHERE id = ?", column).c_str());
        s.bind(1, value).bind(2, id);
        s.step();
      };
      if (has(b, "name")) set("name", b["name"].get<std::string>());
      if (has(b, "slug")) set("slug", b["slug"].get<std::string>());
      // Tests `contains` instead of `has`, because here null has a meaning: it clears the
      // description, while an absent member keeps it.
      if (b.contains("description")) {
        if (b["description"].is_null()) {
          Stmt s(db, "UPDATE admin_roles SET description = NULL WHERE id = ?");
          s.bind(1, id);
          s.step();
        } else {
          set("description", b["description"].get<std::string>());
        }
      }
      if (has(b, "isActive")) set("is_active", b["isActive"].get<bool>() ? "1" : "0");
      set("updated_at", now);
    }
    // Switching off a role can take `user:manage` from everybody who held it through that role.
    if (auto refused = leaves_no_administrator(db, had_admin)) return *refused;
    tx.commit();
    // `current` was read before the write, so it still tells an update from a creation.
    return Answer{current ? 200 : 201, ok_envelope(*find_role(db, id))};
  });
}

Answer delete_role(Store& st, const std::string& id) {
  return st.with_db([&](sqlite3* db) -> Answer {
    auto current = find_role(db, id);
    if (!current) return missing("Role tidak ditemukan");
    if ((*current)["isSystem"].get<bool>()) return refuse(403, "FORBIDDEN", "Role sistem tidak dapat dihapus");
    // A role in use is never deleted. That also makes the last-administrator check unnecessary: a
    // role without users gives nobody a permission.
    if (exists(db, "SELECT 1 FROM admin_user_roles WHERE role_id = ?", id))
      return conflict("Role masih dipakai oleh user");
    sql::Transaction tx(db);
    // Two deletes in one transaction, grants first, so the role cannot lose its grants and yet
    // remain.
    for (const char* q :
         {"DELETE FROM admin_role_permissions WHERE role_id = ?", "DELETE FROM admin_roles WHERE id = ?"}) {
      Stmt s(db, q);
      s.bind(1, id);
      s.step();
    }
    tx.commit();
    return Answer{200, ok_envelope({{"id", id}})};
  });
}

// ---- the permission catalogue ------------------------------------------------------------------

Answer list_permissions(Store& st, const QueryOptions& q) {
  return st.with_db([&](sqlite3* db) {
    std::string where = " WHERE 1 = 1";
    std::vector<std::string> args;
    if (auto it = q.find("search"); it != q.end() && !it->second.empty()) {
      where += " AND (instr(lower(p.name), lower(?)) > 0 OR instr(p.slug, lower(?)) > 0)";
      args = {it->second, it->second};
    }
    // Unlike the search, an empty module still filters, and matches only permissions whose module
    // is empty.
    if (auto it = q.find("module"); it != q.end()) {
      where += " AND p.module = ?";
      // Appended after the two search values, matching the place of its question mark in `where`.
      args.push_back(it->second);
    }
    if (auto active = flag(q, "isActive")) where += *active ? " AND p.is_active = 1" : " AND p.is_active = 0";
    Stmt s(db, fmt::format("SELECT {} FROM admin_permissions p{} ORDER BY p.rowid{}", kPermissionColumns, where,
                           page_clause(q))
                   .c_str());
    for (std::size_t i = 0; i < args.size(); ++i) s.bind(static_cast<int>(i + 1), args[i]);
    json out = json::array();
    while (s.step()) out.push_back(permission_row(s));
    return Answer{200, ok_envelope(std::move(out))};
  });
}

Answer get_permission(Store& st, const std::string& id) {
  return st.with_db([&](sqlite3* db) {
    auto p = find_permission(db, id);
    return p ? Answer{200, ok_envelope(std::move(*p))} : missing("Permission tidak ditemukan");
  });
}

// Follows `save_role`: an unknown id creates and a known one updates the members given. A
// description of null changes nothing here, since `has` treats it as absent.
Answer save_permission(Store& st, std::string id, const std::string& text_body) {
  auto parsed = object_body(text_body);
  if (!parsed) return bad("Body harus berupa objek");
  const json& b = *parsed;
  if (id.empty() && has(b, "id") && b["id"].is_string()) id = b["id"].get<std::string>();
  if (id.size() > 128) return bad("ID tidak valid");
  for (auto refusal : {text_field(b, "name", "Nama permission", false), text_field(b, "slug", "Slug", false),
                       text_field(b, "module", "Modul", false), text_field(b, "description", "Deskripsi", false),
                       flag_field(b, "isActive")})
    if (refusal) return *refusal;
  if (has(b, "slug") && !permission_key(b["slug"].get_ref<const std::string&>()))
    return bad("Slug permission harus berbentuk area:aksi (huruf kecil, angka, tanda hubung)");
  return st.with_db([&](sqlite3* db) -> Answer {
    auto current = id.empty() ? std::nullopt : find_permission(db, id);
    if (!current && (!has(b, "name") || !has(b, "slug"))) return bad("Nama dan slug permission wajib diisi");
    // As in `save_role`, "-" takes the place of an empty id, which `exists` would not bind.
    if (has(b, "slug") && exists(db, "SELECT 1 FROM admin_permissions WHERE slug = ? AND id <> ?",
                                 b["slug"].get<std::string>(), id.empty() ? "-" : id))
      return conflict("Slug permission sudah digunakan");
    const std::string now = now_stamp();
    // Needed here too: renaming or switching off the permission with the slug `user:manage` would
    // end the rights of its holders.
    const bool had_admin = administered(db);
    sql::Transaction tx(db);
    if (!current) {
      if (id.empty()) id = new_uuid();
      const std::string slug = b["slug"].get<std::string>();
      Stmt s(db,
             "INSERT INTO admin_permissions (id, name, slug, module, description, is_active, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
      s.bind(1, id).bind(2, b["name"].get<std::string>()).bind(3, slug);
      // Without a module the area of the slug is used: "harga-tbs:read" goes under "harga-tbs".
      // The colon is certain to be found, as `permission_key` has accepted the slug.
      s.bind(4, has(b, "module") ? b["module"].get<std::string>() : slug.substr(0, slug.find(':')));
      if (has(b, "description")) s.bind(5, b["description"].get<std::string>());
      sqlite3_bind_int(s.s, 6, has(b, "isActive") ? b["isActive"].get<bool>() : 1);
      s.bind(7, now).bind(8, now);
      s.step();
    } else {
      auto set = [&](const char* column, const std::string& value) {
        Stmt s(db, fmt::format("UPDATE admin_permissions SET {} = ? WHERE id = ?", column).c_str());
        s.bind(1, value).bind(2, id);
        s.step();
      };
      // The keys double as column names, so the list may hold only names that are the same in the
      // body and in the table.
      for (const char* k : {"name", "slug", "module", "description"})
        if (has(b, k)) set(k, b[k].get<std::string>());
      if (has(b, "isActive")) set("is_active", b["isActive"].get<bool>() ? "1" : "0");
      set("updated_at", now);
    }
    if (auto refused = leaves_no_administrator(db, had_admin)) return *refused;
    tx.commit();
    return Answer{current ? 200 : 201, ok_envelope(*find_permission(db, id))};
  });
}

Answer delete_permission(Store& st, const std::string& id) {
  return st.with_db([&](sqlite3* db) -> Answer {
    if (!find_permission(db, id)) return missing("Permission tidak ditemukan");
    // A permission that no role holds cannot be what makes somebody an administrator, so this test
    // replaces the last-administrator check. With a single delete left, no transaction is opened
    // either.
    if (exists(db, "SELECT 1 FROM admin_role_permissions WHERE permission_id = ?", id))
      return conflict("Permission masih diberikan ke role");
    Stmt s(db, "DELETE FROM admin_permissions WHERE id = ?");
    s.bind(1, id);
    s.step();
    return Answer{200, ok_envelope({{"id", id}})};
  });
}

// ---- grants ------------------------------------------------------------------------------------

Answer role_permissions(Store& st, const std::string& role_id) {
  return st.with_db([&](sqlite3* db) {
    // Looked up first so that an unknown role gives a missing answer instead of an empty list.
    if (!find_role(db, role_id)) return missing("Role tidak ditemukan");
    return Answer{200, ok_envelope(permissions_of(db, role_id))};
  });
}

Answer grant(Store& st, const std::string& role_id, const std::string& text_body) {
  auto parsed = object_body(text_body);
  if (!parsed) return bad("Body harus berupa objek");
  const std::string permission = text(*parsed, "permissionId");
  if (permission.empty()) return bad("permissionId wajib diisi");
  return st.with_db([&](sqlite3* db) -> Answer {
    // Role and permission are checked separately, so the answer names the one that is missing.
    if (!find_role(db, role_id)) return missing("Role tidak ditemukan");
    if (!find_permission(db, permission)) return missing("Permission tidak ditemukan");
    // OR IGNORE skips a row that would break a uniqueness constraint instead of failing. There is
    // no administrator check, as adding a grant takes nothing away.
    Stmt s(db, "INSERT OR IGNORE INTO admin_role_permissions (role_id, permission_id) VALUES (?, ?)");
    s.bind(1, role_id).bind(2, permission);
    s.step();
    return Answer{200, ok_envelope({{"roleId", role_id}, {"permissionId", permission}})};
  });
}

// Only the role must exist. A permission it does not hold deletes no row and still answers 200, so
// a repeated revoke is harmless.
Answer revoke(Store& st, const std::string& role_id, const std::string& permission_id) {
  return st.with_db([&](sqlite3* db) -> Answer {
    if (!find_role(db, role_id)) return missing("Role tidak ditemukan");
    const bool had_admin = administered(db);
    sql::Transaction tx(db);
    {
      // The block ends the statement's scope before the check and the commit.
      Stmt s(db, "DELETE FROM admin_role_permissions WHERE role_id = ? AND permission_id = ?");
      s.bind(1, role_id).bind(2, permission_id);
      s.step();
    }
    // Refuses when this grant was the last way for an active user to reach `user:manage`.
    if (auto refused = leaves_no_administrator(db, had_admin)) return *refused;
    tx.commit();
    return Answer{200, ok_envelope(nullptr)};
  });
}

}  // namespace standin::admin
