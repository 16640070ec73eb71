// The mills' PPN and PPh percentages by the day they take effect: the rate in force on a day, the
// list of rate rows, and their saves. Deletes are a member of the delete family (kinds.hpp).
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace cvv::application::master_data {

inline constexpr std::string_view kMillPajakRateTable = "mill_pajak_rates";
// Without any rate row a mill is billed at these.
inline constexpr double kDefaultPpnPercent = 11.0;
inline constexpr double kDefaultPphPercent = 0.25;

// The rates of the local row in force for the mill on the day ("yyyy-MM-dd"): the live row with
// the greatest day not after it, a stamp counting by its first ten characters; else the default
// {ppnPercent 11, pphPercent 0.25, source "default", tanggal null}.
json::Json local_effective_rate(db::Pool& store, const std::string& mill_id, const std::string& tanggal);

// The server's answer while it gives one, else the local rule; never fails.
Result<json::Json> get_mill_pajak_rate_effective(Services& services, const std::string& mill_id,
                                                 const std::string& tanggal);

// "mill-pajak-rates", or with "?" and `millId`, `search`, `page`, `limit` in that order.
std::string mill_pajak_rate_endpoint(const std::optional<json::Json>& filters);

// One page of rate rows, server first.
Result<json::Json> get_mill_pajak_rate(Services& services, const std::optional<json::Json>& filters);

// Online the server's `data` (null without one); offline the stored row with its queued change.
// A server that refuses or cannot be reached changes nothing.
Result<json::Json> save_mill_pajak_rate(Services& services, const json::Json& data, bool is_update);

}  // namespace cvv::application::master_data
