// The master-data and price-table read commands: one function per family, picked by the
// member's row of constants.
#pragma once

#include "application/master_data/queries.hpp"
#include "infrastructure/services.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::master_data {

namespace md = application::master_data;

std::expected<json::Json, std::string> read_list(Services& services, md::List list, std::optional<std::string> id,
                                                 std::optional<json::Json> filters);
std::expected<json::Json, std::string> read_current(Services& services, md::Current current);

// `id` (text or null) and `filters` (any JSON): the one record as an array, or the list.
template <md::List L>
std::expected<json::Json, std::string> get_list(Services& services, std::optional<std::string> id,
                                                std::optional<json::Json> filters) {
  return read_list(services, L, std::move(id), std::move(filters));
}

template <md::Current C>
std::expected<json::Json, std::string> get_current(Services& services) {
  return read_current(services, C);
}

}  // namespace cvv::interface::master_data
