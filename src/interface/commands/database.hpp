// The database commands of the IPC bridge: the store's start-up and the raw SQL of the pages.
#pragma once

#include "infrastructure/services.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace cvv::interface {

std::expected<std::string, std::string> db_init(Services& services);
std::expected<json::Json, std::string> db_select(Services& services, std::string query, std::vector<json::Json> params);
std::expected<json::Json, std::string> db_select_one(Services& services, std::string query,
                                                     std::vector<json::Json> params);
std::expected<std::uint64_t, std::string> db_execute(Services& services, std::string query,
                                                     std::vector<json::Json> params);
std::expected<void, std::string> db_delete_from_table(Services& services, std::string table_name, std::string id);
std::expected<json::Json, std::string> db_check_table_data(Services& services, std::string table_name);

}  // namespace cvv::interface
