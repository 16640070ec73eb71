/*
 * Works on two tables of the local store, the account rows and the link rows that tie them to
 * suppliers, and hands each row change to the sync queue. The commands follow one path: check the
 * store, the ids and the right to change a supplier, then run the writes in a single transaction.
 * The insert, clear and queue helpers take that transaction's connection, so a row and its queue
 * entry belong together. An error from a step is returned out of the lambda and ends the command.
 * Within a transaction the order matters: old primary flags are cleared before a new one is set,
 * and a row is queued after it is written.
 */
#include "application/master_data/supplier_bank.hpp"

#include "application/master_data/queries.hpp"
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/server_link.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/uuid.hpp"

#include <fmt/format.h>

namespace cvv::application::master_data {

namespace {

// Names suppliers and accounts by id only: never the bank details.
constexpr log::Logger kLog{"BANK-ACCOUNT"};

// Bank names, numbers and holders of this size are typing accidents, not accounts.
constexpr std::size_t kMaxDetailBytes = 256;

using Tx = Result<void>;

// An empty id and one over the byte limit give the same error, with the caller's label naming the
// field.
Result<void> check_id(const std::string& id, const char* what) {
  if (id.empty() || id.size() > online::kMaxIdBytes) return fail(Error::field_required(what));
  return {};
}

// Changing a supplier's accounts is changing the supplier.
Result<void> may_change(Services& services) {
  // An empty optional means the right is there; a value is the refusal itself, passed on as it is.
  if (auto refused = online::missing_right(services, services.server(), permissions::kSupplierUpdate))
    return fail(std::move(*refused));
  return {};
}

// Queues the rows as they now stand, in camelCase, so the server gets the whole record.
Tx queue_rows(db::Connection& c, std::string_view table, std::string_view operation, std::string_view where,
              const db::Params& params) {
  // Table and condition go straight into the SQL text, so callers must pass fixed strings from the
  // code and put values in params. The read uses the caller's connection and therefore sees the
  // write made just before it in the same transaction.
  auto rows = db::db_select_helper(c, fmt::format("SELECT * FROM \"{}\" WHERE {}", table, where), params, table);
  if (!rows) return std::unexpected(std::move(rows.error()));
  for (auto& row : *rows) {
    // A queue entry needs the record id as text; a row without one is skipped and is not an error.
    auto id = row.find("id");
    if (id == row.end() || !id->is_string()) continue;
    // The id is copied before the field names of the row are rewritten in place.
    const std::string record_id = id->get<std::string>();
    db::map_field_names_from_db(row, table);
    if (auto q = db::add_to_sync_queue_internal(c, table, operation, record_id, row); !q) return q;
  }
  return {};
}

// The new row is active from the start and its creation and update times are equal. It is read
// back for the queue instead of being built a second time from the arguments, so the entry also
// holds columns this statement does not name.
Tx insert_account(db::Connection& c, const std::string& id, const std::string& bank, const std::string& number,
                  const std::string& holder, const std::string& user, const std::string& name,
                  const std::string& stamp) {
  if (auto r = db::db_execute_helper(c,
                                     "INSERT INTO bank_accounts (id, nama_bank, no_rekening, atas_nama, is_active, "
                                     "created_by, created_by_nama, created_at, updated_at) "
                                     "VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?)",
                                     {id, bank, number, holder, user, name, stamp, stamp});
      !r)
    return std::unexpected(std::move(r.error()));
  return queue_rows(c, "bank_accounts", "INSERT", "id = ?", {id});
}

// Does not look at the supplier's other links: when primary is true, the caller must already have
// made sure that no other link carries the flag. Supplier and account are both plain strings, so
// swapping them would compile.
Tx insert_link(db::Connection& c, const std::string& id, const std::string& supplier, const std::string& account,
               bool primary, const std::string& user, const std::string& name, const std::string& stamp) {
  if (auto r = db::db_execute_helper(c,
                                     "INSERT INTO supplier_bank_accounts (id, supplier_id, bank_account_id, "
                                     "is_primary, is_active, created_by, created_by_nama, created_at, updated_at) "
                                     "VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?)",
                                     {id, supplier, account, primary ? 1 : 0, user, name, stamp, stamp});
      !r)
    return std::unexpected(std::move(r.error()));
  return queue_rows(c, "supplier_bank_accounts", "INSERT", "id = ?", {id});
}

// Clears the primary flag on every link of the supplier (removed ones included); the links
// that change are queued.
Tx clear_primary(db::Connection& c, const std::string& supplier, const std::string& stamp) {
  // The ids are collected before the update, because afterwards the condition on is_primary no
  // longer finds these rows. With link A at 1 and link B at 0, only A is selected, changed and
  // queued.
  auto changed = db::db_select_helper(
      c, "SELECT id FROM supplier_bank_accounts WHERE supplier_id = ? AND is_primary <> 0", {supplier});
  if (!changed) return std::unexpected(std::move(changed.error()));
  if (changed->empty()) return {};
  if (auto r = db::db_execute_helper(c,
                                     "UPDATE supplier_bank_accounts SET is_primary = 0, updated_at = ? "
                                     "WHERE supplier_id = ? AND is_primary <> 0",
                                     {stamp, supplier});
      !r)
    return std::unexpected(std::move(r.error()));
  // Queued after the update, so each entry carries the cleared flag and the new update time.
  for (const auto& row : *changed)
    if (auto q = queue_rows(c, "supplier_bank_accounts", "UPDATE", "id = ?", {row["id"]}); !q) return q;
  return {};
}

// Commands take this once per transaction and pass it along, so the rows changed together share
// one time.
std::string now_stamp() { return now_rfc3339(); }

}  // namespace

// Reads the local store only. The inner join drops a link whose account row is missing, and a
// removal mark on either side hides the pair. Inactive links are still listed, with isActive
// telling them apart.
Result<json::Json> supplier_bank_accounts(Services& services, const std::string& supplier_id) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  if (auto ok = check_id(supplier_id, "Supplier ID"); !ok) return fail(std::move(ok.error()));
  // The aliases give the keys in camelCase directly, so the rows need no field name mapping
  // afterwards.
  auto rows =
      db::db_select_helper(*services.store,
                           "SELECT sba.id AS id, sba.supplier_id AS supplierId, sba.bank_account_id AS bankAccountId, "
                           "sba.is_primary AS isPrimary, sba.is_active AS isActive, ba.nama_bank AS namaBank, "
                           "ba.no_rekening AS noRekening, ba.atas_nama AS atasNama "
                           "FROM supplier_bank_accounts sba JOIN bank_accounts ba ON ba.id = sba.bank_account_id "
                           "WHERE sba.supplier_id = ? AND sba.deleted_at IS NULL AND ba.deleted_at IS NULL "
                           "ORDER BY sba.is_primary DESC, ba.nama_bank ASC",
                           {supplier_id});
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

// Creates a new account row on each call, without looking for an existing one with the same
// number, and returns the id of the account, not of the link.
Result<std::string> add_supplier_bank_account(Services& services, const NewBankAccount& a) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const bool primary = a.isPrimary.value_or(false);
  if (auto ok = check_id(a.supplierId, "Supplier ID"); !ok) return fail(std::move(ok.error()));
  // The limit counts bytes, not characters: 256 passes, 257 is refused, and a letter outside ASCII
  // uses more than one.
  if (a.namaBank.size() > kMaxDetailBytes || a.noRekening.size() > kMaxDetailBytes ||
      a.atasNama.size() > kMaxDetailBytes)
    return fail(Error::invalid_argument("Data rekening terlalu panjang"));
  if (auto ok = may_change(services); !ok) return fail(std::move(ok.error()));
  db::Pool& store = *services.store;
  // Both ids are made before the transaction, since the link needs the account's id and the log
  // line and the return value use it afterwards.
  const std::string account = uuid_v4();
  const std::string link = uuid_v4();
  // Nobody signed in: refused before anything is written.
  auto user = db::get_current_user_id(store);
  if (!user) return fail(std::move(user.error()));
  auto name = db::get_current_user_nama(store);
  if (!name) return fail(std::move(name.error()));
  auto done = db::with_transaction(store, [&](db::Connection& c) -> Tx {
    const std::string stamp = now_stamp();
    // Must come before the new link is inserted: clear_primary resets each flagged link of the
    // supplier and would take the flag from the new one too.
    if (primary)
      if (auto r = clear_primary(c, a.supplierId, stamp); !r) return r;
    // The account is written and queued ahead of the link that refers to it.
    if (auto r = insert_account(c, account, a.namaBank, a.noRekening, a.atasNama, *user, *name, stamp); !r) return r;
    return insert_link(c, link, a.supplierId, account, primary, *user, *name, stamp);
  });
  if (!done) {
    kLog.err("❌ Failed to add an account to supplier {}: {}", online::shown(a.supplierId), done.error());
    return fail(std::move(done.error()));
  }
  kLog.err("✅ Account {} added to supplier {}{}", account, online::shown(a.supplierId), primary ? " (primary)" : "");
  return account;
}

namespace {

// What a change of one supplier's link to one account needs before it touches anything.
Result<void> may_change_link(Services& services, const std::string& supplier_id, const std::string& bank_account_id) {
  // Checked first because both callers dereference the store as soon as this succeeds.
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  if (auto ok = check_id(supplier_id, "Supplier ID"); !ok) return fail(std::move(ok.error()));
  if (auto ok = check_id(bank_account_id, "Bank account ID"); !ok) return fail(std::move(ok.error()));
  return may_change(services);
}

}  // namespace

// Moves the primary flag in two steps within one transaction, so a failure in the second step is
// returned from the same transaction that cleared the old flag.
Result<void> set_supplier_primary_bank_account(Services& services, const std::string& supplier_id,
                                               const std::string& bank_account_id) {
  if (auto ok = may_change_link(services, supplier_id, bank_account_id); !ok) return fail(std::move(ok.error()));
  auto done = db::with_transaction(*services.store, [&](db::Connection& c) -> Tx {
    const std::string stamp = now_stamp();
    // Clearing comes first; the other way round it would wipe the flag just set. If the account is
    // already primary, its link is cleared and set again, and goes to the queue twice, first with
    // 0 and then with 1.
    if (auto r = clear_primary(c, supplier_id, stamp); !r) return r;
    const db::Params key{supplier_id, bank_account_id};
    if (auto r = db::db_execute_helper(c,
                                       "UPDATE supplier_bank_accounts SET is_primary = 1, updated_at = ? "
                                       "WHERE supplier_id = ? AND bank_account_id = ?",
                                       {stamp, supplier_id, bank_account_id});
        !r)
      return std::unexpected(std::move(r.error()));
    // Uses the same supplier and account pair as the update, so what is queued is what was just
    // flagged.
    return queue_rows(c, "supplier_bank_accounts", "UPDATE", "supplier_id = ? AND bank_account_id = ?", key);
  });
  if (!done) return fail(std::move(done.error()));
  kLog.err("⭐ Account {} is now the primary account of supplier {}", online::shown(bank_account_id),
           online::shown(supplier_id));
  return {};
}

// Marks rows with a deletion time and does not erase them. The link goes first, then the account
// if nothing live refers to it any more.
Result<void> remove_supplier_bank_account(Services& services, const std::string& supplier_id,
                                          const std::string& bank_account_id) {
  if (auto ok = may_change_link(services, supplier_id, bank_account_id); !ok) return fail(std::move(ok.error()));
  auto done = db::with_transaction(*services.store, [&](db::Connection& c) -> Tx {
    const std::string stamp = now_stamp();
    const db::Params key{supplier_id, bank_account_id};
    // Read before the update, which makes the deleted_at condition false for these rows. If the
    // link was already removed, the list is empty and no link deletion is queued.
    auto links = db::db_select_helper(c,
                                      "SELECT id FROM supplier_bank_accounts WHERE supplier_id = ? AND "
                                      "bank_account_id = ? AND deleted_at IS NULL",
                                      key);
    if (!links) return std::unexpected(std::move(links.error()));
    if (auto r = db::db_execute_helper(c,
                                       "UPDATE supplier_bank_accounts SET deleted_at = ? WHERE supplier_id = ? AND "
                                       "bank_account_id = ? AND deleted_at IS NULL",
                                       {stamp, supplier_id, bank_account_id});
        !r)
      return std::unexpected(std::move(r.error()));
    // A deletion sends just the id and the time, already under camelCase keys, so it bypasses
    // queue_rows. The time equals the one stored in the local row.
    for (const auto& row : *links)
      if (auto q = db::add_to_sync_queue_internal(c, "supplier_bank_accounts", "DELETE", row["id"].get<std::string>(),
                                                  json::Json{{"deletedAt", stamp}, {"id", row["id"]}});
          !q)
        return q;
    // Counts links of any supplier, since an account can be shared, and runs after the removal
    // above so that link no longer counts. With an account linked to S1 and S2, removing it from
    // S1 leaves 1 and the account stays; removing it from S2 then leaves 0 and the account goes
    // too.
    auto left = db::db_select_helper(
        c, "SELECT COUNT(*) AS count FROM supplier_bank_accounts WHERE bank_account_id = ? AND deleted_at IS NULL",
        {bank_account_id});
    if (!left) return std::unexpected(std::move(left.error()));
    if (left->empty() || (*left)[0]["count"] != 0) return {};
    auto gone = db::db_execute_helper(c, "UPDATE bank_accounts SET deleted_at = ? WHERE id = ? AND deleted_at IS NULL",
                                      {stamp, bank_account_id});
    if (!gone) return std::unexpected(std::move(gone.error()));
    // No row changed means the account is missing or already marked deleted, so there is no
    // deletion to queue.
    if (*gone == 0) return {};
    return db::add_to_sync_queue_internal(c, "bank_accounts", "DELETE", bank_account_id,
                                          json::Json{{"deletedAt", stamp}, {"id", bank_account_id}});
  });
  if (!done) return fail(std::move(done.error()));
  kLog.err("🗑️ Account {} removed from supplier {}", online::shown(bank_account_id), online::shown(supplier_id));
  return {};
}

// Can be run again: suppliers that got a link in an earlier run are passed over. The old bank
// columns on the supplier rows are read but not changed. One failing insert ends the whole run
// with an error, not just that supplier's part.
Result<std::string> migrate_supplier_bank_accounts(Services& services) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  if (auto ok = may_change(services); !ok) return fail(std::move(ok.error()));
  int migrated = 0;
  auto done = db::with_transaction(*services.store, [&](db::Connection& c) -> Tx {
    // Unlike adding an account, this does not stop when no current user can be read; the rows are
    // then credited to a fixed system name.
    auto uid = db::get_current_user_id(c);
    const std::string user = uid ? *uid : std::string("system-migration");
    auto uname = db::get_current_user_nama(c);
    const std::string name = uname ? *uname : std::string("System Migration");
    const std::string stamp = now_stamp();
    auto rows = db::db_select_helper(c,
                                     "SELECT id, nama, nama_bank, no_rekening, nama_rekening FROM suppliers WHERE "
                                     "nama_bank IS NOT NULL AND no_rekening IS NOT NULL AND nama_bank != '' AND "
                                     "no_rekening != ''",
                                     {});
    if (!rows) return std::unexpected(std::move(rows.error()));
    for (const auto& row : *rows) {
      // The query rules out null and empty values but not other types, and reading a non-text
      // value as a string would fail.
      if (!row["id"].is_string() || !row["nama_bank"].is_string() || !row["no_rekening"].is_string()) continue;
      const std::string supplier = row["id"].get<std::string>();
      // The holder is the account name if it is text, else the supplier's own name, else N/A. An
      // empty account name still counts as text and is kept.
      std::string holder = "N/A";
      if (row["nama_rekening"].is_string()) holder = row["nama_rekening"].get<std::string>();
      else if (row["nama"].is_string()) holder = row["nama"].get<std::string>();
      // Removed links count here as well, so a supplier whose account was unlinked does not get it
      // back from the old columns on a later run.
      auto has =
          db::db_select_helper(c, "SELECT id FROM supplier_bank_accounts WHERE supplier_id = ? LIMIT 1", {supplier});
      if (!has) return std::unexpected(std::move(has.error()));
      if (!has->empty()) continue;
      const std::string account = uuid_v4();
      if (auto r = insert_account(c, account, row["nama_bank"].get<std::string>(),
                                  row["no_rekening"].get<std::string>(), holder, user, name, stamp);
          !r)
        return r;
      // Primary without calling clear_primary first, because the check above found no link of any
      // kind for this supplier.
      if (auto r = insert_link(c, uuid_v4(), supplier, account, true, user, name, stamp); !r) return r;
      ++migrated;
    }
    return {};
  });
  if (!done) return fail(std::move(done.error()));
  kLog.err("✅ Migrated {} suppliers to accounts", migrated);
  return fmt::format("Successfully migrated {} suppliers to new bank account structure", migrated);
}

}  // namespace cvv::application::master_data
