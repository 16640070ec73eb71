// The reads of the books: the categories' cash positions, the transaction history, the capital
// not yet allocated and the server's daily summaries. The history reads through the shared REST
// client, so an ended token is renewed, and an error answer falls back to the local copy as an
// unreachable server does: an outage never reads as an empty history.
#include "application/kas/kas.hpp"
#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"

#include <fmt/format.h>

namespace cvv::application::kas {

namespace {

constexpr log::Logger kKasQuery{"KAS-QUERY"};
constexpr log::Logger kHistoryQuery{"TRANSAKSI-HISTORY-QUERY"};
constexpr log::Logger kTransaksiKas{"TRANSAKSI-KAS-QUERY"};
constexpr log::Logger kTotal{"GET-TOTAL-SISA-MODAL"};
constexpr log::Logger kRekap{"REKAP-SALDO-HARIAN"};

constexpr FilterKey kKasKeys[]{{"page", Accept::WholeNumber},
                               {"limit", Accept::WholeNumber},
                               {"sortBy", Accept::Text},
                               {"sortOrder", Accept::Text}};

// These keys make up the server's query. The local read uses the same names except page and limit,
// so a filter added here has to be added to local_history as well to work offline.
constexpr FilterKey kHistoryKeys[]{
    {"tanggalFrom", Accept::Text}, {"tanggalTo", Accept::Text},         {"kategoriAlokasiModalId", Accept::Text},
    {"jenis", Accept::Text},       {"sisaGreaterThan", Accept::Number}, {"page", Accept::WholeNumber},
    {"limit", Accept::WholeNumber}};

constexpr std::string_view kTotalPath = "/kas/modal/total-sisa";

// A filter's text value when the history query takes it.
std::optional<std::string> text_filter(const std::optional<json::Json>& filters, const char* key) {
  // A missing filter and one that is not a string are both treated as not given. An empty string
  // does count as given and becomes a condition.
  if (!filters || !filters->is_object()) return std::nullopt;
  auto it = filters->find(key);
  if (it == filters->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Every matching local row, newest made first; paging is the server's alone.
Result<json::Json> local_history(db::Pool& store, const std::optional<json::Json>& filters) {
  // The SQL is put together from fixed pieces only; the values go in as parameters. Each piece
  // with a ? must be followed by its own push_back, because the parameters are bound by position.
  std::string sql = "SELECT * FROM transaksi_history WHERE deleted_at IS NULL";
  db::Params params;
  if (auto from = text_filter(filters, "tanggalFrom")) {
    sql += " AND substr(tanggal, 1, 10) >= ?";
    params.push_back(*from);
  }
  if (auto to = text_filter(filters, "tanggalTo")) {
    // Comparing only the first ten characters makes the end day inclusive. A row dated
    // "2024-03-05T17:00:00.000Z" is cut to "2024-03-05" and passes tanggalTo "2024-03-05"; the
    // full text would sort after it and be dropped. The filter's own value is not cut, so it
    // should be a plain day.
    sql += " AND substr(tanggal, 1, 10) <= ?";
    params.push_back(*to);
  }
  if (auto k = text_filter(filters, "kategoriAlokasiModalId")) {
    sql += " AND kategori_alokasi_modal_id = ?";
    params.push_back(*k);
  }
  if (auto j = text_filter(filters, "jenis")) {
    sql += " AND jenis = ?";
    params.push_back(*j);
  }
  if (filters && filters->is_object())
    if (auto it = filters->find("sisaGreaterThan"); it != filters->end() && accepted(Accept::Number, *it)) {
      // The comparison is strict: with 0, rows that have nothing left are dropped. A value that is
      // not an accepted number adds no condition, as with the text filters.
      sql += " AND sisa > ?";
      params.push_back(it->get<double>());
    }
  sql += " ORDER BY created_at DESC";
  auto rows = db::db_select_helper(store, sql, std::move(params));
  if (!rows) return fail(std::move(rows.error()));
  // Wrapped under "data" like the server's list, so callers read both the same way. There is no
  // "meta", since the local read does not page.
  return json::Json{{"data", json::Json(std::move(*rows))}};
}

// The server comes first. Offline, or after most failures, the local rows are answered under the
// same filters; two kinds of error are passed on instead, an ended session and a success status
// with an unreadable body.
Result<json::Json> history_list(Services& services, db::Pool& store, const std::optional<json::Json>& filters) {
  const std::string path = history_path(filters);
  kHistoryQuery.err("🚀 API-FIRST endpoint: {}", path);
  const ServerLink server = services.server();
  if (!server.online()) {
    kHistoryQuery.err("🔴 OFFLINE: Reading from local cache");
    return local_history(store, filters);
  }
  kHistoryQuery.err("🚀 Calling API: {}", server.api.build_url(path));
  auto reply = server.api.get_list(path);
  if (!reply) {
    const Error& e = reply.error();
    // An ended session is not covered up with cached rows: the caller has to learn that a new
    // login is needed.
    if (e.is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    // A success status whose body is no envelope: the server answered, but nothing readable.
    if (e.is(ErrorKind::HttpStatus) && e.status >= 200 && e.status < 300) {
      kHistoryQuery.err("❌ Failed to parse JSON: {}", online::shown(e.text));
      return fail(e.prefixed("Failed to parse API response: "));
    }
    kHistoryQuery.err("❌ API call failed: {}, falling back to local", online::shown(e.text));
    auto local = local_history(store, filters);
    // When both sources fail, the message carries both texts, so the server's error is not lost
    // behind the local one.
    if (!local)
      return fail(
          Error::local_store(fmt::format("API failed: {}, Local fallback failed: {}", e.text, local.error().text)));
    return local;
  }
  kHistoryQuery.err("✅ API response received");
  json::Json data = reply->data ? std::move(*reply->data) : json::Json::array();
  // Must come before the next step, which moves `data` away; get<db::Rows>() makes a copy for the
  // cache. Anything but an array is answered without being cached, and the answer does not depend
  // on how the caching went.
  if (data.is_array()) db::cache_server_rows(store, server, kHistoryTable, data.get<db::Rows>());
  json::Json out{{"data", std::move(data)}};
  // Present only when the server sent it, so its absence does not tell a local answer from a
  // server one.
  if (reply->meta) {
    kHistoryQuery.err("📊 Meta included: {}", online::shown(reply->meta->dump()));
    out["meta"] = std::move(*reply->meta);
  }
  return out;
}

}  // namespace

std::string kas_endpoint(const std::optional<json::Json>& filters) { return list_endpoint("kas", kKasKeys, filters); }

std::string history_path(const std::optional<json::Json>& filters) {
  return list_endpoint("/kas/transaksi-history", kHistoryKeys, filters);
}

Result<json::Json> GetKasQuery::execute() const {
  if (!services.store) return fail(Error::local_store(services.store_error));
  kKasQuery.err("✨ API-FIRST: Get kas called: id={}, filters={}", online::shown_option(id),
                online::shown_option(filters));
  if (id) kKasQuery.err("Single record mode: id={}", online::shown(*id));
  else kKasQuery.err("🚀 API-FIRST endpoint: {}", kas_endpoint(filters));
  // The list endpoint is built only without an id; for a single record an empty one is passed.
  return online::read_one_or_list(*services.store, services.server(), {"kas", "kas", {}, nullptr}, id,
                                  id ? std::string() : kas_endpoint(filters));
}

Result<json::Json> GetTransaksiHistoryQuery::execute() const {
  if (!services.store) return fail(Error::local_store(services.store_error));
  kHistoryQuery.err("✨ API-FIRST: Get transaksi history called: id={}, filters={}", online::shown_option(id),
                    online::shown_option(filters));
  if (!id) return history_list(services, *services.store, filters);
  kHistoryQuery.err("Single record mode: id={}", online::shown(*id));
  auto one = online::read_one(*services.store, services.server(), {kHistoryTable, kHistoryPath, {}, nullptr}, *id);
  if (!one) return fail(std::move(one.error()));
  // The single record is put under "data" as well, so both modes of the query share one outer
  // shape.
  return json::Json{{"data", json::Json(std::move(*one))}};
}

Result<json::Json> get_kas(Services& services, const Text& id, const std::optional<json::Json>& filters) {
  return GetKasQuery{services, id, filters}.execute();
}

Result<json::Json> get_transaksi_history(Services& services, const Text& id, const std::optional<json::Json>& filters) {
  return GetTransaksiHistoryQuery{services, id, filters}.execute();
}

// Serves the older command through the history query and then takes the envelope off: {"data":
// [r1, r2], "meta": m} becomes [r1, r2], and the paging details are dropped.
Result<json::Json> get_transaksi_kas(Services& services, const Text& id, const std::optional<json::Json>& given) {
  std::optional<json::Json> filters = given;
  kTransaksiKas.err("⚠️ DEPRECATED: GetTransaksiKasQuery is deprecated. Use GetTransaksiHistoryQuery instead.");
  kTransaksiKas.err("Redirecting to transaksi_history...");
  // The filter is erased from the local copy, since `given` is const. The other filters stay and
  // still narrow the history; kasId is not translated into a category.
  if (filters && filters->is_object() && filters->contains("kasId")) {
    filters->erase("kasId");
    kTransaksiKas.err("⚠️ Warning: kasId filter is deprecated. Use kategoriAlokasiModalId instead.");
  }
  auto answer = GetTransaksiHistoryQuery{services, id, std::move(filters)}.execute();
  if (!answer) return answer;
  auto it = answer->find("data");
  // Callers of this command expect a bare array, so data of another shape reads as an empty one
  // rather than an error.
  if (it == answer->end() || !it->is_array()) return json::Json::array();
  return std::move(*it);
}

// Online, the server's figure is the only one accepted: a failed call or a malformed answer is an
// error, and the local sum is not used in its place. The local sum serves only when the server is
// offline from the start.
Result<double> GetTotalSisaModalQuery::execute() const {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (server.online()) {
    kTotal.err("🟢 ONLINE: Calling API endpoint {}", kTotalPath);
    auto reply = server.api.get(kTotalPath);
    if (!reply) {
      kTotal.err("❌ API call failed: {}", online::shown(reply.error().text));
      return fail(reply.error().prefixed("API call failed: "));
    }
    if (!reply->data || reply->data->is_null()) return fail(Error::refused("API response missing data field"));
    const json::Json& data = *reply->data;
    auto t = data.is_object() ? data.find("totalSisa") : data.end();
    // The object test stands first, so `t` is dereferenced only when it points at a member. A
    // number sent as text is refused too.
    if (!data.is_object() || t == data.end() || !t->is_number())
      return fail(Error::refused("API response missing totalSisa field"));
    const double total = t->get<double>();
    kTotal.err("✅ API returned totalSisa: {}", total);
    // The local copy follows the server; whatever happens there, the server's figure stands.
    (void)db::api_first_get(*services.store, server, "modal", "kas/modal", std::nullopt);
    return total;
  }
  kTotal.err("🔴 OFFLINE: Calculating from local data");
  // SUM over no rows is NULL, which COALESCE turns into 0. Only positive remainders count: 500000,
  // 0 and -200000 give 500000, not 300000.
  auto rows = db::db_select_helper(
      *services.store, "SELECT COALESCE(SUM(sisa), 0) as total_sisa FROM modal WHERE sisa > 0 AND deleted_at IS NULL",
      {});
  if (!rows) return fail(std::move(rows.error()));
  if (rows->empty() || !rows->front().is_object()) return 0.0;
  auto it = rows->front().find("total_sisa");
  if (it == rows->front().end() || !it->is_number()) return 0.0;
  return it->get<double>();
}

Result<double> get_total_sisa_modal(Services& services) { return GetTotalSisaModalQuery{services}.execute(); }

// There is no online check and no local fallback: without a connection the request itself fails
// and its error is answered. The store is not needed either.
Result<json::Json> get_rekap_saldo_harian(Services& services, const std::string& tanggal) {
  kRekap.err("🚀 API-ONLY: Calling API endpoint for tanggal={}", online::shown(tanggal));
  const ServerLink server = services.server();
  auto reply = server.api.get("/kas/rekap-harian?" + percent::QueryString().add("tanggal", tanggal).str());
  if (!reply) {
    kRekap.err("❌ API call failed: {}", online::shown(reply.error().text));
    // The error is copied and only its text rewritten, so the caller can still tell the kind and
    // status of the failure.
    Error e = reply.error();
    e.text = fmt::format(
        "Failed to get rekap harian from API: {}. Please check your internet connection and try again.", e.text);
    return fail(std::move(e));
  }
  if (!reply->data || reply->data->is_null()) return fail(Error::refused("API response missing data field"));
  kRekap.err("✅ API returned rekap data successfully");
  return std::move(*reply->data);
}

// Follows the same rules as the daily recap above: server only, and missing or null data counts as
// an error, so an empty report is never made up here.
Result<json::Json> get_laporan_harian_pembukuan(Services& services, const std::string& tanggal) {
  const ServerLink server = services.server();
  auto reply = server.api.get("/kas/laporan-harian-pembukuan?" + percent::QueryString().add("tanggal", tanggal).str());
  if (!reply) return fail(reply.error().prefixed("Failed to get laporan harian pembukuan: "));
  if (!reply->data || reply->data->is_null()) return fail(Error::refused("API response missing data"));
  return std::move(*reply->data);
}

}  // namespace cvv::application::kas
