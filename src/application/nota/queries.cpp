// get_notas: one page of the list with the server's filters, or one nota; from the server while
// it answers, else from the local copy.
#include "application/list_filters.hpp"
#include "application/nota/frame.hpp"
#include "application/nota/nota.hpp"
#include "infrastructure/database_helpers/api_first.hpp"

#include <fmt/format.h>

namespace cvv::application::nota {

namespace {

constexpr log::Logger kLog{"NOTA-QUERY"};

// In the order the server reads them.
constexpr FilterKey kKeys[]{
    {"page", Accept::WholeNumber},      {"limit", Accept::WholeNumber},      {"search", Accept::NonEmptyText},
    {"sortBy", Accept::Text},           {"sortOrder", Accept::Text},         {"supplierId", Accept::Text},
    {"status", Accept::Text},           {"tanggalFrom", Accept::Text},       {"tanggalTo", Accept::Text},
    {"isOfflinePayment", Accept::Flag}, {"needsVerification", Accept::Flag}, {"needMyApproval", Accept::TrueOnly},
    {"printed", Accept::Flag}};

}  // namespace

std::string notas_endpoint(const std::optional<json::Json>& filters) { return list_endpoint("notas", kKeys, filters); }

Result<json::Json> get_notas(Services& services, const std::optional<std::string>& id,
                             const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  log::Logger{"NOTA"}.err("📋 IPC get_notas called: id={}", shown_option(id));
  kLog.err("✨ API-FIRST: Get notas called: id={}, filters={}", shown_option(id), shown_option(filters));

  if (id) {
    kLog.err("Single record mode: id={}", shown(*id));
    if (auto bad = bad_id("notas", *id)) return fail(std::move(*bad));
    if (id->empty()) return fail(Error::not_found("Record not found: notas with id="));
    auto record = db::api_first_get_single(*services.store, server, "notas", "notas", *id);
    if (!record) return fail(std::move(record.error()));
    return json::Json::array({std::move(*record)});
  }

  const std::string endpoint = notas_endpoint(filters);
  kLog.err("🚀 API-FIRST endpoint: {}", shown(endpoint));
  auto rows = db::api_first_get(*services.store, server, "notas", endpoint, std::nullopt);
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

}  // namespace cvv::application::nota
