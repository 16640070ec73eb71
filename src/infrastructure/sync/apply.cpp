#include "infrastructure/sync/apply.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/statement.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace cvv::sync {

namespace {

using json::Json;

constexpr log::Logger kLog{"SYNC-SERVICE"};

// Changes per transaction: one commit per batch instead of one per change, while a long pull
// still lets the pages' own writes in between.
constexpr std::size_t kBatchSize = 5000;
// The changes of one pull that get lines of their own, and the failures it lists; the rest are
// counted.
constexpr std::size_t kChangeLines = 20;

struct Audit {
  Json user_id = "system";
  Json user_nama = "System";
  Json now;
};

Audit read_audit(db::Pool& store) {
  Audit a;
  if (auto id = db::get_current_user_id(store)) a.user_id = *id;
  if (auto nama = db::get_current_user_nama(store)) a.user_nama = *nama;
  a.now = time::rfc3339(clock().now());
  return a;
}

bool non_null_member(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && !it->is_null();
}

std::string text_member(const Json& o, const char* key) {
  if (!o.is_object()) return {};
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const Json kNull;

// How the records of one table enter it during one pull: the local columns numbered in name
// order, each record key's column (camelCase to snake_case, found once per key), and the
// statement of each set of columns, written once and bound straight from the records.
class TablePlan {
 public:
  static constexpr int kDropped = -1;

  explicit TablePlan(std::string_view table, const std::set<std::string>& columns) : table_(table) {
    names_.assign(columns.begin(), columns.end());
    // Always written, whether or not the local table has them (then the statement fails, as any
    // other that names a missing column).
    for (const char* own : {"id", "created_at", "updated_at"})
      if (!columns.contains(own)) names_.emplace_back(own);
    std::sort(names_.begin(), names_.end());
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const int slot = static_cast<int>(i);
      if (columns.contains(names_[i])) real_.emplace(names_[i], slot);
      if (names_[i] == "id") id_ = slot;
      else if (names_[i] == "created_at") created_at_ = slot;
      else if (names_[i] == "updated_at") updated_at_ = slot;
    }
    auto slot = [&](const char* name) {
      auto it = real_.find(name);
      return it == real_.end() ? kDropped : it->second;
    };
    deleted_at_ = slot("deleted_at");
    created_by_ = slot("created_by");
    created_by_nama_ = slot("created_by_nama");
    updated_by_ = slot("updated_by");
    updated_by_nama_ = slot("updated_by_nama");
    quoted_ = db::quote_identifier(table);
    delete_sql_ = "DELETE FROM " + quoted_ + " WHERE id = ?";
    exists_sql_ = "SELECT id FROM " + quoted_ + " WHERE id = ?";
  }

  bool empty() const { return real_.empty(); }
  std::size_t size() const { return names_.size(); }

  // The column a record key is written to, or kDropped.
  int slot_of(const std::string& key) {
    auto it = keys_.find(key);
    if (it != keys_.end()) return it->second;
    int slot = kDropped;
    // The supplier's credit figures are the server's own sums, never a local column.
    const bool server_sum = table_ == "suppliers" && (key == "hasKredit" || key == "totalKreditAktif" ||
                                                      key == "has_kredit" || key == "total_kredit_aktif");
    const std::string local = db::camel_to_snake(key);
    if (!server_sum)
      if (auto c = real_.find(local); c != real_.end()) slot = c->second;
    if (local == "deleted_at") tombstone_keys_.insert(key);
    return keys_.emplace(key, slot).first->second;
  }
  bool names_deleted_at(const std::string& key) const { return tombstone_keys_.contains(key); }

  // The statement that writes the present columns (`present[i]` for column i).
  const std::string& insert_sql(const std::string& present) {
    auto [it, fresh] = inserts_.try_emplace(present);
    if (!fresh) return it->second;
    std::string names, marks;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (!present[i]) continue;
      names += db::quote_identifier(names_[i]) + ", ";
      marks += "?, ";
    }
    names.resize(names.size() - 2);
    marks.resize(marks.size() - 2);
    it->second = "INSERT INTO " + quoted_ + " (" + names + ") VALUES (" + marks + ")";
    return it->second;
  }
  const std::string& update_sql(const std::string& present) {
    auto [it, fresh] = updates_.try_emplace(present);
    if (!fresh) return it->second;
    std::string assignments;
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (present[i]) assignments += db::quote_identifier(names_[i]) + " = ?, ";
    it->second = "UPDATE " + quoted_ + " SET " + assignments +
                 "updated_by = ?, updated_by_nama = ?, updated_at = ? WHERE id = ?";
    return it->second;
  }
  // Columns an update leaves as they are, or sets itself.
  bool kept_by_update(int slot) const {
    return slot == id_ || slot == created_at_ || slot == updated_at_ || slot == created_by_ ||
           slot == created_by_nama_ || slot == updated_by_ || slot == updated_by_nama_;
  }

  // Whether the row exists: from the batch's one look-up when there is one, else one read.
  Result<bool> exists(db::Connection& c, const std::string& id) {
    if (known_) return existing_.contains(id);
    const Json value(id);
    auto found = c.select(exists_sql_, {value});
    if (!found) return std::unexpected(found.error());
    return !found->empty();
  }
  // Reads which of `ids` exist, a few hundred per statement; valid until `forget_existing`, so
  // only inside one transaction.
  Result<void> look_up(db::Connection& c, const std::vector<const std::string*>& ids) {
    constexpr std::size_t kPerQuery = 500;
    existing_.clear();
    for (std::size_t first = 0; first < ids.size(); first += kPerQuery) {
      const std::size_t n = std::min(kPerQuery, ids.size() - first);
      std::string marks;
      db::Params params;
      params.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        marks += i ? ", ?" : "?";
        params.emplace_back(*ids[first + i]);
      }
      auto rows = c.select("SELECT id FROM " + quoted_ + " WHERE id IN (" + marks + ")", params);
      if (!rows) return std::unexpected(rows.error());
      for (const auto& r : *rows)
        if (auto v = r.find("id"); v != r.end() && v->is_string()) existing_.insert(v->get<std::string>());
    }
    known_ = true;
    return {};
  }
  void forget_existing() {
    known_ = false;
    existing_.clear();
  }
  void inserted(const std::string& id) {
    if (known_) existing_.insert(id);
  }
  void deleted(const std::string& id) {
    if (known_) existing_.erase(id);
  }

  const std::string& delete_sql() const { return delete_sql_; }
  int id_slot() const { return id_; }
  int created_at_slot() const { return created_at_; }
  int updated_at_slot() const { return updated_at_; }
  int deleted_at_slot() const { return deleted_at_; }
  int created_by_slot() const { return created_by_; }
  int created_by_nama_slot() const { return created_by_nama_; }
  int updated_by_slot() const { return updated_by_; }
  int updated_by_nama_slot() const { return updated_by_nama_; }

 private:
  std::string table_;
  std::vector<std::string> names_;
  std::map<std::string, int, std::less<>> real_;  // the local table's own columns
  std::unordered_map<std::string, int> keys_;
  std::set<std::string, std::less<>> tombstone_keys_;
  std::unordered_map<std::string, std::string> inserts_, updates_;
  int id_ = kDropped, created_at_ = kDropped, updated_at_ = kDropped, deleted_at_ = kDropped;
  int created_by_ = kDropped, created_by_nama_ = kDropped, updated_by_ = kDropped, updated_by_nama_ = kDropped;
  std::string quoted_, delete_sql_, exists_sql_;
  bool known_ = false;
  std::unordered_set<std::string> existing_;
};

// The statements of one pull, prepared once on its connection and reused for every record of
// the same table and columns, each bound straight from the record's values. Finalized before
// the connection goes back to the pool.
class Prepared {
 public:
  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  ~Prepared() { clear(); }

  // `sql` is one of a plan's statements: it stays where it is for the whole pull.
  Result<std::uint64_t> run(db::Connection& c, const std::string& sql, std::span<const Json* const> values) {
    if (db_ != c.raw()) {
      clear();
      db_ = c.raw();
    }
    sqlite3_stmt*& stmt = statements_[&sql];
    if (!stmt && sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                    nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      stmt = nullptr;
      return fail(Error::query_failed(sqlite3_errmsg(db_)));
    }
    int rc = SQLITE_OK;
    for (std::size_t i = 0; i < values.size() && rc == SQLITE_OK; ++i)
      rc = db::bind_value(stmt, static_cast<int>(i + 1), *values[i]);
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
    }
    Result<std::uint64_t> out = static_cast<std::uint64_t>(sqlite3_changes64(db_));
    if (rc != SQLITE_DONE) out = fail(Error::query_failed(sqlite3_errmsg(db_)));
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return out;
  }

 private:
  void clear() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
  }
  sqlite3* db_ = nullptr;
  std::unordered_map<const std::string*, sqlite3_stmt*> statements_;
};

// The plans of the tables one pull writes, made from the local columns (read once per pull: the
// pull empties the shared cache first).
class ColumnSets {
 public:
  TablePlan& of(db::Pool& store, std::string_view table) {
    auto it = tables_.find(table);
    if (it == tables_.end())
      it = tables_.emplace(std::string(table), TablePlan(table, db::get_local_columns(store, table))).first;
    return it->second;
  }
  void forget_existing() {
    for (auto& [name, plan] : tables_) plan.forget_existing();
  }

 private:
  std::map<std::string, TablePlan, std::less<>> tables_;
};

Result<Applied> apply_one(db::Pool& store, db::Connection& c, Prepared& prepared, db::UnsentChanges& queue,
                          ColumnSets& column_sets, const Audit& audit, std::string_view table, std::string_view id,
                          const Json& record, bool lines) {
  if (lines) kLog.err("Applying pull change: table={}, server_id={}", table, id);
  // The device's own tables never take rows from a server.
  if (db::is_infrastructure_table(table))
    return fail(Error::invalid_argument(fmt::format("Tabel {} tidak disinkronkan", table)));

  if (auto hit = db::held_back(c, queue, table, id)) {
    if (!lines) return Applied::Skipped;
    if (hit->by_data_id)
      kLog.err("Skipping pull change: table={}, server_id={}, reason=local record {} has pending sync_queue item",
               table, id, hit->record_id);
    else
      kLog.err("Skipping pull change: table={}, server_id={}, reason=record has pending sync_queue item (status={})",
               table, id, hit->status);
    return Applied::Skipped;
  }

  if (!record.is_object()) return fail(Error::not_an_object());
  TablePlan& plan = column_sets.of(store, table);
  if (plan.empty()) {
    // Counted as a failure it would hold `last_sync_at` back for good: no pull could ever apply it.
    if (db::table_traits(table).online_only) {
      if (lines) kLog.err("Not kept locally (online only): table={}, server_id={}", table, id);
      return Applied::NotKept;
    }
    return fail(Error::local_store(fmt::format("Tabel {} tidak ada di database lokal", table)));
  }
  const Json id_value(std::string{id});

  // One pass over the record: each key to the local column it names (camelCase to snake_case
  // for every table, also those the exchange mapping leaves alone), the last of equals winning;
  // keys without a local column are left out. Booleans bind as 1 and 0 either way.
  bool tombstone = false;
  std::vector<const Json*> value(plan.size(), nullptr);
  for (const auto& [key, v] : record.items()) {
    const int slot = plan.slot_of(key);
    if (plan.names_deleted_at(key)) tombstone = !v.is_null();
    if (slot != TablePlan::kDropped) value[static_cast<std::size_t>(slot)] = &v;
  }

  if (tombstone) {
    const Json* params[]{&id_value};
    auto r = prepared.run(c, plan.delete_sql(), params);
    if (!r) return std::unexpected(r.error());
    plan.deleted(id_value.get_ref<const std::string&>());
    db::admitted(c, table, id, std::nullopt, true);
    if (lines) kLog.err("Tombstone: removed from local cache: table={}, server_id={}", table, id);
    return Applied::Deleted;
  }

  auto at = [&](int slot) -> const Json*& { return value[static_cast<std::size_t>(slot)]; };
  // A live copy from the server makes a local row live again, also one deleted here.
  if (plan.deleted_at_slot() != TablePlan::kDropped) at(plan.deleted_at_slot()) = &kNull;
  auto set_audit = [&](int slot, const Json& v, bool keep_text) {
    if (slot == TablePlan::kDropped) return;
    if (keep_text && at(slot) && at(slot)->is_string()) return;
    at(slot) = &v;
  };
  set_audit(plan.created_by_slot(), audit.user_id, true);
  set_audit(plan.created_by_nama_slot(), audit.user_nama, true);
  set_audit(plan.updated_by_slot(), audit.user_id, false);
  set_audit(plan.updated_by_nama_slot(), audit.user_nama, false);
  at(plan.id_slot()) = &id_value;

  auto existing = plan.exists(c, id_value.get_ref<const std::string&>());
  if (!existing) return std::unexpected(existing.error());

  std::string present(plan.size(), '\0');
  std::vector<const Json*> params;
  params.reserve(plan.size() + 4);
  if (*existing) {
    // The creation columns keep the local row's values; the three update columns always end up
    // as the local user and the time of this pull.
    for (std::size_t i = 0; i < value.size(); ++i)
      if (value[i] && !plan.kept_by_update(static_cast<int>(i))) {
        present[i] = 1;
        params.push_back(value[i]);
      }
    params.push_back(&audit.user_id);
    params.push_back(&audit.user_nama);
    params.push_back(&audit.now);
    params.push_back(&id_value);
    auto r = prepared.run(c, plan.update_sql(present), params);
    if (!r) return std::unexpected(r.error());
    db::admitted(c, table, id, db::server_version_of(record));
    if (lines) kLog.err("Updated: table={}, server_id={}", table, id);
    return Applied::Updated;
  }

  // A creation or update time the record carries wins over the time of the pull.
  for (int stamp : {plan.created_at_slot(), plan.updated_at_slot()})
    if (!at(stamp)) at(stamp) = &audit.now;
  for (std::size_t i = 0; i < value.size(); ++i)
    if (value[i]) {
      present[i] = 1;
      params.push_back(value[i]);
    }
  auto r = prepared.run(c, plan.insert_sql(present), params);
  if (!r) return std::unexpected(r.error());
  plan.inserted(id_value.get_ref<const std::string&>());
  db::admitted(c, table, id, db::server_version_of(record));
  if (lines) kLog.err("Inserted: table={}, server_id={}", table, id);
  return Applied::Inserted;
}

// A change as the pull reads it; absent or mistyped members count as absent.
struct ChangeView {
  std::string table;
  std::string operation;
  std::string id;
  Json data;
};

ChangeView read_change(Json& change) {
  ChangeView v;
  v.table = text_member(change, "table");
  v.operation = text_member(change, "operation");
  v.data = change.is_object() && change.contains("data") ? std::move(change["data"]) : Json::object();
  v.id = text_member(change, "serverId");
  if (v.id.empty() && !(change.is_object() && change.contains("serverId") && change["serverId"].is_string()))
    v.id = text_member(v.data, "id");
  return v;
}

bool in_transaction(db::Connection& c) { return sqlite3_get_autocommit(c.raw()) == 0; }

using Outcome = Result<Applied>;

Outcome guarded_apply(db::Pool& store, db::Connection& c, Prepared& prepared, db::UnsentChanges& queue,
                      ColumnSets& columns, const Audit& audit, const ChangeView& v, bool lines) {
  try {
    return apply_one(store, c, prepared, queue, columns, audit, v.table, v.id, v.data, lines);
  } catch (const std::exception& e) {
    return fail(Error::internal(fmt::format("Internal error: {}", e.what())));
  }
}

bool is_tombstone_change(const Json& change) {
  if (!change.is_object()) return false;
  if (auto d = change.find("data"); d != change.end() && d->is_object())
    if (non_null_member(*d, "deletedAt") || non_null_member(*d, "deleted_at")) return true;
  auto op = change.find("operation");
  return op != change.end() && op->is_string() && op->get_ref<const std::string&>() == "delete";
}

// Inside the batch's transaction: which of its records exist, one look-up per table and a few
// hundred ids, instead of one read per change. A table whose look-up fails is read per change.
void look_up_existing(db::Pool& store, db::Connection& c, ColumnSets& columns, const std::vector<ChangeView>& views) {
  std::map<std::string_view, std::vector<const std::string*>> ids;
  for (const auto& v : views)
    if (!v.table.empty() && !v.id.empty() && !db::is_infrastructure_table(v.table)) ids[v.table].push_back(&v.id);
  for (const auto& [table, list] : ids) {
    TablePlan& plan = columns.of(store, table);
    if (plan.empty()) continue;
    if (auto r = plan.look_up(c, list); !r) plan.forget_existing();
  }
}

}  // namespace

void sort_tombstones_first(std::vector<Json>& changes) {
  std::stable_partition(changes.begin(), changes.end(), [](const Json& c) { return is_tombstone_change(c); });
}

Result<Applied> apply_pull_change(db::Pool& store, std::string_view table, std::string_view id, const Json& record) {
  const Audit audit = read_audit(store);
  return db::with_connection(store, [&](db::Connection& c) -> Result<Applied> {
    db::UnsentChanges queue;
    ColumnSets columns;
    Prepared prepared;
    return apply_one(store, c, prepared, queue, columns, audit, table, id, record, true);
  });
}

ApplyCounts apply_pulled_changes(db::Pool& store, std::vector<Json> changes, bool verbose,
                                 const std::set<db::RecordKey>* watched) {
  sort_tombstones_first(changes);
  ApplyCounts counts;

  // Column look-ups use a connection of their own; made before any batch holds the write lock.
  ColumnSets columns;
  {
    std::set<std::string, std::less<>> tables;
    for (const auto& change : changes)
      if (auto t = text_member(change, "table"); !t.empty()) tables.insert(std::move(t));
    for (const auto& t : tables) (void)columns.of(store, t);
  }

  auto lease = store.acquire();
  Prepared prepared;  // after the lease: finalized before the connection goes back
  const Audit audit = read_audit(store);
  db::UnsentChanges queue;
  // Changes seen so far in this pull: only the first few get lines of their own, and only the
  // first failures a line of theirs.
  std::size_t seen = 0, failures_logged = 0;

  auto fail_line = [](ApplyCounts& into, std::string line) {
    ++into.failed;
    if (into.failure_lines.size() < kFailureLines) into.failure_lines.push_back(std::move(line));
  };
  // One change with its lines; its result goes into `into`.
  auto apply_logged = [&](const ChangeView& v, ApplyCounts& into, bool in_batch) -> bool {
    const bool lines = seen++ < kChangeLines;
    if (v.table.empty() || v.id.empty()) {
      if (verbose && lines) kLog.err("Skipping invalid change: table={}, server_id={}", v.table, v.id);
      fail_line(into, fmt::format("{} {} ({}) → invalid change (table/id kosong)", v.table, v.id, v.operation));
      return true;
    }
    if (verbose && lines) kLog.err("Applying change: table={}, operation={}, server_id={}", v.table, v.operation, v.id);
    Outcome out = lease ? guarded_apply(store, **lease, prepared, queue, columns, audit, v, lines)
                        : Outcome(std::unexpected(lease.error()));
    // A failed statement undoes only itself, unless SQLite gave up the whole transaction (disk
    // full, I/O error): then the batch so far is lost and is applied again without one.
    if (in_batch && !out && !in_transaction(**lease)) return false;
    if (out) {
      ++into.succeeded;
      if (*out == Applied::Skipped) ++into.skipped;
      else if (watched && watched->contains(db::RecordKey{v.table, v.id})) into.watched.insert({v.table, v.id});
      if (verbose && lines) kLog.err("Successfully applied: table={}, server_id={}", v.table, v.id);
    } else {
      if (failures_logged++ < kFailureLines)
        kLog.err("Failed to apply: table={}, server_id={}, error={}", v.table, v.id, out.error());
      fail_line(into, fmt::format("{} {} ({}) → {}", v.table, v.id, v.operation, out.error()));
    }
    return true;
  };
  auto merge = [&](ApplyCounts& part) {
    counts.succeeded += part.succeeded;
    counts.failed += part.failed;
    counts.skipped += part.skipped;
    for (auto& line : part.failure_lines)
      if (counts.failure_lines.size() < kFailureLines) counts.failure_lines.push_back(std::move(line));
    counts.watched.merge(part.watched);
  };

  // Batch by batch: a batch's views are made from the answer, applied, and the answer's part of
  // them let go, so the work beside the answer is bounded by one batch.
  std::vector<ChangeView> views;
  for (std::size_t start = 0; start < changes.size(); start += kBatchSize) {
    const std::size_t end = std::min(changes.size(), start + kBatchSize);
    views.clear();
    for (std::size_t i = start; i < end; ++i) views.push_back(read_change(changes[i]));
    for (std::size_t i = start; i < end; ++i) changes[i] = Json();
    ApplyCounts part;
    const std::size_t seen_before = seen, logged_before = failures_logged;
    queue.clear();
    const bool batched = lease && (*lease)->execute("BEGIN IMMEDIATE", {});
    if (batched) look_up_existing(store, **lease, columns, views);
    bool lost = false;
    for (std::size_t i = 0; i < views.size() && !lost; ++i) {
      if (!batched) queue.clear();
      lost = !apply_logged(views[i], part, batched);
    }
    if (batched && !lost) {
      if (auto done = (*lease)->execute("COMMIT", {}); !done) lost = true;
    }
    columns.forget_existing();
    if (lost) {
      kLog.err("Batch transaction lost - applying its changes one by one");
      if (in_transaction(**lease)) (void)(*lease)->execute("ROLLBACK", {});
      part = {};
      seen = seen_before;
      failures_logged = logged_before;
      for (const auto& v : views) {
        queue.clear();  // without a transaction the queue may change between two changes
        (void)apply_logged(v, part, false);
      }
    }
    merge(part);
  }
  if (seen > kChangeLines) kLog.err("{} more changes applied without lines of their own", seen - kChangeLines);
  return counts;
}

bool save_last_sync_at(db::Pool& store, std::string_view stamp) {
  const Audit a = read_audit(store);
  auto r = db::db_execute_helper(
      store,
      "INSERT INTO settings (key, value, created_by, created_by_nama, updated_by, updated_by_nama, updated_at) "
      "VALUES ('last_sync_at', ?, ?, ?, ?, ?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
      "updated_at = excluded.updated_at, updated_by = excluded.updated_by, updated_by_nama = excluded.updated_by_nama",
      {Json(std::string(stamp)), Json(a.user_id), Json(a.user_nama), Json(a.user_id), Json(a.user_nama), Json(a.now)});
  if (!r) {
    kLog.err("Warning: failed to save last_sync_at: {}", r.error());
    return false;
  }
  kLog.err("Updated last_sync_at to: {}", stamp);
  return true;
}

}  // namespace cvv::sync
