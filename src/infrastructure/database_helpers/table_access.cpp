#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/database_helpers/table_read.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/save_batch.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/database_helpers/table_rules.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/text_controls.hpp"
#include "support/time.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace cvv::db {

namespace {

constexpr log::Logger kLog{"DB-SAVE-UPSERT"};

struct RuleBook {
  std::shared_mutex m;
  std::unordered_map<std::string, std::vector<SaveRule>> rules[3];
};

RuleBook& rule_book() {
  static RuleBook book;
  return book;
}

void run_rules(SaveStage stage, SaveContext& ctx) {
  auto& book = rule_book();
  std::vector<SaveRule> rules;
  {
    std::shared_lock l(book.m);
    auto& map = book.rules[static_cast<int>(stage)];
    auto it = map.find(std::string(ctx.table));
    if (it == map.end()) return;
    rules = it->second;
  }
  for (auto& rule : rules) {
    try {
      rule(ctx);
    } catch (const std::exception& e) {
      kLog.err("⚠️ table rule for {} failed: {}", ctx.table, e.what());
    }
  }
}

bool has_column(const std::vector<std::string>& columns, std::string_view name) {
  return std::find(columns.begin(), columns.end(), name) != columns.end();
}

std::string sync_operation(const json::Json& row) {
  auto c = row.find("createdAt");
  auto u = row.find("updatedAt");
  if (c != row.end() && u != row.end() && c->is_string() && u->is_string()) {
    const auto& cs = c->get_ref<const std::string&>();
    const auto& us = u->get_ref<const std::string&>();
    if (cs != us && (cs.empty() != us.empty())) return "UPDATE";
  }
  return "INSERT";
}

}  // namespace

namespace {

std::pair<std::string, std::string> signed_in_user(Connection& c) {
  std::pair<std::string, std::string> user{get_sync_context(c).user_id, "system"};
  auto rows = db_select_helper(c, "SELECT value FROM settings WHERE key = 'current_username' LIMIT 1", {});
  if (rows && !rows->empty() && (*rows)[0]["value"].is_string()) user.second = (*rows)[0]["value"].get<std::string>();
  return user;
}

}  // namespace

Audit audit_values(Connection& c) {
  auto [id, name] = signed_in_user(c);
  return Audit{time::rfc3339(clock().now()), std::move(id), std::move(name)};
}

void stamp_audit(json::Json& record, const Audit& a) {
  if (!record.contains("created_by")) record["created_by"] = a.user_id;
  if (!record.contains("created_by_nama")) record["created_by_nama"] = a.user_name;
  record["updated_by"] = a.user_id;
  record["updated_by_nama"] = a.user_name;
}

Upsert upsert_statement(std::string_view table, const json::Json& record, std::string_view conflict,
                        const std::string& now) {
  std::string cols, marks, updates;
  Params params;
  params.reserve(record.size() + 2);
  for (const auto& [key, value] : record.items()) {
    const std::string q = quote_identifier(key);
    if (!cols.empty()) {
      cols += ", ";
      marks += ", ";
    }
    cols += q;
    marks += "?";
    if (key != "id" && key != "created_at" && key != "created_by" && key != "created_by_nama") {
      if (!updates.empty()) updates += ", ";
      updates += q + " = excluded." + q;
    }
    params.push_back(value);
  }
  params.emplace_back(now);
  params.emplace_back(now);
  std::string sql = "INSERT INTO " + quote_identifier(table) + " (" + cols + ", created_at, updated_at) VALUES (" +
                    marks + ", ?, ?)\n         ON CONFLICT(" + std::string(conflict) + ") DO UPDATE SET " + updates +
                    ", updated_at = excluded.updated_at";
  return {std::move(sql), std::move(params)};
}

namespace {

// Removes every key that is not a column of the local table.
void keep_table_columns(json::Json& work, const std::vector<std::string>& columns) {
  for (auto it = work.begin(); it != work.end();) {
    if (has_column(columns, it.key())) ++it;
    else it = work.erase(it);
  }
}

// The record in the local table's form: the rules before and after the key mapping, then
// nested values as text.
void adapt_record(SaveContext& ctx) {
  json::Json& work = ctx.record;
  run_rules(SaveStage::BeforeMapping, ctx);
  work.erase("_embed");
  work.erase("_embedded");
  map_field_names(work, ctx.table);
  run_rules(SaveStage::AfterMapping, ctx);
  if (work.contains("created_at")) work.erase("createdAt");
  if (work.contains("updated_at")) work.erase("updatedAt");
  for (auto& [key, value] : work.items())
    if (value.is_structured()) value = value.dump();
}

// The stored row after the upsert, in exchange form; the written record when none is found.
Result<json::Json> read_back(Connection& c, const TableTraits& traits, std::string_view table, const json::Json& work,
                             const std::string& record_id) {
  const std::string qtable = quote_identifier(table);
  Result<Rows> rows;
  if (traits.conflict_key != "id") {
    auto key = work.find(traits.conflict_key);
    if (key == work.end() || !key->is_string())
      return fail(Error::invalid_argument("Key is required for settings table"));
    rows = db_select_helper(c, "SELECT * FROM " + qtable + " WHERE " + quote_identifier(traits.conflict_key) + " = ?",
                            {*key}, table);
  } else {
    rows = db_select_helper(c, "SELECT * FROM " + qtable + " WHERE id = ?", {json::Json(record_id)}, table);
  }
  if (!rows) return std::unexpected(rows.error());
  if (!rows->empty()) return std::move(rows->front());
  json::Json answer = work;
  map_field_names_from_db(answer, table);
  return answer;
}

// What a server's record may hold before it is kept: an id that can name a row (and a file) and
// texts of a bounded size without control characters.
constexpr std::size_t kMaxServerId = 128;
constexpr std::size_t kMaxServerText = 256u * 1024;

void drop_controls(json::Json& v) {
  if (v.is_string()) {
    auto& t = v.get_ref<std::string&>();
    if (text::has_controls(t)) t = text::without_controls(t);
  } else if (v.is_structured()) {
    for (auto& child : v) drop_controls(child);
  }
}

// Why the server's record cannot be kept, or nothing; its texts are cleaned on the way.
std::optional<std::string> unfit_server_record(json::Json& record) {
  if (auto id = record.find("id"); id != record.end() && id->is_string()) {
    const auto& t = id->get_ref<const std::string&>();
    // A "/" may be part of an id (it is encoded wherever the id goes into an address); a step up
    // or a backslash is not.
    if (t.empty() || t.size() > kMaxServerId || text::has_controls(t) || t.find('\\') != std::string::npos ||
        t.find("..") != std::string::npos)
      return std::string("id is not a record id");
  }
  for (auto& [key, v] : record.items()) {
    if (v.is_string() && v.get_ref<const std::string&>().size() > kMaxServerText)
      return fmt::format("{} is longer than {} bytes", key.size() > 64 ? key.substr(0, 64) : key, kMaxServerText);
  }
  drop_controls(record);
  return std::nullopt;
}

// The save of one record on one connection; queue_it adds the queue row on the same connection.
// A batch gives the columns and the user it read before, and wants no answer (null on success).
Result<json::Json> save_on(Connection& c, std::string_view table, json::Json record, bool queue_it,
                           CompanyLookup lookup, SaveBatch* batch = nullptr) {
  const TableTraits& traits = table_traits(table);
  // A save without a queue row stores the server's copy of a record; its version is read before
  // the record is adapted to the local columns.
  const bool server_copy = !queue_it && traits.conflict_key == "id" && !traits.infrastructure();
  const std::optional<std::string> version = server_copy ? server_version_of(record) : std::nullopt;
  json::Json work = std::move(record);
  if (server_copy)
    if (auto why = unfit_server_record(work)) return fail(Error::invalid_answer(*why));
  SaveContext ctx{c, lookup, table, work, nullptr, nullptr};
  adapt_record(ctx);

  // Only keys that are columns of the local table reach the statement; an unknown table leaves none.
  auto columns = batch ? batch->columns() : local_table_columns(c, table);
  keep_table_columns(work, columns);
  auto id_it = work.find("id");
  if (id_it == work.end() || !id_it->is_string()) return fail(Error::id_required());
  const std::string record_id = id_it->get<std::string>();

  Audit audit;
  if (batch) {
    const auto& [id, name] = batch->user();
    audit = Audit{time::rfc3339(clock().now()), id, name};
  } else {
    audit = audit_values(c);
  }
  if (server_copy) {
    UnsentChanges own;
    UnsentChanges& unsent = batch ? batch->unsent() : own;
    if (auto hit = held_back(c, unsent, table, record_id)) {
      kLog.err(
          "Local change kept: table={}, id={} waits in sync_queue (status={}); the server's copy is fetched "
          "again once it is sent",
          table, record_id, hit->status.empty() ? "pending" : hit->status);
      if (batch) return json::Json();
      return read_back(c, traits, table, work, record_id);
    }
  }
  ctx.record_id = &record_id;
  ctx.columns = &columns;
  run_rules(SaveStage::AfterId, ctx);
  keep_table_columns(work, columns);  // a rule may only name columns the table has
  // The server's live copy makes the local row live again, also one deleted here.
  if (server_copy && !work.contains("deleted_at") && has_column(columns, "deleted_at")) work["deleted_at"] = nullptr;
  stamp_audit(work, audit);

  auto [sql, params] = upsert_statement(table, work, traits.conflict_key, audit.now);
  if (auto r = db_execute_helper(c, sql, params); !r) {
    kLog.err("❌ UPSERT FAILED: {}", r.error());
    kLog.err("Failed query: {}", sql);
    return fail(r.error().prefixed("UPSERT failed: "));
  }
  if (server_copy) admitted(c, table, record_id, version);
  if (batch) {
    if (traits.conflict_key == "id") return json::Json();
    auto key = work.find(traits.conflict_key);
    if (key == work.end() || !key->is_string())
      return fail(Error::invalid_argument("Key is required for settings table"));
    return json::Json();
  }
  auto answer = read_back(c, traits, table, work, record_id);
  if (!answer || !queue_it) return answer;
  if (auto q = add_to_sync_queue_internal(c, table, sync_operation(*answer), record_id, *answer); !q) {
    kLog.err("⚠️ Warning: Failed to add to sync queue: {}", q.error());
    return std::unexpected(q.error());
  }
  return answer;
}

}  // namespace

const std::vector<std::string>& SaveBatch::columns() {
  if (!columns_) columns_ = local_table_columns(c_, table_);
  return *columns_;
}

const std::pair<std::string, std::string>& SaveBatch::user() {
  if (!user_) user_ = signed_in_user(c_);
  return *user_;
}

Result<void> SaveBatch::save(json::Json record, CompanyLookup lookup) {
  install_table_save_rules();
  if (!record.is_object()) return fail(Error::not_an_object());
  auto saved = save_on(c_, table_, std::move(record), false, lookup, this);
  if (!saved) return std::unexpected(saved.error());
  return {};
}

void add_save_rule(SaveStage stage, std::string table, SaveRule rule) {
  auto& book = rule_book();
  std::unique_lock l(book.m);
  book.rules[static_cast<int>(stage)][std::move(table)].push_back(std::move(rule));
}

Result<json::Json> db_save_to_table_internal(Pool& store, std::string_view table, json::Json record,
                                             bool skip_sync_queue, CompanyLookup lookup) {
  auto lease = store.acquire();
  if (!lease) return std::unexpected(lease.error());
  Connection& c = **lease;
  // Without the queue row the upsert is one statement of its own: no write lock is held while
  // the company check waits on the server.
  if (skip_sync_queue) return db_save_to_table_internal(c, table, std::move(record), true, lookup);
  if (lookup.mode == CompanyLookup::Mode::Remote && (table_traits(table).adapt & kMillCompany)) {
    ensure_mill_company_cached(c, record, "DB-SAVE-UPSERT", lookup);
    lookup = CompanyLookup::local_only();
  }
  // The change and its queue row are kept or dropped together.
  return with_transaction_on(
      c, [&](Connection& tx) { return db_save_to_table_internal(tx, table, std::move(record), false, lookup); });
}

Result<json::Json> db_save_to_table_internal(Connection& c, std::string_view table, json::Json record,
                                             bool skip_sync_queue, CompanyLookup lookup) {
  install_table_save_rules();
  if (!record.is_object()) return fail(Error::not_an_object());
  return save_on(c, table, std::move(record), !skip_sync_queue, lookup);
}

Result<TableRead> table_read(Connection& c, std::string_view table, std::optional<std::string> id,
                             const std::optional<json::Json>& filters, const ReadBounds& bounds) {
  if (!local_table_exists(c, table)) return fail(Error::no_such_table(table));
  const std::string qtable = quote_identifier(table);
  std::string sql = "SELECT * FROM " + qtable + " WHERE 1=1 AND deleted_at IS NULL";
  Params params;
  sql += table_traits(table).read_condition;
  if (id) {
    sql += " AND id = ?";
    params.emplace_back(*id);
  }
  if (filters && filters->is_object()) {
    bool any = std::any_of(filters->begin(), filters->end(), [](const json::Json& v) { return !v.is_null(); });
    if (any) {
      auto columns = local_table_columns(c, table);
      for (const auto& [key, value] : filters->items()) {
        if (value.is_null()) continue;
        std::string col = camel_to_snake(key);
        if (!has_column(columns, col)) continue;
        sql += " AND " + quote_identifier(col) + " = ?";
        params.push_back(value);
      }
    }
  }
  const std::string_view date_column = table_traits(table).date_column;
  if (!date_column.empty()) {
    // A server may send the day with a time after it; the day alone decides.
    const std::string day = "substr(" + quote_identifier(date_column) + ", 1, 10)";
    if (bounds.date_from) {
      sql += " AND " + day + " >= ?";
      params.emplace_back(*bounds.date_from);
    }
    if (bounds.date_to) {
      sql += " AND " + day + " <= ?";
      params.emplace_back(*bounds.date_to);
    }
    sql += " ORDER BY " + quote_identifier(date_column) + " DESC, created_at DESC";
  } else {
    sql += " ORDER BY created_at DESC";
  }
  if (bounds.limit) {
    // SQLite takes signed 64-bit bounds; anything larger keeps every row.
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
    sql += " LIMIT ? OFFSET ?";
    params.emplace_back(static_cast<std::int64_t>(std::min(*bounds.limit, kMax)));
    params.emplace_back(static_cast<std::int64_t>(std::min(bounds.offset, kMax)));
  }
  return TableRead{std::move(sql), std::move(params)};
}

Result<Rows> db_get_from_table_internal(Connection& c, std::string_view table, std::optional<std::string> id,
                                        const std::optional<json::Json>& filters, const ReadBounds& bounds) {
  auto read = table_read(c, table, std::move(id), filters, bounds);
  if (!read) return std::unexpected(read.error());
  return db_select_helper(c, read->sql, read->params, table);
}

Result<Rows> db_get_from_table_internal(Pool& store, std::string_view table, std::optional<std::string> id,
                                        const std::optional<json::Json>& filters, const ReadBounds& bounds) {
  return with_connection(
      store, [&](Connection& c) { return db_get_from_table_internal(c, table, std::move(id), filters, bounds); });
}

}  // namespace cvv::db
