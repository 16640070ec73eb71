/*
 * Checks a payment before it is sent, reads records or lists for the payment commands, and writes
 * optional values for the log. The checks answer an error or nothing, and the caller must stop on
 * an error, since they send no payment themselves. The list read needs the local store and passes
 * on the errors of the helpers it calls.
 */
#include "application/payment/rules.hpp"

#include "application/nota/frame.hpp"
#include "application/payment/payment.hpp"
#include "infrastructure/database_helpers/api_first.hpp"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

namespace cvv::application::payment {

// `words` opens the refusal: 0.5 with "Jumlah bayar" gives "Jumlah bayar minimal Rp 1". Infinity
// is at least 1 but not finite, so it is refused as well.
std::optional<Error> amount_fault(double amount, std::string_view words) {
  // NaN fails both comparisons, so it is refused too.
  if (std::isfinite(amount) && amount >= 1) return std::nullopt;
  return Error::invalid_argument(fmt::format("{} minimal Rp 1", words));
}

std::optional<Error> payment_gate(Services& services, const ServerLink& server, const std::string& nota_id,
                                  double amount, const std::vector<json::Json>* potongan) {
  // The first fault ends the gate; the user's right is looked at only for a payment that is
  // otherwise well formed.
  if (auto bad = nota::bad_id("notas", nota_id)) return bad;
  if (auto bad = amount_fault(amount, "Jumlah bayar")) return bad;
  if (potongan && potongan->size() > kMaxDeductions)
    return Error::invalid_argument(fmt::format("Potongan terlalu banyak: maksimal {}", kMaxDeductions));
  return nota::missing_right(services, server, kPayRight);
}

std::optional<Error> record_id_fault(std::string_view table, const json::Json& record) {
  auto it = record.find("id");
  // A missing or null id passes, as a record may come without one; a number such as 12 is refused,
  // not turned into text.
  if (it == record.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return Error::invalid_argument("ID is required");
  return nota::bad_id(table, it->get_ref<const std::string&>());
}

std::string debug_id(const std::optional<std::string>& id) {
  return id ? "Some(\"" + nota::shown(*id) + "\")" : "None";
}

std::string debug_filters(const std::optional<json::Json>& filters) {
  if (!filters) return "None";
  // Invalid UTF-8 is replaced in the dump; the default handler would throw, and a log line must
  // not end the command.
  return "Some(" + nota::shown(filters->dump(-1, ' ', false, json::Json::error_handler_t::replace)) + ")";
}

Result<json::Json> read_list(Services& services, const log::Logger& log, std::string_view table,
                             const std::optional<std::string>& id, const std::string& endpoint) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (id) {
    log.err("Single record mode: id={}", nota::shown(*id));
    if (auto bad = nota::bad_id(table, *id)) return fail(std::move(*bad));
    // An empty id is stopped here, before it can be asked for as a record.
    if (id->empty()) return fail(Error::not_found(fmt::format("Record not found: {} with id=", table)));
    auto record = db::api_first_get_single(*services.store, server, table, table, *id);
    if (!record) return fail(std::move(record.error()));
    return json::Json::array({std::move(*record)});
  }
  log.err("🚀 API-FIRST endpoint: {}", nota::shown(endpoint));
  auto rows = db::api_first_get(*services.store, server, table, endpoint, std::nullopt);
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

std::string local_today() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Ten characters and the closing zero fit with room to spare.
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

}  // namespace cvv::application::payment
