// Supplier credit: the list and the record read API-first, the save with its amount checks, and
// the deletion that is queued only when the server cannot be reached.
#include "domain/calculations/kredit.hpp"
#include "application/credit/credit.hpp"
#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "application/online/vet.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/clock.hpp"

namespace cvv::application::credit {

namespace {

constexpr log::Logger kKredit{"KREDIT"};

constexpr FilterKey kKreditKeys[]{{"page", Accept::WholeNumber},    {"limit", Accept::WholeNumber},
                                  {"search", Accept::NonEmptyText}, {"sortBy", Accept::Text},
                                  {"sortOrder", Accept::Text},      {"supplierId", Accept::Text},
                                  {"status", Accept::Text}};

// The amounts of a credit, checked only when both are numbers; the record is otherwise saved as
// the caller built it (the server keeps the remainder and the status).
std::optional<Error> amount_fault(const json::Json& data) {
  auto awal = data.find("nilaiAwal");
  auto terpotong = data.find("totalTerpotong");
  if (awal == data.end() || terpotong == data.end() || !awal->is_number() || !terpotong->is_number())
    return std::nullopt;
  const double a = awal->get<double>(), t = terpotong->get<double>();
  if (a < 0) return Error::invalid_argument("Invalid Nilai Awal: Nilai uang tidak boleh negatif");
  if (t < 0) return Error::invalid_argument("Invalid Total Terpotong: Nilai uang tidak boleh negatif");
  auto sisa = domain::CalculateKreditSisaCommand::execute(a, t);
  if (!sisa) return Error::invalid_argument(std::move(sisa.error()));
  return std::nullopt;
}

Done deleted(std::string_view message) { return Done{std::string(message)}; }

// The local mark and its queued deletion in one transaction: either both are written or the call
// fails, so a deletion the server has not seen is never lost.
Result<Done> delete_offline(db::Pool& store, const std::string& id, const std::string& when) {
  // The server refuses to delete a credit it has deducted from; the local copy says so first.
  auto deducted = db::db_select_helper(
      store, "SELECT 1 FROM kredits WHERE id = ? AND deleted_at IS NULL AND COALESCE(total_terpotong, 0) > 0", {id});
  if (deducted && !deducted->empty()) return fail(Error::refused("Kredit yang sudah dipotong tidak dapat dihapus"));
  auto done = db::with_transaction(store, [&](db::Connection& tx) -> Result<void> {
    auto marked = db::db_execute_helper(tx, "UPDATE kredits SET deleted_at = ? WHERE id = ?", {when, id});
    if (!marked) return std::unexpected(std::move(marked.error()));
    return db::add_to_sync_queue_internal(tx, "kredits", "DELETE", id, json::Json{{"id", id}, {"deletedAt", when}});
  });
  if (!done) {
    kKredit.err("❌ Failed to delete locally with its queued change: {}", done.error());
    return fail(std::move(done.error()));
  }
  return deleted("Kredit deleted locally (queued for sync)");
}

}  // namespace

std::string kredits_endpoint(const std::optional<json::Json>& filters) {
  return list_endpoint("kredits", kKreditKeys, filters);
}

Result<json::Json> get_kredits(Services& services, const std::optional<std::string>& id,
                               const std::optional<json::Json>& filters) {
  const log::Logger log{"KREDIT-QUERY"};
  log.err("✨ API-FIRST: Get kredits called: id={}, filters={}", online::shown_option(id),
          online::shown_option(filters));
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  return online::read_one_or_list(*services.store, services.server(), {"kredits", "kredits", {}, &log}, id,
                                  kredits_endpoint(filters));
}

Result<json::Json> save_kredit(Services& services, const json::Json& data) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  if (!data.is_object()) return fail(Error::not_an_object());
  if (auto bad = online::vet<KreditFields>(data)) return fail(std::move(*bad));
  if (auto bad = amount_fault(data)) return fail(std::move(*bad));
  if (auto bad = online::record_id_fault("kredits", data)) return fail(std::move(*bad));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kNotaPay)) return fail(std::move(*refused));
  auto saved = db::hybrid_save(*services.store, server, "kredits", "kredits", data);
  if (!saved) return fail(std::move(saved.error()));
  return std::move(*saved);
}

Result<Done> delete_kredit(Services& services, const std::string& kredit_id) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  kKredit.err("🗑️ IPC delete_kredit called: id={}", online::shown(kredit_id));
  if (kredit_id.empty()) return fail(Error::id_required());
  if (auto bad = online::bad_id("kredits", kredit_id)) return fail(std::move(*bad));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kNotaPay)) return fail(std::move(*refused));
  const std::string when = now_rfc3339();
  // Offline, or behind an earlier change of the credit that still waits to be sent.
  if (!server.online() || db::has_unsent_change(*services.store, "kredits", kredit_id))
    return delete_offline(*services.store, kredit_id, when);

  auto reply = server.api.del(online::record_path("/kredits", kredit_id));
  if (!reply) {
    const Error& e = reply.error();
    // Only a server that could not be reached leaves the deletion to the queue; a refusal or an
    // ended session is the user's to see and changes nothing here.
    if (e.is(ErrorKind::Transport)) {
      kKredit.err("API delete failed: {}, falling back to local sync queue", online::shown(e.text));
      return delete_offline(*services.store, kredit_id, when);
    }
    kKredit.err("API delete failed: {}", online::shown(e.text));
    if (e.is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    return fail(e.prefixed("Gagal menghapus kredit: "));
  }
  // The server has deleted it; the local copy follows, or the next read mends it.
  (void)db::db_execute_helper(*services.store, "UPDATE kredits SET deleted_at = ? WHERE id = ?", {when, kredit_id});
  return deleted("Kredit deleted successfully via API");
}

}  // namespace cvv::application::credit
