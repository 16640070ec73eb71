/*
 * Builds the data directory's path from the first environment variable that is set and not empty,
 * without creating the directory.
 */
#include "shell/host.hpp"

#include <cstdlib>

namespace cvv::shell {

namespace {
constexpr const char* kIdentifier = "com.user.cv-varlo";

const char* nonempty_env(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}
}  // namespace

std::expected<std::filesystem::path, std::string> default_app_data_dir() {
  // The override is taken as it stands, while the next two get the identifier appended:
  // XDG_DATA_HOME=/x gives /x/com.user.cv-varlo.
  if (const char* dir = nonempty_env("CV_VARLO_DATA_DIR")) return std::filesystem::path(dir);
  if (const char* xdg = nonempty_env("XDG_DATA_HOME")) return std::filesystem::path(xdg) / kIdentifier;
  if (const char* home = nonempty_env("HOME")) return std::filesystem::path(home) / ".local" / "share" / kIdentifier;
  return std::unexpected(std::string("unknown path: neither XDG_DATA_HOME nor HOME is set"));
}

}  // namespace cvv::shell
