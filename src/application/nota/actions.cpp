// The nota writes after creation: the approval cycle, edits and deletion, items, corrections and
// the print mark. Each is decided by the server; only the deletion has an offline road.
#include "application/nota/nota.hpp"
#include "application/online/frame.hpp"
#include "application/online/vet.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/clock.hpp"
#include "support/percent.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

namespace cvv::application::nota {

namespace {

using online::bad_id;
using online::call;
using online::Method;
using online::missing_right;
using online::offline_refusal;
using online::send;
using online::server_for;
using online::shown;

constexpr log::Logger kNota{"NOTA"};
constexpr std::string_view kNotas = "/notas";

// The path of one nota ("/notas/{id}") and of what hangs on it.
std::string nota_path(std::string_view id, std::string_view suffix = {}) {
  return online::record_path(kNotas, id, suffix);
}

// `drop` names keys of the answer that are handed to the mirror for leaving out; the default is
// none, and the revision answer uses it for its nested lists.
void mirror_nota(db::Pool* store, const json::Json& data, std::initializer_list<std::string_view> drop = {}) {
  online::mirror(store, "notas", data, drop);
}

// What one approval step differs by, so that decide() can run all five. `command` goes to the log,
// `suffix` ends the request path, `tag` names the step to post_failure, `offline` is the sentence
// shown without a server and `right` is what the gate asks for. The rows below are filled by
// position, so the order of the fields matters.
struct Decision {
  std::string_view command;
  std::string_view suffix;
  std::string_view tag;
  std::string_view offline;
  // The gate skips its check for an empty text, so a new step has to name a right here.
  std::string_view right;
};

// Sent to "/notas/{id}/approve". Approving, rejecting and asking for a revision share one right,
// so whoever may do one may do the others.
constexpr Decision kApprove{"approve_nota", "/approve", "APPROVE-NOTA",
                            "Approval nota membutuhkan koneksi ke server. Coba lagi saat online.",
                            permissions::kNotaApprove};
constexpr Decision kReject{"reject_nota", "/reject", "REJECT-NOTA",
                           "Tolak nota membutuhkan koneksi ke server. Coba lagi saat online.",
                           permissions::kNotaApprove};
constexpr Decision kRevision{"request_revision_nota", "/request-revision", "REQUEST-REVISION-NOTA",
                             "Minta revisi nota membutuhkan koneksi ke server. Coba lagi saat online.",
                             permissions::kNotaApprove};
// Handing a revised nota back is the maker's step; marking the approval complete an approver's.
constexpr Decision kSubmit{"submit_revision_nota", "/submit-revision", "SUBMIT-REVISION-NOTA",
                           "Ajukan revisi membutuhkan koneksi internet", permissions::kNotaCreate};
constexpr Decision kComplete{"mark_approval_complete", "/mark-approval-complete", "MARK-APPROVAL-COMPLETE",
                             "Tandakan selesai membutuhkan koneksi internet", permissions::kNotaApprove};

// The common start of a write on one nota: the refusal offline, an id no nota can have, the
// right. Empty when the write may go on.
std::optional<Error> gate(Services& services, const ServerLink& server, std::string_view offline,
                          const std::string& nota_id, std::string_view right) {
  // The order decides which message the user sees: without a server the offline sentence wins even
  // over a malformed id, and a malformed id wins over a missing right.
  if (auto refusal = offline_refusal(server, offline)) return refusal;
  if (auto bad = bad_id("notas", nota_id)) return bad;
  // An empty `right` means that the caller checks it later. The item and correction writes pass ""
  // and call missing_right themselves, after their own argument checks where they have some; a new
  // caller passing "" must do the same.
  if (!right.empty())
    if (auto refused = missing_right(services, server, right)) return refused;
  return std::nullopt;
}

// One approval step of a revision answer as the local table keeps it.
json::Json approval_record(const json::Json& step, const std::string& nota_id) {
  json::Json rec = json::Json::object();
  // Takes the first key that is present, whatever its value. With {"catatan": null, "note": "x"}
  // the record keeps null, because "catatan" exists and ends the search. When none of the keys is
  // there, the field stays out of the record.
  auto copy = [&](const char* to, std::initializer_list<const char*> from) {
    for (const char* key : from)
      if (auto it = step.find(key); it != step.end()) {
        rec[to] = *it;
        return;
      }
  };
  copy("id", {"id"});
  // Taken from the call and not from the step, so the row belongs to the nota that was asked about
  // even if the step does not name it.
  rec["notaId"] = nota_id;
  copy("urutan", {"urutan"});
  copy("userId", {"userId", "user_id"});
  copy("status", {"status"});
  copy("catatan", {"catatan", "note", "revisionNote"});
  copy("approvedAt", {"approvedAt", "approved_at"});
  // The author of the row is the step's user when that is a text, else "system". The search stops
  // at the first key present: {"userId": 7, "user_id": "u1"} gives "system", since "userId" is
  // found first and is not a text.
  json::Json by = "system";
  for (const char* key : {"userId", "user_id"})
    if (auto it = step.find(key); it != step.end()) {
      if (it->is_string()) by = *it;
      break;
    }
  rec["createdBy"] = by;
  rec["updatedBy"] = by;
  return rec;
}

// Stores a revision answer in two parts: the nota without its nested lists, then the approval
// steps as rows of nota_approvals. Does nothing without a local store or when the answer is not an
// object.
void mirror_revision(db::Pool* store, const json::Json& data, const std::string& nota_id) {
  if (!store || !data.is_object()) return;
  // The nested lists are left out of the nota's row; the approvals among them are picked up again
  // below from the untouched `data`.
  mirror_nota(store, data, {"approvals", "items", "potongan", "supplier", "_embed", "_embedded"});
  // A top-level "approvals" wins over the one inside "_embed". The choice goes by presence: a
  // top-level "approvals" that is not an array ends the work at the check below, without a look
  // into "_embed".
  const json::Json* steps = nullptr;
  if (auto it = data.find("approvals"); it != data.end()) steps = &*it;
  else if (auto embed = data.find("_embed"); embed != data.end() && embed->is_object())
    if (auto inner = embed->find("approvals"); inner != embed->end()) steps = &*inner;
  if (!steps || !steps->is_array()) return;
  for (const auto& step : *steps) {
    if (!step.is_object()) continue;
    json::Json rec = approval_record(step, nota_id);
    // A step without an id has nothing to identify its row by, so it is skipped and the loop goes
    // on with the next.
    if (!rec.contains("id")) continue;
    // The record was built with the answer's key names, so they are mapped for the table before
    // the save. The save's result is dropped on purpose: the server has already decided, and a
    // failed local row must neither stop the remaining steps nor turn that decision into an error.
    db::map_field_names(rec, "nota_approvals");
    (void)db::db_save_to_table_internal(*store, "nota_approvals", std::move(rec), true);
  }
}

// The common road of the five approval steps: get the server link for the action key, pass the
// gate, post, then update the local copy if asked. `user_id` goes to the log alone and is not part
// of the body. `revision` takes precedence over `mirror`, because it stores the approval steps as
// well as the nota.
Result<json::Json> decide(Services& services, const Decision& d, const std::string& nota_id, const std::string& user_id,
                          json::Json body, const ActionKey& key, bool mirror, bool revision = false) {
  auto acting = server_for(services, key);
  if (!acting) return fail(std::move(acting.error()));
  // A reference into `acting`, which therefore has to live until the end of the method.
  const ServerLink& server = *acting;
  kNota.err("📝 IPC {} called: nota_id={}, user_id={}", d.command, shown(nota_id), shown(user_id));
  if (auto stop = gate(services, server, d.offline, nota_id, d.right)) return fail(std::move(*stop));
  auto data = call(server, Method::Post, nota_path(nota_id, d.suffix), &body, online::post_failure(d.tag));
  if (!data) return fail(std::move(data.error()));
  // Reached after the server accepted the step; every failure above returns first, so a refused
  // decision leaves the local tables as they were. With both flags false the answer is returned
  // without being stored.
  if (revision) mirror_revision(services.store.get(), *data, nota_id);
  else if (mirror) mirror_nota(services.store.get(), *data);
  return data;
}

// Log text: the ids a and b give ["a", "b"], an empty list gives []. Each id passes through
// shown() like the other ids in the log.
std::string id_list(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ", ";
    out += "\"" + shown(ids[i]) + "\"";
  }
  return out + "]";
}

// The limit itself is allowed: kMaxRows ids pass, one more is refused. An empty list passes too
// and goes to the server.
std::optional<Error> too_many(const std::vector<std::string>& ids) {
  if (ids.size() <= kMaxRows) return std::nullopt;
  return Error::invalid_argument(fmt::format("reflasIds terlalu banyak: maksimal {} reflas", kMaxRows));
}

// Used for the offline and the online mark alike, so deleted_at has one format in the local table.
std::string deletion_time() { return time::rfc3339(cvv::clock().now(), time::Fraction::Micros); }

// The deletion kept for the server: the local mark and its queue row in one transaction. Only a
// draft that this device knows can be deleted this way.
Result<Done> delete_offline(db::Pool& store, const std::string& nota_id) {
  // The statements inside go through `tx` and not `store`; one sent through the pool would fall
  // outside the transaction that ties the mark to its queue row.
  auto done = db::with_transaction(store, [&](db::Connection& tx) -> Result<void> {
    // The condition on deleted_at makes a second offline deletion of the same nota end as "not
    // found" instead of adding another queue row.
    auto rows =
        db::db_select_helper(tx, "SELECT status FROM notas WHERE id = ? AND deleted_at IS NULL LIMIT 1", {nota_id});
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return fail(Error::record_not_found("notas", shown(nota_id)));
    // The conditional yields a temporary, a copy of the status or a null value; binding it to a
    // const reference keeps it alive to the end of the block.
    const json::Json& status = rows->front().contains("status") ? rows->front()["status"] : json::Json();
    if (status.is_string() && status.get_ref<const std::string&>() != "draft")
      return fail(Error::refused("Nota hanya dapat dihapus saat berstatus draft"));
    // The id is the whole payload, as a deletion needs no other value of the record.
    if (auto queued = db::add_to_sync_queue_internal(tx, "notas", "delete", nota_id, json::Json{{"id", nota_id}});
        !queued)
      return std::unexpected(queued.error());
    // The row stays in the table and is just marked; the select above and others with the same
    // condition then pass over it.
    auto marked = db::db_execute_helper(tx, "UPDATE notas SET deleted_at = ? WHERE id = ?", {deletion_time(), nota_id});
    if (!marked) return std::unexpected(marked.error());
    return {};
  });
  if (!done) return fail(std::move(done.error()));
  return Done{"Nota deleted successfully (queued for sync)"};
}

}  // namespace

Result<json::Json> approve_nota(Services& services, const Approval& a) {
  // An approval without a note still sends "catatan", as null, whereas "updatedAt" is left out of
  // the body when it is absent.
  json::Json body{{"catatan", a.catatan ? json::Json(a.catatan->value()) : json::Json()}};
  if (a.updatedAt) {
    // Counted in bytes: 64 pass, 65 are refused. This comes before decide(), so an overlong value
    // is reported even when the server is out of reach.
    if (a.updatedAt->size() > 64) return fail(Error::invalid_argument("updatedAt tidak valid"));
    body["updatedAt"] = *a.updatedAt;
  }
  return decide(services, kApprove, a.notaId, a.userId, std::move(body), a.idempotencyKey, true);
}

// Unlike an approval, a verdict has no optional note: its text goes into the body in every case.
Result<json::Json> reject_nota(Services& services, const Verdict& v) {
  return decide(services, kReject, v.notaId, v.userId, json::Json{{"catatan", v.catatan.value()}}, v.idempotencyKey,
                true);
}

// The last argument chooses mirror_revision, since the approval steps in this answer are to be
// stored along with the nota.
Result<json::Json> request_revision_nota(Services& services, const Verdict& v) {
  return decide(services, kRevision, v.notaId, v.userId, json::Json{{"catatan", v.catatan.value()}}, v.idempotencyKey,
                true, true);
}

// The body is an empty object, as the path and the action key say everything. Nothing is mirrored,
// so the local nota keeps its earlier state after a success.
Result<json::Json> submit_revision_nota(Services& services, const Step& s) {
  return decide(services, kSubmit, s.notaId, s.userId, json::Json::object(), s.idempotencyKey, false);
}

// Like handing a revision back: an empty body, and the answer goes to the caller without touching
// the local copy.
Result<json::Json> mark_approval_complete(Services& services, const Step& s) {
  return decide(services, kComplete, s.notaId, s.userId, json::Json::object(), s.idempotencyKey, false);
}

// Uses the plain server link, since no action key comes with an edit. The values are vetted before
// the gate, so a wrongly typed one is reported even offline; after that `data` is sent as it came,
// and the server's answer, not the request, is what reaches the local copy.
Result<json::Json> update_nota(Services& services, const std::string& nota_id, const json::Json& data) {
  const ServerLink server = services.server();
  kNota.err("📝 IPC update_nota called: nota_id={}", shown(nota_id));
  if (data.is_object())
    if (auto bad = online::vet<NotaChangeFields>(data)) return fail(std::move(*bad));
  if (auto stop = gate(services, server, "Ubah nota membutuhkan koneksi ke server. Coba lagi saat online.", nota_id,
                       permissions::kNotaUpdate))
    return fail(std::move(*stop));
  auto answer = call(server, Method::Put, nota_path(nota_id), &data,
                     {"UPDATE-NOTA", "❌ API PUT failed (ONLINE mode): ", "API PUT failed: "});
  if (!answer) return fail(std::move(answer.error()));
  mirror_nota(services.store.get(), *answer);
  return answer;
}

Result<Done> delete_nota(Services& services, const std::string& nota_id) {
  // Needed online as well: both roads write the deletion mark to the local table.
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const ServerLink server = services.server();
  kNota.err("📝 IPC delete_nota called: nota_id={}", shown(nota_id));
  if (auto bad = bad_id("notas", nota_id)) return fail(std::move(*bad));
  // An empty id names no nota and is answered as not found, before rights, server or store are
  // asked.
  if (nota_id.empty()) return fail(Error::record_not_found("notas", ""));
  // Stands before the split into the two roads, so a deletion that is merely queued needs the same
  // right as one sent at once.
  if (auto refused = missing_right(services, server, permissions::kNotaDelete)) return fail(std::move(*refused));
  if (!server.online()) return delete_offline(*services.store, nota_id);

  // Called directly rather than through call(), because the kind of the failure decides what
  // follows: unreachable goes to the queue, an ended session is passed on plainly, and the rest
  // gets a prefix.
  auto reply = server.api.del(nota_path(nota_id));
  if (!reply) {
    const Error& e = reply.error();
    // Only a server that could not be reached leaves the deletion to the queue; a refusal or an
    // ended session changes nothing here.
    if (e.is(ErrorKind::Transport)) return delete_offline(*services.store, nota_id);
    if (e.is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    return fail(e.prefixed("Gagal menghapus nota: "));
  }
  (void)db::db_execute_helper(*services.store, "UPDATE notas SET deleted_at = ? WHERE id = ?",
                              {deletion_time(), nota_id});
  // Reached even if the local mark could not be written: the server has deleted the nota, and
  // reporting a failure would invite a second try.
  return Done{"Nota deleted successfully"};
}

Result<json::Json> add_nota_items(Services& services, const std::string& nota_id,
                                  const std::vector<std::string>& reflas_ids) {
  const ServerLink server = services.server();
  kNota.err("📝 IPC add_nota_items called: nota_id={}, reflas_ids={}", shown(nota_id), id_list(reflas_ids));
  // The right is left empty here so that the row limit is checked first; missing_right follows two
  // lines down.
  if (auto stop = gate(services, server, "Fitur ini membutuhkan koneksi internet", nota_id, "")) return fail(*stop);
  if (auto many = too_many(reflas_ids)) return fail(std::move(*many));
  if (auto refused = missing_right(services, server, permissions::kNotaUpdate)) return fail(std::move(*refused));
  json::Json body{{"reflasIds", reflas_ids}};
  auto data = call(server, Method::Post, nota_path(nota_id, "/items"), &body,
                   {"ADD-NOTA-ITEMS", "❌ API POST failed: ", "Gagal menambah item: "});
  if (!data) return fail(std::move(data.error()));
  log::Logger{"ADD-NOTA-ITEMS"}.err("✅ Items added successfully");
  // Only the nota's own row is refreshed; the new items are not written to nota_items here.
  mirror_nota(services.store.get(), *data);
  return data;
}

Result<json::Json> remove_nota_item(Services& services, const std::string& nota_id, const std::string& item_id) {
  const ServerLink server = services.server();
  kNota.err("📝 IPC remove_nota_item called: nota_id={}, item_id={}", shown(nota_id), shown(item_id));
  if (auto stop = gate(services, server, "Fitur ini membutuhkan koneksi internet", nota_id, "")) return fail(*stop);
  // The item id gets its own check, since it becomes part of the request path just like the
  // nota's.
  if (auto bad = bad_id("nota_items", item_id)) return fail(std::move(*bad));
  if (auto refused = missing_right(services, server, permissions::kNotaUpdate)) return fail(std::move(*refused));
  // The id is percent-encoded because it forms a path segment: a slash in it would otherwise split
  // the path and address something else.
  auto data = call(server, Method::Delete, nota_path(nota_id, "/items/" + percent::encode(item_id)), nullptr,
                   {"REMOVE-NOTA-ITEM", "❌ API DELETE failed: ", "Gagal menghapus item: "});
  if (!data) return fail(std::move(data.error()));
  log::Logger{"REMOVE-NOTA-ITEM"}.err("✅ Item removed successfully");
  // Comes after the server's answer, so a refused removal keeps the local item. The result is
  // dropped, as the removal already holds on the server.
  if (services.store) (void)db::db_execute_helper(*services.store, "DELETE FROM nota_items WHERE id = ?", {item_id});
  mirror_nota(services.store.get(), *data);
  return data;
}

Result<json::Json> koreksi_add_items(Services& services, const ItemsCorrection& c) {
  const std::string& nota_id = c.notaId;
  // Copied into plain strings, the form that the limit check and the JSON body take.
  const std::vector<std::string> reflas_ids(c.reflasIds.begin(), c.reflasIds.end());
  const auto& catatan = c.catatan;
  auto acting = server_for(services, c.idempotencyKey);
  if (!acting) return fail(std::move(acting.error()));
  const ServerLink& server = *acting;
  if (auto stop = gate(services, server, "Koreksi membutuhkan koneksi internet", nota_id, "")) return fail(*stop);
  if (auto many = too_many(reflas_ids)) return fail(std::move(*many));
  if (auto refused = missing_right(services, server, permissions::kNotaUpdate)) return fail(std::move(*refused));
  json::Json body{{"reflasIds", reflas_ids}};
  // Without a note the key is missing from the body, unlike in approve_nota, which sends null.
  if (catatan) body["catatan"] = catatan->value();
  auto data = call(server, Method::Post, nota_path(nota_id, "/koreksi/add-items"), &body,
                   {"", "", "Gagal koreksi tambah item: "});
  if (!data) return fail(std::move(data.error()));
  mirror_nota(services.store.get(), *data);
  return data;
}

Result<json::Json> koreksi_remove_item(Services& services, const ItemCorrection& c) {
  const std::string& nota_id = c.notaId;
  const std::string& item_id = c.itemId;
  const auto& catatan = c.catatan;
  auto acting = server_for(services, c.idempotencyKey);
  if (!acting) return fail(std::move(acting.error()));
  const ServerLink& server = *acting;
  if (auto stop = gate(services, server, "Koreksi membutuhkan koneksi internet", nota_id, "")) return fail(*stop);
  if (auto refused = missing_right(services, server, permissions::kNotaUpdate)) return fail(std::move(*refused));
  // The item id travels in the body here, not in the path, so it needs no percent-encoding.
  json::Json body{{"itemId", item_id}};
  if (catatan) body["catatan"] = catatan->value();
  auto data = call(server, Method::Post, nota_path(nota_id, "/koreksi/remove-item"), &body,
                   {"", "", "Gagal koreksi hapus item: "});
  if (!data) return fail(std::move(data.error()));
  mirror_nota(services.store.get(), *data);
  return data;
}

Result<json::Json> koreksi_metode_pembayaran(Services& services, const MethodCorrection& c) {
  const std::string& nota_id = c.notaId;
  const std::string& pembayaran_id = c.pembayaranId;
  const auto& bank_account_id = c.bankAccountId;
  auto acting = server_for(services, c.idempotencyKey);
  if (!acting) return fail(std::move(acting.error()));
  const ServerLink& server = *acting;
  if (auto stop = gate(services, server, "Koreksi metode pembayaran membutuhkan koneksi internet", nota_id, ""))
    return fail(*stop);
  // Checked after the nota's id and before the right, because it is placed in the path below.
  if (auto bad = bad_id("pembayarans", pembayaran_id)) return fail(std::move(*bad));
  if (auto refused = missing_right(services, server, permissions::kNotaUpdate)) return fail(std::move(*refused));
  json::Json body{{"metodeBayarBaru", c.metodeBayarBaru.value()}, {"catatan", c.catatan.value()}};
  // Sent when the correction names an account; otherwise the key is absent.
  if (bank_account_id) body["bankAccountId"] = bank_account_id->value();
  // The answer is returned as it came and nothing is mirrored, so the local payments do not show
  // the new method through this call.
  return call(server, Method::Put, nota_path(nota_id, "/pembayaran/" + percent::encode(pembayaran_id) + "/metode"),
              &body, {"", "", "Gagal koreksi metode pembayaran: "});
}

Result<json::Json> get_koreksi_history(Services& services, const std::string& nota_id) {
  const ServerLink server = services.server();
  if (auto stop =
          gate(services, server, "Riwayat koreksi membutuhkan koneksi internet", nota_id, permissions::kNotaRead))
    return fail(*stop);
  // send() is used instead of call() because an answer without data is a valid one here and must
  // not count as a failure.
  auto sent =
      send(server, Method::Get, nota_path(nota_id, "/koreksi"), nullptr, {"", "", "Gagal mengambil riwayat koreksi: "});
  if (!sent) return fail(std::move(sent.error()));
  // No data and a JSON null both mean that there is no history; an empty array lets the caller go
  // through it without a special case.
  if (!*sent || (*sent)->is_null()) return json::Json::array();
  return std::move(**sent);
}

Result<json::Json> mark_nota_printed(Services& services, const std::string& nota_id) {
  const ServerLink server = services.server();
  // Being offline is no error for the print mark: the answer says it was skipped, before the id or
  // the right is looked at, so printing can go on.
  if (!server.online()) return json::Json{{"success", false}, {"skipped", "offline"}};
  if (auto bad = bad_id("notas", nota_id)) return fail(std::move(*bad));
  // The right to read is enough, as whoever may see a nota may print it.
  if (auto refused = missing_right(services, server, permissions::kNotaRead)) return fail(std::move(*refused));
  json::Json body = json::Json::object();
  auto sent = send(server, Method::Post, nota_path(nota_id, "/mark-printed"), &body,
                   {"MARK-NOTA-PRINTED", "❌ API POST failed: ", "API POST failed: "});
  if (!sent) return fail(std::move(sent.error()));
  // The mark was accepted but the server sent no data, so a plain success stands in for it.
  if (!*sent || (*sent)->is_null()) return json::Json{{"success", true}};
  return std::move(**sent);
}

}  // namespace cvv::application::nota
