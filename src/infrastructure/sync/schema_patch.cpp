#include "infrastructure/sync/schema_patch.hpp"

#include "infrastructure/api/client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

namespace cvv::sync {

namespace {

constexpr log::Logger kLog{"SYNC-SCHEMA"};

constexpr std::string_view kSaveCacheSql =
    "INSERT INTO settings (key, value, created_by, created_by_nama, created_at, updated_at)\n"
    "VALUES ('schema_manifest_cache', ?, 'system', 'System', ?, ?)\n"
    "ON CONFLICT(key) DO UPDATE SET value = ?, updated_at = ?";

std::unexpected<Error> store_failed(std::string text) { return fail(Error::local_store(std::move(text))); }

// The list `data.tables` of the answer; null when the answer holds no usable list.
const json::Json* manifest_tables(const json::Json& answer) {
  if (!answer.is_object()) return nullptr;
  auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) return nullptr;
  auto tables = data->find("tables");
  if (tables == data->end() || !tables->is_array() || tables->empty()) return nullptr;
  return &*tables;
}

}  // namespace

db::ProgressSink progress_sink(EventSink* events) {
  if (!events) return {};
  return [events](const json::Json& event) { events->emit("sync-progress", event); };
}

void save_schema_manifest_cache(db::Pool& store, const json::Json& tables) {
  json::Json text = tables.dump(-1, ' ', false, json::Json::error_handler_t::replace);
  json::Json now = time::rfc3339(clock().now());
  if (auto r = db::db_execute_helper(store, kSaveCacheSql, {text, now, now, text, now}); !r)
    kLog.err("⚠ Gagal simpan manifest cache: {}", r.error());
}

Result<void> patch_schema_from_manifest(SyncContext& ctx) {
  kLog.err("Fetching schema manifest from API...");
  const auto progress = progress_sink(ctx.events);
  db::emit_sync_progress(progress, "schema", 0, 0, "Menyinkronkan skema database...");

  if (!check_online(ctx.network)) {
    kLog.err("Offline - pakai manifest cache lokal");
    return db::apply_manifest_from_cache(ctx.store, progress);
  }
  auto token = get_access_token(ctx.tokens);
  if (!token) {
    kLog.err("No access token - pakai manifest cache lokal");
    return db::apply_manifest_from_cache(ctx.store, progress);
  }

  auto http = ctx.service.http_client();
  if (!http) return store_failed("Schema manifest request failed: " + http.error().text);
  api::HttpRequest req;
  req.url = ctx.service.base_url() + "/sync/schema";
  req.headers = {{"Authorization", "Bearer " + *token}};
  req.timeout = SyncService::kRequestTimeout;
  req.max_body = kMaxManifestBytes;
  // Sent once and never renewed: a refused token comes back as the status text, and the run
  // goes on with the local schema.
  auto res = (*http)->send(req);
  if (!res) return store_failed("Schema manifest request failed: " + api::transport_error_text(res.error()));
  if (res->status < 200 || res->status > 299)
    return store_failed(fmt::format("Schema manifest HTTP {}: {}", res->status,
                                    res->body_error ? std::string() : api::answer_excerpt(res->body)));
  // The head arrived but not the whole body (cut off, too large): no answer to apply.
  if (res->body_error) return store_failed("Schema manifest request failed: " + *res->body_error);

  auto answer = json::parse(res->body);
  if (!answer) return store_failed("Schema manifest parse failed: " + answer.error());
  const json::Json* tables = manifest_tables(answer->value);
  if (!tables) {
    kLog.err("Manifest kosong - tidak ada yang di-patch");
    return {};
  }
  // Stored before it is applied, so that the next start-up creates what this patch could not.
  save_schema_manifest_cache(ctx.store, *tables);
  db::apply_manifest_tables(ctx.store, tables->get<std::vector<json::Json>>(), progress);
  return {};
}

}  // namespace cvv::sync
