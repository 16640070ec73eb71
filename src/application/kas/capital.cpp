// Capital drawn, allocated, moved between categories, sent out and spent: each one online-only
// write, its body in the form the server takes, and the local copies it changes read again.
#include "application/kas/kas.hpp"
#include "application/kas/write.hpp"
#include "application/permissions.hpp"

#include <cmath>

namespace cvv::application::kas {

namespace {

using online::Method;

// Takes std::string and the types that can be cast to one. Only an absent value becomes null; an
// empty text is sent as "".
template <class T>
json::Json text_or_null(const std::optional<T>& t) {
  return t ? json::Json(static_cast<const std::string&>(*t)) : json::Json();
}
// An optional proof: a pending upload goes as none.
json::Json proof_or_null(const Proof& t) { return is_proof(t) ? json::Json(t->value()) : json::Json(); }

// The day's rows of the history, as the server now has them.
json::Json day_filter(const std::string& day) { return {{"tanggalFrom", day}, {"tanggalTo", day}}; }

// The draw's id as text. A number is taken too: the server has stored the draw by then, and an
// error would only invite the user to draw again.
std::optional<std::string> modal_id_of(const json::Json& data) {
  // Answers none for data that is no object, a missing member, or a value that cannot be an id,
  // such as null, a boolean or 42.5.
  if (!data.is_object()) return std::nullopt;
  auto it = data.find("modalId");
  if (it == data.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return it->dump();
  if (it->is_number_float()) {
    const double v = it->get<double>();
    // A float must be finite, whole and below 1e15, where a double still holds whole numbers
    // exactly and the cast to long long fits. So 42.0 becomes "42", where dump() would write
    // "42.0".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  }
  return std::nullopt;
}

}  // namespace

// The server's answer is needed only for the new id. The local row and the result are built from
// the arguments, so both show exactly the amount the user entered.
Result<json::Json> ambil_modal(Services& services, const AmbilModalArgs& a, const ActionKey& key) {
  std::optional<Error> invalid = not_positive(a.jumlah, "Jumlah harus lebih besar dari 0");
  // The proof is looked at only when the amount is fine, so the first fault found keeps its
  // message. The fault is not returned here but handed to write_capital, as in the other writes.
  if (!invalid && !is_proof(a.bukti)) invalid = Error::invalid_argument("Bukti transaksi wajib di-upload");
  const json::Json body{{"tanggal", midnight(a.tanggal)},
                        {"jumlah", a.jumlah},
                        {"bankAccountId", text_or_null(a.bank_account_id)},
                        {"keterangan", text_or_null(a.keterangan)},
                        {"bukti", text_or_null(a.bukti)}};
  auto data =
      write_capital(services,
                    {permissions::kKasAmbilModal, "Ambil modal membutuhkan koneksi ke server. Coba lagi saat online.",
                     Method::Post, "/kas/modal", logged("AmbilModal", Method::Post), kNoData},
                    std::move(invalid), body, key);
  if (!data) return data;
  const auto id = modal_id_of(*data);
  // Without an id there is no key to keep the draw under, so the function ends before any local
  // row is written.
  if (!id) return fail(Error::refused("modalId not found in API response"));
  // The draw as the local copy keeps it: the plain day, the whole amount not yet allocated.
  online::mirror(services.store.get(), "modal",
                 {{"id", *id},
                  {"tanggal", a.tanggal},
                  {"jumlah", a.jumlah},
                  {"bankAccountId", text_or_null(a.bank_account_id)},
                  {"keterangan", text_or_null(a.keterangan)},
                  {"bukti", text_or_null(a.bukti)},
                  {"sisa", a.jumlah}});
  return json::Json{{"success", true},
                    {"message", "Modal berhasil diambil"},
                    {"data", {{"modalId", *id}, {"jumlah", a.jumlah}, {"sisa", a.jumlah}}}};
}

// An allocation lowers what is left of the capital and raises a category, so three local copies
// are read again once the server has accepted it. After an error none of them is.
Result<json::Json> alokasi_modal(Services& services, const AlokasiModalArgs& a, const ActionKey& key) {
  const json::Json body{{"tanggal", midnight(a.tanggal)},
                        {"kategoriAlokasiModalId", a.kategori_alokasi_modal_id},
                        {"jumlah", a.jumlah},
                        {"keterangan", text_or_null(a.keterangan)}};
  auto data =
      write_capital(services,
                    {permissions::kKasAllocate,
                     "Alokasi modal hanya dapat dilakukan saat online. Silakan hubungkan ke internet terlebih dahulu.",
                     Method::Post, "/kas/alokasi", logged("AlokasiModal", Method::Post), kNoData},
                    not_positive(a.jumlah, "Jumlah alokasi harus lebih besar dari 0"), body, key);
  if (!data) return data;
  refresh(services, "modal", "kas/modal");
  refresh(services, kKategoriTable, kKategoriPath);
  // Narrows the history to one day and one category. For tanggal "2024-03-05" both tanggalFrom and
  // tanggalTo are "2024-03-05", which takes in just that day because both ends are inclusive.
  json::Json filter = day_filter(a.tanggal);
  filter["kategoriAlokasiModalId"] = a.kategori_alokasi_modal_id;
  refresh(services, kHistoryTable, kHistoryPath, filter);
  // The answer carries the server's data whatever the refreshes brought, because the allocation
  // itself is already stored.
  return json::Json{{"success", true}, {"message", "Alokasi modal berhasil"}, {"data", std::move(*data)}};
}

// The proof is optional here: a missing or pending one is sent as null and does not stop the
// transfer, unlike a draw or an expense.
Result<json::Json> transfer_kas(Services& services, const TransferKasArgs& a, const ActionKey& key) {
  const json::Json body{{"tanggal", midnight(a.tanggal)},
                        {"dariKategoriAlokasiModalId", a.dari_kategori_alokasi_modal_id},
                        {"keKategoriAlokasiModalId", a.ke_kategori_alokasi_modal_id},
                        {"jumlah", a.jumlah},
                        {"keterangan", text_or_null(a.keterangan)},
                        {"bukti", proof_or_null(a.bukti)}};
  auto data =
      write_capital(services,
                    {permissions::kKasTransfer,
                     "Transfer kas hanya dapat dilakukan saat online. Silakan hubungkan ke internet terlebih dahulu.",
                     Method::Post, "/kas/transfer", logged("TransferKas", Method::Post), kNoData},
                    not_positive(a.jumlah, "Jumlah transfer harus lebih besar dari 0"), body, key);
  if (!data) return data;
  // The filter names the day but no category, since a transfer concerns two of them and a category
  // filter would leave one side's rows out.
  refresh(services, kHistoryTable, kHistoryPath, day_filter(a.tanggal));
  refresh(services, kKategoriTable, kKategoriPath);
  return json::Json{{"success", true}, {"message", "Transfer kas berhasil"}, {"data", std::move(*data)}};
}

// Here the time is appended by hand, so tanggal has to be a bare day: "2024-03-05" becomes
// "2024-03-05T00:00:00.000Z", and a value that already had a time would end up with two.
Result<json::Json> transfer_internal(Services& services, const TransferInternalArgs& a, const ActionKey& key) {
  const json::Json body{{"tanggal", a.tanggal + "T00:00:00.000Z"},
                        {"jumlah", a.jumlah},
                        {"namaRelasi", text_or_null(a.nama_relasi)},
                        {"namaRekening", text_or_null(a.nama_rekening)},
                        {"companyBankAccountId", a.company_bank_account_id},
                        {"keterangan", text_or_null(a.keterangan)},
                        {"bukti", proof_or_null(a.bukti)},
                        {"titipDanaSupplierId", text_or_null(a.titip_dana_supplier_id)}};
  auto data = write_capital(services,
                            {permissions::kKasTransferKeluar, "Transfer internal hanya dapat dilakukan saat online.",
                             Method::Post, "/kas/transfer-internal", unlogged(Method::Post), kNoDataShort},
                            not_positive(a.jumlah, "Jumlah harus lebih dari 0"), body, key);
  if (!data) return data;
  // Unlike the other writes here, this function neither mirrors a row nor refreshes a table after
  // the server has accepted.
  return json::Json{{"success", true}, {"message", "Transfer internal berhasil"}, {"data", std::move(*data)}};
}

// An expense needs a positive amount and an uploaded proof. As in a draw, the amount's fault takes
// precedence over the proof's.
Result<json::Json> pengeluaran_operasional(Services& services, const PengeluaranOperasionalArgs& a,
                                           const ActionKey& key) {
  std::optional<Error> invalid = not_positive(a.jumlah, "Jumlah pengeluaran harus lebih besar dari 0");
  if (!invalid && !is_proof(a.bukti)) invalid = Error::invalid_argument("Bukti transaksi wajib di-upload");
  // metodeBayar falls back to "cash" only when it is absent; an empty text is sent as given. The
  // body is not const because one more member may follow.
  json::Json body{{"tanggal", midnight(a.tanggal)},
                  {"kategori", a.kategori},
                  {"metodeBayar", a.metode_bayar ? *a.metode_bayar : std::string("cash")},
                  {"jumlah", a.jumlah},
                  {"keterangan", text_or_null(a.keterangan)},
                  {"bukti", text_or_null(a.bukti)}};
  // An absent or empty id leaves the member out altogether, where the other optional fields are
  // sent as null.
  if (a.kategori_transaksi_id && !a.kategori_transaksi_id->empty())
    body["kategoriTransaksiId"] = *a.kategori_transaksi_id;
  auto data = write_capital(services,
                            {permissions::kKasOperasional,
                             "Pengeluaran operasional hanya dapat dilakukan saat online. Silakan hubungkan ke "
                             "internet terlebih dahulu.",
                             Method::Post, "/kas/pengeluaran", logged("PengeluaranOperasional", Method::Post), kNoData},
                            std::move(invalid), body, key);
  if (!data) return data;
  // Only the day's rows of this one kind are read again. The jenis text has to be the one the
  // server stores for operational expenses, or the new row would not be among them.
  json::Json filter = day_filter(a.tanggal);
  filter["jenis"] = "pengeluaran_operasional";
  refresh(services, kHistoryTable, kHistoryPath, filter);
  // The expense also changes the categories' cash positions, so their copy is refreshed too.
  refresh(services, kKategoriTable, kKategoriPath);
  return json::Json{
      {"success", true}, {"message", "Pengeluaran operasional berhasil dicatat"}, {"data", std::move(*data)}};
}

}  // namespace cvv::application::kas
