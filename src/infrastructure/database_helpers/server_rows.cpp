/*
 * Keeps server copies and unsent local changes from overwriting each other, using two tables:
 * `sync_queue` for the changes and `sync_records` for the last seen version and a refetch mark. A
 * writer asks `held_back` first; a hit means the row must stay as it is and gets marked, no hit
 * means the caller writes and then calls `admitted`, which renews the version and clears the mark.
 * Marked records come out of `refetch_due` once the queue no longer names them, and `refetched`
 * clears their marks. Functions that merely take notes log a failure and go on; those returning a
 * Result pass it to the caller.
 */
#include "infrastructure/database_helpers/server_rows.hpp"

#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

#include <algorithm>

namespace cvv::db {

namespace {

using json::Json;

constexpr log::Logger kRowsLog{"SYNC-SERVICE"};

// A version longer than this is no time stamp; it is not kept.
constexpr std::size_t kMaxVersionLength = 64;

// An absent key, a null and a non-text value all read as an empty string, so callers test only for
// empty.
std::string row_text(const Json& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The first question about a table loads its unsent queue rows into two maps, one by record id and
// one by the id inside the data; later questions are answered from memory. Changes queued after
// that stay unseen until `clear()`.
std::optional<UnsentChanges::Hit> UnsentChanges::find(Connection& c, std::string_view table, std::string_view id) {
  auto it = tables_.find(table);
  if (it == tables_.end()) {
    Table t;
    // A query error counts as no queued change, as the Part's single checks have it.
    auto rows = c.select(
        "SELECT record_id, status, data FROM sync_queue WHERE table_name = ? AND status IN ('pending', 'failed', "
        "'syncing') ORDER BY id",
        {Json(std::string(table))});
    if (rows)
      for (const auto& row : *rows) {
        // Both branches yield a temporary whose life the reference extends. A row without a text
        // record id can still be found by the id inside its data, and is then reported as
        // "unknown".
        const Json& rid = row.contains("record_id") ? row["record_id"] : Json();
        const std::string record = rid.is_string() ? rid.get<std::string>() : "unknown";
        if (rid.is_string()) {
          const std::string status = row_text(row, "status");
          // `emplace` keeps the entry already there, and rows come in queue id order, so the
          // earliest change gives the status: "failed" followed by "pending" for one record stays
          // "failed".
          t.status_by_record.emplace(record, status.empty() ? "unknown" : status);
        }
        const std::string data = row_text(row, "data");
        if (data.empty()) continue;
        auto parsed = json::parse(data);
        if (!parsed || !parsed->value.is_object()) continue;
        auto inner = parsed->value.find("id");
        if (inner != parsed->value.end() && inner->is_string())
          t.record_by_data_id.emplace(inner->get<std::string>(), record);
      }
    it = tables_.emplace(std::string(table), std::move(t)).first;
  }
  // The record id wins over the id inside the data. For a pending row with record id "A" and data
  // id "B", asking for "A" gives {A, pending, false} and asking for "B" gives {A, "", true}.
  if (auto q = it->second.status_by_record.find(id); q != it->second.status_by_record.end())
    return Hit{std::string(id), q->second, false};
  if (auto q = it->second.record_by_data_id.find(id); q != it->second.record_by_data_id.end())
    return Hit{q->second, "", true};
  return std::nullopt;
}

// An empty or over-long `updatedAt` does not end the search; `updated_at` is tried next. Text of
// 64 characters is still accepted, 65 is not.
std::optional<std::string> server_version_of(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  for (const char* key : {"updatedAt", "updated_at"}) {
    auto it = record.find(key);
    if (it != record.end() && it->is_string() && !it->get_ref<const std::string&>().empty() &&
        it->get_ref<const std::string&>().size() <= kMaxVersionLength)
      return it->get<std::string>();
  }
  return std::nullopt;
}

void mark_refetch(Connection& c, std::string_view table, std::string_view id) {
  // Only a record this device keeps a copy of can be fetched again: a kind of queued change
  // without a local table (a bulk entry) has none.
  if (is_infrastructure_table(table) || id.empty() || table_traits(table).queue_only || !local_table_exists(c, table))
    return;
  // On an existing row only the mark changes. The stored version must survive, because the waiting
  // change is still based on it.
  auto r = c.execute(
      "INSERT INTO sync_records (table_name, record_id, refetch) VALUES (?, ?, 1) ON CONFLICT(table_name, record_id) "
      "DO UPDATE SET refetch = 1",
      {Json(std::string(table)), Json(std::string(id))});
  if (!r) kRowsLog.err("⚠️ Could not note {} {} for a fetch by id: {}", table, id, r.error());
}

std::optional<UnsentChanges::Hit> held_back(Connection& c, UnsentChanges& unsent, std::string_view table,
                                            std::string_view id) {
  if (id.empty()) return std::nullopt;
  auto hit = unsent.find(c, table, id);
  if (hit) mark_refetch(c, table, id);
  return hit;
}

// A removed record, or one without a version, loses its whole row, mark included. Keeping the row
// would let `seen_version` return a version that no longer belongs to the local copy.
void admitted(Connection& c, std::string_view table, std::string_view id, const std::optional<std::string>& version,
              bool removed) {
  if (id.empty() || is_infrastructure_table(table)) return;
  Result<std::uint64_t> r;
  if (removed || !version)
    r = c.execute("DELETE FROM sync_records WHERE table_name = ? AND record_id = ?",
                  {Json(std::string(table)), Json(std::string(id))});
  else
    r = c.execute(
        "INSERT INTO sync_records (table_name, record_id, server_updated_at, refetch) VALUES (?, ?, ?, 0) "
        "ON CONFLICT(table_name, record_id) DO UPDATE SET server_updated_at = excluded.server_updated_at, refetch = 0",
        {Json(std::string(table)), Json(std::string(id)), Json(*version)});
  if (!r) kRowsLog.err("⚠️ Could not note the server's version of {} {}: {}", table, id, r.error());
}

// Builds a new view for each call, so the answer reflects the queue as it is now. A connection
// error reads as false.
bool has_unsent_change(Pool& store, std::string_view table, std::string_view id) {
  auto hit = with_connection(store, [&](Connection& c) -> Result<bool> {
    UnsentChanges unsent;
    return unsent.find(c, table, id).has_value();
  });
  return hit && *hit;
}

Result<void> drop_replaceable_rows(Connection& c, std::string_view table) {
  if (is_infrastructure_table(table) || !local_table_exists(c, table)) return {};
  // In SQL, `NOT IN` over a list holding NULL is never true, so one queued change without an id in
  // its data would keep the whole table; `inner_id IS NOT NULL` prevents that. The CASE keeps
  // json_extract away from malformed text, on which it raises an error. Rows already marked
  // deleted are not touched.
  auto r = c.execute("DELETE FROM " + quote_identifier(table) +
                         " WHERE deleted_at IS NULL AND id NOT IN (SELECT record_id FROM sync_queue WHERE table_name "
                         "= ?1 AND status IN ('pending', 'failed', 'syncing')) AND id NOT IN (SELECT CASE WHEN "
                         "json_valid(data) THEN json_extract(data, '$.id') END AS inner_id FROM sync_queue WHERE "
                         "table_name = ?1 AND status IN ('pending', 'failed', 'syncing') AND inner_id IS NOT NULL)",
                     {Json(std::string(table))});
  if (!r) return std::unexpected(r.error());
  return {};
}

// Empty also when the row exists only because `mark_refetch` made it, since that insert sets no
// version.
std::optional<std::string> seen_version(Connection& c, std::string_view table, std::string_view id) {
  auto rows = c.select("SELECT server_updated_at FROM sync_records WHERE table_name = ? AND record_id = ?",
                       {Json(std::string(table)), Json(std::string(id))});
  if (!rows || rows->empty()) return std::nullopt;
  const std::string v = row_text(rows->front(), "server_updated_at");
  if (v.empty()) return std::nullopt;
  return v;
}

// Unlike `admitted`, the conflict branch leaves `refetch` alone: learning the version of an own
// change does not replace the local copy, so a fetch that is due stays due.
void note_own_version(Connection& c, std::string_view table, std::string_view id, const std::string& version) {
  if (id.empty() || version.empty() || version.size() > kMaxVersionLength || is_infrastructure_table(table)) return;
  auto r = c.execute(
      "INSERT INTO sync_records (table_name, record_id, server_updated_at, refetch) VALUES (?, ?, ?, 0) "
      "ON CONFLICT(table_name, record_id) DO UPDATE SET server_updated_at = excluded.server_updated_at",
      {Json(std::string(table)), Json(std::string(id)), Json(version)});
  if (!r) kRowsLog.err("⚠️ Could not note the server's version of {} {}: {}", table, id, r.error());
}

void gone_on_server(Pool& store, std::string_view table, std::string_view id) {
  if (id.empty() || is_infrastructure_table(table) || table_traits(table).online_only) return;
  // The queue check and the marking share one transaction, so both act on the same state of the
  // queue.
  auto r = with_transaction(store, [&](Connection& c) -> Result<void> {
    if (!local_table_exists(c, table)) return {};
    UnsentChanges unsent;
    if (unsent.find(c, table, id)) return {};
    const auto columns = local_table_columns(c, table);
    // A table without this column keeps its row; only the notes are dropped. Where it exists, the
    // `deleted_at IS NULL` condition preserves the time of an earlier deletion.
    if (std::find(columns.begin(), columns.end(), "deleted_at") != columns.end()) {
      auto marked =
          c.execute("UPDATE " + quote_identifier(table) + " SET deleted_at = ? WHERE id = ? AND deleted_at IS NULL",
                    {Json(time::rfc3339(clock().now())), Json(std::string(id))});
      if (!marked) return std::unexpected(marked.error());
    }
    // Also removes a refetch mark, so `refetch_due` does not keep asking for a record the server
    // no longer has.
    admitted(c, table, id, std::nullopt, true);
    return {};
  });
  if (!r) kRowsLog.err("⚠️ Could not mark {} {} deleted: {}", table, id, r.error());
  else kRowsLog.err("{} {} is gone on the server: local copy marked deleted", table, id);
}

std::optional<std::string> base_version(Pool& store, std::string_view table, std::string_view id,
                                        const json::Json& record) {
  std::optional<std::string> as_read;
  if (auto it = record.is_object() ? record.find("baseUpdatedAt") : record.end();
      record.is_object() && it != record.end() && it->is_string() && !it->get_ref<const std::string&>().empty() &&
      it->get_ref<const std::string&>().size() <= kMaxVersionLength)
    as_read = it->get<std::string>();
  auto known = with_connection(store, [&](Connection& c) -> Result<std::pair<std::string, std::optional<std::string>>> {
    // Stays empty when the table or the row does not exist; a given `baseUpdatedAt` then differs
    // from it and is used.
    std::string local_stamp;
    if (local_table_exists(c, table)) {
      auto rows =
          c.select("SELECT updated_at FROM " + quote_identifier(table) + " WHERE id = ?", {Json(std::string(id))});
      if (rows && !rows->empty()) local_stamp = row_text(rows->front(), "updated_at");
    }
    return std::pair{local_stamp, seen_version(c, table, id)};
  });
  if (!known) return as_read;
  const auto& [local_stamp, seen] = *known;
  // With a local stamp of "T1", a `baseUpdatedAt` of "T2" is returned as it is, while "T1" leads
  // to the version noted in `sync_records`, because a local stamp need not be one the server gave.
  if (as_read && *as_read != local_stamp) return as_read;
  return seen;
}

// Records still named in the queue, by either id, are excluded inside the query, so they do not
// use up the limit and crowd out records that are ready.
Result<std::vector<RecordKey>> refetch_due(Pool& store, std::size_t limit) {
  auto rows = db_select_helper(
      store,
      "SELECT r.table_name, r.record_id FROM sync_records r WHERE r.refetch = 1 AND NOT EXISTS (SELECT 1 FROM "
      "sync_queue q WHERE q.table_name = r.table_name AND q.status IN ('pending', 'failed', 'syncing') AND "
      "(q.record_id = r.record_id OR CASE WHEN json_valid(q.data) THEN json_extract(q.data, '$.id') END = "
      "r.record_id)) ORDER BY r.table_name, r.record_id LIMIT ?",
      {Json(static_cast<std::int64_t>(limit))});
  if (!rows) return std::unexpected(rows.error());
  std::vector<RecordKey> out;
  for (const auto& r : *rows) out.push_back({row_text(r, "table_name"), row_text(r, "record_id")});
  return out;
}

void refetched(Pool& store, const std::set<RecordKey>& keys) {
  for (const auto& k : keys) {
    // Each key is cleared by its own statement; one that fails keeps its mark and is offered by
    // `refetch_due` again.
    auto r = db_execute_helper(store, "UPDATE sync_records SET refetch = 0 WHERE table_name = ? AND record_id = ?",
                               {Json(k.table), Json(k.id)});
    if (!r) kRowsLog.err("⚠️ Could not clear the fetch mark of {} {}: {}", k.table, k.id, r.error());
  }
}

Result<void> rename_server_record(Connection& c, std::string_view table, std::string_view old_id,
                                  std::string_view new_id) {
  // Table name and record id are unique together. When the new id already has notes, OR REPLACE
  // deletes them and the old id's notes take their place instead of the update failing. Having no
  // notes to move counts as success.
  auto r = c.execute("UPDATE OR REPLACE sync_records SET record_id = ? WHERE table_name = ? AND record_id = ?",
                     {Json(std::string(new_id)), Json(std::string(table)), Json(std::string(old_id))});
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace cvv::db
