// The start-up bootstrap: the infrastructure tables and the indexes, created when missing, then
// the cached schema manifest. Only adds; runs unchanged at every start.
#pragma once

#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::db {

extern const char* const kInfrastructureScript;

// One statement per entry, each on one line, its closing ";" kept.
std::vector<std::string> cut_statements(std::string_view script);

// A failed index whose table or column does not exist (yet) is passed over.
bool is_tolerated_failure(std::string_view statement, std::string_view error);

// Answers "Database initialized successfully with complete offline-first schema" or the error.
// The cached manifest's progress goes to `progress`.
Result<std::string> run_bootstrap(Pool& store, const ProgressSink& progress = {});

}  // namespace cvv::db
