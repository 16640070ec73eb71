// Record keys between the camelCase of the server and the pages and the snake_case of the local
// columns, for the tables whose records are exchanged that way.
#pragma once

#include "support/json.hpp"

#include <string>
#include <string_view>

namespace cvv::db {

std::string camel_to_snake(std::string_view text);
std::string snake_to_camel(std::string_view text);

bool is_mapped_table(std::string_view table);
// Flag columns hold 1 and 0 locally and booleans in records.
bool is_flag_column(std::string_view snake_name);

// Exchange form to local form (top level only; booleans become 1 and 0).
void map_field_names(json::Json& record, std::string_view table);
// Local form to exchange form (top level only; numbers of flag columns become booleans).
void map_field_names_from_db(json::Json& record, std::string_view table);

}  // namespace cvv::db
