/*
 * Writes a ZIP archive in one forward pass, without seeking back. add() puts a local header and
 * the raw bytes at the current offset and remembers name, checksum, size and position; finish()
 * repeats these in the central directory and ends with the record that locates it. offset_ counts
 * the bytes written and supplies those positions. A failed write marks the archive broken, after
 * which add() and finish() refuse. Only a successful finish() leaves a complete archive, since the
 * destructor merely closes the descriptor.
 */
#include "infrastructure/files/zip_writer.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace cvv::files {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint16_t kVersion = 10;                       // 1.0: stored entries only
constexpr std::uint16_t kMadeByUnix = 0x030a;                // host 3 (Unix), version 1.0
// Declares the names to be UTF-8; they are written as given, so the caller has to pass them in
// that encoding.
constexpr std::uint16_t kUtf8Names = 0x0800;                 // general purpose bit 11
constexpr std::uint16_t kDosTime = 0;                        // 00:00:00
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
// The mode sits in the upper 16 bits of the external attributes, where readers look for it because
// kMadeByUnix names a Unix host.
constexpr std::uint32_t kFileMode = 0100644u << 16;          // a regular file, rw-r--r--
constexpr std::size_t kMaxName = 0xffff;
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxEntries = 0xffff;

std::string zip_os_error(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

// ZIP numbers are little-endian: 0x0800 is written as 00 08, and put32 turns kLocalHeader into 50
// 4b 03 04.
void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t crc_of(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // zlib takes the length as a uInt, so large input is fed in steps of at most 1 GiB, carrying
    // the checksum along.
    const auto step = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    crc = crc32(crc, p, step);
    p += step;
    left -= step;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace

std::expected<ZipWriter, std::string> ZipWriter::create(const std::filesystem::path& path) {
  // An existing file is emptied at once, before any entry is added. O_NOFOLLOW makes the open fail
  // when the last path component is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::unexpected(zip_os_error(errno));
  return ZipWriter(fd);
}

ZipWriter::ZipWriter(ZipWriter&& other) noexcept
    : fd_(other.fd_), offset_(other.offset_), broken_(other.broken_), entries_(std::move(other.entries_)),
      names_(std::move(other.names_)) {
  // Leaves one owner of the descriptor; otherwise both destructors would close it. The moved-from
  // writer refuses add() and finish().
  other.fd_ = -1;
}

ZipWriter::~ZipWriter() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> ZipWriter::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part of the bytes, so the loop goes on with the rest, and offset_ grows
    // by what was really written.
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      broken_ = true;
      return zip_os_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset_ += static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
}

std::optional<std::string> ZipWriter::add(std::string_view name, std::string_view bytes) {
  if (fd_ < 0 || broken_) return std::string("arsip sudah ditutup atau rusak");
  if (name.empty() || name.size() > kMaxName) return std::string("nama entri kosong atau terlalu panjang");
  if (holds(name)) return fmt::format("entri {} sudah ada di arsip", name);
  if (entries_.size() >= kMaxEntries) return std::string("arsip sudah memuat 65535 entri");
  // 30 is the fixed part of a local header; with an 8-byte name the data starts 38 bytes after
  // offset_.
  const std::uint64_t header = 30 + name.size();
  // Checked before the casts below, so size and offset fit their 32-bit fields. The directory is
  // not counted here; finish() checks again with it.
  if (offset_ + header + bytes.size() > kMaxOffset) return std::string("arsip melebihi 4 GB");

  Entry e{std::string(name), crc_of(bytes), static_cast<std::uint32_t>(bytes.size()),
          static_cast<std::uint32_t>(offset_)};
  std::string head;
  head.reserve(header);
  put32(head, kLocalHeader);
  put16(head, kVersion);
  put16(head, kUtf8Names);
  put16(head, 0);  // stored
  put16(head, kDosTime);
  put16(head, kDosDate);
  put32(head, e.crc);
  put32(head, e.size);  // compressed size: stored, the same
  put32(head, e.size);
  put16(head, static_cast<std::uint16_t>(name.size()));
  put16(head, 0);  // no extra field
  head.append(name);
  if (auto err = write_all(head)) return err;
  if (auto err = write_all(bytes)) return err;
  // Recorded only once header and data are both written, so the directory never lists a partial
  // entry.
  names_.insert(e.name);
  entries_.push_back(std::move(e));
  return std::nullopt;
}

std::optional<std::string> ZipWriter::finish() {
  if (fd_ < 0) return std::string("arsip sudah ditutup");
  if (broken_) return std::string("penulisan arsip gagal sebelumnya");
  const std::uint64_t start = offset_;
  std::string dir;
  for (const auto& e : entries_) {
    put32(dir, kCentralHeader);
    put16(dir, kMadeByUnix);
    put16(dir, kVersion);
    put16(dir, kUtf8Names);
    put16(dir, 0);
    put16(dir, kDosTime);
    put16(dir, kDosDate);
    put32(dir, e.crc);
    put32(dir, e.size);
    put32(dir, e.size);
    put16(dir, static_cast<std::uint16_t>(e.name.size()));
    put16(dir, 0);  // extra
    put16(dir, 0);  // comment
    put16(dir, 0);  // disk
    put16(dir, 0);  // internal attributes
    put32(dir, kFileMode);
    put32(dir, e.offset);
    dir.append(e.name);
  }
  // 22 is the length of the end record without a comment. On refusal nothing of the directory has
  // been written, and the descriptor stays open until the destructor.
  if (start + dir.size() + 22 > kMaxOffset) return std::string("arsip melebihi 4 GB");
  // Taken before the end record is appended to the same buffer, because the size stored must cover
  // the directory entries alone.
  const auto dir_size = static_cast<std::uint32_t>(dir.size());
  put32(dir, kEndOfDirectory);
  put16(dir, 0);  // this disk
  put16(dir, 0);  // the directory's disk
  put16(dir, static_cast<std::uint16_t>(entries_.size()));
  put16(dir, static_cast<std::uint16_t>(entries_.size()));
  put32(dir, dir_size);
  put32(dir, static_cast<std::uint32_t>(start));
  put16(dir, 0);  // no comment
  if (auto err = write_all(dir)) return err;
  const int fd = fd_;
  // Cleared before closing so that the destructor cannot close the same number again, even when
  // close reports an error.
  fd_ = -1;
  if (::close(fd) != 0) return zip_os_error(errno);
  return std::nullopt;
}

}  // namespace cvv::files
