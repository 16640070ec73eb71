// Closing a day's books, and the server's word on a day: closed or not, and whether cash may
// still be entered for it. Also the retired commands of the old cash-account model.
#include "application/kas/kas.hpp"
#include "application/kas/write.hpp"
#include "application/permissions.hpp"
#include "support/percent.hpp"

namespace cvv::application::kas {

namespace {

using online::Method;

// One read of the closing resource with the day as its query. A failure keeps the client's
// text inside the read's prefix, an ended session included.
Result<json::Json> read_day(Services& services, std::string_view path, const std::string& tanggal,
                            std::string_view prefix) {
  const ServerLink server = services.server();
  const std::string target = std::string(path) + "?" + percent::QueryString().add("tanggal", tanggal).str();
  auto reply = server.api.get(target);
  if (!reply) return fail(reply.error().prefixed(prefix));
  if (!reply->data || reply->data->is_null()) return fail(Error::refused("API response missing data"));
  return std::move(*reply->data);
}

Result<json::Json> retired(std::string_view tag, std::string_view line, std::string_view answer) {
  log::Logger{tag}.err("⚠️ DEPRECATED: {}", line);
  return fail(Error::refused(std::string(answer)));
}

}  // namespace

Result<json::Json> tutup_buku(Services& services, const TutupBukuArgs& a) {
  const json::Json body{{"tanggal", a.tanggal}};
  auto data = write_capital(services,
                            {permissions::kKasLaporanHarian, "Tutup buku hanya dapat dilakukan saat online.",
                             Method::Post, "/kas/tutup-buku", unlogged(Method::Post), kNoDataShort},
                            std::nullopt, body, std::nullopt);
  if (!data) return data;
  return json::Json{{"success", true}, {"message", "Tutup buku berhasil"}, {"data", std::move(*data)}};
}

Result<json::Json> get_tutup_buku_status(Services& services, const std::string& tanggal) {
  return read_day(services, "/kas/tutup-buku/status", tanggal, "Failed to get tutup buku status: ");
}

Result<json::Json> get_tutup_buku_blocking(Services& services, const std::string& tanggal) {
  return read_day(services, "/kas/tutup-buku/check-blocking", tanggal, "Failed to get tutup buku blocking status: ");
}

Result<json::Json> save_kas(const json::Json&) {
  return retired("SAVE-KAS", "SaveKasCommand is deprecated. kas table removed - use kategori_alokasi_modal instead.",
                 "kas table removed - use kategori_alokasi_modal instead");
}

Result<json::Json> save_transaksi_kas(const json::Json&) {
  return retired("SAVE-TRANSAKSI-KAS",
                 "SaveTransaksiKasCommand is deprecated. transaksi_kas table removed - use transaksi_history instead.",
                 "transaksi_kas table removed - use transaksi_history instead");
}

Result<json::Json> initialize_default_kas() {
  return retired("INITIALIZE-DEFAULT-KAS",
                 "InitializeDefaultKasCommand is deprecated. kas table removed - use kategori_alokasi_modal instead.",
                 "kas table removed - use kategori_alokasi_modal instead");
}

}  // namespace cvv::application::kas
