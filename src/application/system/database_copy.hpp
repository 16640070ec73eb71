// The data directory, the database file's size and a consistent copy of it.
#pragma once

#include "support/error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace cvv::application::system {

// The application data directory as the shell answers it, or why it cannot.
using DataDir = std::expected<std::filesystem::path, std::string>;
// Whether the pages' file-system scope allows a path.
using FileScope = std::function<bool(const std::filesystem::path&)>;

// The data directory as text (repaired to UTF-8).
Result<std::string> data_dir_text(const DataDir& data_dir);

// Copies the live database to `backup_path`, or beside it with a time-stamped name when none is
// given, and answers the copy's path.
Result<std::string> backup(const DataDir& data_dir, const std::optional<std::string>& backup_path,
                           const FileScope& permits);

// The database file's size in bytes; 0 while it does not exist.
Result<std::uint64_t> database_size(const DataDir& data_dir);

}  // namespace cvv::application::system
