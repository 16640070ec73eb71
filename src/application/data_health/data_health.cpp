/*
 * Turns each data health command into one request to the server. Reads go through health_get_json
 * and fixes through health_post_json, which first asks for the reconcile right; both end in
 * health_ask, which refuses when offline, sends the request and unwraps the reply. Limits on ids
 * and on their number are checked before that path is entered, so an oversized command costs no
 * request.
 */
#include "application/data_health/data_health.hpp"

#include "application/online/frame.hpp"
#include "application/online/limits.hpp"
#include "application/permissions.hpp"
#include "support/percent.hpp"

#include <fmt/format.h>

namespace cvv::application::data_health {

namespace {

constexpr std::string_view kHealthOfflineCheck =
    "Kesehatan Data perlu koneksi internet (data dihitung real-time dari server).";
constexpr std::string_view kHealthOfflineFix = "Perbaikan data perlu koneksi internet.";
// The server client's texts reach the page as they are.
constexpr online::Failure kHealthFailure{"DATA-HEALTH", "", ""};

// The caller supplies the offline text, so that a check and a fix can each explain in their own
// words why they need a connection.
Result<json::Json> health_ask(Services& services, online::Method method, const std::string& path,
                              const json::Json* body, std::string_view offline) {
  const ServerLink server = services.server();
  if (auto stop = online::offline_refusal(server, offline)) return fail(std::move(*stop));
  auto sent = online::send(server, method, path, body, kHealthFailure);
  if (!sent) return fail(std::move(sent.error()));
  // A reply without data is a valid answer here and becomes JSON null, not an error.
  if (!*sent) return json::Json();
  return std::move(**sent);
}

Result<json::Json> health_get_json(Services& services, const std::string& path) {
  return health_ask(services, online::Method::Get, path, nullptr, kHealthOfflineCheck);
}

// A fix rewrites the mills' reports and deliveries: the reconciler's work, as the server judges it.
Result<json::Json> health_post_json(Services& services, const std::string& path, const json::Json& body) {
  // The right is examined before health_ask looks at the connection, so a user without it gets
  // that refusal and not the offline text.
  if (auto refused = online::missing_right(services, services.server(), permissions::kBaReconcile))
    return fail(std::move(*refused));
  return health_ask(services, online::Method::Post, path, &body, kHealthOfflineFix);
}

}  // namespace

std::string mills_missing_master_path(const std::string& master_type) {
  // The type is encoded because it lands in the query string, where a raw & or = would change the
  // parameters: "a&b" has to travel as "a%26b".
  return "/data-health/mills-missing-master?type=" + percent::encode(master_type);
}

json::Json fix_ba_mill_body(const FixBaMillCommand& command) {
  // Absent ids and an empty list give different bodies: {} for the first, {"baIds": []} for the
  // second. Merging the two would turn a request for no BA into one for every BA without a mill.
  if (!command.baIds) return json::Json::object();
  return json::Json{{"baIds", *command.baIds}};
}

Result<json::Json> get_data_health_summary(Services& services) {
  return health_get_json(services, "/data-health/summary");
}

Result<json::Json> get_data_health_mills_tanpa_pt(Services& services) {
  return health_get_json(services, "/data-health/mills-tanpa-pt");
}

Result<json::Json> get_data_health_ba_tanpa_mill(Services& services) {
  return health_get_json(services, "/data-health/ba-tanpa-mill");
}

Result<json::Json> get_data_health_ba_kembar(Services& services) {
  return health_get_json(services, "/data-health/ba-kembar");
}

Result<json::Json> get_data_health_reflas_bermasalah(Services& services) {
  return health_get_json(services, "/data-health/reflas-bermasalah");
}

Result<json::Json> get_data_health_mills_missing_master(Services& services, const std::string& master_type) {
  // The limit counts bytes, not characters, and applies before encoding, which can make the text
  // longer.
  if (master_type.size() > online::kMaxIdBytes) return fail(Error::invalid_argument("masterType terlalu panjang"));
  return health_get_json(services, mills_missing_master_path(master_type));
}

Result<json::Json> fix_data_health_ba_mill(Services& services, const FixBaMillCommand& command) {
  // The count is tested before the ids are walked: 5000 ids pass, 5001 are refused. One id that is
  // too long refuses the whole command, so a list is never sent in part.
  if (command.baIds) {
    if (command.baIds->size() > kMaxBaIds)
      return fail(Error::invalid_argument(fmt::format("baIds berisi lebih dari {} BA", kMaxBaIds)));
    for (const auto& id : *command.baIds)
      if (id.size() > online::kMaxIdBytes) return fail(Error::invalid_argument("baIds memuat id yang terlalu panjang"));
  }
  return health_post_json(services, "/data-health/fix/ba-mill", fix_ba_mill_body(command));
}

Result<json::Json> fix_data_health_reflas(Services& services) {
  // This fix takes no selection, so its body is an empty object.
  return health_post_json(services, "/data-health/fix/reflas", json::Json::object());
}

}  // namespace cvv::application::data_health
