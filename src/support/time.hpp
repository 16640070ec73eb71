// Time stamps as the system stores and sends them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::time {

using SysTime = std::chrono::system_clock::time_point;

enum class Fraction { Auto, None, Millis, Micros, Nanos };

// UTC RFC 3339. Auto writes 0, 3, 6 or 9 fraction digits, as few as show the value exactly;
// the offset is "+00:00", or "Z" when asked.
std::string rfc3339(SysTime t, Fraction digits = Fraction::Auto, bool use_z = false);

// Parses RFC 3339 with any offset ("Z", "+07:00") and any fraction length.
std::optional<SysTime> parse_rfc3339(std::string_view text);

// strftime-style formatting in UTC (for file names such as "%Y%m%d_%H%M%S").
std::string format_utc(SysTime t, const char* pattern);
// The same on the user's own wall clock (their time zone: the business day and hour are theirs).
std::string format_local(SysTime t, const char* pattern);

// A calendar date without time of day or zone.
struct Date {
  int year = 1970;
  unsigned month = 1;
  unsigned day = 1;

  friend auto operator<=>(const Date&, const Date&) = default;
};

// "%Y-%m-%d", refusing impossible dates.
std::optional<Date> parse_date(std::string_view text);
std::string format_date(const Date& d, const char* pattern = "%Y-%m-%d");
// Days from the civil epoch, for differences.
long long days_since_epoch(const Date& d);
bool is_valid(const Date& d);
// The calendar day n days later (earlier when n is negative).
Date add_days(const Date& d, long long n);
// The day of a moment on the user's own calendar.
Date local_day(SysTime t);

}  // namespace cvv::time
