#include "interface/commands/master_data.hpp"

#include "interface/commands/answer.hpp"

namespace cvv::interface::master_data {

std::expected<json::Json, std::string> read_list(Services& services, md::List list, std::optional<std::string> id,
                                                 std::optional<json::Json> filters) {
  return answer(md::read_list(services, md::list_kind(list), id, filters));
}

std::expected<json::Json, std::string> read_current(Services& services, md::Current current) {
  return answer(md::read_current(services, md::current_kind(current)));
}

std::expected<json::Json, std::string> save(Services& services, md::Save kind, const json::Json& data) {
  return answer(md::save_record(services, md::save_kind(kind), data));
}

std::expected<json::Json, std::string> save_price(Services& services, md::PriceSave kind, const json::Json& data) {
  return answer(md::save_price(services, md::price_save_kind(kind), data));
}

std::expected<application::Done, std::string> remove(Services& services, md::Delete kind, const std::string& id) {
  return answer(md::delete_record(services, md::delete_kind(kind), id));
}

std::expected<json::Json, std::string> get_supplier_bank_accounts(Services& services, std::string supplier_id) {
  return answer(md::supplier_bank_accounts(services, supplier_id));
}

std::expected<std::string, std::string> migrate_supplier_bank_accounts(Services& services) {
  return answer(md::migrate_supplier_bank_accounts(services));
}

}  // namespace cvv::interface::master_data
