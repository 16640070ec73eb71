// What the store knows about each local table, in one place: reads, saves, the queue and the
// schema step ask here instead of comparing table names. A new table is one entry in tables.cpp.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace cvv::db {

// The device's own tables: never replaced, refreshed or queued from server data, and never
// written through the raw SQL commands.
inline constexpr std::array<std::string_view, 6> kInfrastructureTables{
    "sync_queue", "sync_metadata", "sync_records", "sync_conflicts", "settings", "errors"};

// The `settings` keys of the signed-in session: a logout removes exactly these.
inline constexpr std::array<std::string_view, 4> kSessionKeys{"access_token", "refresh_token", "current_user_id",
                                                              "current_username"};
// Keys of the offline login (kept over a logout so the next offline login works).
inline constexpr std::string_view kOfflineKeyPrefix = "offline_";

enum class TableKind { Business, Infrastructure };

// Related rows a local read attaches to every row, as the server sends them along.
enum Related : unsigned {
  kSupplierIncentives = 1u << 0,  // `supplierDefaultInsentif`
  kNotaSupplier = 1u << 1,        // `supplier`
  kNotaApprovals = 1u << 2,       // `approvals`
  kMillNames = 1u << 3,           // `millNama`, `millKode`
  kNotaPayments = 1u << 4,        // `pembayaran`
};

// Adaptations a save makes to a record of the table (the functions are in table_rules.cpp).
enum SaveAdapt : unsigned {
  kLiftNotaSupplier = 1u << 0,   // a supplier named only in an embedded object
  kNotaPhoto = 1u << 1,          // a photo that is not a path clears the stored one
  kMillCompany = 1u << 2,        // the company name is not kept; the company is looked up
  kReflasPriceColumn = 1u << 3,  // widens an older local table first
  kBeritaAcaraLists = 1u << 4,   // lists dropped, embedded objects kept as text
  kHistoryCategory = 1u << 5,    // a server row's unknown category becomes none (server reads)
};

// When the fixed column list of a table is applied inside the upsert.
enum class KeepAt { AfterMapping, AfterId };

// How a queued change of the table reaches the server.
enum class PushRoute {
  Generic,         // one change in a POST to "/sync/push"
  MasterPrice,     // POST or DELETE on the table's own master-data path
  BulkDeliveries,  // photos uploaded, then the whole entry posted to "/reflas/bulk"
};

struct TableTraits {
  std::string_view name;
  TableKind kind = TableKind::Business;
  bool online_only = false;  // never cached and never read locally
  bool mapped = false;       // records exchanged in camelCase, stored in snake_case
  bool server_copy = false;  // after an online save the server's answer is stored
  std::string_view conflict_key = "id";
  std::string_view read_condition;  // added to the live-row condition of a local read
  // The day a row holds (prices): a local list read keeps the days from `tanggalFrom` to
  // `tanggalTo` and lists the newest day first, so the first row is the day's price.
  std::string_view date_column;
  unsigned related = 0;
  unsigned adapt = 0;
  std::span<const std::string_view> kept_columns;  // empty: every column of the local table
  KeepAt kept_at = KeepAt::AfterMapping;
  PushRoute push_route = PushRoute::Generic;
  std::string_view push_path;  // the dedicated route's REST path
  // The column through which rows of other tables point at a row of this one ("nota_id"), so
  // that a new id from the server reaches them too; empty: nothing points here.
  std::string_view reference_column;
  bool queue_only = false;  // a kind of queued change with no local table of its own
  // Whether the raw SQL writes may change its rows: never the cached money (capital, its
  // history and categories, payments, credits, invoices), nor the users and rights the
  // offline screens show.
  bool raw_write = false;
  // The right a read of its records needs, also of the copy kept here; empty: any signed-in user.
  std::string_view read_right;

  bool infrastructure() const { return kind == TableKind::Infrastructure; }
  // Whether local changes are queued for the server.
  bool synchronised() const { return kind == TableKind::Business; }
};

// The traits of a table by its exact name; an unknown name gets plain business traits.
const TableTraits& table_traits(std::string_view table);
// Every known table.
std::span<const TableTraits> all_table_traits();

// Whether a table is one of the device's own (or SQLite's), compared as SQLite compares table
// names: without regard to ASCII case.
bool is_infrastructure_table(std::string_view table);

// Whether the raw SQL writes may change the table (compared as SQLite compares names).
bool is_raw_writable(std::string_view table);

// Keys of the session and the offline login: never shown through the raw SQL commands and never
// overwritten by rows from the server.
bool is_session_key(std::string_view key);

}  // namespace cvv::db
