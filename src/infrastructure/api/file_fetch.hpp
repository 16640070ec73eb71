// What `ApiClient::get_bytes` asks of a file the server names: that it stays on the server, and
// its largest size.
#pragma once

#include <cstddef>
#include <string_view>

namespace cvv::api {

// The largest file fetched from the server; a longer body is not read.
inline constexpr std::size_t kMaxFetchedFileMegabytes = 100;
inline constexpr std::size_t kMaxFetchedFileBytes = kMaxFetchedFileMegabytes << 20;

// Whether base + path stays on the base's scheme, host and port: the path starts with exactly one
// "/" and holds no control character or backslash. Anything else is refused before anything (the
// token included) is sent.
bool path_on_server(std::string_view base, std::string_view path);

}  // namespace cvv::api
