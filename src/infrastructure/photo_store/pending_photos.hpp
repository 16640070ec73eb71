// The offline photo store: files that could not be uploaded wait in "fotos_pending" inside the
// application data directory, each as "{id}.bin" (the bytes) and "{id}.json" (type, date and
// file name), and records point at them as "pending://{id}". The upload writes the store, the
// synchronisation push reads and empties it; both see its layout only here.
#pragma once

#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::pending_photos {

inline constexpr std::string_view kFolder = "fotos_pending";
inline constexpr std::string_view kPrefix = "pending://";

// What the store holds at most; a photo beyond it is refused with kStoreFull.
inline constexpr std::size_t kMaxPhotos = 300;
inline constexpr std::uintmax_t kMaxStoreBytes = std::uintmax_t{1} << 30;
inline constexpr std::string_view kStoreFull =
    "Penyimpanan foto offline penuh (paling banyak 300 foto atau 1 GB). Hubungkan ke server agar foto yang "
    "menunggu terkirim, lalu coba lagi.";
// The longest file name a photo keeps, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 200;
// The longest type and date a photo keeps, in bytes.
inline constexpr std::size_t kMaxMetaTextBytes = 64;

// What the meta file says of a file; a missing or unreadable member takes the default.
struct Meta {
  std::string type = "reflas";
  std::string date;
  std::string file_name = "foto.jpg";
};

std::filesystem::path folder(const std::filesystem::path& data_dir);
std::filesystem::path bytes_file(const std::filesystem::path& folder, std::string_view id);
std::filesystem::path meta_file(const std::filesystem::path& folder, std::string_view id);

// "pending://{id}".
std::string address(std::string_view id);
// The id of a pending address, or nothing when the text is not one.
std::optional<std::string> id_of(std::string_view address);
// Whether the id can name files of the store: a plain file name, no separator, no dot name.
bool plain_id(std::string_view id);

// Why a file name cannot travel as the name of an upload (empty, longer than kMaxFileNameBytes,
// a control character, a quote or a path separator); nothing when it can.
std::optional<std::string> file_name_fault(std::string_view name);

// The meta file's text: one compact object with `date`, `fileName`, `type` in this order.
std::string meta_text(const Meta& meta);
// The meta of a parsed meta file; anything but an object gives the defaults.
Meta meta_of(const json::Json& parsed);

// Why a photo's meta cannot be kept (a type or date over kMaxMetaTextBytes or with a control
// character, a file name file_name_fault refuses); nothing when it can.
std::optional<std::string> meta_fault(const Meta& meta);

// Writes both files of a new id (never over an existing file), creating the folder with its
// parents. Meta that meta_fault refuses is refused; a full store (its .bin and .json files
// together) refuses with kStoreFull. Fails with the sentence of the step that failed;
// a failed meta write leaves the bytes file behind.
Result<void> store(const std::filesystem::path& data_dir, std::string_view id, std::string_view bytes,
                   const Meta& meta);

// Removes both files of an id; a file already gone is no fault.
void remove(const std::filesystem::path& folder, std::string_view id);

}  // namespace cvv::pending_photos
