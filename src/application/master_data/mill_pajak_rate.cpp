/*
 * Finds the PPN and PPh percentages in force for a mill on a day, lists the rate rows and saves
 * them. The effective rate is sought at the server, then in the local table, then in the fixed
 * defaults, so a failure on the way is logged and not returned. A save passes the field checks and
 * the check of the user's right before it touches anything. It then goes either to the server,
 * whose answer is cached, or into the local table with a queued change. Only an offline server or
 * an unsent earlier change of the same row leads to the queue.
 */
#include "application/master_data/mill_pajak_rate.hpp"

#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "application/online/read.hpp"
#include "application/permissions.hpp"
#include "domain/value_objects/inputs.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/server_rows.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/server_link.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"
#include "support/time.hpp"

#include <fmt/format.h>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace cvv::application::master_data {

namespace {

constexpr std::string_view kRateQueryTag = "MILL-PAJAK-RATE-QUERY";
constexpr std::string_view kRateTag = "MILL-PAJAK-RATE";
constexpr std::string_view kRatePath = "masters/mill-pajak-rates";

constexpr FilterKey kRateListKeys[]{{"millId", Accept::Text},
                                    {"search", Accept::NonEmptyText},
                                    {"page", Accept::WholeNumber},
                                    {"limit", Accept::WholeNumber}};

// Has the same members as a rate found in a row, so a caller reads both alike and tells them apart
// by `source`.
json::Json default_rate() {
  return json::Json{{"ppnPercent", kDefaultPpnPercent},
                    {"pphPercent", kDefaultPphPercent},
                    {"source", "default"},
                    {"tanggal", nullptr}};
}

// A stored percent: a number as it is, a text read as a decimal number; anything else, or a
// text that is not one, gives the fallback.
double rate_percent(const json::Json& row, const char* snake, const char* camel, double fallback) {
  // The row may carry either spelling of the column; the snake case one wins when both are there.
  auto it = row.find(snake);
  if (it == row.end()) it = row.find(camel);
  if (it == row.end()) return fallback;
  if (it->is_number()) {
    const double v = it->get<double>();
    return std::isfinite(v) ? v : fallback;
  }
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    // Needed before strtod: on empty text it reads nothing and returns 0, and the end check below
    // would pass, giving a rate of 0% instead of the fallback.
    if (s.empty()) return fallback;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The whole text must be the number: "0.25" gives 0.25, while "11%" stops at the percent sign
    // and gives the fallback. The finite check turns away texts such as "inf", which strtod
    // accepts.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return fallback;
    return v;
  }
  return fallback;
}

std::optional<std::string> rate_text(const json::Json& o, const char* key) {
  auto it = o.find(key);
  // A member of another type counts as missing, so callers need one test for both.
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A percent the server will keep, as the type holds it: a number from 0 to 100, refused in the
// rate form's own words.
std::optional<Error> rate_percent_fault(const json::Json& data, const char* key, std::string_view label) {
  auto it = data.find(key);
  // A percent that is left out passes, so an edit may send just one of the two. One sent as null
  // does not: it is no number and is refused below.
  if (it == data.end()) return std::nullopt;
  if (!it->is_number()) return Error::invalid_argument(fmt::format("{} harus diisi angka", label));
  const double v = it->get<double>();
  if (domain::Percentage::read(v, key)) return std::nullopt;
  // The sign picks the sentence: -1 is told it may not be negative, 100.5 that the maximum is
  // 100%.
  return Error::invalid_argument(v < 0 ? fmt::format("{} tidak boleh negatif", label)
                                       : fmt::format("{} maksimal 100%", label));
}

// The checks before anything is sent or stored: a queued change the server would refuse later
// would be lost to the user, so the rules are the server's. Past the sentences of their own, the
// ids and the day are held to their types.
Result<void> check_rate(const json::Json& data, bool is_update) {
  // The first fault found is the one reported, so the order here is the order in which the user
  // meets the messages. Once this function succeeds, `data` is an object with a text `id`, and the
  // save reads it without a further check.
  if (!data.is_object()) return fail(Error::not_an_object());
  auto id = rate_text(data, "id");
  if (!id || !domain::RecordId::read(*id, "id")) return fail(Error::id_required());
  // An edit never changes the mill: it is checked there only when one is sent all the same.
  const auto sent_mill = data.find("millId");
  // In an edit a null millId counts as not sent; a new rate must name its mill.
  if (!is_update || (sent_mill != data.end() && !sent_mill->is_null())) {
    auto mill = rate_text(data, "millId");
    if (!mill || mill->empty()) return fail(Error::invalid_argument("Mill harus dipilih"));
    if (auto ok = domain::RecordId::read(*mill, "millId"); !ok) return fail(Error::invalid_argument(ok.error()));
  }
  if (data.contains("tanggal")) {
    auto day = rate_text(data, "tanggal");
    // The length check keeps out a full stamp: "2025-07-01T00:00:00Z" has 20 characters and is
    // refused even though it begins with a good day.
    if (!day || day->size() != 10 || !time::parse_date(*day))
      return fail(Error::invalid_argument("Tanggal harus berformat YYYY-MM-DD"));
    if (auto ok = domain::CalendarDate::read(*day, "tanggal"); !ok) return fail(Error::invalid_argument(ok.error()));
  }
  if (auto f = rate_percent_fault(data, "ppnPercent", "PPN")) return fail(std::move(*f));
  if (auto f = rate_percent_fault(data, "pphPercent", "PPH")) return fail(std::move(*f));
  return {};
}

// A member missing from `data` stays missing in the body and is not sent as null, so the server
// can tell "not given" from "emptied".
json::Json rate_body(const json::Json& data, std::initializer_list<const char*> keys) {
  json::Json body = json::Json::object();
  for (const char* k : keys)
    if (auto it = data.find(k); it != data.end()) body[k] = *it;
  return body;
}

}  // namespace

// With rows for 2025-06-01 and 2025-07-01, 30 June gets the first and 15 July the second. Of two
// rows on the same day the greater full stamp wins, so "2025-07-01T08:00:00Z" goes before
// "2025-07-01".
json::Json local_effective_rate(db::Pool& store, const std::string& mill_id, const std::string& tanggal) {
  const log::Logger log{kRateQueryTag};
  // Days are compared by their first ten characters, so a row stamped "2025-07-01T00:00:00Z"
  // applies on 1 July itself.
  auto rows = db::db_select_helper(store,
                                   "SELECT ppn_percent, pph_percent, tanggal FROM mill_pajak_rates WHERE mill_id = ? "
                                   "AND deleted_at IS NULL AND substr(tanggal, 1, 10) <= substr(?, 1, 10) "
                                   "ORDER BY substr(tanggal, 1, 10) DESC, tanggal DESC LIMIT 1",
                                   {json::Json(mill_id), json::Json(tanggal)});
  // A failed read answers like an empty table; the log line is the only sign of the difference.
  if (!rows) {
    log.err("local cache read failed: {}", rows.error().text);
    return default_rate();
  }
  if (rows->empty() || !rows->front().is_object()) return default_rate();
  const json::Json& row = rows->front();
  json::Json day = nullptr;
  if (auto it = row.find("tanggal"); it != row.end()) day = *it;
  // Each percent falls back by itself: a row with an unreadable ppn_percent and a pph_percent of
  // 0.5 gives 11 and 0.5, and `source` still says "rate".
  return json::Json{{"ppnPercent", rate_percent(row, "ppn_percent", "ppnPercent", kDefaultPpnPercent)},
                    {"pphPercent", rate_percent(row, "pph_percent", "pphPercent", kDefaultPphPercent)},
                    {"source", "rate"},
                    {"tanggal", std::move(day)}};
}

Result<json::Json> get_mill_pajak_rate_effective(Services& services, const std::string& mill_id,
                                                 const std::string& tanggal) {
  const log::Logger log{kRateQueryTag};
  log.err("✨ effective: millId={}, tanggal={}", online::shown(mill_id), online::shown(tanggal));
  // Without a store the server is not asked either; the defaults are the whole answer.
  if (!services.store) return default_rate();
  const ServerLink server = services.server();
  if (server.online()) {
    auto reply = server.api.get(fmt::format("/mill-pajak-rates/effective?millId={}&tanggal={}",
                                            percent::encode(mill_id), percent::encode(tanggal)));
    // Both a failed request and a reply whose data is missing or null fall through to the local
    // rule; only the failure is logged.
    if (!reply) log.err("effective API failed: {} — fallback to local cache", reply.error().text);
    else if (reply->data && !reply->data->is_null()) return std::move(*reply->data);
  }
  return local_effective_rate(*services.store, mill_id, tanggal);
}

std::string mill_pajak_rate_endpoint(const std::optional<json::Json>& filters) {
  return application::list_endpoint("mill-pajak-rates", kRateListKeys, filters);
}

Result<json::Json> get_mill_pajak_rate(Services& services, const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const log::Logger log{kRateQueryTag};
  // Invalid UTF-8 in a filter would make a plain dump throw; the replace handler keeps a log line
  // from ending the read.
  log.err("✨ API-FIRST: list called: filters={}",
          filters ? online::shown(filters->dump(-1, ' ', false, json::Json::error_handler_t::replace))
                  : std::string("None"));
  const std::string endpoint = mill_pajak_rate_endpoint(filters);
  log.err("🚀 API-FIRST endpoint: {}", endpoint);
  auto rows = online::read_page(*services.store, services.server(), {kMillPajakRateTable, "mill-pajak-rates", {}, &log},
                                endpoint);
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

Result<json::Json> save_mill_pajak_rate(Services& services, const json::Json& data, bool is_update) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  db::Pool& store = *services.store;
  const log::Logger log{kRateTag};
  // Must stay ahead of the read of `id` below, which takes for granted that it is there and is
  // text.
  if (auto sound = check_rate(data, is_update); !sound) return fail(std::move(sound.error()));
  const std::string id = data["id"].get<std::string>();
  const auto action = is_update ? permissions::Action::Update : permissions::Action::Create;
  const auto right = permissions::right_for(kMillPajakRateTable, action);
  // A table without a right for this action stops the save; it does not count as permission.
  if (!right) return fail(Error::internal("no right for a write of mill_pajak_rates"));
  const ServerLink server = services.server();
  // Stands before the choice between server and queue, so a refused user cannot get a change into
  // the queue either.
  if (auto refused = online::missing_right(services, server, *right)) return fail(std::move(*refused));

  // A row whose earlier change waits to be sent is changed behind it, in the queue.
  if (server.online() && !db::has_unsent_change(store, kMillPajakRateTable, id)) {
    // An edit names its row in the path, and its body leaves out millId, so a mill sent along is
    // checked but does not reach the server. The body of a new rate leaves out the local id.
    auto reply = is_update ? server.api.put(fmt::format("/{}/{}", kRatePath, percent::encode(id)),
                                            rate_body(data, {"tanggal", "ppnPercent", "pphPercent"}))
                           : server.api.post(fmt::format("/{}", kRatePath),
                                             rate_body(data, {"millId", "tanggal", "ppnPercent", "pphPercent"}));
    if (!reply) {
      const Error& e = reply.error();
      log.err("❌ API save failed: {}", e.text);
      // Kind and status are kept for the caller, and the text is reworded by command_text.
      // Returning here means that a save that failed online is not queued, so the user has to
      // repeat it.
      return fail(Error{e.kind, command_text(e), e.status});
    }
    log.err("✅ API save successful (is_update={})", is_update ? "true" : "false");
    // Without data there is no row to cache, so the local table stays as it was until a later
    // read.
    if (!reply->data) return json::Json(nullptr);
    if (reply->data->is_object()) {
      // The column names are mapped on a copy, because the caller gets the reply in the server's
      // own spelling.
      json::Json copy = *reply->data;
      db::map_field_names(copy, kMillPajakRateTable);
      // The server has the row; a failed cache write is mended by the next read.
      (void)db::db_save_to_table_internal(store, kMillPajakRateTable, std::move(copy), true);
    }
    return std::move(*reply->data);
  }
  // Online, this point is reached only when the row has an unsent change. Sent directly, the new
  // save would overtake that change, and the older values would reach the server last.
  if (server.online()) log.err("earlier change of {} waits; the save is queued behind it", online::shown(id));

  json::Json row = data;
  db::map_field_names(row, kMillPajakRateTable);
  // The last argument is what differs from the cache write above: false for a change that the
  // server has yet to receive, true for a row it already has. A failure here is returned, since no
  // other copy of the save exists.
  auto stored = db::db_save_to_table_internal(store, kMillPajakRateTable, std::move(row), false);
  if (!stored) return fail(std::move(stored.error()));
  return std::move(*stored);
}

}  // namespace cvv::application::master_data
