/*
 * Checks raw numbers and texts and wraps them in the bounded types: each read gives either the
 * wrapped value or a sentence naming the field, and wrong_kind gives the sentence saying that a
 * number or a text was expected. Numeric reads test finiteness and range; text reads rest on
 * shared predicates for dates, months and control characters. Constructors that take a raw value
 * are not public, so outside code gets a non-default value through read. Nothing is kept between
 * calls.
 */
#include "domain/value_objects/inputs.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace cvv::domain {

namespace {

using Refusal = std::unexpected<std::string>;

std::string number_kind(std::string_view field) { return fmt::format("Kolom {} harus berupa angka", field); }
std::string text_kind(std::string_view field) { return fmt::format("Kolom {} harus berupa teks", field); }

// Written as "within" so that NaN fails it.
bool within_money(double v) { return std::isfinite(v) && v >= -kMaxRupiah && v <= kMaxRupiah; }

std::string money_refusal(std::string_view field) {
  return fmt::format("Kolom {} harus berupa jumlah uang antara -Rp 10.000.000.000.000 dan Rp 10.000.000.000.000",
                     field);
}

// Reads n ASCII digits from position `from`, or gives -1 at the first other character. The caller
// must have checked the length, since the indexing is not bounded. -1 lies below every lower limit
// the date checks use, so a year "20a5" is refused without a test of its own.
int digits(std::string_view s, std::size_t from, std::size_t n) {
  int v = 0;
  for (std::size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Both ends of the accepted calendar are century years: 2000 is a leap year as a multiple of 400,
// 2100 is not, so 2100-02-29 is refused.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Counts code points of valid UTF-8: every byte that does not continue a sequence.
std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes look like 10xxxxxx, so "é" (C3 A9) adds 1 and not 2.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool bookable(double amount) { return std::isfinite(amount) && amount >= 1 && amount <= kMaxRupiah; }

std::expected<Rupiah, std::string> Rupiah::read(double v, std::string_view field) {
  if (!within_money(v)) return Refusal(money_refusal(field));
  // -0.0 compares equal to 0, so negative zero is replaced here and is not written out with a sign
  // later.
  return Rupiah(v == 0 ? 0.0 : v);
}
std::string Rupiah::wrong_kind(std::string_view field) { return number_kind(field); }

std::expected<WholeRupiah, std::string> WholeRupiah::read(double v, std::string_view field) {
  if (!within_money(v)) return Refusal(money_refusal(field));
  // Up to 10^13 a double holds each whole number exactly (that ends near 9 × 10^15), so this sees
  // real fractions: 1500 passes, 1500.5 is refused.
  if (v != std::trunc(v)) return Refusal(fmt::format("Kolom {} harus dalam rupiah utuh, tanpa sen", field));
  return WholeRupiah(v == 0 ? 0.0 : v);
}
std::string WholeRupiah::wrong_kind(std::string_view field) { return number_kind(field); }

std::expected<RupiahOrNumeral, std::string> RupiahOrNumeral::read(const json::Json& v, std::string_view field) {
  if (v.is_number()) {
    // The conversion to double serves the range check only; the JSON value itself is stored, so an
    // integer stays an integer.
    if (!within_money(v.get<double>())) return Refusal(money_refusal(field));
    return RupiahOrNumeral(v);
  }
  if (!v.is_string()) return Refusal(number_kind(field));
  const std::string& t = v.get_ref<const std::string&>();
  // Only plain decimals: strtod would also take "inf", "nan", hex and leading blanks.
  const std::size_t from = t.starts_with('-') ? 1 : 0;
  // After the sign: digits, at most one point and at least one digit, 32 bytes in all. "-12.5" and
  // ".5" pass; "-", "." and "1.000.000" do not. find and rfind agree both when there is no point
  // and when there is exactly one.
  const bool numeral = t.size() > from && t.size() <= 32 &&
                       t.find_first_not_of("0123456789.", from) == std::string::npos && t.find('.') == t.rfind('.') &&
                       t.find_first_of("0123456789") != std::string::npos;
  if (!numeral || !within_money(std::strtod(t.c_str(), nullptr))) return Refusal(money_refusal(field));
  return RupiahOrNumeral(v);
}
std::string RupiahOrNumeral::wrong_kind(std::string_view field) { return number_kind(field); }

std::expected<Kilogram, std::string> Kilogram::read(double v, std::string_view field) {
  if (!(std::isfinite(v) && v >= 0 && v <= kMaxKilogram))
    return Refusal(fmt::format("Kolom {} harus berupa berat antara 0 dan 1.000.000.000 kg", field));
  return Kilogram(v == 0 ? 0.0 : v);
}
std::string Kilogram::wrong_kind(std::string_view field) { return number_kind(field); }

std::expected<Percentage, std::string> Percentage::read(double v, std::string_view field) {
  if (!(std::isfinite(v) && v >= 0 && v <= 100))
    return Refusal(fmt::format("Kolom {} harus berupa persen antara 0 dan 100", field));
  return Percentage(v == 0 ? 0.0 : v);
}
std::string Percentage::wrong_kind(std::string_view field) { return number_kind(field); }

bool is_calendar_date(std::string_view s) {
  // The size test must come first: the indexing here and the digits calls below rely on ten
  // characters.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
  // The month has to be known to lie in 1 to 12 before it indexes kDays. The lower limits also
  // catch the -1 that digits gives for a non-digit.
  if (y < kFirstYear || y > kLastYear || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The leap test adds 0 or 1: February 2024 allows 28 + 1 = 29 days, February 2025 allows 28.
  return d <= kDays[m - 1] + (m == 2 && leap(y));
}

bool is_month(std::string_view s) {
  if (s.size() != 7 || s[4] != '-') return false;
  const int y = digits(s, 0, 4), m = digits(s, 5, 2);
  return y >= kFirstYear && y <= kLastYear && m >= 1 && m <= 12;
}

// Works on bytes, without decoding. In UTF-8 the C1 controls are C2 80 to C2 9F, while C2 A0, the
// no-break space, passes. C2 only ever starts a character in valid UTF-8, so it cannot be mistaken
// for the middle of another one.
bool free_of_controls(std::string_view s, bool multiline) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20) {
      if (!(multiline && (c == '\t' || c == '\n' || c == '\r'))) return false;
    } else if (c == 0x7F) {
      return false;
    } else if (c == 0xC2 && i + 1 < s.size()) {
      // U+0080..U+009F are C1 controls.
      const auto n = static_cast<unsigned char>(s[i + 1]);
      if (n >= 0x80 && n <= 0x9F) return false;
    }
  }
  return true;
}

std::expected<CalendarDate, std::string> CalendarDate::read(const std::string& v, std::string_view field) {
  if (!is_calendar_date(v))
    return Refusal(
        fmt::format("Kolom {} harus berupa tanggal yang benar (YYYY-MM-DD) antara 2000-01-01 dan 2100-12-31", field));
  return CalendarDate(v);
}
std::string CalendarDate::wrong_kind(std::string_view field) { return text_kind(field); }

bool is_day_or_timestamp(std::string_view s) {
  if (s.size() < 10 || s.size() > kMaxTimestampChars || !is_calendar_date(s.substr(0, 10))) return false;
  if (s.size() == 10) return true;
  if (s[10] != 'T' && s[10] != ' ') return false;
  // Something must follow the separator, and only its characters are checked:
  // "2025-01-31T08:00:00Z" passes, "2025-01-31T" does not.
  return s.size() > 11 && s.find_first_not_of("0123456789:.+-Z", 11) == std::string_view::npos;
}

std::expected<DayOrTimestamp, std::string> DayOrTimestamp::read(const std::string& v, std::string_view field) {
  if (!is_day_or_timestamp(v))
    return Refusal(
        fmt::format("Kolom {} harus berupa tanggal yang benar (YYYY-MM-DD) antara 2000-01-01 dan 2100-12-31", field));
  return DayOrTimestamp(v);
}
std::string DayOrTimestamp::wrong_kind(std::string_view field) { return text_kind(field); }

std::expected<Month, std::string> Month::read(const std::string& v, std::string_view field) {
  if (!is_month(v))
    return Refusal(fmt::format("Kolom {} harus berupa bulan (YYYY-MM) antara 2000-01 dan 2100-12", field));
  return Month(v);
}
std::string Month::wrong_kind(std::string_view field) { return text_kind(field); }

std::expected<RecordId, std::string> RecordId::read(const std::string& v, std::string_view field) {
  // An empty text has no character other than a blank either, so this covers it too. Tabs and line
  // breaks are caught by free_of_controls instead.
  const bool blank = v.find_first_not_of(' ') == std::string::npos;
  if (blank || v.size() > kMaxIdBytes || !free_of_controls(v, false))
    return Refusal(
        fmt::format("Kolom {} harus berupa id yang tidak kosong, paling panjang {} byte, tanpa karakter kontrol", field,
                    kMaxIdBytes));
  return RecordId(v);
}
std::string RecordId::wrong_kind(std::string_view field) { return text_kind(field); }

template <bool Pending>
std::expected<FileAddressOf<Pending>, std::string> FileAddressOf<Pending>::read(const std::string& v,
                                                                                std::string_view field) {
  auto ok = [&] {
    if (v.size() > kMaxFileAddressChars || !free_of_controls(v, false)) return false;
    // With Pending, the prefix and at least one more character are enough, and the rules for
    // server files below are not applied. Without it, the same text falls through and fails the
    // server prefix.
    if (Pending && v.starts_with(kPendingPrefix)) return v.size() > kPendingPrefix.size();
    // The bare prefix is the folder and names no file.
    if (!v.starts_with(kServerFilesPrefix) || v.size() == kServerFilesPrefix.size()) return false;
    // A name under the server's files: no way out of that folder, no second address inside.
    return v.find("..") == std::string::npos && v.find('\\') == std::string::npos && v.find(' ') == std::string::npos &&
           v.find("//") == std::string::npos;
  };
  if (!ok()) return Refusal(fmt::format("Kolom {} harus berupa alamat berkas yang sudah diunggah ke server", field));
  return FileAddressOf(v);
}
template <bool Pending>
std::string FileAddressOf<Pending>::wrong_kind(std::string_view field) {
  return text_kind(field);
}
// The members are defined in this source file, so each variant used elsewhere needs its explicit
// instantiation here; without it the program would not link.
template class FileAddressOf<false>;
template class FileAddressOf<true>;

template <std::size_t N, bool Multiline>
std::expected<FreeText<N, Multiline>, std::string> FreeText<N, Multiline>::read(const std::string& v,
                                                                                std::string_view field) {
  if (!free_of_controls(v, Multiline))
    return Refusal(fmt::format("Kolom {} tidak boleh berisi karakter kontrol", field));
  // A UTF-8 character takes at most 4 bytes, so the size alone refuses very long texts before
  // anything is counted. With N = 200, 801 bytes fail at once, while 600 bytes holding 200
  // characters pass.
  if (v.size() > N * 4 || code_points(v) > N)
    return Refusal(fmt::format("Kolom {} paling panjang {} karakter", field, N));
  return FreeText(v);
}
template <std::size_t N, bool Multiline>
std::string FreeText<N, Multiline>::wrong_kind(std::string_view field) {
  return text_kind(field);
}
// A FreeText with another length or line rule needs its own line here, as with the file addresses
// above.
template class FreeText<200, false>;
template class FreeText<2000, true>;
template class FreeText<kMaxFileAddressChars, false>;

}  // namespace cvv::domain
