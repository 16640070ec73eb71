#pragma once

#include <filesystem>

namespace cvv::db {

// The local database's file name inside the application data directory.
inline constexpr const char* kDatabaseFileName = "cv_varlo_local.db";

inline std::filesystem::path database_path(const std::filesystem::path& app_data_dir) {
  return app_data_dir / kDatabaseFileName;
}

}  // namespace cvv::db
