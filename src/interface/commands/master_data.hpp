// The master-data and price-table read commands: one function per family, picked by the
// member's row of constants.
#pragma once

#include "application/done.hpp"
#include "application/master_data/queries.hpp"
#include "application/master_data/supplier_bank.hpp"
#include "application/master_data/writes.hpp"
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

std::expected<json::Json, std::string> save(Services& services, md::Save kind, const json::Json& data);
std::expected<json::Json, std::string> save_price(Services& services, md::PriceSave kind, const json::Json& data);
std::expected<application::Done, std::string> remove(Services& services, md::Delete kind, const std::string& id);

// `data`: the record as the screen built it.
template <md::Save S>
std::expected<json::Json, std::string> save_record(Services& services, json::Json data) {
  return save(services, S, data);
}
template <md::PriceSave P>
std::expected<json::Json, std::string> save_price_row(Services& services, json::Json data) {
  return save_price(services, P, data);
}
// The id under the member's own key.
template <md::Delete D>
std::expected<application::Done, std::string> delete_record(Services& services, std::string id) {
  return remove(services, D, id);
}

std::expected<json::Json, std::string> get_supplier_bank_accounts(Services& services, std::string supplier_id);
std::expected<std::string, std::string> migrate_supplier_bank_accounts(Services& services);

}  // namespace cvv::interface::master_data
