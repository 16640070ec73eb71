// The shared settings a user changes on the server: the three capital settings and the debtor
// line of the daily report. They are changed online only: the local table never queues a
// settings row, so an offline change would be replaced by the server's value at the next read.
#include "application/kas/kas.hpp"
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "application/settings/settings.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/percent.hpp"
#include "support/text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace cvv::application::settings {

namespace {

constexpr std::string_view kResetTime = "modal.reset_time";
constexpr std::string_view kDefaultNota = "modal.default_kategori_nota";
constexpr std::string_view kDefaultOperasional = "modal.default_kategori_operasional";
constexpr std::string_view kDebitur = "laporan_harian.debitur";
// Counted in code points, not bytes, so a text full of accented letters or emoji takes more than
// 500 bytes and still passes.
constexpr std::size_t kMaxDebiturChars = 500;

constexpr online::Failure kPutFailure{"UpdateSetting", "❌ API PUT failed: ", "API PUT failed: "};

// Cuts at each colon and keeps empty pieces: "09:" gives "09" and "", and an empty text gives one
// empty piece, so the result has at least one element. The pieces are views into the given text,
// which must outlive them.
std::vector<std::string_view> split_colon(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(':', start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Reads a whole piece as a decimal number after at most one leading plus. "+9" gives 9, while
// "-1", " 9" and "++9" give nothing, as does a number too large for 32 bits.
std::optional<std::uint32_t> read_u32(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  // from_chars stops at the first non-digit without an error, so only the comparison with the end
  // turns down "9x".
  if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return v;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool hyphenated(std::string_view t) {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Dashes at these four positions make groups of 8, 4, 4, 4 and 12; the other 32 characters
    // must be hex digits of either case.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? t[i] != '-' : !is_hex(t[i])) return false;
  }
  return true;
}

std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so they are the ones left out: "é" is two
  // bytes and counts as 1. The count is only right for valid UTF-8, which checked_value tests
  // first.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool has_control(std::string_view s) {
  // Read as unsigned, since the bytes of multi-byte characters would be negative in a signed char
  // and pass for control characters. Tabs and line breaks are refused too.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// An unknown key falls under the settings modal right here and is turned down later, in
// checked_value.
std::string_view right_for_key(std::string_view key) {
  return key == kDebitur ? permissions::kKasLaporanHarianPembukuan : permissions::kKasSettingsModal;
}

// The category must exist and be active; it is read through the cash book's own category query.
std::optional<Error> category_fault(Services& services, const std::string& id) {
  if (!is_valid_uuid(id)) return Error::invalid_argument("Kategori ID harus berupa UUID yang valid");
  if (!services.store) return Error::local_store(services.store_error);
  auto found = kas::GetKategoriAlokasiModalQuery{services, id, std::nullopt}.execute();
  if (!found) {
    // An ended session goes back bare, without the validation prefix.
    if (found.error().is(ErrorKind::SessionExpired)) return Error::session_expired();
    return found.error().prefixed("Gagal memvalidasi kategori: ");
  }
  // The answer may be a list or a single object. Of a list only the first element counts, and an
  // empty list or null means not found.
  const json::Json* category = found->is_array() ? (found->empty() ? nullptr : &found->front()) : &*found;
  if (!category || category->is_null())
    return Error::not_found(fmt::format("Kategori dengan ID {} tidak ditemukan", id));
  if (!category->is_object()) return Error::invalid_argument("Gagal memvalidasi kategori: jawaban server tidak valid");
  auto flag = [&](const char* k) -> std::optional<bool> {
    auto it = category->find(k);
    if (it == category->end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
  };
  // The condition asks whether the optional holds a value, not whether it is true: an isActive of
  // false is kept, and is_active is read only when isActive is missing or not a boolean.
  const auto active = flag("isActive") ? flag("isActive") : flag("is_active");
  // Only an explicit false refuses. With neither flag present the optional is empty, which does
  // not equal false, and the category passes.
  if (active == false) return Error::refused("Kategori yang dipilih tidak aktif");
  return std::nullopt;
}

// The value as it is stored, or why it cannot be.
Result<std::string> checked_value(Services& services, const ServerLink& server, const UpdateSettingArgs& args) {
  const std::string& key = args.key;
  const std::string& value = args.value;
  if (key == kResetTime) {
    if (!is_valid_time_format(value))
      return fail(Error::invalid_argument("Format waktu tidak valid. Gunakan format HH:mm (e.g., 09:00)"));
    return normalized_time(value);
  }
  if (key == kDebitur) {
    // The UTF-8 test has to come before code_points, whose count relies on it.
    if (!text::is_valid_utf8(value) || has_control(value))
      return fail(Error::invalid_argument("Debitur tidak boleh berisi karakter kontrol"));
    if (code_points(value) > kMaxDebiturChars) return fail(Error::invalid_argument("Debitur maksimal 500 karakter"));
    return value;
  }
  if (key == kDefaultNota || key == kDefaultOperasional) {
    if (!is_valid_uuid(value)) return fail(Error::invalid_argument("Kategori ID harus berupa UUID yang valid"));
    // Asked before the category is looked up, so that an offline user is told about being offline
    // and not about a failed look-up. The other keys meet this check in update_setting.
    if (auto stop = online::offline_refusal(server, "Setting hanya dapat diubah saat online.")) return fail(*stop);
    if (auto bad = category_fault(services, value)) return fail(std::move(*bad));
    return value;
  }
  return fail(Error::invalid_argument("Setting key tidak valid"));
}

}  // namespace

// Accepts one-digit parts as well: "9:5" passes and is padded later by normalized_time. "24:00",
// "09:60" and "09:00:00" fail.
bool is_valid_time_format(std::string_view text) {
  const auto parts = split_colon(text);
  if (parts.size() != 2) return false;
  const auto h = read_u32(parts[0]);
  const auto m = read_u32(parts[1]);
  return h && m && *h <= 23 && *m <= 59;
}

// Call it only on text that is_valid_time_format accepted, because neither the number of pieces
// nor the parsed values are checked again. "9:5" becomes "09:05".
std::string normalized_time(std::string_view text) {
  const auto parts = split_colon(text);
  return fmt::format("{:02}:{:02}", *read_u32(parts[0]), *read_u32(parts[1]));
}

// The length picks the form: 32 bare hex digits, 36 with dashes, 38 with braces around those, 45
// with a nine-character "urn:uuid:" prefix in lower case. The text is only judged, not rewritten,
// so a braced id is sent on with its braces.
bool is_valid_uuid(std::string_view t) {
  if (t.size() == 32) return std::all_of(t.begin(), t.end(), is_hex);
  if (t.size() == 36) return hyphenated(t);
  if (t.size() == 38) return t.front() == '{' && t.back() == '}' && hyphenated(t.substr(1, 36));
  if (t.size() == 45) return t.starts_with("urn:uuid:") && hyphenated(t.substr(9));
  return false;
}

Result<UpdatedSetting> update_setting(Services& services, const UpdateSettingArgs& args) {
  auto acting = online::server_for(services, std::nullopt);
  if (!acting) return fail(std::move(acting.error()));
  const ServerLink& server = *acting;
  // The right depends on the key alone, so it is checked before the value and before any category
  // look-up.
  if (auto refused = online::missing_right(services, server, right_for_key(args.key))) return fail(std::move(*refused));
  auto value = checked_value(services, server, args);
  if (!value) return fail(std::move(value.error()));
  if (auto stop = online::offline_refusal(server, "Setting hanya dapat diubah saat online.")) return fail(*stop);

  // Carries the checked value rather than args.value, so a time reaches the server already padded.
  const json::Json body{{"key", args.key}, {"value", *value}};
  auto sent =
      online::call(server, online::Method::Put, "/kas/settings/" + percent::encode(args.key), &body, kPutFailure);
  // Leaving here keeps the local table untouched when the PUT fails.
  if (!sent) return fail(std::move(sent.error()));
  // The server holds the value now; the next read caches it again should this mirror fail.
  if (services.store)
    (void)db::db_save_to_table_internal(*services.store, "settings",
                                        json::Json{{"id", args.key}, {"key", args.key}, {"value", *value}}, true);
  return UpdatedSetting{true, "Setting berhasil di-update", {args.key, *value}};
}

}  // namespace cvv::application::settings
