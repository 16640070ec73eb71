// The records whose file was never given or is gone from the server, as the server counts and
// lists them, and the attachment of a newly uploaded file to one of them.
#include "application/online/frame.hpp"
#include "application/online/limits.hpp"
#include "application/permissions.hpp"
#include "application/unduh_data/unduh_data.hpp"
#include "infrastructure/api/client.hpp"
#include "support/percent.hpp"
#include "support/uuid.hpp"

#include <fmt/format.h>

namespace cvv::application::unduh_data {

namespace {

constexpr std::string_view kBerkasOfflineQuery = "Perlu koneksi internet (data dihitung langsung dari server).";
constexpr std::string_view kBerkasOfflineAttach = "Perlu koneksi internet untuk melampirkan berkas.";
constexpr std::string_view kBerkasPendingAttach = "Berkas belum ter-upload ke server; coba lagi saat online.";
constexpr online::Failure kBerkasFailure{"BERKAS", "", ""};

// Measures bytes, not characters, so a text with accents reaches the limit sooner; a value of
// exactly `max` bytes passes. The key goes into the message to tell the user which argument was
// too long.
std::optional<Error> berkas_text_fault(std::string_view key, const std::string& value, std::size_t max) {
  if (value.size() <= max) return std::nullopt;
  return Error::invalid_argument(fmt::format("{} terlalu panjang", key));
}

// Shared by both queries: takes the server link once, refuses while offline before anything is
// sent, then does a GET. The callers check their arguments first, so a bad argument is reported
// even when there is no connection.
Result<json::Json> berkas_read(Services& services, const std::string& path) {
  const ServerLink server = services.server();
  if (auto stop = online::offline_refusal(server, kBerkasOfflineQuery)) return fail(std::move(*stop));
  auto sent = online::send(server, online::Method::Get, path, nullptr, kBerkasFailure);
  if (!sent) return fail(std::move(sent.error()));
  // A reply without data counts as success and becomes JSON null.
  if (!*sent) return json::Json();
  return std::move(**sent);
}

}  // namespace

std::string berkas_ringkasan_path(const RentangArgs& args) {
  return fmt::format("/reports/berkas/ringkasan?tanggalFrom={}&tanggalTo={}", percent::encode(args.tanggalFrom),
                     percent::encode(args.tanggalTo));
}

// Encoding keeps a character such as "&" inside a value from starting another parameter. An absent
// limit is sent as kDefaultLimit, so the address carries a number in either case.
std::string berkas_daftar_path(const BerkasDaftarArgs& args) {
  return fmt::format("/reports/berkas/daftar?tanggalFrom={}&tanggalTo={}&jenis={}&limit={}",
                     percent::encode(args.tanggalFrom), percent::encode(args.tanggalTo), percent::encode(args.jenis),
                     args.limit.value_or(kDefaultLimit));
}

Result<json::Json> berkas_ringkasan_query(Services& services, const RentangArgs& args) {
  for (const std::string* t : {&args.tanggalFrom, &args.tanggalTo})
    if (auto bad = berkas_text_fault("Tanggal", *t, kMaxMemberChars)) return fail(std::move(*bad));
  return berkas_read(services, berkas_ringkasan_path(args));
}

Result<json::Json> berkas_daftar_query(Services& services, const BerkasDaftarArgs& args) {
  for (const std::string* t : {&args.tanggalFrom, &args.tanggalTo, &args.jenis})
    if (auto bad = berkas_text_fault("Argumen", *t, kMaxMemberChars)) return fail(std::move(*bad));
  // An absent limit passes here because the path builder fills in the default; a limit equal to
  // kMaxLimit is still accepted.
  if (args.limit && *args.limit > kMaxLimit)
    return fail(Error::invalid_argument(fmt::format("limit maksimal {}", kMaxLimit)));
  return berkas_read(services, berkas_daftar_path(args));
}

// The checks run from local to remote: lengths, the pending prefix, the connection, then the
// user's right. The POST is built after all of them have passed, so a refused call never sends the
// attachment.
Result<json::Json> lampirkan_berkas_command(Services& services, const LampirkanBerkasArgs& args) {
  if (auto bad = berkas_text_fault("jenis", args.jenis, online::kMaxIdBytes)) return fail(std::move(*bad));
  if (auto bad = berkas_text_fault("id", args.id, online::kMaxIdBytes)) return fail(std::move(*bad));
  if (auto bad = berkas_text_fault("path", args.path, online::kMaxProofAddressChars)) return fail(std::move(*bad));
  // No push carries this record: a file still waiting on the device would never reach the server.
  if (args.path.starts_with("pending://")) return fail(Error::invalid_argument(std::string(kBerkasPendingAttach)));
  const ServerLink server = services.server();
  if (auto stop = online::offline_refusal(server, kBerkasOfflineAttach)) return fail(std::move(*stop));
  if (auto refused = online::missing_right(services, server, permissions::kReportReflasNota))
    return fail(std::move(*refused));

  // The body's members in the order jenis, id, path.
  json::OrderedJson body = json::OrderedJson::object();
  body["jenis"] = args.jenis;
  body["id"] = args.id;
  body["path"] = args.path;
  api::HttpRequest request;
  request.method = "POST";
  request.url = server.api.build_url("/reports/berkas/lampirkan");
  // Without a token the request still goes out, just with no Authorization header, and the reply
  // decides the outcome.
  if (auto token = server.api.get_token()) request.headers.emplace_back("Authorization", "Bearer " + *token);
  request.headers.emplace_back("Content-Type", "application/json");
  // The key is made anew in each call, so calling twice with the same arguments sends two
  // different keys and the server cannot match the second to the first by key.
  request.headers.emplace_back(std::string(api::kIdempotencyHeader), uuid_v4());
  request.body = body.dump();
  auto reply = server.api.execute_request(std::move(request));
  if (!reply) {
    // An expired session is answered with a newly built error, which drops the text of this reply;
    // other errors pass through unchanged.
    if (reply.error().is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    return fail(std::move(reply.error()));
  }
  if (!reply->data) return json::Json();
  return std::move(*reply->data);
}

}  // namespace cvv::application::unduh_data
