// get_reflas: one page of the deliveries with the server's filters, or one delivery; from the
// server while it answers, else from the local copy.
#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "application/reflas/reflas.hpp"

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
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const ServerLink server = services.server();
  kLog.err("✨ API-FIRST: Get reflas called: id={}, filters={}", online::shown_option(id),
           online::shown_option(filters));

  return online::read_one_or_list(*services.store, server, {"reflas", "reflas", {}, &kLog}, id,
                                  reflas_endpoint(filters));
}

}  // namespace cvv::application::reflas
