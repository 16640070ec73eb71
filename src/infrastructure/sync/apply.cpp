#include "infrastructure/sync/apply.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/sql_helpers.hpp"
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
  std::string user_id = "system";
  std::string user_nama = "System";
  std::string now;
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

// The column names of each table, read once per pull (the pull empties the shared cache first).
class ColumnSets {
 public:
  const std::set<std::string>& of(db::Pool& store, std::string_view table) {
    auto it = tables_.find(table);
    if (it == tables_.end()) it = tables_.emplace(std::string(table), db::get_local_columns(store, table)).first;
    return it->second;
  }

  // A record key as the local columns name it (camelCase to snake_case), converted once per
  // pull: the records of one table repeat the same few keys thousands of times.
  const std::string& local_name(std::string_view table, const std::string& key) {
    auto t = names_.find(table);
    if (t == names_.end()) t = names_.emplace(std::string(table), Names{}).first;
    auto& names = t->second;
    auto it = names.find(key);
    if (it == names.end()) it = names.emplace(key, db::camel_to_snake(key)).first;
    return it->second;
  }

 private:
  std::map<std::string, std::set<std::string>, std::less<>> tables_;
  using Names = std::map<std::string, std::string, std::less<>>;
  std::map<std::string, Names, std::less<>> names_;
};

Result<Applied> apply_one(db::Pool& store, db::Connection& c, db::UnsentChanges& queue, ColumnSets& column_sets,
                          const Audit& audit, std::string_view table, std::string_view id, const Json& record,
                          bool lines) {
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
  const std::set<std::string>& columns = column_sets.of(store, table);
  if (columns.empty()) {
    // Counted as a failure it would hold `last_sync_at` back for good: no pull could ever apply it.
    if (db::table_traits(table).online_only) {
      if (lines) kLog.err("Not kept locally (online only): table={}, server_id={}", table, id);
      return Applied::NotKept;
    }
    return fail(Error::local_store(fmt::format("Tabel {} tidak ada di database lokal", table)));
  }
  // Only now, found in the local schema, does the name enter statement text.
  const std::string quoted = db::quote_identifier(table);
  const Json id_value(std::string{id});

  // One pass over the record: keys as the local columns name them (camelCase to snake_case for
  // every table, also those the exchange mapping leaves alone), only the local table's columns
  // kept. Booleans bind as 1 and 0 either way.
  const bool suppliers = table == "suppliers";
  bool tombstone = false;
  Json rec = Json::object();
  for (const auto& [key, value] : record.items()) {
    if (suppliers &&
        (key == "hasKredit" || key == "totalKreditAktif" || key == "has_kredit" || key == "total_kredit_aktif"))
      continue;
    const std::string& local = column_sets.local_name(table, key);
    if (local == "deleted_at") tombstone = !value.is_null();
    if (columns.contains(local)) rec[local] = value;
  }

  if (tombstone) {
    auto r = c.execute(fmt::format("DELETE FROM {} WHERE id = ?", quoted), {id_value});
    if (!r) return std::unexpected(r.error());
    db::admitted(c, table, id, std::nullopt, true);
    if (lines) kLog.err("Tombstone: removed from local cache: table={}, server_id={}", table, id);
    return Applied::Deleted;
  }

  // A live copy from the server makes a local row live again, also one deleted here.
  if (columns.contains("deleted_at")) rec["deleted_at"] = nullptr;

  auto set_audit = [&](const char* column, const std::string& value, bool keep_text) {
    if (!columns.contains(column)) return;
    auto it = rec.find(column);
    if (keep_text && it != rec.end() && it->is_string()) return;
    rec[column] = value;
  };
  set_audit("created_by", audit.user_id, true);
  set_audit("created_by_nama", audit.user_nama, true);
  set_audit("updated_by", audit.user_id, false);
  set_audit("updated_by_nama", audit.user_nama, false);
  rec["id"] = id_value;

  auto existing = c.select(fmt::format("SELECT id FROM {} WHERE id = ?", quoted), {id_value});
  if (!existing) return std::unexpected(existing.error());

  db::Params params;
  params.reserve(rec.size() + 4);
  if (!existing->empty()) {
    // The creation columns keep the local row's values; the three update columns always end up
    // as the local user and the time of this pull.
    std::string assignments;
    for (auto& [key, value] : rec.items()) {
      if (key == "id" || key == "created_at" || key == "created_by" || key == "created_by_nama" ||
          key == "updated_by" || key == "updated_by_nama" || key == "updated_at")
        continue;
      assignments += db::quote_identifier(key) + " = ?, ";
      params.push_back(std::move(value));
    }
    params.emplace_back(audit.user_id);
    params.emplace_back(audit.user_nama);
    params.emplace_back(audit.now);
    params.push_back(id_value);
    auto r = c.execute(fmt::format("UPDATE {} SET {}updated_by = ?, updated_by_nama = ?, updated_at = ? WHERE id = ?",
                                   quoted, assignments),
                       params);
    if (!r) return std::unexpected(r.error());
    db::admitted(c, table, id, db::server_version_of(record));
    if (lines) kLog.err("Updated: table={}, server_id={}", table, id);
    return Applied::Updated;
  }

  // A creation or update time the record carries wins over the time of the pull.
  std::string names, marks;
  for (const char* stamp : {"created_at", "updated_at"}) {
    if (rec.contains(stamp)) continue;
    names += fmt::format("{}, ", stamp);
    marks += "?, ";
    params.emplace_back(audit.now);
  }
  for (auto& [key, value] : rec.items()) {
    names += db::quote_identifier(key) + ", ";
    marks += "?, ";
    params.push_back(std::move(value));
  }
  names.resize(names.size() - 2);
  marks.resize(marks.size() - 2);
  auto r = c.execute(fmt::format("INSERT INTO {} ({}) VALUES ({})", quoted, names, marks), params);
  if (!r) return std::unexpected(r.error());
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

Outcome guarded_apply(db::Pool& store, db::Connection& c, db::UnsentChanges& queue, ColumnSets& columns,
                      const Audit& audit, const ChangeView& v, bool lines) {
  try {
    return apply_one(store, c, queue, columns, audit, v.table, v.id, v.data, lines);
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

}  // namespace

void sort_tombstones_first(std::vector<Json>& changes) {
  std::stable_partition(changes.begin(), changes.end(), [](const Json& c) { return is_tombstone_change(c); });
}

Result<Applied> apply_pull_change(db::Pool& store, std::string_view table, std::string_view id, const Json& record) {
  const Audit audit = read_audit(store);
  return db::with_connection(store, [&](db::Connection& c) -> Result<Applied> {
    db::UnsentChanges queue;
    ColumnSets columns;
    return apply_one(store, c, queue, columns, audit, table, id, record, true);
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
    Outcome out = lease ? guarded_apply(store, **lease, queue, columns, audit, v, lines)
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
    bool lost = false;
    for (std::size_t i = 0; i < views.size() && !lost; ++i) {
      if (!batched) queue.clear();
      lost = !apply_logged(views[i], part, batched);
    }
    if (batched && !lost) {
      if (auto done = (*lease)->execute("COMMIT", {}); !done) lost = true;
    }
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
