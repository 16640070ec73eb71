/*
 * Finds the embedded file that answers a request path and tells its media type from the key's
 * ending. find_asset normalises the path and looks up a few candidate keys by binary search, so
 * the table it is given must be sorted by key. The answer's body is a view into that table, which
 * therefore has to outlive it.
 */
#include "shell/assets.hpp"

#include "support/percent.hpp"
#include "support/text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace cvv::shell {

std::span<const Asset> embedded_assets() { return {generated::kAssets, generated::kAssetCount}; }

std::string_view mime_type(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain"},
  }};
  // The endings are compared with their case and include the dot, so "a.json" does not match
  // ".js".
  for (const auto& [ext, type] : kTypes)
    if (key.size() >= ext.size() && key.substr(key.size() - ext.size()) == ext) return type;
  return "application/octet-stream";
}

std::optional<ServedAsset> find_asset(std::span<const Asset> table, std::string_view request_path) {
  std::string_view p = request_path;
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = text::utf8_lossy(percent::decode(p));
  if (path.empty()) path = "index.html";
  else if (path.front() == '/') path.erase(0, 1);

  auto lookup = [&](const std::string& key) -> const Asset* {
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const Asset& a, const std::string& k) { return a.key < k; });
    return (it != table.end() && it->key == key) ? &*it : nullptr;
  };
  // A request for "/nota/" tries "nota", "nota.html", "nota/index.html" and then "index.html". The
  // last key lets a page route without a file of its own receive the start page, so nullopt comes
  // back only when the table lacks that too.
  for (const std::string& key : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (const Asset* a = lookup(key)) return ServedAsset{key, mime_type(key), a->data};
  }
  return std::nullopt;
}

}  // namespace cvv::shell
