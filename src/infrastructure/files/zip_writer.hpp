// A ZIP archive written straight into a file: stored entries (no compression), the earliest time
// stamp the format holds, no encryption and no ZIP64. Each entry's bytes are handed over whole,
// so only one file is held in memory at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::files {

class ZipWriter {
 public:
  // Creates the file, or truncates an existing one; no folder is made. The error is the
  // operating system's description.
  static std::expected<ZipWriter, std::string> create(const std::filesystem::path& path);

  ZipWriter(ZipWriter&& other) noexcept;
  ZipWriter& operator=(ZipWriter&&) = delete;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter();

  bool holds(std::string_view name) const { return names_.contains(std::string(name)); }

  // Adds one entry; refused (nothing written) for a name already in the archive, an empty or
  // overlong name, or an archive that would outgrow what a ZIP without ZIP64 can address.
  std::optional<std::string> add(std::string_view name, std::string_view bytes);

  // Writes the central directory and closes the file.
  std::optional<std::string> finish();

 private:
  explicit ZipWriter(int fd) : fd_(fd) {}

  struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
  };

  std::optional<std::string> write_all(std::string_view bytes);

  int fd_ = -1;
  std::uint64_t offset_ = 0;
  bool broken_ = false;  // a write failed half-way: the file no longer matches the entries
  std::vector<Entry> entries_;
  std::set<std::string> names_;
};

}  // namespace cvv::files
