/*
 * Converts between time points, calendar dates and text. Formatting goes through a broken-down
 * std::tm, in UTC or local time, and strftime or fmt; parsing reads fixed digit positions and
 * checks the date before doing arithmetic on it. Date arithmetic goes through a count of days
 * since 1970-01-01, so days_since_epoch and add_days expect a date that is_valid accepts.
 */
#include "support/time.hpp"

#include <fmt/format.h>

#include <cctype>
#include <ctime>

namespace cvv::time {

namespace {
using namespace std::chrono;

std::tm to_tm_utc(SysTime t) {
  // Flooring rounds towards the past: half a second before 1970 belongs to second -1, which
  // matches the fraction rfc3339 computes.
  std::time_t tt = system_clock::to_time_t(time_point_cast<system_clock::duration>(floor<seconds>(t)));
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return tm;
}

std::tm to_tm_local(SysTime t) {
  std::time_t tt = system_clock::to_time_t(time_point_cast<system_clock::duration>(floor<seconds>(t)));
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm;
}

std::string strftime_text(const std::tm& tm, const char* pattern) {
  char buf[128];
  // strftime returns 0 when the text and its terminator do not fit, so an overlong result comes
  // back as an empty string.
  auto n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

// Reads exactly n digits at pos and fails when the text is too short. After a failure, out may
// hold a partial value.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}
}  // namespace

std::string rfc3339(SysTime t, Fraction digits_wanted, bool use_z) {
  auto secs = floor<seconds>(t);
  // Never negative, thanks to the floor: -0.5 s is second -1 plus 500,000,000 ns, written as
  // 23:59:59.500 on 1969-12-31.
  auto nanos = duration_cast<nanoseconds>(t - secs).count();
  auto tm = to_tm_utc(t);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                tm.tm_hour, tm.tm_min, tm.tm_sec);
  Fraction f = digits_wanted;
  if (f == Fraction::Auto) {
    if (nanos == 0) f = Fraction::None;
    else if (nanos % 1'000'000 == 0) f = Fraction::Millis;
    else if (nanos % 1'000 == 0) f = Fraction::Micros;
    else f = Fraction::Nanos;
  }
  // Division cuts and does not round, so 999,600,000 ns in Millis gives ".999" and never carries
  // into the seconds.
  switch (f) {
    case Fraction::Millis: out += fmt::format(".{:03}", nanos / 1'000'000); break;
    case Fraction::Micros: out += fmt::format(".{:06}", nanos / 1'000); break;
    case Fraction::Nanos: out += fmt::format(".{:09}", nanos); break;
    default: break;
  }
  out += use_z ? "Z" : "+00:00";
  return out;
}

std::optional<SysTime> parse_rfc3339(std::string_view s) {
  int Y, M, D, h, m, sec;
  // The length test stands before the first s[...] access; the short-circuit order keeps the
  // indexes up to 18 in range.
  if (!digits(s, 0, 4, Y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, M) || s[7] != '-' ||
      !digits(s, 8, 2, D) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, h) || s[13] != ':' ||
      !digits(s, 14, 2, m) || s[16] != ':' || !digits(s, 17, 2, sec))
    return std::nullopt;
  Date date{Y, static_cast<unsigned>(M), static_cast<unsigned>(D)};
  // Second 60 is accepted for leap seconds; the sum below turns 23:59:60 into 00:00:00 of the next
  // day.
  if (!is_valid(date) || h > 23 || m > 59 || sec > 60) return std::nullopt;
  std::size_t pos = 19;
  long long nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int count = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
      // Digits past the ninth are read but dropped. Shorter fractions are padded below: ".5" gives
      // 5, then eight tens make it 500,000,000.
      if (count < 9) nanos = nanos * 10 + (s[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return std::nullopt;
    for (int i = count; i < 9; ++i) nanos *= 10;
  }
  long long offset_minutes = 0;
  // The offset is mandatory; a time stamp without one is refused rather than taken as UTC or
  // local.
  if (pos >= s.size()) return std::nullopt;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int oh, om;
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om))
      return std::nullopt;
    offset_minutes = (oh * 60 + om) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  // Local time minus offset is UTC: 07:00:00+07:00 has 420 minutes, so 25,200 s are taken off and
  // 00:00:00 remains.
  long long total = days_since_epoch(date) * 86400 + h * 3600 + m * 60 + sec - offset_minutes * 60;
  return SysTime(duration_cast<system_clock::duration>(seconds(total) + nanoseconds(nanos)));
}

std::string format_utc(SysTime t, const char* pattern) { return strftime_text(to_tm_utc(t), pattern); }

std::string format_local(SysTime t, const char* pattern) { return strftime_text(to_tm_local(t), pattern); }

// The calendar check knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
bool is_valid(const Date& d) { return year_month_day{year{d.year}, month{d.month}, day{d.day}}.ok(); }

std::optional<Date> parse_date(std::string_view s) {
  int Y, M, D;
  if (s.size() != 10 || !digits(s, 0, 4, Y) || s[4] != '-' || !digits(s, 5, 2, M) || s[7] != '-' || !digits(s, 8, 2, D))
    return std::nullopt;
  Date d{Y, static_cast<unsigned>(M), static_cast<unsigned>(D)};
  if (!is_valid(d)) return std::nullopt;
  return d;
}

long long days_since_epoch(const Date& d) {
  return sys_days{year{d.year} / month{d.month} / day{d.day}}.time_since_epoch().count();
}

Date add_days(const Date& d, long long n) {
  // Going through a day count carries over months and years: 2024-02-28 plus 2 is 2024-03-01.
  const year_month_day later{sys_days{year{d.year} / month{d.month} / day{d.day}} + days{n}};
  return Date{static_cast<int>(later.year()), static_cast<unsigned>(later.month()), static_cast<unsigned>(later.day())};
}

Date local_day(SysTime t) {
  const std::tm tm = to_tm_local(t);
  return Date{tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)};
}

std::string format_date(const Date& d, const char* pattern) {
  // Only year, month and day are filled in, so patterns must keep to these; weekday and day of
  // year stay zero.
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = static_cast<int>(d.month) - 1;
  tm.tm_mday = static_cast<int>(d.day);
  char buf[64];
  auto n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

}  // namespace cvv::time
