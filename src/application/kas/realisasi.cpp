// A day's realisation of a category: what was really left or used, counted against the books.
#include "application/kas/kas.hpp"
#include "application/kas/write.hpp"
#include "application/online/limits.hpp"
#include "application/permissions.hpp"

namespace cvv::application::kas {

namespace {

using online::Method;

}  // namespace

Result<json::Json> tambah_realisasi(Services& services, const TambahRealisasiArgs& a, const ActionKey& key) {
  // A missing remark is sent as an explicit null and a missing flag as false, while the two
  // amounts below are left out when not given. With modal_nyata 50000 alone, the body holds
  // modalNyata 50000 and no uangTerpakai key.
  json::Json body{{"tanggal", a.tanggal},
                  {"kategoriAlokasiModalId", a.kategori_alokasi_modal_id},
                  {"ignoreKoreksi", a.ignore_koreksi.value_or(false)},
                  {"keterangan", a.keterangan ? json::Json(*a.keterangan) : json::Json()}};
  if (a.modal_nyata) body["modalNyata"] = *a.modal_nyata;
  if (a.uang_terpakai) body["uangTerpakai"] = *a.uang_terpakai;
  auto data = write_capital(services,
                            {permissions::kKasEditRealisasi, "Realisasi hanya dapat dilakukan saat online.",
                             Method::Post, "/kas/realisasi", unlogged(Method::Post), kNoDataShort},
                            std::nullopt, body, key);
  if (!data) return data;
  return json::Json{{"success", true}, {"message", "Realisasi berhasil ditambah"}, {"data", std::move(*data)}};
}

// Differs from tambah_realisasi in sending no idempotency key and in refreshing the history after
// a successful write, because the record it changes is a row of that history.
Result<json::Json> update_realisasi(Services& services, const std::string& id, const UpdateRealisasiArgs& a) {
  // Only what was given: the server keeps every other field as it is.
  json::Json body = json::Json::object();
  // Testing the optional, not the value, lets a given 0 or false through as a real change. With
  // nothing given the body stays an empty object, not null.
  if (a.modal_nyata) body["modalNyata"] = *a.modal_nyata;
  if (a.ignore_koreksi) body["ignoreKoreksi"] = *a.ignore_koreksi;
  if (a.keterangan) body["keterangan"] = *a.keterangan;
  std::optional<Error> invalid;
  // The fault is not returned at once but handed to write_capital, which receives it together with
  // the right and the offline message. An empty id is reported as a record not found; bad_id
  // judges the others.
  if (id.empty()) invalid = Error::not_found("Record not found: transaksi_history with id=");
  else invalid = online::bad_id("transaksi_history", id);
  auto data =
      write_capital(services,
                    {permissions::kKasEditRealisasi, "Update realisasi hanya dapat dilakukan saat online.", Method::Put,
                     online::record_path("/kas/realisasi", id), unlogged(Method::Put), kNoDataShort},
                    std::move(invalid), body, std::nullopt);
  if (!data) return data;
  // Reached only after a successful write.
  refresh(services, "transaksi_history", "kas/transaksi-history");
  return json::Json{{"success", true}, {"message", "Realisasi berhasil diupdate"}, {"data", std::move(*data)}};
}

}  // namespace cvv::application::kas
