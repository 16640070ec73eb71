// The payment commands read by key: the list and the save. The others
// are bound to their use cases, whose records are their arguments (application/payment/payment.hpp).
#pragma once

#include "infrastructure/services.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::payment {

using Answer = std::expected<json::Json, std::string>;
using Text = std::optional<std::string>;

Answer get_pembayarans(Services& s, Text id, std::optional<json::Json> filters);
Answer save_pembayaran(Services& s, json::Json data);

}  // namespace cvv::interface::payment
