#include "infrastructure/database_helpers/manifest.hpp"

#include "infrastructure/database_helpers/sql_helpers.hpp"
#include "support/log.hpp"

#include <cctype>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace cvv::db {

namespace {

constexpr log::Logger kLog{"SYNC-SCHEMA"};

struct ColumnCache {
  std::shared_mutex m;
  std::map<std::string, std::set<std::string>, std::less<>> tables;
};

ColumnCache& column_cache() {
  static ColumnCache cache;
  return cache;
}

bool is_infrastructure_table(std::string_view t) {
  return t == "sync_queue" || t == "sync_metadata" || t == "sync_conflicts" || t == "settings" || t == "errors" ||
         (t.size() >= 7 && std::equal(t.begin(), t.begin() + 7, "sqlite_", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         }));
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

std::string trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

bool is_plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  auto head = static_cast<unsigned char>(name.front());
  if (!(std::isalpha(head) || head == '_') || head >= 0x80) return false;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || !(std::isalnum(c) || c == '_')) return false;
  }
  return true;
}

std::string usable_column_type(const json::Json& type) {
  if (!type.is_string()) return "TEXT";
  std::string_view t = type.get_ref<const std::string&>();
  std::string base = trim(t.substr(0, t.find('(')));
  std::string ub = upper(base);
  if (ub != "TEXT" && ub != "INTEGER" && ub != "REAL" && ub != "NUMERIC" && ub != "BLOB") return "TEXT";
  auto open = t.find('(');
  if (open == std::string_view::npos) return ub;
  if (t.back() != ')') return "TEXT";
  std::string_view inner = t.substr(open + 1, t.size() - open - 2);
  auto comma = inner.find(',');
  std::string n1 = trim(inner.substr(0, comma));
  if (!all_digits(n1)) return "TEXT";
  if (comma == std::string_view::npos) return ub + "(" + n1 + ")";
  std::string n2 = trim(inner.substr(comma + 1));
  if (!all_digits(n2)) return "TEXT";
  return ub + "(" + n1 + "," + n2 + ")";
}

std::set<std::string> get_local_columns(shell::AppHandle app, std::string_view table) {
  auto& cache = column_cache();
  {
    std::shared_lock l(cache.m);
    if (auto it = cache.tables.find(table); it != cache.tables.end()) return it->second;
  }
  if (!is_plain_identifier(table)) return {};
  auto list = local_table_columns(app, table);
  std::set<std::string> cols(list.begin(), list.end());
  std::unique_lock l(cache.m);
  cache.tables[std::string(table)] = cols;
  return cols;
}

void clear_local_column_cache() {
  auto& cache = column_cache();
  std::unique_lock l(cache.m);
  cache.tables.clear();
}

void emit_sync_progress(shell::AppHandle app, std::string_view phase, std::uint32_t current, std::uint32_t total,
                        std::string_view message) {
  if (!app) return;
  try {
    app.host().emit("sync-progress",
                    json::Json{{"phase", phase}, {"current", current}, {"total", total}, {"message", message}});
  } catch (...) {
    // a progress event that cannot be delivered is dropped
  }
}

void apply_manifest_tables(shell::AppHandle app, const std::vector<json::Json>& tables) {
  const auto total = static_cast<std::uint32_t>(tables.size());
  std::uint32_t created = 0, added = 0, position = 0;
  for (const auto& entry : tables) {
    ++position;
    if (!entry.is_object()) continue;
    auto t = entry.find("table");
    auto c = entry.find("columns");
    if (t == entry.end() || !t->is_string() || c == entry.end() || !c->is_array()) continue;
    const std::string& table = t->get_ref<const std::string&>();
    if (!is_plain_identifier(table)) continue;
    if (is_infrastructure_table(table)) {
      kLog.err("⚠ {} dilewati: tabel infrastruktur lokal", table);
      continue;
    }
    emit_sync_progress(app, "schema", position, total, "Cek skema: " + table);
    auto existing = get_local_columns(app, table);

    auto column_name = [](const json::Json& col) -> std::string {
      if (!col.is_object()) return {};
      auto n = col.find("name");
      if (n == col.end() || !n->is_string() || !is_plain_identifier(n->get_ref<const std::string&>())) return {};
      return n->get<std::string>();
    };
    auto column_type = [](const json::Json& col) {
      auto ty = col.find("type");
      return ty == col.end() ? std::string("TEXT") : usable_column_type(*ty);
    };

    if (existing.empty()) {
      std::string defs, keys;
      for (const auto& col : *c) {
        std::string name = column_name(col);
        if (name.empty()) continue;
        if (!defs.empty()) defs += ", ";
        defs += quote_identifier(name) + " " + column_type(col);
        auto pk = col.find("primaryKey");
        if (pk != col.end() && pk->is_boolean() && pk->get<bool>()) {
          if (!keys.empty()) keys += ", ";
          keys += quote_identifier(name);
        }
      }
      if (defs.empty()) continue;
      std::string sql = "CREATE TABLE IF NOT EXISTS " + quote_identifier(table) + " (" + defs +
                        (keys.empty() ? "" : ", PRIMARY KEY (" + keys + ")") + ")";
      if (auto r = db_execute_helper(app, sql, {})) {
        ++created;
        kLog.err("✓ CREATE TABLE {}", table);
      } else {
        kLog.err("⚠ CREATE TABLE {} gagal: {}", table, r.error());
      }
    } else {
      for (const auto& col : *c) {
        std::string name = column_name(col);
        if (name.empty() || existing.contains(name)) continue;
        std::string type = column_type(col);
        std::string sql =
            "ALTER TABLE " + quote_identifier(table) + " ADD COLUMN " + quote_identifier(name) + " " + type;
        if (auto r = db_execute_helper(app, sql, {})) {
          ++added;
          kLog.err("✓ ADD COLUMN {}.{} {}", table, name, type);
        } else {
          kLog.err("⚠ ADD COLUMN {}.{} gagal: {}", table, name, r.error());
        }
      }
    }
  }
  clear_local_column_cache();
  kLog.err("Selesai. {} tabel dibuat, {} kolom ditambah.", created, added);
}

std::expected<void, std::string> apply_manifest_from_cache(shell::AppHandle app) {
  auto rows = db_select_helper(app, "SELECT value FROM settings WHERE key = 'schema_manifest_cache' LIMIT 1", {});
  if (!rows || rows->empty() || !(*rows)[0]["value"].is_string()) {
    kLog.err("Tidak ada manifest cache (belum pernah online) - skip");
    return {};
  }
  std::vector<json::Json> entries;
  try {
    auto parsed = json::parse_or_throw((*rows)[0]["value"].get<std::string>());
    if (parsed.is_array()) entries = parsed.get<std::vector<json::Json>>();
  } catch (const std::exception&) {
    // text that is not a manifest counts as an empty one
  }
  if (entries.empty()) return {};
  kLog.err("Menerapkan manifest dari cache lokal ({} tabel)...", entries.size());
  apply_manifest_tables(app, entries);
  return {};
}

}  // namespace cvv::db
