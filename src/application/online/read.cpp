/*
 * Reads one record or one page of a list, as rows or as JSON text, through the api_first helpers.
 * The id decides the way: with one, `read_one` checks its length, asks for that record and wraps
 * it in a list; without one, the endpoint is read as it stands. An error from below is handed on
 * unchanged, and nothing is kept between calls.
 */
#include "application/online/read.hpp"
#include "application/online/read_text.hpp"

#include "application/online/frame.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/api_first_text.hpp"

#include <fmt/format.h>

namespace cvv::application::online {

Result<db::Rows> read_one(db::Pool& store, const ServerLink& server, const ReadTarget& target, const std::string& id) {
  if (target.log) target.log->err("Single record mode: id={}", shown(id));
  // Tested before the helper is called: 256 bytes still pass, 257 do not.
  if (id.empty() || id.size() > kMaxIdBytes) return fail(Error::record_not_found(target.table, shown(id)));
  auto record = db::api_first_get_single(store, server, target.table, target.path, id, target.single_query);
  if (!record) return fail(std::move(record.error()));
  db::Rows one;
  one.push_back(std::move(*record));
  return one;
}

Result<db::Rows> read_page(db::Pool& store, const ServerLink& server, const ReadTarget& target,
                           const std::string& endpoint) {
  if (target.log) target.log->err("🚀 API-FIRST endpoint: {}", shown(endpoint));
  auto rows = db::api_first_get(store, server, target.table, endpoint, std::nullopt);
  if (!rows) return fail(std::move(rows.error()));
  return std::move(*rows);
}

Result<json::Json> read_one_or_list(db::Pool& store, const ServerLink& server, const ReadTarget& target,
                                    const std::optional<std::string>& id, const std::string& endpoint) {
  // An id that is present but empty still goes to `read_one` and is refused there; it never falls
  // back to the page.
  auto rows = id ? read_one(store, server, target, *id) : read_page(store, server, target, endpoint);
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

Result<json::Text> read_one_or_list_text(db::Pool& store, const ServerLink& server, const ReadTarget& target,
                                         const std::optional<std::string>& id, const std::string& endpoint) {
  if (id) {
    auto one = read_one(store, server, target, *id);
    if (!one) return fail(std::move(one.error()));
    return json::Text{json::to_text(json::Json(std::move(*one)))};
  }
  // The page skips `read_page`, whose rows would have to be built only to be written out as text
  // again.
  if (target.log) target.log->err("🚀 API-FIRST endpoint: {}", shown(endpoint));
  return db::api_first_get_text(store, server, target.table, endpoint, std::nullopt);
}

}  // namespace cvv::application::online
