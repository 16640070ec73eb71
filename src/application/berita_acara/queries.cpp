// get_berita_acaras and the background copy of the pages it lists.
#include "application/berita_acara/berita_acara.hpp"
#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/save_batch.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "support/runtime.hpp"

namespace cvv::application::berita_acara {

namespace {

// Answers a request for one BA or for a list of them. A single id goes through read_one and gets
// its item statuses computed; a list comes from the server when online and from the local table
// when offline. An online page that arrives wrapped in an object is also copied to the local store
// by a background task, which the caller does not wait for.
constexpr log::Logger kLog{"BERITA-ACARA-QUERY"};

using A = Accept;
// Filters of the online list only, given to list_endpoint with the kind of value each accepts. The
// offline read does not consult this table and passes the caller's filter object on as it is.
constexpr FilterKey kKeys[]{{"page", A::WholeNumber},
                            {"limit", A::WholeNumber},
                            {"sortBy", A::Text},
                            {"sortOrder", A::Text},
                            {"millId", A::NonEmptyText},
                            {"ptId", A::NonEmptyText},
                            {"periodeFrom", A::NonEmptyText, "periodeAwalFrom"},
                            {"periodeTo", A::NonEmptyText, "periodeAwalTo"},
                            {"statusRekonsiliasi", A::NonEmptyText},
                            {"statusFakturPajak", A::NonEmptyText},
                            {"hasInvoice", A::Flag},
                            {"withItems", A::Flag}};

// The copy runs beside later commands; the sync service counts it, so whoever tears the
// services down waits for it, and it holds its own handle of the store.
void spawn_cache(Services& services, db::Rows rows) {
  auto store = services.store;
  auto sync = services.sync;
  // Leaves before the count is raised, so a page with nothing to store needs no matching end.
  if (!store || rows.empty()) return;
  // Must come before the guard below and before the spawn, or the count could be ended without
  // having begun.
  if (sync) sync->begin_background();
  // Ends the count when the last holder lets go: the task, or the failed start.
  std::shared_ptr<void> done(nullptr, [sync](void*) {
    // A shared_ptr runs its deleter even when it holds a null pointer, which is what makes this
    // guard work.
    if (sync) sync->end_background();
  });
  try {
    runtime().spawn([store, done, rows = std::move(rows)] { cache_berita_acara_page(*store, rows); });
  } catch (...) {
    kLog.err("⚠️ Background cache could not be started");
  }
}

Result<json::Json> list_online(Services& services, const ServerLink& server, const std::string& endpoint) {
  auto reply = server.api.get("/" + endpoint);
  if (!reply) {
    kLog.err("❌ API failed (list always API-first): {}", online::shown(reply.error().text));
    return fail(reply.error().prefixed("Gagal memuat daftar BA dari server: "));
  }
  // A bare array is returned without being cached; only the wrapped page below starts the copy.
  if (reply->data && reply->data->is_array()) return std::move(*reply->data);
  if (reply->data && reply->data->is_object()) {
    auto inner = reply->data->find("data");
    if (inner != reply->data->end() && inner->is_array()) {
      json::Json rows = std::move(*inner);
      // The rows are copied for the task, so the caller's answer and the background write share no
      // data.
      spawn_cache(services, db::Rows(rows.begin(), rows.end()));
      return rows;
    }
  }
  // Reached for missing data, a scalar, or an object whose "data" is not an array.
  return fail(Error::refused("API returned invalid response format"));
}

}  // namespace

std::string berita_acaras_endpoint(const std::optional<json::Json>& filters) {
  return list_endpoint("berita-acaras", kKeys, filters);
}

void cache_berita_acara_page(db::Pool& store, const db::Rows& rows) {
  (void)db::with_transaction(store, [&](db::Connection& tx) -> Result<void> {
    // The columns, the user and the statements are read once for the page.
    db::SaveBatch batch(tx, kTable);
    // A row that fails is logged and the loop goes on; the transaction body still reports success,
    // so one bad row does not discard the others.
    for (const auto& row : rows) {
      if (!row.is_object()) continue;
      json::Json copy = row;
      // Embedded records are dropped from the copy before its keys are mapped to the table's
      // names; the given rows stay unchanged.
      copy.erase("_embed");
      copy.erase("_embedded");
      db::map_field_names(copy, kTable);
      if (auto saved = batch.save(std::move(copy)); !saved) kLog.err("⚠️ BA not cached: {}", saved.error());
    }
    return {};
  });
}

Result<json::Json> get_berita_acaras(Services& services, const std::optional<std::string>& id,
                                     const std::optional<json::Json>& filters) {
  // The store is required even for an online list, so a failed store stops the call before any
  // request.
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  kLog.err("✨ API-FIRST: Get berita_acaras called: id={}, filters={}", online::shown_option(id),
           online::shown_option(filters));
  // With an id the filters play no part.
  if (id) {
    auto one = online::read_one(*services.store, server, {kTable, "berita-acaras", {}, &kLog}, *id);
    if (!one) return fail(std::move(one.error()));
    for (auto& ba : *one) compute_ba_items_status(ba);
    return json::Json(std::move(*one));
  }

  const std::string endpoint = berita_acaras_endpoint(filters);
  kLog.err("🚀 API-FIRST endpoint: {}", online::shown(endpoint));
  // A failed online list is returned as an error; the local copy is not used in its place.
  if (server.online()) return list_online(services, server, endpoint);

  kLog.err("📴 Offline - reading from local cache");
  if (auto refused = db::local_read_refusal(server, kTable, Error::unreachable())) return fail(std::move(*refused));
  std::optional<json::Json> local_filters;
  // Filters that are not an object are dropped here, and the local read then runs unfiltered.
  if (filters && filters->is_object()) local_filters = filters;
  auto rows = db::db_get_from_table_internal(*services.store, kTable, std::nullopt, local_filters);
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

}  // namespace cvv::application::berita_acara
