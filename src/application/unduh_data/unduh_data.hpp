// Unduh Data: a period's evidence files listed by the server and downloaded one after another
// into a ZIP archive the user chose, with a list of what failed; and the records whose file is
// missing, listed by the server, with the attachment of a newly uploaded file. All of it online
// only, and nothing is kept on the device but the archive.
#pragma once

#include "application/laporan/laporan.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::application::unduh_data {

// What a page may hand over, checked before anything is sent or written.
inline constexpr std::size_t kMaxFiles = 10'000;
inline constexpr std::size_t kMaxMemberChars = 1'000;
inline constexpr std::size_t kMaxKategori = 20;
inline constexpr std::uint32_t kMaxLimit = 1'000;
inline constexpr std::uint32_t kDefaultLimit = 200;
// An entry name's segment in the archive holds at most this many bytes.
inline constexpr std::size_t kMaxSegmentBytes = 200;

inline constexpr std::string_view kProgressEvent = "unduh-bukti-progress";
inline constexpr std::string_view kFailureListName = "_BERKAS-GAGAL.csv";

struct ListBuktiFilesArgs {
  std::string tanggalFrom;
  std::string tanggalTo;
  std::optional<std::vector<std::string>> kategori;
};
CVV_RECORD(ListBuktiFilesArgs, tanggalFrom, tanggalTo, kategori)

struct BuktiFile {
  std::string kategori;
  std::string folder;
  std::string nama;
  std::string path;
};
CVV_RECORD(BuktiFile, kategori, folder, nama, path)

struct UnduhBuktiZipArgs {
  std::vector<BuktiFile> files;
  std::string pathZip;
};
CVV_RECORD(UnduhBuktiZipArgs, files, pathZip)

// Members in name order, as the answer's JSON carries them.
struct BerkasGagal {
  std::string alasan;
  std::string kategori;
  std::string nama;
  std::string path;
};
CVV_RECORD(BerkasGagal, alasan, kategori, nama, path)

struct HasilUnduh {
  std::uint64_t berhasil = 0;
  std::vector<BerkasGagal> daftarGagal;
  std::uint64_t gagal = 0;
  std::string pathZip;
  std::uint64_t ukuranByte = 0;
};
CVV_RECORD(HasilUnduh, berhasil, daftarGagal, gagal, pathZip, ukuranByte)

using laporan::RentangArgs;

struct BerkasDaftarArgs {
  std::string tanggalFrom;
  std::string tanggalTo;
  std::string jenis;
  std::optional<std::uint32_t> limit;
};
CVV_RECORD(BerkasDaftarArgs, tanggalFrom, tanggalTo, jenis, limit)

struct LampirkanBerkasArgs {
  std::string jenis;
  std::string id;
  std::string path;
};
CVV_RECORD(LampirkanBerkasArgs, jenis, id, path)

// ---- the commands ----

Result<json::Json> list_bukti_files_query(Services& services, const ListBuktiFilesArgs& args);
Result<HasilUnduh> unduh_bukti_zip_command(Services& services, const UnduhBuktiZipArgs& args);
Result<json::Json> berkas_ringkasan_query(Services& services, const RentangArgs& args);
Result<json::Json> berkas_daftar_query(Services& services, const BerkasDaftarArgs& args);
Result<json::Json> lampirkan_berkas_command(Services& services, const LampirkanBerkasArgs& args);

// ---- their rules ----

std::string bukti_files_path(const ListBuktiFilesArgs& args);
std::string berkas_ringkasan_path(const RentangArgs& args);
std::string berkas_daftar_path(const BerkasDaftarArgs& args);

// The extension an entry takes from the file's server path (what comes before "?" or "#"): the
// last segment's text after its last ".", lower-cased; "jpg" unless that is 1 to 5 bytes.
std::string ekstensi(std::string_view path);

// "{folder}/{nama}.{ext}" with every segment made safe to extract: no "." or "..", no leading
// "/", drive letter, backslash, control or bidirectional control character, an empty segment "_", at most
// kMaxSegmentBytes each. A name the archive already holds gets "-2", "-3", … before its extension.
std::string zip_entry_name(const BuktiFile& file, const std::set<std::string>& taken);

// The text of "_BERKAS-GAGAL.csv" for the failures of a download of `total` files.
std::string failure_list_csv(const std::vector<BerkasGagal>& failures, std::size_t total);

}  // namespace cvv::application::unduh_data
