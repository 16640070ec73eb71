// The payment commands read by key: the list and the save. The others
// are bound to their use cases, whose records are their arguments (application/payment/payment.hpp).
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::payment {

using JsonAnswer = Answer<json::Json>;
using Text = std::optional<std::string>;

JsonAnswer get_pembayarans(Services& s, Text id, std::optional<json::Json> filters);
JsonAnswer save_pembayaran(Services& s, json::Json data);

}  // namespace cvv::interface::payment
