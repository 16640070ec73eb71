/*
 * Builds the server paths that carry an id, a key, a date or a year, as plain string concatenation
 * with no state and no I/O. The results start with "/" and hold no scheme or host;
 * `ApiClient::build_url` puts the base address in front. Caller-supplied text goes through `e`
 * before it is joined to the fixed segments, except the ready-made query of the tagihan list, and
 * the year, which is a number. The functions do not check that a value is present or well formed.
 */
#include "infrastructure/api/endpoints.hpp"

#include "support/percent.hpp"

#include <fmt/format.h>

namespace cvv::api::endpoints {

namespace {
// Encodes one value, not a whole path: the "/" between segments must stay outside the call, or it
// would be escaped too. An id "a/b" thus stays one segment, "a%2Fb". An empty id leaves an empty
// segment, as in "/notas//approve", so callers pass a real one.
std::string e(std::string_view v) { return percent::encode(v); }
}  // namespace

std::string reflas_get(std::string_view id) { return "/reflas/" + e(id); }
std::string reflas_undo_no_reflas_correction(std::string_view id) {
  return "/reflas/" + e(id) + "/undo-no-reflas-correction";
}
std::string nota_get(std::string_view id) { return "/notas/" + e(id); }
std::string nota_approve(std::string_view id) { return "/notas/" + e(id) + "/approve"; }
std::string nota_reject(std::string_view id) { return "/notas/" + e(id) + "/reject"; }
std::string nota_request_revision(std::string_view id) { return "/notas/" + e(id) + "/request-revision"; }
std::string nota_submit_revision(std::string_view id) { return "/notas/" + e(id) + "/submit-revision"; }
std::string nota_mark_approval_complete(std::string_view id) { return "/notas/" + e(id) + "/mark-approval-complete"; }
std::string nota_mark_printed(std::string_view id) { return "/notas/" + e(id) + "/mark-printed"; }
std::string nota_pembayaran(std::string_view id) { return "/notas/" + e(id) + "/pembayaran"; }
std::string nota_pembayaran_verify(std::string_view id) { return "/notas/" + e(id) + "/pembayaran-verify"; }
// The two ids are encoded separately, so the "/" between them remains a separator: "7" and "12"
// give "/notas/7/pembayaran/12/verify".
std::string nota_pembayaran_id_verify(std::string_view nota_id, std::string_view pembayaran_id) {
  return "/notas/" + e(nota_id) + "/pembayaran/" + e(pembayaran_id) + "/verify";
}
std::string nota_verify_offline_payment(std::string_view id) { return "/notas/" + e(id) + "/verify-offline-payment"; }
std::string kas_get(std::string_view id) { return "/kas/" + e(id); }
std::string kas_saldo(std::string_view id) { return "/kas/" + e(id) + "/saldo"; }
std::string kas_realisasi_update(std::string_view id) { return "/kas/realisasi/" + e(id); }
std::string kas_transaksi_history_get(std::string_view id) { return "/kas/transaksi-history/" + e(id); }
// The date is encoded like an id, so an "&" or "#" inside it cannot start a second parameter or a
// fragment.
std::string kas_tutup_buku_status(std::string_view t) { return "/kas/tutup-buku/status?tanggal=" + e(t); }
std::string kas_tutup_buku_check_blocking(std::string_view t) {
  return "/kas/tutup-buku/check-blocking?tanggal=" + e(t);
}
std::string settings_get(std::string_view key) { return "/kas/settings/" + e(key); }
std::string pembukuan_kategori_get(std::string_view id) { return "/pembukuan/kategori/" + e(id); }
std::string berita_acara_get(std::string_view id) { return "/berita-acara/" + e(id); }
std::string berita_acara_rekonsiliasi(std::string_view id) { return "/berita-acara/" + e(id) + "/rekonsiliasi"; }
std::string berita_acara_batal_rekonsiliasi(std::string_view id) {
  return "/berita-acara/" + e(id) + "/batal-rekonsiliasi";
}
std::string berita_acara_create_invoice(std::string_view id) { return "/berita-acara/" + e(id) + "/invoice"; }
std::string berita_acara_invoice_raw(std::string_view id) { return "/berita-acara/" + e(id) + "/invoice/raw"; }
std::string berita_acara_invoice_commit(std::string_view id) { return "/berita-acara/" + e(id) + "/invoice/commit"; }
std::string berita_acara_faktur_pajak_update(std::string_view id) { return "/berita-acara/faktur-pajak/" + e(id); }
std::string berita_acara_faktur_pajak_tagihan(std::string_view query) {
  std::string p = "/berita-acara/faktur-pajak-tagihan";
  // Appended as it is, because encoding here would escape the "=" and "&" the caller wrote. An
  // empty query adds no "?", which leaves the bare list path.
  if (!query.empty()) p += "?" + std::string(query);
  return p;
}
std::string berita_acara_faktur_pajak_tagihan_detail(std::string_view id) {
  return "/berita-acara/faktur-pajak-tagihan/" + e(id);
}
// An integer prints as digits with at most a leading minus, so it needs no encoding.
std::string berita_acara_laporan_ppn_masa(std::int64_t tahun) {
  return fmt::format("/berita-acara/laporan-ppn-masa?tahun={}", tahun);
}

}  // namespace cvv::api::endpoints
