// The evidence files of a period: the server's list, and the download of that list into one
// ZIP archive, one file after another, with the failures listed inside it.
#include "application/online/frame.hpp"
#include "application/unduh_data/unduh_data.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/files/zip_writer.hpp"
#include "support/percent.hpp"
#include "support/text.hpp"
#include "support/text_controls.hpp"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <filesystem>

namespace cvv::application::unduh_data {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBuktiOfflineList = "Unduh Data perlu koneksi internet (berkas diambil dari server).";
constexpr online::Failure kBuktiListFailure{"UNDUH-DATA", "", ""};
constexpr std::string_view kBuktiFailureAdvice =
    "Berkas ber-alasan 'tidak ada di server' bisa di-upload ulang lewat menu terkait";

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): "é" is two bytes, C3 A9, and
// counts as 1. The limits on incoming members use this count, while the archive names are limited
// in bytes.
std::size_t bukti_chars_of(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The root locale makes the result the same on every machine: under Turkish rules the "I" of "GIF"
// would become a dotless "ı" and the extension would no longer match.
std::string bukti_lower_unicode(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// At most `max` bytes, cut between two characters.
std::string bukti_cut_utf8(std::string text, std::size_t max) {
  if (text.size() <= max) return text;
  // Steps back while the first byte to be dropped is a continuation byte. "aé" is 61 C3 A9; with
  // max 2 the byte at 2 is A9, so `end` moves to 1 and "a" is left, not half a character.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// One path segment safe on every system an archive is opened on.
std::string bukti_safe_segment(std::string_view raw, std::size_t max) {
  // A right-to-left override would show "gpj.exe" as "exe.jpg"; the bidirectional controls go.
  const std::string clean = text::without_bidi_controls(raw);
  std::string_view segment = clean;
  std::string out;
  out.reserve(segment.size());
  for (unsigned char c : segment) {
    const bool unsafe =
        c < 0x20 || c == 0x7f || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
    out.push_back(unsafe ? '_' : static_cast<char>(c));
  }
  // The cut comes before the dot check because it can itself leave nothing but dots: "...a" cut to
  // 3 bytes is "...", which then becomes "_". An empty segment also ends as "_", so a caller never
  // gets an empty name.
  out = bukti_cut_utf8(std::move(out), max);
  // ".", ".." and other runs of dots only would climb out of the folder or vanish on Windows.
  if (out.find_first_not_of('.') == std::string::npos) out = "_";
  return out;
}

// Checks the number of files before looking at their members, which bounds the work of the loop.
// One member that is too long refuses the whole list.
std::optional<Error> bukti_files_fault(const std::vector<BuktiFile>& files) {
  if (files.size() > kMaxFiles)
    return Error::invalid_argument(fmt::format("Daftar berkas melebihi {} berkas", kMaxFiles));
  for (const auto& f : files)
    for (const std::string* m : {&f.kategori, &f.folder, &f.nama, &f.path})
      if (bukti_chars_of(*m) > kMaxMemberChars)
        return Error::invalid_argument(fmt::format("Data berkas melebihi {} karakter", kMaxMemberChars));
  return std::nullopt;
}

// The archive's place: an absolute path to a ".zip" file inside the pages' file scope, else
// nothing is created (a page could otherwise empty any file of the user's).
std::optional<fs::path> bukti_zip_target(const Services& services, const std::string& path_zip) {
  if (path_zip.empty() || path_zip.find('\0') != std::string::npos) return std::nullopt;
  fs::path target = path_zip;
  // The extension is compared in lower case, so "Data.ZIP" is accepted too.
  if (!target.is_absolute() || text::ascii_lower(target.extension().string()) != ".zip") return std::nullopt;
  // With no scope function set, every path is refused.
  if (!services.file_scope_permits || !services.file_scope_permits(target)) return std::nullopt;
  return target;
}

// Reports one step to the page when there is an event sink, and does nothing otherwise. `done`
// counts files handled, whether or not they succeeded.
void bukti_progress(Services& services, std::size_t done, std::size_t total, const std::string& nama) {
  if (!services.events) return;
  json::OrderedJson payload = json::OrderedJson::object();
  payload["selesai"] = static_cast<std::uint64_t>(done);
  payload["total"] = static_cast<std::uint64_t>(total);
  payload["berkas"] = nama;
  try {
    services.events->emit_ordered(kProgressEvent, payload);
  } catch (...) {
    // A window that cannot be reached does not stop the download.
  }
}

}  // namespace

std::string bukti_files_path(const ListBuktiFilesArgs& args) {
  std::string path = fmt::format("/reports/bukti-files?tanggalFrom={}&tanggalTo={}", percent::encode(args.tanggalFrom),
                                 percent::encode(args.tanggalTo));
  if (args.kategori && !args.kategori->empty()) {
    std::string joined;
    // The kinds are joined with commas first and encoded as one value: "a" and "b" become "a,b".
    // An empty list is treated like an absent one and adds no parameter.
    for (std::size_t i = 0; i < args.kategori->size(); ++i) joined += (i ? "," : "") + (*args.kategori)[i];
    path += "&kategori=" + percent::encode(joined);
  }
  return path;
}

// Takes what follows the last dot of the last segment, in lower case: "x/nota.PDF?v=1" gives
// "pdf". With no dot, nothing after it, or more than 5 bytes after it, the answer is "jpg", so the
// result is never empty.
std::string ekstensi(std::string_view path) {
  // Only the address's path names the file: a query or fragment ("?x=.exe") does not.
  path = path.substr(0, path.find_first_of("?#"));
  const auto slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = last.rfind('.');
  if (dot == std::string_view::npos) return "jpg";
  std::string_view ext = last.substr(dot + 1);
  std::string lowered = bukti_lower_unicode(ext);
  if (lowered.empty() || lowered.size() > 5) return "jpg";
  return lowered;
}

// Builds a relative entry name that is not yet in `taken`. Folder "a//b", name "nota" and path
// "x.pdf" give "a/b/nota.pdf", since empty folder parts are skipped; a leading slash vanishes the
// same way. If that name is taken, "a/b/nota-2.pdf" is tried, then "-3" and so on. The caller must
// add the result to `taken` itself.
std::string zip_entry_name(const BuktiFile& file, const std::set<std::string>& taken) {
  std::string folder;
  std::size_t start = 0;
  while (start <= file.folder.size()) {
    auto end = file.folder.find('/', start);
    if (end == std::string::npos) end = file.folder.size();
    std::string_view seg(file.folder.data() + start, end - start);
    if (!seg.empty()) folder += bukti_safe_segment(seg, kMaxSegmentBytes) + "/";
    start = end + 1;
  }
  const std::string ext = bukti_safe_segment(ekstensi(file.path), kMaxSegmentBytes);
  // The base shares its segment with the dot and the extension, so their bytes are set aside
  // first: "pdf" takes 4. The extension has at most 5 bytes here.
  const std::size_t room = kMaxSegmentBytes - ext.size() - 1;
  std::string base = bukti_safe_segment(file.nama.empty() ? std::string_view("_") : std::string_view(file.nama), room);
  std::string name = folder + base + "." + ext;
  for (int n = 2; taken.contains(name); ++n) {
    const std::string suffix = fmt::format("-{}", n);
    // The base is cut again to make room for the suffix, so a numbered name keeps the same byte
    // limit. Cutting starts from `base` each time, so suffixes do not pile up.
    name = folder + bukti_cut_utf8(base, room - suffix.size()) + suffix + "." + ext;
  }
  return name;
}

// Writes each value in double quotes, so commas and line breaks inside it do not split a cell. A
// double quote in the value becomes a single one, since it would otherwise end the cell early.
// "=1+1" is written as "'=1+1". A blank line and a summary row with the failed and total counts
// close the list.
std::string failure_list_csv(const std::vector<BerkasGagal>& failures, std::size_t total) {
  auto field = [](std::string v) {
    for (char& c : v)
      if (c == '"') c = '\'';
    // A cell a spreadsheet would run as a formula is kept as text.
    if (!v.empty() && std::string_view("=+-@\t\r").find(v.front()) != std::string_view::npos) v.insert(0, "'");
    return "\"" + v + "\"";
  };
  std::string out = "Kategori,Nama Berkas,Alasan Gagal,Path di Server\n";
  for (const auto& f : failures)
    out += field(f.kategori) + "," + field(f.nama) + "," + field(f.alasan) + "," + field(f.path) + "\n";
  out += "\n";
  out += field("RINGKASAN") + "," + field(fmt::format("{} dari {} berkas gagal", failures.size(), total)) + "," +
         field(std::string(kBuktiFailureAdvice)) + "," + field("") + "\n";
  return out;
}

// Checks the arguments before asking for the server link, so an oversized request is refused
// without any network traffic.
Result<json::Json> list_bukti_files_query(Services& services, const ListBuktiFilesArgs& args) {
  if (args.kategori && args.kategori->size() > kMaxKategori)
    return fail(Error::invalid_argument(fmt::format("kategori berisi lebih dari {} jenis", kMaxKategori)));
  for (const std::string* t : {&args.tanggalFrom, &args.tanggalTo})
    if (bukti_chars_of(*t) > kMaxMemberChars) return fail(Error::invalid_argument("Tanggal terlalu panjang"));
  if (args.kategori)
    for (const auto& k : *args.kategori)
      if (bukti_chars_of(k) > kMaxMemberChars) return fail(Error::invalid_argument("kategori terlalu panjang"));
  const ServerLink server = services.server();
  if (auto stop = online::offline_refusal(server, kBuktiOfflineList)) return fail(std::move(*stop));
  auto sent = online::send(server, online::Method::Get, bukti_files_path(args), nullptr, kBuktiListFailure);
  if (!sent) return fail(std::move(sent.error()));
  if (!*sent) return json::Json();
  return std::move(**sent);
}

// Checks the list and the target before creating the archive, then fetches and adds the files one
// at a time. A file that cannot be fetched or written is noted in daftarGagal and the loop goes
// on; just a failure to create or close the archive, or a run without a single success, fails the
// command.
Result<HasilUnduh> unduh_bukti_zip_command(Services& services, const UnduhBuktiZipArgs& args) {
  if (auto bad = bukti_files_fault(args.files)) return fail(std::move(*bad));
  if (args.files.empty())
    return fail(Error::invalid_argument("Tidak ada file untuk diunduh pada rentang & kategori tersebut."));
  auto target = bukti_zip_target(services, args.pathZip);
  if (!target) return fail(Error::invalid_argument("Tidak bisa membuat file ZIP: lokasi tidak diizinkan"));
  const ServerLink server = services.server();
  auto zip = files::ZipWriter::create(*target);
  if (!zip) return fail(Error::local_store("Tidak bisa membuat file ZIP: " + zip.error()));

  HasilUnduh hasil;
  hasil.pathZip = args.pathZip;
  const std::size_t total = args.files.size();
  std::set<std::string> taken;
  for (std::size_t i = 0; i < total; ++i) {
    const BuktiFile& file = args.files[i];
    auto gagal = [&](std::string alasan) {
      hasil.daftarGagal.push_back({std::move(alasan), file.kategori, file.nama, file.path});
    };
    auto bytes = server.api.get_bytes(file.path);
    if (!bytes) {
      gagal(bytes.error().text);
    } else {
      const std::string name = zip_entry_name(file, taken);
      if (auto err = zip->add(name, *bytes)) {
        gagal("Gagal ditulis ke ZIP: " + *err);
        continue;
      }
      // A name is reserved after its entry was written, so a failed file does not use one up and
      // the next file with that name gets it without a number.
      taken.insert(name);
      ++hasil.berhasil;
    }
    // Progress is sent for every fifth index and for the last file, to spare the page an event per
    // file. With 7 files that get here, the counts sent are 1, 6 and 7.
    if (i % 5 == 0 || i + 1 == total) bukti_progress(services, i + 1, total, file.nama);
  }
  hasil.gagal = hasil.daftarGagal.size();
  // The list is an extra: an error while adding it is ignored, because the counts and reasons are
  // also in the result.
  if (!hasil.daftarGagal.empty()) (void)zip->add(kFailureListName, failure_list_csv(hasil.daftarGagal, total));
  if (auto err = zip->finish()) return fail(Error::local_store("Gagal menutup ZIP: " + *err));
  std::error_code ec;
  // The size is read after finish(), when the archive is complete. If it cannot be read, the
  // result says 0 bytes and the download still succeeds.
  const auto size = fs::file_size(*target, ec);
  hasil.ukuranByte = ec ? 0 : static_cast<std::uint64_t>(size);
  // Partial success is a normal result with its failures listed; with no file saved, the caller
  // gets an error in place of the result.
  if (hasil.berhasil == 0)
    return fail(Error::transport(fmt::format("Semua {} file gagal diunduh. Cek koneksi lalu coba lagi.", total)));
  return hasil;
}

}  // namespace cvv::application::unduh_data
