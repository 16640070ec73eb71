// Files and directories only their owner may use: the data directory (0700), the database and
// the session key (0600). Modes that are wider, for instance left by an older version, are narrowed.
#pragma once

#include <filesystem>
#include <system_error>

namespace cvv::files {

// Creates the directory and its parents; the directory itself becomes 0700. A shared directory
// with the sticky bit (such as /tmp) is left as it is. Answers why it could not be created.
std::error_code make_private_dir(const std::filesystem::path& dir);

// Creates the file empty (mode 0600) when it is missing and narrows an existing one to 0600.
void make_private_file(const std::filesystem::path& file);

// Narrows the file to 0600 when it exists; creates nothing.
void restrict_existing_file(const std::filesystem::path& file);

}  // namespace cvv::files
