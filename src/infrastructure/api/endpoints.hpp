// Paths of the server that carry an id or a query value. Every id, key and date is written
// percent-encoded, so a value can never add a segment, a query or a fragment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvv::api::endpoints {

std::string reflas_get(std::string_view id);
std::string reflas_undo_no_reflas_correction(std::string_view id);
std::string nota_get(std::string_view id);
std::string nota_approve(std::string_view id);
std::string nota_reject(std::string_view id);
std::string nota_request_revision(std::string_view id);
std::string nota_submit_revision(std::string_view id);
std::string nota_mark_approval_complete(std::string_view id);
std::string nota_mark_printed(std::string_view id);
std::string nota_pembayaran(std::string_view nota_id);
std::string nota_pembayaran_verify(std::string_view nota_id);
std::string nota_pembayaran_id_verify(std::string_view nota_id, std::string_view pembayaran_id);
std::string nota_verify_offline_payment(std::string_view nota_id);
std::string kas_get(std::string_view id);
std::string kas_saldo(std::string_view id);
std::string kas_realisasi_update(std::string_view id);
std::string kas_transaksi_history_get(std::string_view id);
std::string kas_tutup_buku_status(std::string_view tanggal);
std::string kas_tutup_buku_check_blocking(std::string_view tanggal);
std::string settings_get(std::string_view key);
std::string pembukuan_kategori_get(std::string_view id);
std::string berita_acara_get(std::string_view id);
std::string berita_acara_rekonsiliasi(std::string_view id);
std::string berita_acara_batal_rekonsiliasi(std::string_view id);
std::string berita_acara_create_invoice(std::string_view id);
std::string berita_acara_invoice_raw(std::string_view id);
std::string berita_acara_invoice_commit(std::string_view id);
std::string berita_acara_faktur_pajak_update(std::string_view id);
// `query` is already encoded by the caller ("a=1&b=2").
std::string berita_acara_faktur_pajak_tagihan(std::string_view query);
std::string berita_acara_faktur_pajak_tagihan_detail(std::string_view id);
std::string berita_acara_laporan_ppn_masa(std::int64_t tahun);

}  // namespace cvv::api::endpoints
