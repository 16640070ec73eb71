// What a page hands a command, one type per kind of value, each with its bound. A command's
// record holds these instead of bare numbers and texts, so a value that is not of its kind is
// refused when the record is read, before any right is asked, anything is sent, queued or stored.
// Every refusal is one Indonesian sentence that names the field.
#pragma once

#include "support/json_checked.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace cvv::domain {

// The business bound of an amount, as the server books it: |x| ≤ 10^13 rupiah.
inline constexpr double kMaxRupiah = 1e13;
// A weight at most 10^9 kg: far above a month's deliveries of every mill together.
inline constexpr double kMaxKilogram = 1e9;
// The calendar a day may fall in.
inline constexpr int kFirstYear = 2000;
inline constexpr int kLastYear = 2100;
// Ids longer than this name no record.
inline constexpr std::size_t kMaxIdBytes = 256;
// A file's address (what an upload answered) is at most this long.
inline constexpr std::size_t kMaxFileAddressChars = 2048;
// Where the server keeps the files it was given; the only addresses it hands out.
inline constexpr std::string_view kServerFilesPrefix = "/uploads/";
// The address of an upload made offline and not yet sent.
inline constexpr std::string_view kPendingPrefix = "pending://";

// The one rule for an amount that is booked: at least Rp 1, within the bound. NaN is refused.
bool bookable(double amount);

// An amount of money: finite and within the bound, kept as given (unrounded); -0 reads as 0.
class Rupiah {
 public:
  using wire_type = double;
  Rupiah() = default;  // 0, until a record is read
  static std::expected<Rupiah, std::string> read(double v, std::string_view field);
  static std::string wrong_kind(std::string_view field);
  double wire() const { return v_; }
  double value() const { return v_; }
  operator double() const { return v_; }

 private:
  explicit Rupiah(double v) : v_(v) {}
  double v_ = 0;
};

// An amount the server books in whole rupiah: a fraction is refused, never rounded away.
class WholeRupiah {
 public:
  using wire_type = double;
  WholeRupiah() = default;  // 0, until a record is read
  static std::expected<WholeRupiah, std::string> read(double v, std::string_view field);
  static std::string wrong_kind(std::string_view field);
  double wire() const { return v_; }
  double value() const { return v_; }
  operator double() const { return v_; }

 private:
  explicit WholeRupiah(double v) : v_(v) {}
  double v_ = 0;
};

// An amount the server also takes as a text of digits ("3322500"): a number as Rupiah, or a text
// of an optional '-', digits and at most one '.', within the bound. Kept as given, text or number.
class RupiahOrNumeral {
 public:
  using wire_type = json::Json;
  RupiahOrNumeral() = default;  // 0, until a record is read
  static std::expected<RupiahOrNumeral, std::string> read(const json::Json& v, std::string_view field);
  static std::string wrong_kind(std::string_view field);
  const json::Json& wire() const { return v_; }
  const json::Json& value() const { return v_; }

 private:
  explicit RupiahOrNumeral(json::Json v) : v_(std::move(v)) {}
  json::Json v_ = 0;
};

// A weight in kilograms: finite, 0 up to the bound.
class Kilogram {
 public:
  using wire_type = double;
  Kilogram() = default;  // 0, until a record is read
  static std::expected<Kilogram, std::string> read(double v, std::string_view field);
  static std::string wrong_kind(std::string_view field);
  double wire() const { return v_; }
  double value() const { return v_; }
  operator double() const { return v_; }

 private:
  explicit Kilogram(double v) : v_(v) {}
  double v_ = 0;
};

// A percentage from 0 to 100.
class Percentage {
 public:
  using wire_type = double;
  Percentage() = default;  // 0, until a record is read
  static std::expected<Percentage, std::string> read(double v, std::string_view field);
  static std::string wrong_kind(std::string_view field);
  double wire() const { return v_; }
  double value() const { return v_; }
  operator double() const { return v_; }

 private:
  explicit Percentage(double v) : v_(v) {}
  double v_ = 0;
};

// Texts: the checked text is kept as given.
class CheckedText {
 public:
  using wire_type = std::string;
  const std::string& wire() const { return v_; }
  const std::string& value() const { return v_; }
  operator const std::string&() const { return v_; }
  bool empty() const { return v_.empty(); }
  friend bool operator==(const CheckedText& a, std::string_view b) { return a.v_ == b; }

 protected:
  CheckedText() = default;  // empty, until a record is read
  explicit CheckedText(std::string v) : v_(std::move(v)) {}
  std::string v_;
};

inline std::string operator+(const CheckedText& a, std::string_view b) { return a.value() + std::string(b); }
inline std::string operator+(std::string_view a, const CheckedText& b) { return std::string(a) + b.value(); }

// A calendar day "YYYY-MM-DD": a real day (no 2026-02-30) from 2000-01-01 to 2100-12-31.
class CalendarDate : public CheckedText {
 public:
  static std::expected<CalendarDate, std::string> read(const std::string& v, std::string_view field);
  static std::string wrong_kind(std::string_view field);

 private:
  using CheckedText::CheckedText;
};

// A day "YYYY-MM-DD" as CalendarDate, or a timestamp that begins with one (the server writes a
// record's date back as a timestamp): "T" or a blank, then only time characters, at most
// kMaxTimestampChars in all.
inline constexpr std::size_t kMaxTimestampChars = 40;
class DayOrTimestamp : public CheckedText {
 public:
  static std::expected<DayOrTimestamp, std::string> read(const std::string& v, std::string_view field);
  static std::string wrong_kind(std::string_view field);

 private:
  using CheckedText::CheckedText;
};

// A month "YYYY-MM" from 2000-01 to 2100-12.
class Month : public CheckedText {
 public:
  static std::expected<Month, std::string> read(const std::string& v, std::string_view field);
  static std::string wrong_kind(std::string_view field);

 private:
  using CheckedText::CheckedText;
};

// A record's id: not blank, at most kMaxIdBytes, no control characters.
class RecordId : public CheckedText {
 public:
  static std::expected<RecordId, std::string> read(const std::string& v, std::string_view field);
  static std::string wrong_kind(std::string_view field);

 private:
  using CheckedText::CheckedText;
};

// A file's address as the server gave it ("/uploads/…"); with `Pending`, also the "pending://"
// address of an upload an offline path sends later.
template <bool Pending>
class FileAddressOf : public CheckedText {
 public:
  static std::expected<FileAddressOf, std::string> read(const std::string& v, std::string_view field);
  static std::string wrong_kind(std::string_view field);
  bool pending() const { return v_.starts_with(kPendingPrefix); }

 private:
  using CheckedText::CheckedText;
};
using ServerFileAddress = FileAddressOf<false>;
using FileAddress = FileAddressOf<true>;

// Free text of at most N characters without control characters; a `Multiline` one may hold
// tabs and line breaks.
template <std::size_t N, bool Multiline>
class FreeText : public CheckedText {
 public:
  static std::expected<FreeText, std::string> read(const std::string& v, std::string_view field);
  static std::string wrong_kind(std::string_view field);

 private:
  using CheckedText::CheckedText;
};
// A name, a category, an account: one line.
using Label = FreeText<200, false>;
// A remark: several lines.
using Note = FreeText<2000, true>;
// A file's path or name on the user's own computer: one line, kept as typed.
using LocalPath = FreeText<kMaxFileAddressChars, false>;

// The checks behind the text types, for texts read some other way.
bool is_calendar_date(std::string_view text);
bool is_month(std::string_view text);
bool is_day_or_timestamp(std::string_view text);
// No C0 or C1 control character nor DEL; with `multiline`, tab, line feed and carriage return
// are allowed. The text is valid UTF-8 (the reader made sure).
bool free_of_controls(std::string_view text, bool multiline);

template <class J>
void to_json(J& j, const Rupiah& v) {
  j = v.value();
}
template <class J>
void to_json(J& j, const WholeRupiah& v) {
  j = v.value();
}
template <class J>
void to_json(J& j, const Kilogram& v) {
  j = v.value();
}
template <class J>
void to_json(J& j, const Percentage& v) {
  j = v.value();
}
template <class J>
void to_json(J& j, const RupiahOrNumeral& v) {
  j = v.value();
}
template <class J>
void to_json(J& j, const CheckedText& v) {
  j = v.value();
}

}  // namespace cvv::domain
