// What every payment and credit command shares: the checks before anything is sent, and the
// read of one record or one page of a list with the local copy behind it.
#pragma once

#include "infrastructure/server_link.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::application::payment {

// Paying a supplier, verifying a payment, and the credit given to a supplier.
inline constexpr std::string_view kPayRight = "nota:pay";

// An amount of money a user asks to move: whole rupiah from 1 up.
std::optional<Error> amount_fault(double amount, std::string_view words);

// The checks of a payment on a nota before it is sent: an id a nota can have, an amount of at
// least 1 rupiah, a bounded list of deductions, and the user's right.
std::optional<Error> payment_gate(Services& services, const ServerLink& server, const std::string& nota_id,
                                  double amount, const std::vector<json::Json>* potongan);

// A record's `id`, when it has one, must be a bounded text.
std::optional<Error> record_id_fault(std::string_view table, const json::Json& record);

std::string debug_id(const std::optional<std::string>& id);
std::string debug_filters(const std::optional<json::Json>& filters);

// One record (as an array of one) when `id` is given, else the page the endpoint names.
Result<json::Json> read_list(Services& services, const log::Logger& log, std::string_view table,
                             const std::optional<std::string>& id, const std::string& endpoint);

// The user's local calendar day as "%Y-%m-%d".
std::string local_today();

}  // namespace cvv::application::payment
