// get_reflas: one page of the deliveries with the server's filters, or one delivery; from the
// server while it answers, else from the local copy.
#include "application/list_filters.hpp"
#include "application/nota/frame.hpp"
#include "application/reflas/reflas.hpp"
#include "infrastructure/database_helpers/api_first.hpp"

#include <fmt/format.h>

namespace cvv::application::reflas {

namespace {

constexpr log::Logger kLog{"REFLAS-QUERY"};

// In the order the server reads them.
constexpr FilterKey kKeys[]{
    {"page", Accept::WholeNumber},    {"limit", Accept::WholeNumber}, {"search", Accept::NonEmptyText},
    {"sortBy", Accept::Text},         {"sortOrder", Accept::Text},    {"millId", Accept::Text},
    {"ptId", Accept::NonEmptyText},   {"supplierId", Accept::Text},   {"status", Accept::Text},
    {"supir", Accept::TrimmedText},   {"tanggalFrom", Accept::Text},  {"tanggalTo", Accept::Text},
    {"isRekonsiliasi", Accept::Flag}, {"paidByMill", Accept::Flag},   {"paidToSupplier", Accept::Flag},
    {"hasFoto", Accept::Flag}};

}  // namespace

std::string reflas_endpoint(const std::optional<json::Json>& filters) {
  return list_endpoint("reflas", kKeys, filters);
}

Result<json::Json> get_reflas(Services& services, const std::optional<std::string>& id,
                              const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  kLog.err("✨ API-FIRST: Get reflas called: id={}, filters={}", nota::shown_option(id), nota::shown_option(filters));

  if (id) {
    kLog.err("Single record mode: id={}", nota::shown(*id));
    if (auto bad = nota::bad_id("reflas", *id)) return fail(std::move(*bad));
    // An empty id would address the list itself.
    if (id->empty()) return fail(Error::not_found("Record not found: reflas with id="));
    auto record = db::api_first_get_single(*services.store, server, "reflas", "reflas", *id);
    if (!record) return fail(std::move(record.error()));
    return json::Json::array({std::move(*record)});
  }

  const std::string endpoint = reflas_endpoint(filters);
  kLog.err("🚀 API-FIRST endpoint: {}", nota::shown(endpoint));
  auto rows = db::api_first_get(*services.store, server, "reflas", endpoint, std::nullopt);
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

}  // namespace cvv::application::reflas
