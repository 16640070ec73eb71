#include "infrastructure/database/manifest.hpp"

#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "support/log.hpp"

#include <sqlite3.h>

#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace cvv::db {

namespace {

constexpr log::Logger kLog{"SYNC-SCHEMA"};
constexpr std::size_t kMaxColumnTypeLength = 64;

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
  if (k >= t.size() || t[k] != ')' || blanks(k + 1) != t.size()) return "TEXT";
  return out + ")";
}

std::set<std::string> get_local_columns(Pool& store, std::string_view table) {
  auto& cache = column_cache();
  // Per store file: two stores of one process (tests, a restored copy) never share a list.
  const std::string key = store.file().string() + '\0' + std::string(table);
  {
    std::shared_lock l(cache.m);
    if (auto it = cache.tables.find(key); it != cache.tables.end()) return it->second;
  }
  if (!is_plain_identifier(table)) return {};
  auto list = local_table_columns(store, table);
  std::set<std::string> cols(list.begin(), list.end());
  std::unique_lock l(cache.m);
  cache.tables[key] = cols;
  return cols;
}

void clear_local_column_cache() {
  auto& cache = column_cache();
  std::unique_lock l(cache.m);
  cache.tables.clear();
}

void emit_sync_progress(const ProgressSink& sink, std::string_view phase, std::uint32_t current, std::uint32_t total,
                        std::string_view message) {
  if (!sink) return;
  try {
    sink(json::Json{{"phase", phase}, {"current", current}, {"total", total}, {"message", message}});
  } catch (...) {
    // a progress event that cannot be delivered is dropped
  }
}

namespace {

// One manifest entry that can be applied: a plain table name that is not the device's own, and
// its list of columns.
struct ManifestTable {
  std::string name;
  const json::Json* columns;
};

std::optional<ManifestTable> usable_entry(const json::Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto t = entry.find("table");
  auto c = entry.find("columns");
  if (t == entry.end() || !t->is_string() || c == entry.end() || !c->is_array()) return std::nullopt;
  const std::string& table = t->get_ref<const std::string&>();
  if (!is_plain_identifier(table)) return std::nullopt;
  if (is_infrastructure_table(table)) {
    kLog.err("⚠ {} dilewati: tabel infrastruktur lokal", table);
    return std::nullopt;
  }
  return ManifestTable{table, &*c};
}

// A column's name when it is a plain identifier, else empty (the column is passed over).
std::string column_name(const json::Json& col) {
  if (!col.is_object()) return {};
  auto n = col.find("name");
  if (n == col.end() || !n->is_string() || !is_plain_identifier(n->get_ref<const std::string&>())) return {};
  return n->get<std::string>();
}

std::string column_type(const json::Json& col) {
  auto ty = col.find("type");
  return ty == col.end() ? std::string("TEXT") : usable_column_type(*ty);
}

bool is_primary_key(const json::Json& col) {
  auto pk = col.find("primaryKey");
  return pk != col.end() && pk->is_boolean() && pk->get<bool>();
}

// Creates the table with every usable column; answers whether a table was created.
bool create_table(Pool& store, const ManifestTable& t) {
  std::string defs, keys;
  for (const auto& col : *t.columns) {
    std::string name = column_name(col);
    if (name.empty()) continue;
    if (!defs.empty()) defs += ", ";
    defs += quote_identifier(name) + " " + column_type(col);
    if (is_primary_key(col)) {
      if (!keys.empty()) keys += ", ";
      keys += quote_identifier(name);
    }
  }
  if (defs.empty()) return false;
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quote_identifier(t.name) + " (" + defs +
                    (keys.empty() ? "" : ", PRIMARY KEY (" + keys + ")") + ")";
  if (auto r = db_execute_helper(store, sql, {}); !r) {
    kLog.err("⚠ CREATE TABLE {} gagal: {}", t.name, r.error());
    return false;
  }
  kLog.err("✓ CREATE TABLE {}", t.name);
  return true;
}

// Adds the columns the local table lacks; answers how many were added.
std::uint32_t add_missing_columns(Pool& store, const ManifestTable& t, const std::set<std::string>& existing) {
  std::uint32_t added = 0;
  for (const auto& col : *t.columns) {
    std::string name = column_name(col);
    if (name.empty() || existing.contains(name)) continue;
    std::string type = column_type(col);
    std::string sql = "ALTER TABLE " + quote_identifier(t.name) + " ADD COLUMN " + quote_identifier(name) + " " + type;
    if (auto r = db_execute_helper(store, sql, {}); !r) {
      kLog.err("⚠ ADD COLUMN {}.{} gagal: {}", t.name, name, r.error());
      continue;
    }
    ++added;
    kLog.err("✓ ADD COLUMN {}.{} {}", t.name, name, type);
  }
  return added;
}

// The cached manifest's entries; text that is not a manifest counts as an empty one.
std::vector<json::Json> cached_manifest(Pool& store) {
  auto rows = db_select_helper(store, "SELECT value FROM settings WHERE key = 'schema_manifest_cache' LIMIT 1", {});
  if (!rows || rows->empty() || !(*rows)[0]["value"].is_string()) {
    kLog.err("Tidak ada manifest cache (belum pernah online) - skip");
    return {};
  }
  try {
    auto parsed = json::parse_or_throw((*rows)[0]["value"].get<std::string>());
    if (parsed.is_array()) return parsed.get<std::vector<json::Json>>();
  } catch (const std::exception&) {
  }
  return {};
}

// The look-ups of related rows that local reads make for a page (a nota's approvals, a
// supplier's incentives), and the live rows of the long lists newest first, so that a page is
// read without sorting the whole table. Made whenever the manifest's tables are (re)applied; they
// change no answer: rows of the same time come in the order a sort of the table would leave them.
constexpr std::string_view kLookupIndexes[]{
    "CREATE INDEX IF NOT EXISTS idx_nota_approvals_nota ON nota_approvals(nota_id)",
    "CREATE INDEX IF NOT EXISTS idx_supplier_default_insentif_supplier ON supplier_default_insentif(supplier_id)",
    "CREATE INDEX IF NOT EXISTS idx_notas_live_newest ON notas(deleted_at, created_at DESC)",
    "CREATE INDEX IF NOT EXISTS idx_reflas_live_newest ON reflas(deleted_at, created_at DESC)",
};

}  // namespace

void apply_manifest_tables(Pool& store, const std::vector<json::Json>& tables, const ProgressSink& progress) {
  const auto total = static_cast<std::uint32_t>(tables.size());
  std::uint32_t created = 0, added = 0, position = 0;
  for (const auto& entry : tables) {
    ++position;
    auto t = usable_entry(entry);
    if (!t) continue;
    emit_sync_progress(progress, "schema", position, total, "Cek skema: " + t->name);
    auto existing = get_local_columns(store, t->name);
    if (existing.empty()) created += create_table(store, *t) ? 1 : 0;
    else added += add_missing_columns(store, *t, existing);
  }
  clear_local_column_cache();
  // A table the manifest did not bring is passed over; its index comes with it later.
  for (std::string_view stmt : kLookupIndexes) (void)db_execute_helper(store, stmt, {});
  kLog.err("Selesai. {} tabel dibuat, {} kolom ditambah.", created, added);
}

Result<void> apply_manifest_from_cache(Pool& store, const ProgressSink& progress) {
  auto entries = cached_manifest(store);
  if (entries.empty()) return {};
  kLog.err("Menerapkan manifest dari cache lokal ({} tabel)...", entries.size());
  apply_manifest_tables(store, entries, progress);
  return {};
}

}  // namespace cvv::db
