// The schema manifest of the business tables the client caches, served at /sync/schema.
#pragma once

#include <nlohmann/json.hpp>

namespace standin {

// [{"table", "columns": [{"name", "type", "primaryKey"}]}], one entry per table.
nlohmann::json schema_manifest();

}  // namespace standin
