// Purchase receipts (nota): creation, the list and detail read, the approval cycle, edits,
// items, corrections and the print mark. The server decides every status and total; these use
// cases check what can be checked here, send one request, answer the server's nota unchanged
// and keep the local copy current. Only the deletion and the reads work without the server.
#pragma once

#include "application/done.hpp"
#include "domain/value_objects/inputs.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_text.hpp"

#include <optional>
#include <string>
#include <vector>

namespace cvv::application::nota {

// A nota names at most this many deliveries (its deductions: online::kMaxDeductions).
inline constexpr std::size_t kMaxRows = 500;

// The idempotency key of the user's action (none: each write gets its own).
using ActionKey = std::optional<std::string>;

// The arguments of the commands below, under the keys the pages send (the command binding reads
// them member by member, in this order).
struct NewNota {
  json::Json args;
  ActionKey idempotencyKey;
};
CVV_RECORD(NewNota, args, idempotencyKey)

// The fields of a nota's delivery row and deduction that must hold their type whenever given
// (null is none), checked before anything is uploaded or sent. The header's date and supplier, a
// row's date, mill, weights and photo addresses are checked by create_nota itself: a value of
// another JSON kind keeps the command's own sentence, and a weight may come as a decimal text.
struct NotaRowFields {
  std::optional<domain::RecordId> id;
  std::optional<domain::Label> noReflas;
  std::optional<domain::Label> supir;
  std::optional<domain::Label> noPolisi;
  std::optional<domain::Label> noSuratJalan;
  std::optional<domain::Percentage> gradingPersen;
  std::optional<domain::Rupiah> insentifHarga;
  std::optional<domain::Rupiah> hargaTbs;
};
CVV_RECORD(NotaRowFields, id, noReflas, supir, noPolisi, noSuratJalan, gradingPersen, insentifHarga, hargaTbs)
struct NotaDeductionFields {
  std::optional<domain::Label> jenisPotongan;
  std::optional<domain::Note> keterangan;
  std::optional<domain::Rupiah> nominal;
  std::optional<domain::RecordId> kreditId;
  std::optional<domain::RecordId> utangPiutangId;
};
CVV_RECORD(NotaDeductionFields, jenisPotongan, keterangan, nominal, kreditId, utangPiutangId)

Result<json::Json> create_nota(Services& services, const NewNota& n);

// The endpoint of a list read: "notas", or "notas?" and the accepted filters in their fixed order.
std::string notas_endpoint(const std::optional<json::Json>& filters);
Result<json::Text> get_notas(Services& services, const std::optional<std::string>& id,
                             const std::optional<json::Json>& filters);

// What the approval and correction commands read: the ids of a nota's parts and the notes, each
// checked when the call is read. A nota's id (and a payment's, which names a path) keeps the
// path rule of `online::bad_id` and its sentence.
using Id = domain::RecordId;

struct Approval {
  std::string notaId;
  std::string userId;
  std::optional<domain::Note> catatan;
  // The nota's `updatedAt` as the approver saw it: the server refuses the approval when the nota
  // has changed since.
  std::optional<std::string> updatedAt;
  ActionKey idempotencyKey;
};
CVV_RECORD(Approval, notaId, userId, catatan, updatedAt, idempotencyKey)

// A rejection or a request for revision: the note is required.
struct Verdict {
  std::string notaId;
  std::string userId;
  domain::Note catatan;
  ActionKey idempotencyKey;
};
CVV_RECORD(Verdict, notaId, userId, catatan, idempotencyKey)

// A step without a note: the revision submitted, the approval completed.
struct Step {
  std::string notaId;
  std::string userId;
  ActionKey idempotencyKey;
};
CVV_RECORD(Step, notaId, userId, idempotencyKey)

Result<json::Json> approve_nota(Services& services, const Approval& a);
Result<json::Json> reject_nota(Services& services, const Verdict& v);
Result<json::Json> request_revision_nota(Services& services, const Verdict& v);
Result<json::Json> submit_revision_nota(Services& services, const Step& s);
Result<json::Json> mark_approval_complete(Services& services, const Step& s);

// The fields of a change of a nota's header that must hold their type whenever given.
struct NotaChangeFields {
  std::optional<domain::CalendarDate> tanggalNota;
  std::optional<domain::RecordId> supplierId;
};
CVV_RECORD(NotaChangeFields, tanggalNota, supplierId)

Result<json::Json> update_nota(Services& services, const std::string& nota_id, const json::Json& data);
Result<Done> delete_nota(Services& services, const std::string& nota_id);

Result<json::Json> add_nota_items(Services& services, const std::string& nota_id,
                                  const std::vector<std::string>& reflas_ids);
Result<json::Json> remove_nota_item(Services& services, const std::string& nota_id, const std::string& item_id);

struct ItemsCorrection {
  std::string notaId;
  std::vector<Id> reflasIds;
  std::optional<domain::Note> catatan;
  ActionKey idempotencyKey;
};
CVV_RECORD(ItemsCorrection, notaId, reflasIds, catatan, idempotencyKey)

struct ItemCorrection {
  std::string notaId;
  Id itemId;
  std::optional<domain::Note> catatan;
  ActionKey idempotencyKey;
};
CVV_RECORD(ItemCorrection, notaId, itemId, catatan, idempotencyKey)

Result<json::Json> koreksi_add_items(Services& services, const ItemsCorrection& c);
Result<json::Json> koreksi_remove_item(Services& services, const ItemCorrection& c);
struct MethodCorrection {
  std::string notaId;
  std::string pembayaranId;
  domain::Label metodeBayarBaru;
  std::optional<Id> bankAccountId;
  domain::Note catatan;
  ActionKey idempotencyKey;
};
CVV_RECORD(MethodCorrection, notaId, pembayaranId, metodeBayarBaru, bankAccountId, catatan, idempotencyKey)

Result<json::Json> koreksi_metode_pembayaran(Services& services, const MethodCorrection& c);
Result<json::Json> get_koreksi_history(Services& services, const std::string& nota_id);

Result<json::Json> mark_nota_printed(Services& services, const std::string& nota_id);

}  // namespace cvv::application::nota
