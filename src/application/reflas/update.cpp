// update_reflas and delete_reflas: a delivery corrected on the server while it answers, else in
// the local copy with one queued change; deleted on the server only, while no nota holds it.
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "application/reflas/reflas.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace cvv::application::reflas {

namespace {

using online::shown;

constexpr log::Logger kDelete{"DELETE-REFLAS"};

// Columns a correction never sets: the record's identity and the times the store keeps.
constexpr std::array<std::string_view, 4> kKeptColumns{"id", "created_at", "updated_at", "deleted_at"};

std::string now_text() { return time::rfc3339(cvv::clock().now(), time::Fraction::Micros); }

Result<json::Json> update_offline(db::Pool& store, const std::string& reflas_id, const json::Json& data) {
  json::Json queued = data;
  if (queued.is_object()) queued["id"] = reflas_id;
  auto done = db::with_transaction(store, [&](db::Connection& tx) -> Result<void> {
    if (auto q = db::add_to_sync_queue_internal(tx, "reflas", "update", reflas_id, queued); !q)
      return std::unexpected(q.error());
    if (!data.is_object()) return {};
    const auto columns = db::local_table_columns(tx, "reflas");
    // The row takes the values as sent: its weights and value are worked out by the server and
    // reach this copy with the next pull.
    json::Json changes = json::Json::object();
    for (const auto& [key, value] : data.items()) changes[db::camel_to_snake(key)] = value;
    auto update = reflas_update_statement(columns, changes, now_text(), reflas_id);
    // The queued change is what reaches the server; a local copy that cannot take it is mended
    // by the next pull.
    if (update) (void)db::db_execute_helper(tx, update->sql, update->params);
    return {};
  });
  if (!done) return fail(std::move(done.error()));
  return json::Json{{"success", true}, {"message", "Reflas update queued for sync"}, {"id", reflas_id}};
}

}  // namespace

std::optional<LocalUpdate> reflas_update_statement(const std::vector<std::string>& columns, const json::Json& changes,
                                                   const std::string& now, const std::string& reflas_id) {
  LocalUpdate u;
  std::string clauses;
  // A JSON object keeps its keys in byte order, so the clauses follow it.
  for (const auto& [column, value] : changes.items()) {
    if (std::find(kKeptColumns.begin(), kKeptColumns.end(), column) != kKeptColumns.end()) continue;
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) continue;
    if (!clauses.empty()) clauses += ", ";
    clauses += db::quote_identifier(column) + " = ?";
    u.params.push_back(value);
  }
  if (clauses.empty()) return std::nullopt;
  clauses += ", \"updated_at\" = ?";
  u.params.push_back(now);
  u.params.push_back(reflas_id);
  u.sql = fmt::format("UPDATE reflas SET {} WHERE id = ?", clauses);
  return u;
}

Result<json::Json> update_reflas(Services& services, const std::string& reflas_id, const json::Json& data) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kReflasUpdate))
    return fail(std::move(*refused));
  if (auto bad = online::bad_id("reflas", reflas_id)) return fail(std::move(*bad));
  if (auto bad = reflas_fields_fault(data)) return fail(std::move(*bad));
  if (!server.online()) return update_offline(*services.store, reflas_id, data);

  // The body goes as the page sent it; a refused or unanswered correction changes nothing here.
  auto answer = online::call(server, online::Method::Put, online::record_path("/reflas", reflas_id), &data,
                             {"UPDATE-REFLAS", "❌ API PUT failed (ONLINE mode): ", "API PUT failed: "});
  if (!answer) return fail(std::move(answer.error()));
  online::mirror(services.store.get(), "reflas", *answer, {"_embed", "_embedded"});
  return answer;
}

Result<Done> delete_reflas(Services& services, const DeleteReflasArgs& args) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  const std::string& id = args.reflas_id;
  kDelete.err("🗑️ Deleting reflas: {}", shown(id));
  if (auto refused = online::missing_right(services, server, permissions::kReflasDelete))
    return fail(std::move(*refused));
  if (auto bad = online::bad_id("reflas", id)) return fail(std::move(*bad));
  auto sent = online::send(server, online::Method::Delete, online::record_path("/reflas", id), nullptr,
                           {"", "", "Gagal menghapus reflas: ", true});
  if (!sent) return fail(std::move(sent.error()));
  // Accepted: the local copy stops listing it now rather than at the next pull.
  (void)db::db_execute_helper(*services.store, "UPDATE reflas SET deleted_at = ? WHERE id = ? AND deleted_at IS NULL",
                              {now_text(), id});
  return Done{"Reflas deleted successfully"};
}

}  // namespace cvv::application::reflas
