// The capital-allocation categories: read server-first, saved through the hybrid save (also
// offline), deleted on the server or, while it cannot be reached, locally with a queued delete.
#include "application/kas/kas.hpp"
#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/clock.hpp"

#include <fmt/format.h>

namespace cvv::application::kas {

namespace {

constexpr log::Logger kCommand{"KATEGORI-ALOKASI-MODAL"};
constexpr log::Logger kKategoriQuery{"KATEGORI-ALOKASI-MODAL-QUERY"};

// The array's order is the order of the parameters in the query, page first and sortOrder last.
// Moving an entry changes the endpoint text that kategori_endpoint returns for the same filters.
constexpr FilterKey kKategoriKeys[]{{"page", Accept::WholeNumber},
                                    {"limit", Accept::WholeNumber},
                                    {"search", Accept::NonEmptyText},
                                    {"sortBy", Accept::Text},
                                    {"sortOrder", Accept::Text}};

// Serves the log line alone. A missing key and a value of another type both read as "unknown", so
// a numeric id of 7 is logged that way too; the save runs its own check on the id afterwards.
std::string text_or_unknown(const json::Json& data, const char* key) {
  auto it = data.find(key);
  return it != data.end() && it->is_string() ? online::shown(it->get<std::string>()) : std::string("unknown");
}

json::Json deleted(std::string_view message) { return {{"success", true}, {"message", message}}; }

}  // namespace

std::string kategori_endpoint(const std::optional<json::Json>& filters) {
  return list_endpoint(kKategoriPath, kKategoriKeys, filters);
}

Result<json::Json> GetKategoriAlokasiModalQuery::execute() const {
  if (!services.store) return fail(Error::local_store(services.store_error));
  kKategoriQuery.err("✨ API-FIRST: Get kategori alokasi modal called: id={}, filters={}", online::shown_option(id),
                     online::shown_option(filters));
  // An id decides the mode: with one, the endpoint argument stays blank and the filters play no
  // part; without one, the filters build the list endpoint.
  return online::read_one_or_list(*services.store, services.server(),
                                  {kKategoriTable, kKategoriPath, {}, &kKategoriQuery}, id,
                                  id ? std::string() : kategori_endpoint(filters));
}

Result<json::Json> get_kategori_alokasi_modal(Services& services, const Text& id,
                                              const std::optional<json::Json>& filters) {
  kCommand.err("📋 get_kategori_alokasi_modal called: id={}", online::shown_option(id));
  // The store check is left to execute(), so callers that build the query themselves get the same
  // refusal as this command.
  return GetKategoriAlokasiModalQuery{services, id, filters}.execute();
}

Result<json::Json> save_kategori_alokasi_modal(Services& services, const json::Json& data) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  // Must come before the log line and the id check, which both look up keys in the data.
  if (!data.is_object()) return fail(Error::invalid_argument("Data must be an object"));
  kCommand.err("💾 save_kategori_alokasi_modal called: id={}, kode={}", text_or_unknown(data, "id"),
               text_or_unknown(data, "kode"));
  if (auto bad = online::record_id_fault(kKategoriTable, data)) return fail(std::move(*bad));
  // One link serves the rights check and the save, so both work from the same view of the server.
  const ServerLink server = services.server();
  // A filled optional is the refusal itself; an empty one lets the save go on. Asked before
  // hybrid_save, so a user without the right writes nothing, locally or on the server.
  if (auto refused = online::missing_right(services, server, permissions::kKasKategori))
    return fail(std::move(*refused));
  auto saved = db::hybrid_save(*services.store, server, kKategoriTable, kKategoriPath, data);
  if (!saved) return fail(std::move(saved.error()));
  return std::move(*saved);
}

// Tries the server first when the link is online and ends there on success or on a refusal. Only a
// Transport error drops out of the online block into the local path below, which is also the path
// taken when the link is offline from the start.
Result<json::Json> delete_kategori_alokasi_modal(Services& services, const std::string& kategori_id) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  db::Pool& store = *services.store;
  kCommand.err("🗑️ delete_kategori_alokasi_modal called: id={}", online::shown(kategori_id));
  // An empty id gets its own message, ahead of the general check of the id's form.
  if (kategori_id.empty()) return fail(Error::invalid_argument("ID is required"));
  if (auto bad = online::bad_id(kKategoriTable, kategori_id)) return fail(std::move(*bad));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kKasKategori))
    return fail(std::move(*refused));

  constexpr std::string_view kMark = "UPDATE kategori_alokasi_modal SET deleted_at = ? WHERE id = ?";
  if (server.online()) {
    auto reply = server.api.del(online::record_path("/kas/kategori-alokasi-modal", kategori_id));
    if (reply) {
      // The server has deleted it; the local copy follows, or the next read mends it.
      (void)db::db_execute_helper(store, kMark, {now_rfc3339(), kategori_id});
      return deleted("Kategori Alokasi Modal deleted successfully");
    }
    // A refusal, an ended session or a lost answer changes nothing here: only a server that
    // could not be reached leaves the delete to the queue.
    if (reply.error().is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    // With a refusal from the server, the caller receives that error and the local row stays
    // visible. With a Transport error, control passes this line, logs, and reaches the transaction
    // that queues the delete.
    if (!reply.error().is(ErrorKind::Transport)) return fail(std::move(reply.error()));
    kCommand.err("⚠️ API delete failed: {}, falling back to local sync queue", online::shown(reply.error().text));
  }
  const std::string when = now_rfc3339();
  // The deletion mark and the queued delete stand or fall together. A mark without its queue entry
  // would hide the row here while the server kept it; an entry without the mark would leave a
  // deleted category on show.
  auto done = db::with_transaction(store, [&](db::Connection& c) -> Result<void> {
    if (auto r = db::db_execute_helper(c, kMark, {when, kategori_id}); !r) return std::unexpected(std::move(r.error()));
    return db::add_to_sync_queue_internal(c, kKategoriTable, "delete", kategori_id, json::Json{{"id", kategori_id}});
  });
  if (!done) return fail(std::move(done.error()));
  // The wording differs from the online answer, so the caller can tell a delete the server has
  // confirmed from one that still waits in the queue.
  return deleted("Kategori Alokasi Modal deleted successfully (queued for sync)");
}

}  // namespace cvv::application::kas
