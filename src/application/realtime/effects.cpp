/*
 * Turns a batch of realtime messages into writes to the local SQLite store. Control enters through
 * process_messages, which passes each message to apply; that step touches no table itself, but
 * logs the message and, where a row must change, queues a statement in a shared Batch or adds an
 * id to the list of reconciled berita acara. Batch::run then executes the queued statements in one
 * transaction, and after it cache_berita_acara fetches each listed document and saves it. The
 * order matters: collect first, write second, use the network last.
 */
#include "application/realtime/effects.hpp"

#include "infrastructure/api/client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace cvv::application::realtime {

namespace {

using cvv::realtime::MessageType;
using cvv::realtime::WebSocketMessage;
using json::Json;

constexpr log::Logger kLog{"WebSocket"};

// A statement template with the table it touches and its two log texts. The table name must be the
// one in the SQL, because the check for unsent changes and the version note go by it. The done
// text is logged as it stands, while the failed text is used as a format string and needs its one
// placeholder.
struct Update {
  std::string_view table;
  std::string_view sql;
  std::string_view done;
  std::string_view failed;  // "{}" is the error
};

// The row updates of one batch of messages, run in one transaction: a commit per message would
// cost a disk flush each, and a burst of changes from the server arrives as many messages.
class Batch {
 public:
  // One fixed statement on one record. `version` is the server's time the message carries: the
  // record's own stamp after the change, which the device keeps as the version it has seen.
  void update(const Update& u, std::string id, db::Params params, std::string version) {
    // Only the address of the Update is kept, so it must outlive the batch; the constants below
    // do. The id is passed apart from the parameters, although they also hold it, because the
    // unsent-change check and the version note need it without knowing its place among the
    // placeholders.
    rows_.push_back({&u, std::move(id), std::move(params), std::move(version)});
  }
  bool empty() const { return rows_.empty(); }
  void run(db::Pool& store);

 private:
  struct Row {
    const Update* u;
    std::string id;
    db::Params params;
    std::string version;
  };
  std::vector<Row> rows_;
};

// Runs the queued rows and collects their log lines, printing them only once the transaction has
// ended. A line saying a row was updated is therefore never printed for work that was rolled back.
void Batch::run(db::Pool& store) {
  std::vector<std::string> lines;
  auto r = db::with_transaction(store, [&](db::Connection& c) -> Result<void> {
    db::UnsentChanges unsent;
    // Rows run in arrival order, so when two messages set the status of the same nota, the later
    // one decides what remains.
    for (auto& row : rows_) {
      // A record whose own change waits to be sent keeps it, as the pull leaves it, so the
      // server's echo never overwrites a queued edit; it is fetched again once that is sent.
      if (db::held_back(c, unsent, row.u->table, row.id)) {
        lines.push_back(
            fmt::format("⏸️ {} {} has a local change waiting to be sent - update left for the next sync",
                        row.u->table, row.id));
        continue;
      }
      // A failing statement is noted and the loop goes on; it does not end the transaction, so the
      // other rows of the batch are still written.
      auto done = db::db_execute_helper(c, row.u->sql, row.params);
      if (!done) {
        lines.push_back(fmt::format(fmt::runtime(row.u->failed), done.error()));
        continue;
      }
      // The local copy now holds the server's change at this stamp: a later offline edit of the
      // record is based on that version, not on the one before the change.
      if (*done > 0 && !row.version.empty()) db::note_own_version(c, row.u->table, row.id, row.version);
      lines.push_back(std::string(row.u->done));
    }
    // Success is returned even when single rows failed or were held back, since returning an error
    // here would give up the whole batch.
    return {};
  });
  // When the transaction itself fails, the collected lines no longer hold, so they are dropped and
  // each queued row gets its own failure line with the shared error.
  if (!r) {
    for (const auto& row : rows_) kLog.err(fmt::runtime(row.u->failed), r.error());
    return;
  }
  // The finished line is passed as an argument, not as the format, because an error text or id
  // containing braces would otherwise be read as placeholders.
  for (const auto& l : lines) kLog.err("{}", l);
}

constexpr Update kNotaStatus{"notas", "UPDATE notas SET status = ?, updated_at = ? WHERE id = ?",
                             "Nota status updated successfully in SQLite", "Failed to update nota status: {}"};
constexpr Update kNotaApproved{"notas", "UPDATE notas SET status = ?, updated_at = ? WHERE id = ?",
                               "Nota approved successfully in SQLite", "Failed to update approved nota: {}"};
// The status is fixed in the SQL here, so this statement takes two parameters, the time and the
// id, where the approval takes three.
constexpr Update kNotaRejected{"notas", "UPDATE notas SET status = 'ditolak', updated_at = ? WHERE id = ?",
                               "Nota rejected successfully in SQLite", "Failed to update rejected nota: {}"};
// The paid total is set, not added to, so receiving the same payment message twice leaves the same
// amount.
constexpr Update kNotaPayment{"notas", "UPDATE notas SET total_terbayar = ?, status = ?, updated_at = ? WHERE id = ?",
                              "Nota payment updated successfully in SQLite", "Failed to update nota payment: {}"};
constexpr Update kReflasStatus{"reflas", "UPDATE reflas SET status = ?, updated_at = ? WHERE id = ?",
                               "Reflas status updated successfully in SQLite", "Failed to update reflas status: {}"};
constexpr Update kReflasLocked{"reflas", "UPDATE reflas SET locked_at = ?, locked_by = ?, updated_at = ? WHERE id = ?",
                               "Reflas locked successfully in SQLite", "Failed to lock reflas: {}"};

// Formats ids for a log line: a and b give ["a", "b"], and an empty list gives []. The size is
// above 1 once an item follows the opening bracket, which is what puts the comma before the second
// item and later ones. Quotes inside an item are not escaped, so the result is not meant to be
// parsed.
std::string list_text(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const auto& i : items) out += fmt::format("{}\"{}\"", out.size() > 1 ? ", " : "", i);
  return out + "]";
}

// The berita acara of a finished reconciliation, fetched and kept locally with its items.
void cache_berita_acara(Services& services, db::Pool& store, const std::string& ba_id) {
  if (!services.api) return;
  auto res = services.api->get("/berita-acara/" + percent::encode(ba_id));
  if (!res) {
    kLog.err("Failed to fetch BA data from API for caching: {}", res.error());
    return;
  }
  // An answer without a JSON object leaves the local copy untouched.
  if (!res->data || !res->data->is_object()) return;
  const Json& fetched = *res->data;
  // The header is a copy because its items are erased below, while the loop further down still
  // reads them from the fetched original.
  Json header = fetched;
  // The nested mill is flattened to its id: {"id": "b1", "mill": {"id": "m1"}, "items": []} is
  // saved as {"id": "b1", "mill_id": "m1"}. Without a text id inside the mill, a mill_id already
  // in the answer stays as it came.
  if (auto mill = fetched.find("mill"); mill != fetched.end() && mill->is_object())
    if (auto id = mill->find("id"); id != mill->end() && id->is_string()) header["mill_id"] = *id;
  header.erase("mill");
  header.erase("items");
  (void)db::db_save_to_table_internal(store, "berita_acaras", std::move(header), true);
  if (auto items = fetched.find("items"); items != fetched.end() && items->is_array()) {
    for (const auto& item : *items) {
      if (!item.is_object()) continue;
      Json copy = item;
      if (auto reflas = item.find("reflas"); reflas != item.end() && reflas->is_object())
        if (auto id = reflas->find("id"); id != reflas->end() && id->is_string()) copy["reflas_id"] = *id;
      copy.erase("reflas");
      // The parent id is set from the id that was asked for, so each item is linked to this berita
      // acara whatever the answer carried in that field.
      copy["berita_acara_id"] = ba_id;
      (void)db::db_save_to_table_internal(store, "berita_acara_items", std::move(copy), true);
    }
  }
  kLog.err("BA reconciliation result cached to local DB");
}

// Sorts one message by its type. Types whose branch only logs change nothing locally. In the
// branches that queue an update, the parameters must follow the order of the placeholders in the
// SQL, with the id last, and the event's time serves both as updated_at and as the version noted
// for the record, so the two agree.
void apply(const WebSocketMessage& m, Batch& batch, std::vector<std::string>& reconciled) {
  switch (m.type) {
    case MessageType::KasSaldoUpdated:
      kLog.err("⚠️ DEPRECATED: KasSaldoUpdated received for kas_id={}, saldo_baru={}", m.text("kas_id"),
               json::float_text(*m.number("saldo_baru")));
      kLog.err("⚠️ Table 'kas' removed - saldo sekarang dihitung dari transaksi_history. Ignoring update.");
      return;
    case MessageType::KasTotalSisaUpdated:
      kLog.err("Kas total sisa updated: {} (frontend will refetch)", json::float_text(*m.number("total_sisa")));
      return;
    case MessageType::NotaCreated: kLog.err("Nota {} created: {}", m.text("nota_id"), m.text("no_nota")); return;
    case MessageType::NotaStatusChanged:
      kLog.err("Nota {} status changed to: {}", m.text("nota_id"), m.text("new_status"));
      batch.update(kNotaStatus, m.text("nota_id"),
                   {Json(m.text("new_status")), Json(m.text("changed_at")), Json(m.text("nota_id"))},
                   m.text("changed_at"));
      return;
    case MessageType::NotaApproved:
      kLog.err("Nota {} approved, new status: {}", m.text("nota_id"), m.text("new_status"));
      batch.update(kNotaApproved, m.text("nota_id"),
                   {Json(m.text("new_status")), Json(m.text("approved_at")), Json(m.text("nota_id"))},
                   m.text("approved_at"));
      return;
    case MessageType::NotaRejected:
      kLog.err("Nota {} rejected", m.text("nota_id"));
      batch.update(kNotaRejected, m.text("nota_id"), {Json(m.text("rejected_at")), Json(m.text("nota_id"))},
                   m.text("rejected_at"));
      return;
    case MessageType::NotaPaymentAdded: {
      kLog.err("Nota {} payment added: {} by {} ({})", m.text("no_nota"), json::float_text(*m.number("jumlah_bayar")),
               m.text("username"), m.text("user_id"));
      // These three fields may be missing from the message. They are written together or not at
      // all, so a nota never gets a new total beside an old status.
      const auto total = m.number("total_terbayar");
      const auto status = m.optional_text("new_status");
      const auto paid_at = m.optional_text("paid_at");
      if (!total || !status || !paid_at) {
        kLog.err("Incomplete payment data received, triggering nota refresh from API...");
        return;
      }
      batch.update(kNotaPayment, m.text("nota_id"),
                   {Json(*total), Json(*status), Json(*paid_at), Json(m.text("nota_id"))}, *paid_at);
      return;
    }
    case MessageType::ReflasCreated:
      kLog.err("New reflas created: {} by {} (supplier: {}, nilai: {})", m.text("no_reflas"), m.text("username"),
               m.text("supplier_name"), json::float_text(*m.number("nilai_reflas")));
      return;
    case MessageType::ReflasStatusChanged:
      kLog.err("Reflas {} status changed to: {}", m.text("reflas_id"), m.text("new_status"));
      batch.update(kReflasStatus, m.text("reflas_id"),
                   {Json(m.text("new_status")), Json(m.text("changed_at")), Json(m.text("reflas_id"))},
                   m.text("changed_at"));
      return;
    case MessageType::ReflasUpdated:
      kLog.err("Reflas {} ({}) updated by {}", m.text("reflas_id"), m.text("no_reflas"), m.text("username"));
      return;
    case MessageType::ReflasLocked:
      kLog.err("Reflas {} locked by nota {} (user: {})", m.text("reflas_id"), m.text("nota_id"), m.text("locked_by"));
      // The lock time is bound twice, as locked_at and as updated_at, and is passed once more as
      // the version.
      batch.update(
          kReflasLocked, m.text("reflas_id"),
          {Json(m.text("locked_at")), Json(m.text("locked_by")), Json(m.text("locked_at")), Json(m.text("reflas_id"))},
          m.text("locked_at"));
      return;
    case MessageType::UserOnline: kLog.err("User {} is now online", m.text("username")); return;
    case MessageType::UserOffline: kLog.err("User {} is now offline", m.text("username")); return;
    case MessageType::UserPresenceList: kLog.err("Presence list received: {} users online", m.users().size()); return;
    case MessageType::Ping:
    case MessageType::Pong: return;
    case MessageType::Connected: kLog.err("Connected with client_id: {}", m.text("client_id")); return;
    case MessageType::Error: kLog.err("Server error: {} - {}", m.text("code"), m.text("message")); return;
    case MessageType::SyncTrigger:
      kLog.err("Sync trigger: {} {} {}", m.text("action"), m.text("entity_type"), list_text(m.texts("entity_ids")));
      return;
    case MessageType::BARekonsiliasiProgress:
      kLog.err("BA Rekonsiliasi Progress: BA {} - {} ({}/{}) - {}", m.text("ba_id"), m.text("status"),
               m.count("current_item"), m.count("total_items"), m.text("message"));
      return;
    case MessageType::BAReconciled:
      kLog.err("BA Reconciled: BA {} - {}/{} matched", m.text("berita_acara_id"), m.count("matched_count"),
               m.count("total_items"));
      // A burst that names one berita acara many times reads it once.
      if (const std::string id = m.text("berita_acara_id");
          !id.empty() && std::find(reconciled.begin(), reconciled.end(), id) == reconciled.end())
        reconciled.push_back(id);
      return;
  }
}

}  // namespace

// Without a local store each message is logged as not applied and nothing is fetched, since there
// is nowhere to keep the result.
void process_messages(Services& services, std::span<const WebSocketMessage> messages) {
  if (messages.empty()) return;
  if (!services.store) {
    for (const auto& m : messages) kLog.err("⚠️ Local store unavailable - {} not applied", m.tag());
    return;
  }
  db::Pool& store = *services.store;
  Batch batch;
  std::vector<std::string> reconciled;
  for (const auto& m : messages) {
    // The try block is inside the loop, so a message that throws is logged under its tag and the
    // ones after it are still handled.
    try {
      apply(m, batch, reconciled);
    } catch (const std::exception& e) {
      kLog.err("❌ Applying {} failed: {}", m.tag(), e.what());
    }
  }
  // One try block covers both steps: if the batch throws, the berita acara are not fetched, and if
  // one fetch throws, the remaining ids are skipped.
  try {
    if (!batch.empty()) batch.run(store);
    // After the commit: a fetch from the server never runs inside a write transaction.
    for (const auto& id : reconciled) cache_berita_acara(services, store, id);
  } catch (const std::exception& e) {
    kLog.err("❌ Applying realtime changes failed: {}", e.what());
  }
}

// The span points at the caller's message without copying it, which is enough because the work is
// finished before the call returns.
void process_message(Services& services, const WebSocketMessage& message) {
  process_messages(services, std::span<const WebSocketMessage>(&message, 1));
}

}  // namespace cvv::application::realtime
