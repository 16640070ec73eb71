// Deliveries to mills (reflas): the one read of them, and the upload through which every screen
// stores a photo or a document (online to the server, offline into the pending photo store).
#pragma once

#include "application/done.hpp"
#include "domain/value_objects/inputs.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_alias.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::application::reflas {

// The endpoint of a list read: "reflas", or "reflas?" and the accepted filters in their fixed order.
std::string reflas_endpoint(const std::optional<json::Json>& filters);

// One delivery (an array of exactly one record) or one page of the list; from the server while
// it answers, else from the local copy.
Result<json::Json> get_reflas(Services& services, const std::optional<std::string>& id,
                              const std::optional<json::Json>& filters);

// A delivery corrected by the page: online PUT "/reflas/{id}" with `data` as sent (the answered
// record cached); offline one queued change and, in the same transaction, the local row updated
// with the keys that name its columns and its weights and value worked out again.
Result<json::Json> update_reflas(Services& services, const std::string& reflas_id, const json::Json& data);

// The local UPDATE of an offline correction: one "col = ?" per change naming a column (snake_case
// keys, byte order; the identity and the store's times never), then "updated_at = ?", the id
// last. Nothing when no change names a column.
struct LocalUpdate {
  std::string sql;
  std::vector<json::Json> params;
};
std::optional<LocalUpdate> reflas_update_statement(const std::vector<std::string>& columns, const json::Json& changes,
                                                   const std::string& now, const std::string& reflas_id);

// The argument of delete_reflas: the delivery's id under `reflas_id` or `reflasId`.
struct DeleteReflasArgs {
  std::string reflas_id;
};
CVV_RECORD(DeleteReflasArgs, reflas_id)
CVV_RECORD_ALIASES(DeleteReflasArgs, {"reflas_id", "reflasId"})

// Deletes the delivery on the server (which keeps a delivery on a nota); the local row is marked
// deleted once the server accepted. Online only.
Result<Done> delete_reflas(Services& services, const DeleteReflasArgs& args);

// The fields of a delivery (saved alone, corrected, or an item of a day's bulk save) that must
// hold their type whenever given (null is none); checked before anything is sent, queued or
// stored. A photo is checked apart: its address, or the file a page hands over to upload.
struct ReflasFields {
  std::optional<domain::DayOrTimestamp> tanggalReflas;
  std::optional<domain::RecordId> millId;
  std::optional<domain::RecordId> supplierId;
  std::optional<domain::Label> noReflas;
  std::optional<domain::Label> supir;
  std::optional<domain::Label> noPolisi;
  std::optional<domain::Label> noSuratJalan;
  std::optional<domain::Label> jenis;
  std::optional<domain::Kilogram> bruto;
  std::optional<domain::Kilogram> beratNetto;
  std::optional<domain::Kilogram> netto;
  std::optional<domain::Kilogram> gradingKg;
  std::optional<domain::Kilogram> beratMentah;
  std::optional<domain::Kilogram> beratMasak;
  std::optional<domain::Percentage> gradingPersen;
  std::optional<domain::Rupiah> hargaTbs;
  std::optional<domain::Rupiah> hargaBrondolan;
  std::optional<domain::Rupiah> insentifHarga;
  std::optional<domain::Rupiah> hargaBeratMentah;
  std::optional<domain::Rupiah> nilaiReflas;
};
CVV_RECORD(ReflasFields, tanggalReflas, millId, supplierId, noReflas, supir, noPolisi, noSuratJalan, jenis, bruto,
           beratNetto, netto, gradingKg, beratMentah, beratMasak, gradingPersen, hargaTbs, hargaBrondolan,
           insentifHarga, hargaBeratMentah, nilaiReflas)

// The first field of a delivery record not of its type, as the refusal that names it.
std::optional<Error> reflas_fields_fault(const json::Json& record);

// One delivery saved: the right to create it (to update it when it has a text `id`), each of
// the number, weights, grading and prices it carries checked, its weights and value worked out
// by the save rule, then the server, or offline the local row and one queued change.
Result<json::Json> save_reflas(Services& services, const json::Json& data);

// A day's deliveries of one mill and supplier in one request: online POST "/reflas/bulk" (the
// server's {created, errors}); when the server cannot be reached one queued entry the sync
// replays, answered {created: [], errors: [], offline: true, queued: n}.
Result<json::Json> save_reflas_bulk(Services& services, const json::Json& data);

// The delivery form's prices at a mill on a day ("%Y-%m-%d").
Result<json::Json> prepare_reflas_form_data(Services& services, const std::string& mill_id, const std::string& tanggal);

// Asks the server to restore what a reconciliation's number correction changed; online only,
// nothing stored here.
Result<json::Json> undo_no_reflas_correction(Services& services, const std::string& reflas_id);

// The arguments of upload_image, under the keys the pages send.
struct Upload {
  std::string imageType;
  std::string date;
  std::string fileName;
  std::string fileContent;  // standard Base64, padded, no line breaks
};
CVV_RECORD(Upload, imageType, date, fileName, fileContent)

// The content type an upload is sent with, from the end of its file name (any case).
std::string_view upload_content_type(std::string_view file_name);

// {filename, url} from the server, or {filename, offline: true, url: "pending://{id}"} when the
// server cannot be reached.
Result<json::Json> upload_image(Services& services, const Upload& upload);

}  // namespace cvv::application::reflas
