/*
 * Serves the master-data commands through a few shared functions. The header's templates fix an
 * enum member at compile time; the function here looks up that member's row, with list_kind,
 * save_kind and the like, and gives it to one use case. What differs between members therefore
 * lies in the rows, not in this code.
 */
#include "interface/commands/master_data.hpp"

#include "interface/commands/answer.hpp"

namespace cvv::interface::master_data {

Answer<json::Json> read_list(Services& services, md::List list, std::optional<std::string> id,
                             std::optional<json::Json> filters) {
  return answer(md::read_list(services, md::list_kind(list), id, filters));
}

Answer<json::Json> read_current(Services& services, md::Current current) {
  return answer(md::read_current(services, md::current_kind(current)));
}

Answer<json::Json> save(Services& services, md::Save kind, const json::Json& data) {
  return answer(md::save_record(services, md::save_kind(kind), data));
}

// Prices have their own kind type, lookup and use case, so a PriceSave member does not go through
// save().
Answer<json::Json> save_price(Services& services, md::PriceSave kind, const json::Json& data) {
  return answer(md::save_price(services, md::price_save_kind(kind), data));
}

Answer<application::Done> remove(Services& services, md::Delete kind, const std::string& id) {
  return answer(md::delete_record(services, md::delete_kind(kind), id));
}

Answer<json::Json> get_supplier_bank_accounts(Services& services, std::string supplier_id) {
  return answer(md::supplier_bank_accounts(services, supplier_id));
}

Answer<std::string> migrate_supplier_bank_accounts(Services& services) {
  return answer(md::migrate_supplier_bank_accounts(services));
}

}  // namespace cvv::interface::master_data
