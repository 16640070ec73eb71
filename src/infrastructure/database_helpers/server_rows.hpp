// The one gate every copy of a server record passes on its way into a local table (the pull,
// the pre-warm, the list and record reads, the answers of online saves): a record with a local
// change still waiting to be sent (pending, failed or syncing, named by its record id or by the
// id inside the queued data) is not written over, and the device notes that it must fetch it
// again once the change is gone. A record that passes leaves the server's `updatedAt` as the
// version this device last saw of it; a queued change of the record carries that version to the
// server, which refuses it as a conflict when its copy changed since.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::db {

// The device's notes on server records: `sync_records` (table_name, record_id,
// server_updated_at, refetch).
inline constexpr std::string_view kServerRecordsTable = "sync_records";

// The unsent changes of the tables asked about, read once per table. Inside one write
// transaction nothing else can add to the queue, so the view stays exact for it.
class UnsentChanges {
 public:
  struct Hit {
    std::string record_id;  // of the queue row
    std::string status;
    bool by_data_id = false;  // named only by the id inside its data
  };
  std::optional<Hit> find(Connection& c, std::string_view table, std::string_view id);
  void clear() { tables_.clear(); }

 private:
  struct Table {
    std::map<std::string, std::string, std::less<>> status_by_record;
    std::map<std::string, std::string, std::less<>> record_by_data_id;
  };
  std::map<std::string, Table, std::less<>> tables_;
};

// The server's version of a record as the record itself carries it (`updatedAt`, else
// `updated_at`); nothing when it has none.
std::optional<std::string> server_version_of(const json::Json& record);

// Nothing when the server's copy may be written (the caller writes it, then calls `admitted`);
// else the queued change that holds it back, and the record is noted for a fetch by id.
std::optional<UnsentChanges::Hit> held_back(Connection& c, UnsentChanges& unsent, std::string_view table,
                                            std::string_view id);
// Whether a change of the record waits to be sent. A later change of it then waits behind it,
// also online, so the server gets a record's changes in the order they were made.
bool has_unsent_change(Pool& store, std::string_view table, std::string_view id);

// Before a full list from the server replaces a table's live rows: removes every live row but
// those with a queued change (by record id or by the id inside the queued data).
Result<void> drop_replaceable_rows(Connection& c, std::string_view table);

// After the copy is written (or, for a tombstone, removed): the version this device now holds.
void admitted(Connection& c, std::string_view table, std::string_view id, const std::optional<std::string>& version,
              bool removed = false);

// The server answered that it has no such record (404) or that it was deleted (410): the local
// copy is marked deleted and its version forgotten. A record with a queued change keeps its
// copy; the push then hears the server's answer.
void gone_on_server(Pool& store, std::string_view table, std::string_view id);

// The version a write of the record is made from: `baseUpdatedAt`, the record's `updatedAt` as
// the screen read it, unless that is the local copy's own stamp (the screen read the local
// copy); else the server's version this device last saw of it; nothing for a record the device
// never saw on the server.
std::optional<std::string> base_version(Pool& store, std::string_view table, std::string_view id,
                                        const json::Json& record);

// The version a queued change of the record is based on.
std::optional<std::string> seen_version(Connection& c, std::string_view table, std::string_view id);
// The server's version after it applied this device's own change.
void note_own_version(Connection& c, std::string_view table, std::string_view id, const std::string& version);
// Marks a record to be fetched again by id (its local copy may differ from the server's).
void mark_refetch(Connection& c, std::string_view table, std::string_view id);

struct RecordKey {
  std::string table;
  std::string id;
  auto operator<=>(const RecordKey&) const = default;
};
// Records marked for a fetch whose changes are all gone, at most `limit`.
Result<std::vector<RecordKey>> refetch_due(Pool& store, std::size_t limit);
// Those of them the pull applied: the mark goes.
void refetched(Pool& store, const std::set<RecordKey>& keys);

// A new id for a record: its notes follow it.
Result<void> rename_server_record(Connection& c, std::string_view table, std::string_view old_id,
                                  std::string_view new_id);

}  // namespace cvv::db
