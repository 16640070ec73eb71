// The master-data and price-table read commands: one function per family, picked by the
// member's row of constants.
#pragma once

#include "application/done.hpp"
#include "application/master_data/queries.hpp"
#include "application/master_data/supplier_bank.hpp"
#include "application/master_data/writes.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::master_data {

namespace md = application::master_data;

Answer<json::Json> read_list(Services& services, md::List list, std::optional<std::string> id,
                             std::optional<json::Json> filters);
Answer<json::Json> read_current(Services& services, md::Current current);

// `id` (text or null) and `filters` (any JSON): the one record as an array, or the list.
template <md::List L>
Answer<json::Json> get_list(Services& services, std::optional<std::string> id, std::optional<json::Json> filters) {
  return read_list(services, L, std::move(id), std::move(filters));
}

template <md::Current C>
Answer<json::Json> get_current(Services& services) {
  return read_current(services, C);
}

Answer<json::Json> save(Services& services, md::Save kind, const json::Json& data);
Answer<json::Json> save_price(Services& services, md::PriceSave kind, const json::Json& data);
Answer<application::Done> remove(Services& services, md::Delete kind, const std::string& id);

// `data`: the record as the screen built it.
template <md::Save S>
Answer<json::Json> save_record(Services& services, json::Json data) {
  return save(services, S, data);
}
template <md::PriceSave P>
Answer<json::Json> save_price_row(Services& services, json::Json data) {
  return save_price(services, P, data);
}
// The id under the member's own key.
template <md::Delete D>
Answer<application::Done> delete_record(Services& services, std::string id) {
  return remove(services, D, id);
}

Answer<json::Json> get_supplier_bank_accounts(Services& services, std::string supplier_id);
Answer<std::string> migrate_supplier_bank_accounts(Services& services);

}  // namespace cvv::interface::master_data
