// The database commands of the IPC bridge: the store's start-up and the raw SQL of the pages.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace cvv::interface {

Answer<std::string> db_init(Services& services);
Answer<json::Json> db_select(Services& services, std::string query, std::vector<json::Json> params);
Answer<json::Json> db_select_one(Services& services, std::string query, std::vector<json::Json> params);
Answer<std::uint64_t> db_execute(Services& services, std::string query, std::vector<json::Json> params);
Answer<void> db_delete_from_table(Services& services, std::string table_name, std::string id);
Answer<json::Json> db_check_table_data(Services& services, std::string table_name);

}  // namespace cvv::interface
