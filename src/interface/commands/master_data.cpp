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

}  // namespace cvv::interface::master_data
