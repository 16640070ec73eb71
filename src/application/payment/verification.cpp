// Verifying a payment: the proof is uploaded, the server books the verification, and the
// nota's new totals and the verified payment reach the local copy together.
#include "application/online/frame.hpp"
#include "application/payment/payment.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/percent.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace cvv::application::payment {

namespace {

using online::shown;

constexpr log::Logger kNotaVerify{"NOTA"};
// Answered in three cases: the proof is absent, its text is empty, or it decodes to no bytes.
constexpr std::string_view kNoProof = "Foto bukti pembayaran wajib diupload untuk verifikasi";

// For the log line only: "Some(150000)" for an amount of 150000, "None" without one.
std::string debug_number(const std::optional<domain::Rupiah>& n) {
  return n ? fmt::format("Some({})", n->value()) : "None";
}

// The proof's address, the note and the deductions are always sent, as null or an empty array when
// absent. The other keys appear only when the page gave them, so the server can tell a field left
// out from one that was set.
json::Json verification_body(const Verification& v, const std::string& proof_url) {
  json::Json body{{"buktiTransfer", proof_url},
                  {"keterangan", v.keterangan ? json::Json(*v.keterangan) : json::Json()},
                  {"potongan", v.potongan ? json::Json(*v.potongan) : json::Json::array()}};
  if (v.pembayaranId) body["pembayaranId"] = *v.pembayaranId;
  if (v.jumlahBayar) body["jumlahBayar"] = v.jumlahBayar->value();
  // The entries point at the fields of `v`, so nothing is copied for the absent ones. A text that
  // is present but empty is still sent.
  const std::pair<const char*, const Text*> texts[] = {{"metodeBayar", &v.metodeBayar},
                                                       {"bankAccountId", &v.bankAccountId},
                                                       {"jenisTransfer", &v.jenisTransfer},
                                                       {"companyBankAccountId", &v.companyBankAccountId}};
  for (const auto& [key, value] : texts)
    if (*value) body[key] = **value;
  if (v.tanggalBayar) body["tanggalBayar"] = v.tanggalBayar->value();
  if (v.anggapLunas) body["anggapLunas"] = *v.anggapLunas;
  return body;
}

// Takes the proof by value, because its bytes, which may be megabytes, are moved into the form.
Result<std::string> upload_proof(const ServerLink& server, Proof proof, const Text& tanggal_bayar) {
  std::vector<api::MultipartPart> form;
  form.push_back({"type", "pembayaran", std::nullopt, std::nullopt});
  form.push_back({"date", proof_date(tanggal_bayar), std::nullopt, std::nullopt});
  // Only the bytes are moved from; the file name and media type are still whole when they are read
  // after it.
  form.push_back({"image", std::move(proof.bytes), proof.file_name, proof.media_type});
  auto reply = server.api.post_multipart(online::kUploadImagePath, std::move(form));
  // The upload's own error is kept behind the prefix, so the user sees which of the two steps
  // failed.
  if (!reply) return fail(reply.error().prefixed("Gagal upload foto bukti: "));
  const json::Json* data = reply->data ? &*reply->data : nullptr;
  // The order matters: `data` is const, and `[]` on a const object needs the key to exist, so
  // `contains` is asked first.
  if (!data || !data->is_object() || !data->contains("url") || !(*data)["url"].is_string())
    return fail(Error::refused("No url in bukti foto upload response"));
  return (*data)["url"].get<std::string>();
}

// The nota's totals and the verified payment in one transaction, so no reader sees the nota
// paid while its payment still waits for verification. The server has booked it: a failure
// here is mended by the next read.
void write_verification(db::Pool& store, const std::string& nota_id, const json::Json& data,
                        const std::string& proof_url) {
  // Read without a test: the caller has made sure that the total is a number and the status a
  // string.
  const json::Json& paid = data["newTotalTerbayar"];
  const json::Json& status = data["newStatus"];
  const json::Json* pid = data.contains("pembayaranId") ? &data["pembayaranId"] : nullptr;
  const json::Json* at = data.contains("verifiedAt") ? &data["verifiedAt"] : nullptr;
  // The payment's row is touched only when the answer gives both its id and the time of
  // verification as texts; otherwise the nota alone is updated.
  const bool payment = pid && pid->is_string() && at && at->is_string();
  (void)db::with_transaction(store, [&](db::Connection& tx) -> Result<void> {
    auto nota =
        db::db_execute_helper(tx, "UPDATE notas SET total_terbayar = ?, status = ?, updated_at = ? WHERE id = ?",
                              {paid.get<double>(), status, now_rfc3339(), nota_id});
    // Returning the error ends the work before the payment's row is marked as verified.
    if (!nota) return std::unexpected(std::move(nota.error()));
    // The remainder the server worked out, where the copy keeps one (older copies lack the column).
    const auto columns = db::local_table_columns(tx, "notas");
    // Written on its own and with its result dropped, so a trouble with the remainder does not
    // stop the payment's row below from being written.
    auto left = data.find("newSisaBelumBayar");
    if (left != data.end() && left->is_number() &&
        std::find(columns.begin(), columns.end(), "sisa_belum_bayar") != columns.end())
      (void)db::db_execute_helper(tx, "UPDATE notas SET sisa_belum_bayar = ? WHERE id = ?",
                                  {left->get<double>(), nota_id});
    if (payment) {
      // The time of verification is the server's and only `updated_at` is taken from the local
      // clock. The stored proof is the address the upload answered, not the image.
      auto pay = db::db_execute_helper(
          tx,
          "UPDATE pembayarans SET verified_at = ?, needs_verification = 0, bukti_transfer = ?, updated_at = ? "
          "WHERE id = ?",
          {*at, proof_url, now_rfc3339(), *pid});
      if (!pay) return std::unexpected(std::move(pay.error()));
    }
    return {};
  });
}

}  // namespace

// Works in two stages: first it finds the Base64 part and the media type, then it bounds, decodes
// and names the file. Bare Base64 has no header to tell its type and counts as a JPEG.
Result<Proof> read_proof(std::string_view text) {
  std::string_view content = text;
  std::string media = "image/jpeg";
  // A "data:" text without a comma has no separable content; it stays whole and is left to the
  // decoder.
  if (text.size() >= 5 && text.starts_with("data:")) {
    const auto comma = text.find(',');
    if (comma != std::string_view::npos) {
      const std::string_view header = text.substr(0, comma);
      std::string_view rest = text.substr(comma + 1);
      // The content ends at a second comma, if there is one: from
      // "data:image/png;base64,AAAA,BBBB" only "AAAA" is taken.
      content = rest.substr(0, rest.find(','));
      // The type is looked for anywhere in the header; one that names neither png nor pdf keeps
      // image/jpeg.
      if (header.find("png") != std::string_view::npos) media = "image/png";
      else if (header.find("pdf") != std::string_view::npos) media = "application/pdf";
    }
  }
  if (content.empty()) return fail(Error::invalid_argument(std::string(kNoProof)));
  // Checked before decoding, so an oversized text is never copied.
  const std::string too_big =
      fmt::format("Foto bukti pembayaran terlalu besar: maksimal {} MB", online::kMaxFileMegabytes);
  // Four characters carry three bytes. A file of exactly 5242880 bytes becomes 6990508 characters,
  // which this estimate puts at 5242881; the 3 spare bytes let it through despite its padding.
  if (content.size() / 4 * 3 > online::kMaxFileBytes + 3) return fail(Error::invalid_argument(too_big));
  auto bytes = base64::decode(content);
  if (!bytes) return fail(Error::invalid_argument("Failed to decode bukti foto base64: invalid Base64 text"));
  // The estimate above may let through a few bytes too many, so the exact limit is held on the
  // decoded size.
  if (bytes->size() > online::kMaxFileBytes) return fail(Error::invalid_argument(too_big));
  if (bytes->empty()) return fail(Error::invalid_argument(std::string(kNoProof)));
  // Follows `media`, so the file name's ending and the declared type of the upload agree.
  const char* ext = media == "application/pdf" ? "pdf" : media == "image/png" ? "png" : "jpg";
  return Proof{std::move(*bytes), media, fmt::format("bukti-pembayaran.{}", ext)};
}

// "2024-05-17T09:30:00Z" gives "2024-05-17". Only the length and the cut are looked at, not
// whether the ten bytes are a date.
std::string proof_date(const Text& tanggal_bayar) {
  if (tanggal_bayar && tanggal_bayar->size() >= 10) {
    const std::string& t = *tanggal_bayar;
    // Byte 10 is the first one left out. If it has the bits 10xxxxxx it continues a UTF-8
    // character, and cutting before it would send half a character; today's date is used instead.
    // The size test comes first because a text of ten bytes has no such byte to look at.
    const bool ends_character = t.size() == 10 || (static_cast<unsigned char>(t[10]) & 0xC0) != 0x80;
    if (ends_character) return t.substr(0, 10);
  }
  return time::format_date(today());
}

// Everything that can be refused here is refused before the upload, the first of two requests: the
// proof goes up, then the verification names its address. The local copy is written last.
Result<json::Json> verify_pembayaran(Services& services, const Verification& v) {
  // The link is made with the key of the user's action and used for the whole command. `server`
  // below refers into `acting`, which must therefore live to the end.
  auto acting = online::server_for(services, v.idempotencyKey);
  if (!acting) return fail(std::move(acting.error()));
  const ServerLink& server = *acting;
  kNotaVerify.err("📝 IPC verify_pembayaran called: nota_id={}, pembayaran_id={}, jumlah_bayar={}", shown(v.notaId),
                  online::shown_option(v.pembayaranId), debug_number(v.jumlahBayar));
  if (auto stop = online::offline_refusal(server, "Verifikasi pembayaran membutuhkan koneksi internet"))
    return fail(std::move(*stop));
  if (!v.buktiFotoBase64) return fail(Error::invalid_argument(std::string(kNoProof)));
  if (auto bad = online::bad_id("notas", v.notaId)) return fail(std::move(*bad));
  // An id is checked only when given; without one the payment is new, and the amount becomes
  // required. A missing amount then counts as 0 and is refused, while an existing payment may
  // leave it out.
  if (v.pembayaranId)
    if (auto bad = online::bad_id("pembayarans", *v.pembayaranId)) return fail(std::move(*bad));
  // A payment described here is a new one: it needs an amount the server can book.
  if (v.jumlahBayar || !v.pembayaranId)
    if (auto bad = online::amount_fault(v.jumlahBayar ? v.jumlahBayar->value() : 0, "Jumlah bayar"))
      return fail(std::move(*bad));
  if (auto bad = deductions_fault(v.potongan ? &*v.potongan : nullptr)) return fail(std::move(*bad));
  // Decoded before the right is checked, so an unreadable or oversized proof is answered as such
  // whatever the user's rights.
  auto proof = read_proof(*v.buktiFotoBase64);
  if (!proof) return fail(std::move(proof.error()));
  if (auto refused = online::missing_right(services, server, permissions::kNotaPay)) return fail(std::move(*refused));

  // The proof is moved away here and not used again. A failed upload ends the command, so no
  // verification is sent without an address.
  auto url = upload_proof(server, std::move(*proof), v.tanggalBayar ? Text(v.tanggalBayar->value()) : Text());
  if (!url) return fail(std::move(url.error()));
  const json::Json body = verification_body(v, *url);
  // An existing payment is named in the path and a new one has a path of its own. The id is
  // percent-encoded because it becomes part of the path.
  const std::string path =
      v.pembayaranId
          ? online::record_path("/notas", v.notaId, "/pembayaran/" + percent::encode(*v.pembayaranId) + "/verify")
          : online::record_path("/notas", v.notaId, "/pembayaran-verify");
  auto data = online::call(server, online::Method::Post, path, &body,
                           {"VERIFY-PEMBAYARAN", "❌ API POST failed: ", "Gagal verifikasi pembayaran: "});
  if (!data) return fail(std::move(data.error()));
  // These tests are what `write_verification` relies on. An answer without the figures is still a
  // success, and the local copy is then left as it was.
  if (services.store && data->is_object() && data->contains("newTotalTerbayar") &&
      (*data)["newTotalTerbayar"].is_number() && data->contains("newStatus") && (*data)["newStatus"].is_string())
    write_verification(*services.store, v.notaId, *data, *url);
  return data;
}

// Confirms a recorded payment by its id alone: no proof is uploaded and no amount is sent.
Result<json::Json> verify_offline_payment(Services& services, const OfflineVerification& v) {
  const std::string& nota_id = v.notaId;
  const Text& pembayaran_id = v.pembayaranId;
  const ServerLink server = services.server();
  kNotaVerify.err("📝 IPC verify_offline_payment called: nota_id={}, pembayaran_id={}", shown(nota_id),
                  online::shown_option(pembayaran_id));
  // Asked before the connection, so a call without the payment's id gets this refusal even while
  // offline.
  if (!pembayaran_id)
    return fail(
        Error::invalid_argument("pembayaranId is required for verify_offline_payment. Please update frontend "
                                "service to pass pembayaranId."));
  if (auto stop = online::offline_refusal(
          server, "Verifikasi pembayaran membutuhkan koneksi ke server. Coba lagi saat online."))
    return fail(std::move(*stop));
  if (auto bad = online::bad_id("notas", nota_id)) return fail(std::move(*bad));
  if (auto refused = online::missing_right(services, server, permissions::kNotaPay)) return fail(std::move(*refused));
  const json::Json body{{"pembayaranId", *pembayaran_id}};
  auto data =
      online::call(server, online::Method::Post, online::record_path("/notas", nota_id, "/verify-offline-payment"),
                   &body, online::post_failure("VERIFY-OFFLINE-PAYMENT"));
  if (!data) return fail(std::move(data.error()));
  // The whole answer is taken as the nota's record, not a member of it as in `add_payment`.
  online::mirror(services.store.get(), "notas", *data);
  return data;
}

}  // namespace cvv::application::payment
