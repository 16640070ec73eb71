// The user interface's files, embedded into the program at build time, and how a request path
// finds one of them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cvv::shell {

struct Asset {
  std::string_view key;  // path inside the build output, no leading "/"
  std::string_view data;
};

namespace generated {
extern const Asset kAssets[];
extern const std::size_t kAssetCount;
}  // namespace generated

// The embedded table, sorted by key.
std::span<const Asset> embedded_assets();

struct ServedAsset {
  std::string key;
  std::string_view mime;
  std::string_view body;
};

// Finds the file for a request path (its query already removed): one trailing "/" dropped,
// percent escapes decoded, then the key, key + ".html", key + "/index.html", "index.html".
std::optional<ServedAsset> find_asset(std::span<const Asset> table, std::string_view request_path);
inline std::optional<ServedAsset> find_asset(std::string_view request_path) {
  return find_asset(embedded_assets(), request_path);
}

std::string_view mime_type(std::string_view key);

}  // namespace cvv::shell
