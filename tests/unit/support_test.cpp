/*
 * Pins the exact text that the time and percent helpers write, what their parsers accept, and how
 * a hand-driven clock moves. Most checks compare whole strings, and several feed a parser's result
 * straight into a formatter, so a change in either one shows up here.
 */
#include "support/clock.hpp"
#include "support/percent.hpp"
#include "support/time.hpp"

#include <gtest/gtest.h>

namespace {

using namespace cvv;
using namespace std::chrono;

// Without a Fraction argument the digits come in groups of three: 120ms gives .120 and 123456us
// gives .123456, while a whole second gets no fraction at all.
TEST(Rfc3339, WritesAsFewFractionDigitsAsShowTheValue) {
  auto base = sys_days{2025y / January / 31} + 14h + 25min + 1s;
  EXPECT_EQ(time::rfc3339(base), "2025-01-31T14:25:01+00:00");
  EXPECT_EQ(time::rfc3339(base + 120ms), "2025-01-31T14:25:01.120+00:00");
  EXPECT_EQ(time::rfc3339(base + 123456us), "2025-01-31T14:25:01.123456+00:00");
  EXPECT_EQ(time::rfc3339(base + 123456789ns), "2025-01-31T14:25:01.123456789+00:00");
  // Millis forces three digits even on a whole second, and the last argument swaps +00:00 for Z.
  EXPECT_EQ(time::rfc3339(base, time::Fraction::Millis, true), "2025-01-31T14:25:01.000Z");
  EXPECT_EQ(time::format_utc(base, "%Y%m%d_%H%M%S"), "20250131_142501");
}

TEST(Rfc3339, ParsesOffsetsAndFractions) {
  // The offset is applied, then dropped: 21:25:01.5 at +07:00 is 14:25:01.5 in UTC, and it is
  // written back as UTC.
  auto t = time::parse_rfc3339("2025-01-31T21:25:01.5+07:00");
  ASSERT_TRUE(t);
  EXPECT_EQ(time::rfc3339(*t), "2025-01-31T14:25:01.500+00:00");
  EXPECT_EQ(time::rfc3339(*time::parse_rfc3339("1970-01-01T00:00:00.000Z")), "1970-01-01T00:00:00+00:00");
  // Refused in turn: empty text, a day that does not exist, missing seconds, a missing offset, and
  // a character after the Z.
  for (const char* bad :
       {"", "2025-02-30T00:00:00Z", "2025-01-31 14:25", "2025-01-31T14:25:01", "2025-01-31T14:25:01Zx"})
    EXPECT_FALSE(time::parse_rfc3339(bad)) << bad;
}

TEST(Dates, ParseOnlyRealCalendarDates) {
  EXPECT_TRUE(time::parse_date("2024-02-29"));
  EXPECT_FALSE(time::parse_date("2025-02-29"));
  EXPECT_FALSE(time::parse_date("2025-1-01"));
  EXPECT_EQ(time::format_date(*time::parse_date("2025-03-09"), "%d/%m/%Y"), "09/03/2025");
}

TEST(Dates, AddingDaysCrossesMonthsYearsAndLeapDays) {
  // 2100 is divisible by 100 but not by 400, so it has no 29 February and one day after the 28th
  // is 1 March.
  struct Case {
    const char* from;
    long long n;
    const char* to;
  } cases[] = {{"2024-03-01", -1, "2024-02-29"}, {"2023-03-01", -1, "2023-02-28"}, {"2025-01-01", -1, "2024-12-31"},
               {"2025-01-15", -7, "2025-01-08"}, {"2024-12-31", 1, "2025-01-01"},  {"2100-02-28", 1, "2100-03-01"}};
  for (const auto& c : cases)
    EXPECT_EQ(time::format_date(time::add_days(*time::parse_date(c.from), c.n)), c.to) << c.from;
}

TEST(Percent, EncodesEverythingButUnreservedAndDecodesBack) {
  EXPECT_EQ(percent::encode("a b&c=d/é~._-"), "a%20b%26c%3Dd%2F%C3%A9~._-");
  EXPECT_EQ(percent::decode("a%20b%26c%3Dd%2F%C3%A9"), "a b&c=d/é");
  // A percent sign without two hex digits after it is passed through as it stands, so decoding
  // cannot fail on such text.
  EXPECT_EQ(percent::decode("100%"), "100%");
  EXPECT_EQ(percent::decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent::decode("a+b", true), "a b");
  EXPECT_EQ(percent::QueryString().add("search", "PT Sawit & Co").add("page", "2").str(),
            "search=PT%20Sawit%20%26%20Co&page=2");
}

TEST(ManualClock, MovesOnlyWhenToldOrSleeping) {
  ManualClock c;
  auto t0 = c.now();
  auto s0 = c.steady_now();
  // Sleeping advances the wall clock and the steady clock by the same amount, which is why exact
  // equality can be expected below.
  c.sleep_for(5s);
  EXPECT_EQ(c.now() - t0, 5s);
  EXPECT_EQ(c.steady_now() - s0, 5s);
}

}  // namespace
