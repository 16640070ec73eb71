// The server's tax records: the billing rows of the faktur pajak, the e-Faktur over several BA and
// its update, the PPN deposits and the PPN period report. Each is one request while the server
// can be reached; nothing is retried, queued or stored.
#include "application/berita_acara/pajak.hpp"
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "support/percent.hpp"

#include <string_view>

namespace cvv::application::berita_acara {

namespace {

// Serves the tax calls as one server request apiece, with no local store involved. Path and body
// builders turn the arguments into text or JSON without touching services; the calls then pass
// that to pajak_request, which checks the connection, then the right if one is named, sends, and
// unwraps the reply through pajak_payload. The detail read and the e-Faktur creation run their own
// sequence instead, because the first answers null for a missing row and the second validates its
// BA list between the checks.
constexpr log::Logger kEfakturLog{"CREATE_EFAKTUR_MULTI_BA"};

// A page may send at most this many BA for one e-Faktur (the dialog lists up to 500).
constexpr std::size_t kMaxEfakturBa = 500;

// Shared by the list, which appends a query, and the detail read, which appends the id, so both
// stay under one address.
constexpr std::string_view kTagihanPath = "/berita-acara/faktur-pajak-tagihan";

// The envelope's data; without it the envelope's own error text, else "no data".
Result<json::Json> pajak_payload(api::ApiResponse reply) {
  // Data wins even when the envelope also carries an error. A JSON null counts as no data, so a
  // caller that gets a value never gets null from here.
  if (reply.data && !reply.data->is_null()) return std::move(*reply.data);
  if (reply.error) return fail(Error::refused(reply.error->message));
  return fail(Error::refused("API tidak mengembalikan data"));
}

// The caller owns `body` and must keep it alive until this returns; a null pointer sends none. An
// empty `right`, the default, skips the permission step, so a call that needs a right has to name
// it.
Result<json::Json> pajak_request(Services& services, online::Method method, const std::string& path,
                                 const json::Json* body, std::string_view offline_words, std::string_view prefix,
                                 std::string_view right = {}) {
  // One link is taken for the whole call, so the connection check, the right check and the request
  // all work on the same one.
  const ServerLink server = services.server();
  if (auto stop = online::offline_refusal(server, offline_words)) return fail(std::move(*stop));
  if (!right.empty())
    if (auto refused = online::missing_right(services, server, right)) return fail(std::move(*refused));
  auto reply = online::send_envelope(server, method, path, body, {"", "", prefix});
  if (!reply) return fail(std::move(reply.error()));
  return pajak_payload(std::move(*reply));
}

}  // namespace

// With ptId "p1" and limit 50 the result is "/berita-acara/faktur-pajak-tagihan?ptId=p1&limit=50".
// Presence alone decides: a given limit of 0 is still handed to the query.
std::string faktur_pajak_tagihan_path(const FakturPajakTagihanArgs& a) {
  percent::QueryString q;
  if (a.ptId) q.add("ptId", *a.ptId);
  if (a.millId) q.add("millId", *a.millId);
  if (a.periodeAwal) q.add("periodeAwal", *a.periodeAwal);
  if (a.periodeAkhir) q.add("periodeAkhir", *a.periodeAkhir);
  if (a.limit) q.add("limit", std::to_string(*a.limit));
  if (a.offset) q.add("offset", std::to_string(*a.offset));
  std::string path(kTagihanPath);
  if (!q.empty()) path += "?" + q.str();
  return path;
}

Result<json::Json> get_faktur_pajak_tagihan(Services& services, const FakturPajakTagihanArgs& args) {
  return pajak_request(services, online::Method::Get, faktur_pajak_tagihan_path(args), nullptr,
                       "Daftar faktur pajak memerlukan koneksi internet.", "API faktur pajak gagal: ");
}

Result<json::Json> get_faktur_pajak_tagihan_detail(Services& services, const std::string& id) {
  const ServerLink server = services.server();
  if (auto stop = online::offline_refusal(server, "Detail faktur pajak memerlukan koneksi internet."))
    return fail(std::move(*stop));
  // An id that cannot name a record is answered like an unknown one, without a request. This comes
  // after the connection check, so offline even an empty id gets the refusal rather than null.
  if (id.empty() || id.size() > online::kMaxIdBytes) return json::Json(nullptr);
  auto data = online::send(server, online::Method::Get, online::record_path(kTagihanPath, id), nullptr,
                           {"", "", "API detail faktur pajak gagal: "});
  if (!data) return fail(std::move(data.error()));
  // Two layers are open here: the outer one holds a failed request, the inner one a missing row.
  // Only the first is an error to the caller.
  if (!*data) return json::Json(nullptr);
  return std::move(**data);
}

json::Json create_efaktur_body(const CreateEfakturArgs& a) {
  // baIds is written even when empty; the caller refuses an empty list before it builds this body.
  // An amount that was not given leaves its key out instead of sending null.
  json::Json body{{"baIds", a.baIds}};
  if (a.totalTagihan) body["totalTagihan"] = *a.totalTagihan;
  if (a.dpp) body["dpp"] = *a.dpp;
  if (a.ppn) body["ppn"] = *a.ppn;
  if (a.pph) body["pph"] = *a.pph;
  return body;
}

Result<json::Json> create_efaktur_for_multiple_ba(Services& services, const CreateEfakturArgs& args) {
  // Each id is held to its type as the amounts are, before the connection is asked about.
  for (const auto& id : args.baIds)
    if (auto ok = domain::RecordId::read(id, "baIds"); !ok) return fail(Error::invalid_argument(std::move(ok.error())));
  const ServerLink server = services.server();
  if (auto stop = online::offline_refusal(
          server, "Buat e-Faktur memerlukan koneksi internet. Pastikan Anda terhubung ke internet."))
    return fail(std::move(*stop));
  // The order decides which message the user sees: a malformed id first, then the connection, then
  // the size of the list, then the right. Offline with nothing selected therefore reports the
  // connection.
  if (args.baIds.empty()) return fail(Error::invalid_argument("Pilih minimal satu BA."));
  // 500 ids pass and 501 are refused. Repeated ids are not merged, so each repetition counts and
  // is sent.
  if (args.baIds.size() > kMaxEfakturBa)
    return fail(Error::invalid_argument(fmt::format("Maksimal {} BA per e-Faktur.", kMaxEfakturBa)));
  if (auto refused = online::missing_right(services, server, permissions::kBaReconcile))
    return fail(std::move(*refused));
  const json::Json body = create_efaktur_body(args);
  auto reply = online::send_envelope(server, online::Method::Post, "/berita-acara/buat-efaktur", &body,
                                     {"", "", "API buat e-Faktur gagal: "});
  if (!reply) return fail(std::move(reply.error()));
  if (!reply->data || reply->data->is_null()) return fail(Error::refused("API tidak mengembalikan data"));
  kEfakturLog.err("e-Faktur created for {} BA(s)", args.baIds.size());
  return std::move(*reply->data);
}

json::Json update_efaktur_body(const UpdateEfakturArgs& a) {
  // Started as an explicit object because a default Json is null, and an update without any given
  // field must still be {}.
  json::Json body = json::Json::object();
  if (a.noFakturPajakDjp) body["noFakturPajakDjp"] = *a.noFakturPajakDjp;
  if (a.eFakturTanggal) body["eFakturTanggal"] = *a.eFakturTanggal;
  if (a.eFakturPath) body["eFakturPath"] = *a.eFakturPath;
  if (a.totalTagihanEfaktur) body["totalTagihanEfaktur"] = *a.totalTagihanEfaktur;
  return body;
}

Result<json::Json> update_faktur_pajak_efaktur(Services& services, const UpdateEfakturArgs& args) {
  const json::Json body = update_efaktur_body(args);
  return pajak_request(services, online::Method::Patch,
                       online::record_path("/berita-acara/faktur-pajak", args.fakturPajakId.value()), &body,
                       "Update e-Faktur memerlukan koneksi internet.",
                       "API update e-Faktur gagal: ", permissions::kReportFakturPajak);
}

json::Json pembayaran_pajak_body(const CreatePembayaranPajakArgs& a) {
  // The date and the amount are required by the argument type and always sent; the other three
  // keys appear only when given.
  json::Json body{{"tanggalBayar", a.tanggalBayar}};
  if (a.masaPajak) body["masaPajak"] = *a.masaPajak;
  body["jumlahBayar"] = a.jumlahBayar;
  if (a.keterangan) body["keterangan"] = *a.keterangan;
  if (a.buktiPembayaranUrl) body["buktiPembayaranUrl"] = *a.buktiPembayaranUrl;
  return body;
}

Result<json::Json> create_pembayaran_pajak(Services& services, const CreatePembayaranPajakArgs& args) {
  const json::Json body = pembayaran_pajak_body(args);
  return pajak_request(services, online::Method::Post, "/berita-acara/pembayaran-pajak", &body,
                       "Catat setoran pajak memerlukan koneksi internet.",
                       "API catat setoran pajak gagal: ", permissions::kReportPajakBa);
}

std::string laporan_ppn_masa_path(std::int64_t tahun) {
  // Digits and a minus sign need no percent encoding, so the year is appended directly: 2024 ends
  // the path in "?tahun=2024".
  return "/berita-acara/laporan-ppn-masa?tahun=" + std::to_string(tahun);
}

Result<json::Json> get_laporan_ppn_masa(Services& services, std::int64_t tahun) {
  // No right is passed, so the connection check is the only one before the request.
  return pajak_request(services, online::Method::Get, laporan_ppn_masa_path(tahun), nullptr,
                       "Laporan PPN memerlukan koneksi internet.", "API laporan PPN gagal: ");
}

}  // namespace cvv::application::berita_acara
