/*
 * Keeps photos on disk until they can be sent, each as a bytes file and a JSON file named after
 * the same id. store checks the id and the meta, creates the folder, adds up what it holds, and
 * only then writes the bytes and after them the meta. Nothing is remembered between calls; the
 * folder is counted anew each time. store applies plain_id itself, while the path helpers and
 * remove use an id as given, so their callers must pass one that names a file inside the folder.
 */
#include "infrastructure/photo_store/pending_photos.hpp"

#include "support/text_controls.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cvv::pending_photos {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Writes a new file whole; "x" refuses a file that already exists, so nothing is overwritten.
// A file it created but could not fill is removed again: a part of a photo is no photo.
std::optional<std::string> write_new(const fs::path& path, std::string_view bytes) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wbx"));
  if (!f) return std::string(std::strerror(errno));
  // An empty photo skips fwrite and counts as written.
  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
  // Saved at once, because fclose and the removal below may change errno.
  int err = written ? 0 : errno;
  // fclose flushes what is still buffered, so a full disk may show only here. release() hands the
  // file over first, or the deleter would close it a second time.
  if (std::fclose(f.release()) != 0 && written) {
    written = false;
    err = errno;
  }
  if (written) return std::nullopt;
  std::error_code ec;
  fs::remove(path, ec);
  return std::string(std::strerror(err));
}

std::string text_or(const json::Json& obj, const char* key, std::string fallback) {
  auto it = obj.find(key);
  if (it != obj.end() && it->is_string()) return it->get<std::string>();
  return fallback;
}

}  // namespace

fs::path folder(const fs::path& data_dir) { return data_dir / kFolder; }
fs::path bytes_file(const fs::path& folder, std::string_view id) { return folder / (std::string(id) + ".bin"); }
fs::path meta_file(const fs::path& folder, std::string_view id) { return folder / (std::string(id) + ".json"); }

std::string address(std::string_view id) { return std::string(kPrefix) + std::string(id); }

std::optional<std::string> id_of(std::string_view address) {
  if (!address.starts_with(kPrefix)) return std::nullopt;
  return std::string(address.substr(kPrefix.size()));
}

bool plain_id(std::string_view id) {
  // A separator or dot name could lead out of the folder, and a NUL would cut the path short when
  // it is passed on as a C string.
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\\') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

std::optional<std::string> file_name_fault(std::string_view name) {
  if (name.empty()) return std::string("nama berkas kosong");
  if (name.size() > kMaxFileNameBytes)
    return "nama berkas lebih dari " + std::to_string(kMaxFileNameBytes) + " karakter";
  // Read as unsigned, so the bytes of UTF-8 letters (0x80 and up) pass; as signed chars they would
  // be negative and count as control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return std::string("nama berkas berisi karakter kontrol");
    if (c == '"' || c == '/' || c == '\\') return std::string("nama berkas berisi tanda kutip atau garis miring");
  }
  return std::nullopt;
}

std::string meta_text(const Meta& meta) {
  json::OrderedJson m;
  m["date"] = meta.date;
  m["fileName"] = meta.file_name;
  m["type"] = meta.type;
  // Compact, with non-ASCII text kept as it is. Invalid UTF-8 is replaced, where the default
  // handler would throw.
  return m.dump(-1, ' ', false, json::OrderedJson::error_handler_t::replace);
}

Meta meta_of(const json::Json& parsed) {
  Meta m;
  if (!parsed.is_object()) return m;
  // The struct's own default is the fallback, so a member that is missing or not a string keeps
  // it.
  m.type = text_or(parsed, "type", m.type);
  m.date = text_or(parsed, "date", m.date);
  m.file_name = text_or(parsed, "fileName", m.file_name);
  return m;
}

std::optional<std::string> meta_fault(const Meta& meta) {
  // An empty type or date passes; only the file name must not be empty.
  if (meta.type.size() > kMaxMetaTextBytes || text::has_controls(meta.type))
    return std::string("jenis foto tidak valid");
  if (meta.date.size() > kMaxMetaTextBytes || text::has_controls(meta.date))
    return std::string("tanggal foto tidak valid");
  if (auto why = file_name_fault(meta.file_name)) return why;
  return std::nullopt;
}

Result<void> store(const fs::path& data_dir, std::string_view id, std::string_view bytes, const Meta& meta) {
  if (!plain_id(id)) return fail(Error::internal("Gagal menyimpan foto pending: id bukan nama berkas"));
  if (auto why = meta_fault(meta)) return fail(Error::invalid_argument("Gagal menyimpan foto pending: " + *why));
  const std::string meta_bytes = meta_text(meta);
  const fs::path dir = folder(data_dir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(Error::local_store("Gagal membuat folder foto pending: " + ec.message()));
  std::size_t photos = 0;
  std::uintmax_t held = 0;
  // Every file of the folder counts towards the bytes held, the meta files too.
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".bin") ++photos;
    std::error_code size_ec;
    // Sizes report into their own error code: a file that vanishes during the walk is left out of
    // the sum, while an error in ec would end the loop and refuse the photo.
    const auto size = it->is_regular_file(size_ec) ? it->file_size(size_ec) : 0;
    if (!size_ec) held += size;
  }
  if (ec) return fail(Error::local_store("Gagal membaca folder foto pending: " + ec.message()));
  // With 299 photos one more fits, with 300 none does. A total of exactly kMaxStoreBytes is still
  // accepted, one byte more is not.
  if (photos >= kMaxPhotos || held + bytes.size() + meta_bytes.size() > kMaxStoreBytes)
    return fail(Error::refused(std::string(kStoreFull)));
  // The bytes go first, so an id already in use fails here before any meta is written.
  if (auto e = write_new(bytes_file(dir, id), bytes))
    return fail(Error::local_store("Gagal menyimpan foto pending: " + *e));
  if (auto e = write_new(meta_file(dir, id), meta_bytes))
    return fail(Error::local_store("Gagal menyimpan meta foto pending: " + *e));
  return {};
}

void remove(const fs::path& folder, std::string_view id) {
  // Both removals are tried and their errors dropped.
  std::error_code ec;
  fs::remove(bytes_file(folder, id), ec);
  fs::remove(meta_file(folder, id), ec);
}

}  // namespace cvv::pending_photos
