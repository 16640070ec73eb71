/*
 * Turns a list of table descriptions into CREATE TABLE and ADD COLUMN statements on the local
 * database. apply_manifest_from_cache reads the list from its settings row and hands it to
 * apply_manifest_tables, which checks the names, asks get_local_columns what already exists and
 * then creates or extends. Names and types end up inside the SQL text, where parameters cannot be
 * bound, so they pass is_plain_identifier and usable_column_type first. Column sets are kept in
 * one process-wide cache that is emptied at the end of a run, because the statements make it
 * stale. An unusable entry is skipped and a failed statement is logged, and the run goes on.
 */
#include "infrastructure/database_helpers/manifest.hpp"

#include "infrastructure/database_helpers/sql_helpers.hpp"
#include "support/log.hpp"

#include <sqlite3.h>

#include <cctype>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace cvv::db {

namespace {

constexpr log::Logger kLog{"SYNC-SCHEMA"};
constexpr std::size_t kMaxColumnTypeLength = 64;

// Lookups hold `m` shared; storing and clearing hold it exclusively. Keys compare by exact case,
// unlike SQLite's own table names, so two spellings of one table fill two entries. `std::less<>`
// lets `find` take a string_view without building a string.
struct ColumnCache {
  std::shared_mutex m;
  std::map<std::string, std::set<std::string>, std::less<>> tables;
};

ColumnCache& column_cache() {
  static ColumnCache cache;
  return cache;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// SQLite's table names ignore ASCII case: "Settings" is settings.
bool is_infrastructure_table(std::string_view table) {
  std::string t = upper(table);
  return t == "SYNC_QUEUE" || t == "SYNC_METADATA" || t == "SYNC_CONFLICTS" || t == "SETTINGS" || t == "ERRORS" ||
         t.starts_with("SQLITE_");
}

}  // namespace

bool is_plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  auto head = static_cast<unsigned char>(name.front());
  // isalpha and isalnum follow the C locale, so bytes from 0x80 up are refused explicitly. The
  // unsigned char cast matters because these functions are undefined for negative values.
  if (!(std::isalpha(head) || head == '_') || head >= 0x80) return false;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || !(std::isalnum(c) || c == '_')) return false;
  }
  return true;
}

// Rebuilds the type word by word instead of copying it, so only text recognised here reaches the
// SQL. "decimal ( 15 , 2 )" becomes "DECIMAL(15,2)", while "text not null" stops at the keyword
// NOT and becomes "TEXT".
std::string usable_column_type(const json::Json& type) {
  if (!type.is_string()) return "TEXT";
  std::string_view t = type.get_ref<const std::string&>();
  if (t.empty() || t.size() > kMaxColumnTypeLength) return "TEXT";
  auto is_letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
  auto is_digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  auto blanks = [&](std::size_t i) {
    while (i < t.size() && t[i] == ' ') ++i;
    return i;
  };
  std::string out;
  std::size_t i = blanks(0);
  while (i < t.size() && is_letter(t[i])) {
    std::size_t end = i;
    while (end < t.size() && (is_letter(t[end]) || is_digit(t[end]))) ++end;
    std::string word = upper(t.substr(i, end - i));
    // A keyword could start a constraint (NOT NULL, DEFAULT, CHECK, GENERATED …); "WITH" and
    // "WITHOUT" only read as words of a type name ("TIMESTAMP WITH TIME ZONE").
    if (sqlite3_keyword_check(word.data(), static_cast<int>(word.size())) && word != "WITH" && word != "WITHOUT")
      return "TEXT";
    if (!out.empty()) out += ' ';
    out += word;
    i = blanks(end);
  }
  if (out.empty()) return "TEXT";
  if (i == t.size()) return out;
  if (t[i] != '(') return "TEXT";
  // Reads a run of digits with blanks allowed on both sides and leaves `k` on the character after
  // them. An empty result means no digit stood there, so "(-1)" and "()" both end as TEXT.
  auto number = [&](std::size_t& k) {
    std::size_t start = k = blanks(k);
    while (k < t.size() && is_digit(t[k])) ++k;
    std::string n(t.substr(start, k - start));
    k = blanks(k);
    return n;
  };
  std::size_t k = i + 1;
  std::string n1 = number(k);
  if (n1.empty()) return "TEXT";
  out += "(" + n1;
  if (k < t.size() && t[k] == ',') {
    ++k;
    std::string n2 = number(k);
    if (n2.empty()) return "TEXT";
    out += "," + n2;
  }
  // Nothing but blanks may follow the closing parenthesis: "INT(5) UNIQUE" falls back to TEXT as a
  // whole rather than being cut to "INT(5)".
  if (k >= t.size() || t[k] != ')' || blanks(k + 1) != t.size()) return "TEXT";
  return out + ")";
}

std::set<std::string> get_local_columns(shell::AppHandle app, std::string_view table) {
  auto& cache = column_cache();
  {
    std::shared_lock l(cache.m);
    if (auto it = cache.tables.find(table); it != cache.tables.end()) return it->second;
  }
  // The name is checked after the cache lookup, and the empty answer for a refused name is not
  // stored, so such names never become keys.
  if (!is_plain_identifier(table)) return {};
  // No lock is held during the database read, so other lookups are not blocked by it. Two threads
  // may read the same table at once; the later store simply replaces the earlier one.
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
    // Counted before any check, so the progress shows places in the manifest: with the second of
    // three entries skipped, the events say 1 of 3 and 3 of 3.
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

    // An empty string means the column is to be skipped; a real name cannot be empty, since
    // is_plain_identifier refuses that.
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

    // An empty column set is taken as "no such table"; IF NOT EXISTS keeps the statement harmless
    // when the table is there after all.
    if (existing.empty()) {
      std::string defs, keys;
      for (const auto& col : *c) {
        std::string name = column_name(col);
        if (name.empty()) continue;
        if (!defs.empty()) defs += ", ";
        defs += quote_identifier(name) + " " + column_type(col);
        auto pk = col.find("primaryKey");
        // Key columns are collected for one table-level clause, so that a key may span several
        // columns. With `a` and `b` both flagged, the statement ends in PRIMARY KEY over a, b.
        if (pk != col.end() && pk->is_boolean() && pk->get<bool>()) {
          if (!keys.empty()) keys += ", ";
          keys += quote_identifier(name);
        }
      }
      // SQLite rejects a table without columns, so a table with no usable column is left out.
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
        // `primaryKey` is not looked at here: SQLite cannot add a primary key column to an
        // existing table.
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
  // The sets cached during the loop were read before the statements ran; without this, later
  // callers would not see the new tables and columns.
  clear_local_column_cache();
  kLog.err("Selesai. {} tabel dibuat, {} kolom ditambah.", created, added);
}

// Every return is a success: a failed query, no stored text, unreadable text and failed statements
// do not reach the caller as errors.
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
