// get_notas: one page of the list with the server's filters, or one nota; from the server while
// it answers, else from the local copy.
#include "application/list_filters.hpp"
#include "application/nota/nota.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "application/online/read_text.hpp"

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

Result<json::Text> get_notas(Services& services, const std::optional<std::string>& id,
                             const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const ServerLink server = services.server();
  log::Logger{"NOTA"}.err("📋 IPC get_notas called: id={}", online::shown_option(id));
  kLog.err("✨ API-FIRST: Get notas called: id={}, filters={}", online::shown_option(id), online::shown_option(filters));

  return online::read_one_or_list_text(*services.store, server, {"notas", "notas", {}, &kLog}, id,
                                       notas_endpoint(filters));
}

}  // namespace cvv::application::nota
