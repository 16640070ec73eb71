// The replay of deliveries entered in bulk while offline: their waiting photos are uploaded,
// the entry is posted to "/reflas/bulk", and what the server took never goes out again.
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/photo_store/pending_photos.hpp"
#include "infrastructure/sync/push.hpp"
#include "support/log.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace cvv::sync {

RouteOutcome outcome_of_api_error(const Error& e, std::string text);

namespace {

using json::Json;
using Kind = RouteOutcome::Kind;
namespace fs = std::filesystem;

constexpr log::Logger kLog{"SYNC-SERVICE"};
// A photo larger than this is not a photo from the offline store.
constexpr std::uintmax_t kMaxPhotoBytes = 32u << 20;

RouteOutcome item_failed(std::string e) {
  RouteOutcome out;
  out.kind = Kind::Failed;
  out.error = std::move(e);
  return out;
}

std::expected<std::string, std::string> read_whole(const fs::path& p) {
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  if (ec) return std::unexpected(ec.message());
  if (size > kMaxPhotoBytes) return std::unexpected(std::string("file too large"));
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::unexpected(std::string("cannot open file"));
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::unexpected(std::string("read error"));
  return ss.str();
}

std::string content_type_of(const std::string& name) {
  std::string lower = name;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() >= 4 && lower.ends_with(".png")) return "image/png";
  if (lower.size() >= 5 && lower.ends_with(".webp")) return "image/webp";
  if (lower.size() >= 4 && lower.ends_with(".pdf")) return "application/pdf";
  return "image/jpeg";
}

std::string text_or(const Json& obj, const char* key, std::string fallback) {
  if (obj.is_object() && obj.contains(key) && obj[key].is_string()) return obj[key].get<std::string>();
  return fallback;
}

// The rejected deliveries of a reply, by position when the server gives one, else by number.
std::set<std::size_t> rejected_positions(const Json& errors, const Json& items) {
  std::set<std::size_t> out;
  for (const auto& e : errors) {
    if (!e.is_object()) continue;
    if (auto i = e.find("index"); i != e.end() && i->is_number_unsigned() && i->get<std::size_t>() < items.size()) {
      out.insert(i->get<std::size_t>());
      continue;
    }
    if (auto n = e.find("noReflas"); n != e.end() && n->is_string())
      for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k].is_object() && items[k].value("noReflas", Json()) == *n) out.insert(k);
  }
  return out;
}

// Uploads the waiting file `holder[field]` names ("pending://{id}") and writes the server's
// address in its place; the whole queued `entry` is kept in the row before the file goes, so a
// replay never uploads it again and posts exactly what it posted before. Nothing: sent, or the
// field names no waiting file.
std::optional<RouteOutcome> send_pending_file(PushContext& ctx, const SyncQueueItem& item, const fs::path& store_dir,
                                              Json& entry, Json& holder, const char* field) {
  const auto pending = pending_photos::id_of(text_or(holder, field, ""));
  if (!pending) return std::nullopt;
  const std::string& id = *pending;
  if (!pending_photos::plain_id(id))
    return item_failed(fmt::format("Foto pending {} hilang: not a plain file name", id));
  auto bytes = read_whole(pending_photos::bytes_file(store_dir, id));
  if (!bytes) return item_failed(fmt::format("Foto pending {} hilang: {}", id, bytes.error()));
  pending_photos::Meta meta;
  if (auto text = read_whole(pending_photos::meta_file(store_dir, id)))
    if (auto m = json::parse(*text)) meta = pending_photos::meta_of(m->value);
  // A name the upload cannot carry fails this entry here, before anything is sent: it is not
  // the network's fault and does not stop the rows behind it.
  if (auto why = pending_photos::file_name_fault(meta.file_name))
    return item_failed(fmt::format("Foto pending {}: {}", id, *why));
  std::vector<api::MultipartPart> form{
      {"type", std::move(meta.type), std::nullopt, std::nullopt},
      {"date", std::move(meta.date), std::nullopt, std::nullopt},
      {"image", std::move(*bytes), meta.file_name, content_type_of(meta.file_name)},
  };
  auto up = ctx.api.post_multipart("/upload/image", std::move(form));
  if (!up) return outcome_of_api_error(up.error(), "Upload foto pending gagal: " + up.error().text);
  const Json* url = up->data && up->data->is_object() && up->data->contains("url") ? &(*up->data)["url"] : nullptr;
  if (!url || !url->is_string()) return item_failed("Upload foto pending: response tanpa url");
  holder[field] = *url;
  auto kept = db::db_execute_helper(ctx.store, "UPDATE sync_queue SET data = ? WHERE id = ?",
                                    {Json(entry.dump(-1, ' ', false, Json::error_handler_t::replace)), Json(item.id)});
  if (kept) pending_photos::remove(store_dir, id);
  else kLog.err("⚠️ {} queue {}: uploaded address not kept: {}", item.table_name, item.id, kept.error());
  return std::nullopt;
}

}  // namespace

RouteOutcome push_reflas_bulk(PushContext& ctx, const SyncQueueItem& item) {
  auto parsed = json::parse(item.data);
  if (!parsed) return item_failed("Payload bulk korup: " + parsed.error());
  Json entry = std::move(parsed->value);
  if (!ctx.data_dir) return item_failed("Gagal resolve app data dir: no data directory");
  auto base = ctx.data_dir->app_data_dir();
  if (!base) return item_failed("Gagal resolve app data dir: " + base.error());
  const fs::path store_dir = pending_photos::folder(*base);

  const bool has_items = entry.is_object() && entry.contains("items") && entry["items"].is_array();
  if (has_items) {
    Json& items = entry["items"];
    for (auto& delivery : items) {
      if (!delivery.is_object()) continue;
      if (auto stop = send_pending_file(ctx, item, store_dir, entry, delivery, "fotoReflas")) return *stop;
    }
  }

  auto posted = ctx.api.post("/reflas/bulk", entry);
  if (!posted) return outcome_of_api_error(posted.error(), "POST /reflas/bulk gagal: " + posted.error().text);
  const Json* errors = posted->data && posted->data->is_object() && posted->data->contains("errors")
                           ? &(*posted->data)["errors"]
                           : nullptr;
  if (errors && errors->is_array() && !errors->empty()) {
    std::string joined;
    for (const auto& e : *errors) {
      if (!joined.empty()) joined += "; ";
      joined += fmt::format("{}: {}", text_or(e, "noReflas", "?"), text_or(e, "message", "gagal"));
    }
    // Only the rejected deliveries stay queued: the accepted ones are on the server now.
    if (has_items) {
      auto keep = rejected_positions(*errors, entry["items"]);
      if (!keep.empty()) {
        Json rest = Json::array();
        for (std::size_t k : keep) rest.push_back(entry["items"][k]);
        entry["items"] = std::move(rest);
        auto kept =
            db::db_execute_helper(ctx.store, "UPDATE sync_queue SET data = ? WHERE id = ?",
                                  {Json(entry.dump(-1, ' ', false, Json::error_handler_t::replace)), Json(item.id)});
        if (!kept) kLog.err("⚠️ reflas_bulk queue {}: rejected rows not kept apart: {}", item.id, kept.error());
        else kLog.err("reflas_bulk queue {}: {} rejected row(s) stay queued", item.id, keep.size());
      }
    }
    return item_failed(api::answer_excerpt("Sebagian baris ditolak server: " + joined));
  }
  kLog.err("✅ reflas_bulk queue {} berhasil di-replay ke server", item.id);
  return RouteOutcome{};
}

}  // namespace cvv::sync

namespace cvv::sync {

std::optional<RouteOutcome> send_pending_proof(PushContext& ctx, SyncQueueItem& item, const char* field) {
  auto parsed = json::parse(item.data);
  if (!parsed || !parsed->value.is_object()) return std::nullopt;
  Json entry = std::move(parsed->value);
  if (!pending_photos::id_of(text_or(entry, field, ""))) return std::nullopt;
  if (!ctx.data_dir) return item_failed("Gagal resolve app data dir: no data directory");
  auto base = ctx.data_dir->app_data_dir();
  if (!base) return item_failed("Gagal resolve app data dir: " + base.error());
  if (auto stop = send_pending_file(ctx, item, pending_photos::folder(*base), entry, entry, field)) return stop;
  item.data = entry.dump(-1, ' ', false, Json::error_handler_t::replace);
  return std::nullopt;
}

}  // namespace cvv::sync
