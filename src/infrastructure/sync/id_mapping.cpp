/*
 * Swaps a record's local id for the one the server assigned, wherever the local database holds it.
 * rename_record_id runs its updates on a single connection inside one transaction: the row first,
 * then the note kept about the server's record, the rows referring to it through the table's
 * reference column, and last the unsent queue entries. An error at any step is returned out of the
 * transaction, so later steps never build on a half-renamed record.
 */
#include "infrastructure/sync/id_mapping.hpp"

#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"

#include <fmt/format.h>

#include <string>

namespace cvv::sync {

namespace {

using json::Json;

// Queue rows that are still to be sent (completed ones are history).
constexpr const char* kUnsent = "status IN ('pending', 'syncing', 'failed')";

// Children are found by column name, not by declared foreign keys: every table of the schema that
// has a column called `column` is updated, so a new table takes part as soon as it uses that name.
// Returns the total of rows changed.
Result<std::uint64_t> rename_children(db::Connection& c, std::string_view column, const Json& old_id,
                                      const Json& new_id) {
  auto tables = c.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {});
  if (!tables) return std::unexpected(tables.error());
  std::uint64_t changed = 0;
  for (const auto& t : *tables) {
    const std::string name = t["name"];
    if (db::is_infrastructure_table(name)) continue;
    auto cols = db::local_table_columns(c, name);
    if (std::find(cols.begin(), cols.end(), column) == cols.end()) continue;
    // Table and column names cannot be bound as SQL parameters, so they are quoted into the text;
    // the ids are bound.
    auto n = c.execute(fmt::format("UPDATE {} SET {} = ? WHERE {} = ?", db::quote_identifier(name),
                                   db::quote_identifier(column), db::quote_identifier(column)),
                       {new_id, old_id});
    if (!n) return std::unexpected(n.error());
    changed += *n;
  }
  return changed;
}

}  // namespace

Result<RenameCount> rename_record_id(db::Pool& store, std::string_view table, std::string_view old_id,
                                     std::string_view new_id) {
  const auto& traits = db::table_traits(table);
  const Json from(std::string{old_id}), to(std::string{new_id});
  auto r = db::with_transaction(store, [&](db::Connection& c) -> Result<RenameCount> {
    // The name goes into the SQL text below, so it must first be an existing business table.
    if (traits.infrastructure() || !db::local_table_exists(c, table))
      return fail(Error::local_store(fmt::format("Tabel lokal tidak dikenal: {}", table)));
    RenameCount count;
    const std::string t = db::quote_identifier(table);
    // This check must come before the update. It also refuses when both ids are equal and the row
    // exists, so callers sort that case out first, as adopt_server_id does.
    auto taken = c.select(fmt::format("SELECT 1 FROM {} WHERE id = ? LIMIT 1", t), {to});
    if (!taken) return std::unexpected(taken.error());
    if (!taken->empty())
      return fail(Error::refused(fmt::format("Id dari server {} sudah dipakai data lokal lain", new_id)));
    auto own = c.execute(fmt::format("UPDATE {} SET id = ? WHERE id = ?", t), {to, from});
    if (!own) return std::unexpected(own.error());
    // Zero is no error: the queue entries below still take the new id.
    count.rows = *own;
    if (auto notes = db::rename_server_record(c, table, old_id, new_id); !notes) return std::unexpected(notes.error());

    if (!traits.reference_column.empty()) {
      auto children = rename_children(c, traits.reference_column, from, to);
      if (!children) return std::unexpected(children.error());
      count.children = *children;
    }

    // The queued changes of the record itself: its id column and the id inside the record.
    auto queued = c.execute(fmt::format("UPDATE sync_queue SET record_id = ?, data = CASE WHEN json_valid(data) AND "
                                        "json_type(data) = 'object' THEN json_set(data, '$.id', ?) ELSE data END "
                                        "WHERE table_name = ? AND record_id = ? AND {}",
                                        kUnsent),
                            {to, to, Json(std::string(table)), from});
    if (!queued) return std::unexpected(queued.error());
    count.queued = *queued;
    // Queued changes of rows pointing at it, in the exchange form the queue keeps.
    if (!traits.reference_column.empty()) {
      const std::string path = "$." + db::snake_to_camel(traits.reference_column);
      // This is not limited to one table_name, since any table's queued row may refer to the
      // record. Comparing the extracted value with the old id also keeps json_set from adding the
      // key to entries that lack it.
      auto refs = c.execute(fmt::format("UPDATE sync_queue SET data = json_set(data, ?, ?) WHERE {} AND "
                                        "json_valid(data) AND json_type(data) = 'object' AND "
                                        "json_extract(data, ?) = ?",
                                        kUnsent),
                            {Json(path), to, Json(path), from});
      if (!refs) return std::unexpected(refs.error());
      count.queued += *refs;
    }
    return count;
  });
  if (!r) return fail(std::move(r.error()));
  return *r;
}

}  // namespace cvv::sync
