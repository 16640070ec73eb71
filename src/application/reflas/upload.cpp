// upload_image: a file from a page, in Base64, sent to the server as a multipart upload; while
// the server cannot be reached it waits in the pending photo store under a new id.
#include "application/online/frame.hpp"
#include "application/reflas/reflas.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "infrastructure/photo_store/pending_photos.hpp"
#include "support/base64.hpp"
#include "support/text.hpp"
#include "support/uuid.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace cvv::application::reflas {

namespace {

constexpr log::Logger kLog{"UPLOAD-IMAGE"};

// Tested in this order; ".doc" comes before ".docx", which it does not match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kContentTypes{{
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".webp", "image/webp"},
    {".pdf", "application/pdf"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".xlsm", "application/vnd.ms-excel.sheet.macroEnabled.12"},
    {".ppt", "application/vnd.ms-powerpoint"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
}};

// A mill's BA document (its weighbridge workbook) may be larger than a photo or a proof; as
// Base64 it still fits the bridge's 16 MB request.
constexpr std::size_t kMaxDocumentMegabytes = 10;

struct UploadLimit {
  std::size_t megabytes;
  std::size_t bytes;
  // The longest Base64 text of a file within the limit; a longer one is refused before decoding.
  std::size_t text() const { return (bytes + 2) / 3 * 4; }
};

UploadLimit limit_of(std::string_view image_type) {
  if (image_type == "berita-acara") return {kMaxDocumentMegabytes, kMaxDocumentMegabytes * 1024 * 1024};
  return {online::kMaxFileMegabytes, online::kMaxFileBytes};
}

std::string too_big(const UploadLimit& l) { return fmt::format("Berkas terlalu besar: maksimal {} MB", l.megabytes); }

Result<json::Json> upload_online(const ServerLink& server, const Upload& u, const std::string& bytes) {
  std::vector<api::MultipartPart> form;
  form.push_back({"type", u.imageType, std::nullopt, std::nullopt});
  form.push_back({"date", u.date, std::nullopt, std::nullopt});
  form.push_back({"image", bytes, u.fileName, std::string(upload_content_type(u.fileName))});
  auto reply = server.api.post_multipart(online::kUploadImagePath, std::move(form));
  // The client's text is kept whole, so "SESSION_EXPIRED" stays visible to the pages.
  if (!reply) return fail(reply.error().prefixed("Upload failed: "));
  kLog.err("✅ Upload success - Response: {}", online::shown(api::debug_string(*reply)));
  if (!reply->data || reply->data->is_null()) return fail(Error::refused("Response missing 'data' field"));
  const json::Json& data = *reply->data;
  auto url = data.is_object() ? data.find("url") : data.end();
  if (!data.is_object() || url == data.end() || !url->is_string())
    return fail(Error::refused("Response missing 'url' field"));
  auto name = data.find("filename");
  const bool named = name != data.end() && name->is_string();
  return json::Json{{"url", *url}, {"filename", named ? *name : json::Json(u.fileName)}};
}

Result<json::Json> upload_offline(Services& services, const Upload& u, const std::string& bytes) {
  const std::string id = uuid_v4();
  if (!services.data_dir) return fail(Error::internal("Gagal resolve app data dir: no data directory"));
  auto dir = services.data_dir->app_data_dir();
  if (!dir) return fail(Error::local_store("Gagal resolve app data dir: " + dir.error()));
  auto stored = pending_photos::store(*dir, id, bytes, {u.imageType, u.date, u.fileName});
  if (!stored) return fail(std::move(stored.error()));
  kLog.err("📴 Offline - foto disimpan pending (id={})", id);
  return json::Json{{"filename", u.fileName}, {"offline", true}, {"url", pending_photos::address(id)}};
}

// A name a multipart header can carry: printable, bounded, without quotes or slashes. Its kind
// only chooses the content type; one of no known kind goes as a picture.
std::optional<Error> upload_name_fault(std::string_view name) {
  if (auto why = pending_photos::file_name_fault(name))
    return Error::invalid_argument("Nama berkas tidak valid: " + *why);
  return std::nullopt;
}

}  // namespace

std::string_view upload_content_type(std::string_view file_name) {
  const std::string lower = text::ascii_lower(file_name);
  for (const auto& [suffix, type] : kContentTypes)
    if (lower.ends_with(suffix)) return type;
  return "image/jpeg";
}

Result<json::Json> upload_image(Services& services, const Upload& u) {
  kLog.err("Starting upload: type={}, date={}, file={}", online::shown(u.imageType), online::shown(u.date),
           online::shown(u.fileName));
  if (auto bad = upload_name_fault(u.fileName)) return fail(std::move(*bad));
  // A photo belongs to the signed-in user's work: nobody signed in, nothing is kept or sent.
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  if (auto user = db::get_current_user_id(*services.store); !user || user->empty()) return fail(Error::not_signed_in());
  // A larger upload is neither sent nor stored.
  const UploadLimit limit = limit_of(u.imageType);
  if (u.fileContent.size() > limit.text()) return fail(Error::invalid_argument(too_big(limit)));
  auto bytes = base64::decode_strict(u.fileContent);
  if (!bytes) return fail(Error::invalid_argument("Failed to decode base64: " + bytes.error()));
  if (bytes->size() > limit.bytes) return fail(Error::invalid_argument(too_big(limit)));
  kLog.err("Decoded {} bytes", bytes->size());
  const ServerLink server = services.server();
  if (server.online()) {
    auto sent = upload_online(server, u, *bytes);
    // No answer: the photo waits offline like one taken while offline. Sent again later it
    // carries the same key, so a copy the server did store is not stored twice.
    if (sent || !(sent.error().is(ErrorKind::Transport) || sent.error().is(ErrorKind::Unanswered))) return sent;
    kLog.err("⚠️ Server unreachable ({}), keeping the photo offline", sent.error().text);
  }
  return upload_offline(services, u, *bytes);
}

}  // namespace cvv::application::reflas
