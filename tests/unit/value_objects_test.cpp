/*
 * Covers the domain's value types and the typed readers for command input. The value types are
 * built through create, which returns either a normalised value or an Indonesian error text, and
 * the tests check rounding, the order of checks and the exact message. The input types are built
 * through read, which also takes the column name so that the error can name it. Most tests run
 * tables of good and bad values that sit right at the limits, so moving a limit by one step makes
 * a row fail.
 */
#include "domain/value_objects/berat.hpp"
#include "domain/value_objects/harga_tbs.hpp"
#include "domain/value_objects/inputs.hpp"
#include "domain/value_objects/money.hpp"
#include "domain/value_objects/no_reflas.hpp"
#include "domain/value_objects/periode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace cvv::domain;
using cvv::time::Date;

TEST(Money, RoundsHalfAwayRefusesNegativesAndClampsAtTheTop) {
  // Halves round away from zero, so 2.5 gives 3, unlike format_money, which gives 2. Values past
  // the 64-bit maximum are clamped to it, infinity included. The last row is the largest double
  // below 2^63 and must come through exactly, not clamped.
  const struct {
    double in;
    std::int64_t out;
  } ok[] = {{0, 0},
            {-0.0, 0},
            {0.5, 1},
            {2.5, 3},
            {1234.49, 1234},
            {1e19, 9223372036854775807},
            {std::numeric_limits<double>::infinity(), 9223372036854775807},
            {9223372036854774784.0, 9223372036854774784}};
  for (auto c : ok) {
    auto m = Money::create(c.in);
    ASSERT_TRUE(m) << c.in;
    EXPECT_EQ(m->amount(), c.out) << c.in;
  }
  // The sign is judged before rounding: -0.01 is refused although it would round to 0, while -0.0
  // passes. NaN gets the same message as a negative.
  for (double bad : {-0.01, -1.0, -std::numeric_limits<double>::infinity(), std::nan("")}) {
    auto m = Money::create(bad);
    ASSERT_FALSE(m) << bad;
    EXPECT_EQ(m.error(), "Nilai uang tidak boleh negatif");
  }
}

TEST(Money, SubtractsAndFormats) {
  auto a = *Money::create(1000), b = *Money::create(1500);
  // A result of exactly zero is allowed; only one below zero is an error.
  EXPECT_EQ(a.subtract(a)->amount(), 0);
  EXPECT_EQ(b.subtract(a)->amount(), 500);
  EXPECT_EQ(a.subtract(b).error(), "Hasil pengurangan tidak boleh negatif");
  const std::pair<double, const char*> texts[] = {{0, "Rp 0"},
                                                  {999, "Rp 999"},
                                                  {1000, "Rp 1.000"},
                                                  {100000, "Rp 100.000"},
                                                  {1500000, "Rp 1.500.000"},
                                                  {123456789, "Rp 123.456.789"},
                                                  {1e19, "Rp 9.223.372.036.854.775.807"}};
  for (auto [v, t] : texts) EXPECT_EQ(Money::create(v)->format_idr(), t);
}

TEST(Berat, ChecksBrutoFirstAndRoundsBrutoUp) {
  // Bruto is rounded up first and the grading weight is taken from it: 1000.2 becomes 1001, 2.5%
  // of that is 25.025, which rounds to 25, and netto is 976. A half rounds up, as 5% of 10 is 0.5
  // and gives 1. In the row with 0 and 150 both inputs are wrong, and the bruto message wins.
  const struct {
    double bruto, grading;
    // Null marks a row that must succeed. Rows with an error leave the three results at zero, and
    // they are not read.
    const char* error;
    double b, gk, n;
  } cases[] = {
      {100, 2.5, nullptr, 100, 3, 97},
      {1000.2, 2.5, nullptr, 1001, 25, 976},
      {10, 5, nullptr, 10, 1, 9},
      {0.3, 0, nullptr, 1, 0, 1},
      {500, 100, nullptr, 500, 500, 0},
      {0, 10, "Bruto harus lebih dari 0"},
      {-5, 10, "Bruto harus lebih dari 0"},
      {0, 150, "Bruto harus lebih dari 0"},
      {500, 100.01, "Grading harus antara 0-100%"},
      {500, -0.1, "Grading harus antara 0-100%"},
      {std::nan(""), 1, "Bruto harus lebih dari 0"},
      {10, std::nan(""), "Grading harus antara 0-100%"},
  };
  for (const auto& c : cases) {
    auto r = Berat::create(c.bruto, c.grading);
    if (c.error) {
      ASSERT_FALSE(r) << c.bruto << " " << c.grading;
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r) << c.bruto << " " << c.grading;
      EXPECT_EQ(r->bruto, c.b);
      EXPECT_EQ(r->grading_kg, c.gk);
      EXPECT_EQ(r->netto, c.n);
      // The percentage is kept as given, not recomputed from the rounded weights.
      EXPECT_EQ(r->grading_persen, c.grading);
    }
  }
}

TEST(HargaTbs, WrapsMoneyErrorsAndComparesRoundedPrices) {
  EXPECT_EQ(HargaTbs::create(2500, 2300)->margin.amount(), 200);
  // Both prices round to 2501 before they are compared, so the margin is 0.
  auto eq = HargaTbs::create(2500.5, 2500.5);
  EXPECT_EQ(eq->harga_kontrak.amount(), 2501);
  EXPECT_EQ(eq->margin.amount(), 0);
  // Rounding makes these 2500 and 2501, so the supplier price ends up one rupiah too high.
  EXPECT_EQ(HargaTbs::create(2500.4, 2500.6).error(), "Harga Supplier tidak boleh lebih dari harga kontrak");
  // Both prices are negative here, and the contract price is reported first.
  EXPECT_EQ(HargaTbs::create(-1, -1).error(), "Harga kontrak invalid: Nilai uang tidak boleh negatif");
  EXPECT_EQ(HargaTbs::create(1, -1).error(), "Harga supplier invalid: Nilai uang tidak boleh negatif");
}

TEST(NoReflas, TrimsUnicodeSpaceAndUpperCases) {
  EXPECT_EQ(NoReflas::create("  rf-001/b ")->value(), "RF-001/B");
  // Trimming covers the no-break space and the ideographic space as well as ASCII ones. The sharp
  // s upper-cases to SS, so the result can have more letters than the input, which a
  // character-by-character conversion would miss.
  EXPECT_EQ(NoReflas::create("\u00a0\u3000\t stra\u00dfe \n")->value(), "STRASSE");
  // Only the ends are trimmed; a space inside stays.
  EXPECT_EQ(NoReflas::create("a b")->value(), "A B");
  EXPECT_TRUE(NoReflas::create(" abc ")->equals(*NoReflas::create("ABC")));
  for (const char* empty : {"", "   ", "\u2003\u00a0"})
    EXPECT_EQ(NoReflas::create(empty).error(), "No Reflas tidak boleh kosong");
}

TEST(Periode, CountsDaysAndRefusesAnEndBeforeTheStart) {
  // Days are the difference between the two dates, not an inclusive count: 1 to 31 January is 30,
  // and a single day is 0. 28 February to 1 March 2024 is 2 because of the leap day.
  auto p = Periode::create(Date{2025, 1, 1}, Date{2025, 1, 31});
  EXPECT_EQ(p->days(), 30);
  EXPECT_EQ(p->to_string(), "01/01/2025 - 31/01/2025");
  EXPECT_EQ(Periode::create(Date{2025, 3, 1}, Date{2025, 3, 1})->days(), 0);
  EXPECT_EQ(Periode::create(Date{2024, 2, 28}, Date{2024, 3, 1})->days(), 2);
  EXPECT_EQ(Periode::create(Date{2025, 3, 2}, Date{2025, 3, 1}).error(), "Tanggal akhir harus >= tanggal awal");
}

}  // namespace

// ---- what a page hands a command, one type per kind ----

namespace {

// Tells only whether T accepts the value, with "x" as a throwaway column name. W is deduced from
// the argument, so the callers below wrap literals in std::string to hand over text rather than a
// pointer.
template <class T, class W>
bool reads(const W& v) {
  return T::read(v, "x").has_value();
}

}  // namespace

TEST(InputTypes, AmountsAreFiniteWithinTheBoundAndWholeWhereBookedWhole) {
  using cvv::domain::Rupiah;
  using cvv::domain::WholeRupiah;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // The bound of 1e13 is inclusive on both sides, so 1e13 + 1 is the first whole amount refused.
  // Negative amounts are allowed here, unlike in Money.
  for (double bad : {nan, inf, -inf, 1e30, -1e30, 1e13 + 1, 1.7976931348623157e308}) {
    EXPECT_FALSE(reads<Rupiah>(bad)) << bad;
    EXPECT_FALSE(reads<WholeRupiah>(bad)) << bad;
  }
  for (double good : {0.0, 1.0, -5.0, 1e13, -1e13}) {
    EXPECT_TRUE(reads<Rupiah>(good)) << good;
    EXPECT_TRUE(reads<WholeRupiah>(good)) << good;
  }
  EXPECT_EQ(Rupiah::read(1500.25, "x")->value(), 1500.25);  // kept as given
  EXPECT_FALSE(reads<WholeRupiah>(0.5));
  // Negative zero is turned into plain zero. It compares equal to 0.0, so only the sign bit can
  // show the difference.
  EXPECT_FALSE(std::signbit(Rupiah::read(-0.0, "x")->value()));
  EXPECT_EQ(WholeRupiah::read(0.5, "jumlahBayar").error(), "Kolom jumlahBayar harus dalam rupiah utuh, tanpa sen");
  // One booking rule: at least Rp 1, within the bound.
  for (double v : {1.0, 1e13}) EXPECT_TRUE(cvv::domain::bookable(v)) << v;
  // Reading and booking are separate rules: 0 and -1 are readable amounts but cannot be booked.
  for (double v : {0.0, -0.0, 0.5, -1.0, 1e13 + 1, nan, inf}) EXPECT_FALSE(cvv::domain::bookable(v)) << v;
}

TEST(InputTypes, AnAmountGivenAsANumeralIsAPlainDecimalWithinTheBoundAndKeptAsGiven) {
  using cvv::domain::RupiahOrNumeral;
  using cvv::json::Json;
  for (const Json& good : {Json(3322500), Json(-0.5), Json("3322500"), Json("-1500.25"), Json("10000000000000")}) {
    auto r = RupiahOrNumeral::read(good, "total");
    ASSERT_TRUE(r) << good;
    EXPECT_EQ(r->value(), good);  // a text stays a text
  }
  // Text must be the plain numeral and nothing else: "1e3" is refused although 1000 is within the
  // bound, and so are surrounding spaces. "10000000000001" is one past the bound. Booleans,
  // objects and arrays get an error that names the column as well.
  for (const Json& bad :
       {Json(1e30), Json("1e3"), Json("10000000000001"), Json("inf"), Json("nan"), Json("0x10"), Json(" 1"), Json("1 "),
        Json("1.2.3"), Json("-"), Json("."), Json(""), Json(true), Json::object(), Json::array()}) {
    auto r = RupiahOrNumeral::read(bad, "total");
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(r.error().starts_with("Kolom total harus")) << r.error();
  }
}

TEST(InputTypes, WeightsAndPercentagesKeepTheirRanges) {
  using cvv::domain::Kilogram;
  using cvv::domain::Percentage;
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {std::nan(""), inf, -inf, -100.0, 1e300}) EXPECT_FALSE(reads<Kilogram>(bad)) << bad;
  // Fractions of a kilogram are accepted, and zero is a valid weight.
  for (double good : {0.0, 1000.004, 1e9}) EXPECT_TRUE(reads<Kilogram>(good)) << good;
  // Both ends of the percentage range, 0 and 100, are included.
  for (double bad : {std::nan(""), -0.1, 100.1, inf}) EXPECT_FALSE(reads<Percentage>(bad)) << bad;
  for (double good : {0.0, 0.7, 100.0}) EXPECT_TRUE(reads<Percentage>(good)) << good;
}

TEST(InputTypes, DatesAreRealDaysAndMonthsAreYearAndMonth) {
  using cvv::domain::CalendarDate;
  using cvv::domain::Month;
  // The shape is checked strictly as well as the calendar: "+026-01-01" has the right length but a
  // sign where a digit belongs. The last day of 1999 and the first of 2101 lie just outside the
  // accepted years.
  for (const char* bad : {"2026-02-30", "2025-02-29", "1999-12-31", "2101-01-01", "9999-12-31", "0000-01-01", "x", "",
                          "2026-1-01", "2026-01-01T00:00:00Z", "2026-13-01", "2026-00-10", "+026-01-01", "2026/01/01"})
    EXPECT_FALSE(reads<CalendarDate>(std::string(bad))) << bad;
  for (const char* good : {"2000-01-01", "2100-12-31", "2024-02-29", "2026-03-31"})
    EXPECT_TRUE(reads<CalendarDate>(std::string(good))) << good;
  // The explicit length keeps the trailing NUL in the string; without it the text would end at the
  // valid date and be accepted.
  EXPECT_FALSE(reads<CalendarDate>(std::string("2026-02-28\0", 11)));
  for (const char* bad : {"2026-13", "13", "2026-00", "1999-12", "2101-01", "2026-1", "2026-01-01", "2026-1a"})
    EXPECT_FALSE(reads<Month>(std::string(bad))) << bad;
  for (const char* good : {"2000-01", "2026-12", "2100-12"}) EXPECT_TRUE(reads<Month>(std::string(good))) << good;
  // A day the server wrote back as a timestamp still reads as its day.
  using cvv::domain::DayOrTimestamp;
  for (const char* good : {"2026-03-31", "2026-03-31T00:00:00.000Z", "2026-03-31 07:00:00+07:00"})
    EXPECT_TRUE(reads<DayOrTimestamp>(std::string(good))) << good;
  // What follows the day is checked too: a bare T, a stray letter, markup or an overlong fraction
  // is refused, and the day itself must still be real and in range.
  for (const char* bad : {"2026-02-30T00:00:00Z", "2026-03-31T", "2026-03-31x", "2026-03-31T00:00<script>",
                          "9999-12-31T00:00:00Z", "2026-03-31T00:00:00.000000000000000000000000000Z"})
    EXPECT_FALSE(reads<DayOrTimestamp>(std::string(bad))) << bad;
  EXPECT_EQ(CalendarDate::read("2026-02-30", "tanggal").error(),
            "Kolom tanggal harus berupa tanggal yang benar (YYYY-MM-DD) antara 2000-01-01 dan 2100-12-31");
}

TEST(InputTypes, IdsAddressesAndTextsAreBoundedAndFreeOfControls) {
  using cvv::domain::FileAddress;
  using cvv::domain::Label;
  using cvv::domain::Note;
  using cvv::domain::RecordId;
  using cvv::domain::ServerFileAddress;
  // An id may have at most 256 characters. The explicit length 3 keeps the NUL inside the string,
  // and the last value is U+0085, a control character that takes two bytes in UTF-8.
  for (const std::string& bad : {std::string(), std::string(" "), std::string(257, 'a'), std::string("a\nb"),
                                 std::string("a\0b", 3), std::string("a\x7f"), std::string("a\xc2\x85")})
    EXPECT_FALSE(reads<RecordId>(bad)) << bad;
  EXPECT_TRUE(reads<RecordId>(std::string(256, 'a')));
  EXPECT_TRUE(reads<RecordId>(std::string("b7c8d9e0-f1a2-4b3c")));

  // A file address must name something under /uploads/: the bare folder, parent steps, doubled
  // slashes, other schemes, full URLs, spaces, control characters and overlong paths are all
  // refused.
  for (const std::string& bad :
       {std::string("/etc/passwd"), std::string("javascript:alert(1)"), std::string("\t\n"), std::string("/uploads/"),
        std::string("/uploads/../etc/passwd"), std::string("/uploads//evil.example/x"),
        std::string("data:image/png;base64,AAAA"), std::string("https://evil.example/uploads/x.jpg"),
        std::string("/uploads/a b.jpg"), "/uploads/" + std::string(2048, 'a'), std::string("/uploads/a\nb")})
    EXPECT_FALSE(reads<FileAddress>(bad)) << bad;
  EXPECT_TRUE(reads<ServerFileAddress>(std::string("/uploads/modal/b.jpg")));
  EXPECT_FALSE(reads<ServerFileAddress>(std::string("pending://7")));
  EXPECT_TRUE(FileAddress::read("pending://7", "bukti")->pending());
  EXPECT_FALSE(reads<FileAddress>(std::string("pending://")));

  EXPECT_FALSE(reads<Label>(std::string(100 * 1024, 'k')));
  EXPECT_TRUE(reads<Label>(std::string(200, 'k')));
  EXPECT_TRUE(reads<Label>(std::string("Rp 1.000 — Budi")));
  // A label refuses even a tab, while a note allows tabs and line breaks but no other control
  // character tried here.
  EXPECT_FALSE(reads<Label>(std::string("a\tb")));
  EXPECT_TRUE(reads<Note>(std::string("baris satu\nbaris dua\t!")));
  EXPECT_FALSE(reads<Note>(std::string("bel\a")));
  EXPECT_EQ(Label::read(std::string(201, 'k'), "kategori").error(), "Kolom kategori paling panjang 200 karakter");
}
