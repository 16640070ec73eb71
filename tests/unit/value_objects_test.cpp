#include "domain/value_objects/berat.hpp"
#include "domain/value_objects/harga_tbs.hpp"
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
  for (double bad : {-0.01, -1.0, -std::numeric_limits<double>::infinity(), std::nan("")}) {
    auto m = Money::create(bad);
    ASSERT_FALSE(m) << bad;
    EXPECT_EQ(m.error(), "Nilai uang tidak boleh negatif");
  }
}

TEST(Money, SubtractsAndFormats) {
  auto a = *Money::create(1000), b = *Money::create(1500);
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
  const struct {
    double bruto, grading;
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
      EXPECT_EQ(r->grading_persen, c.grading);
    }
  }
}

TEST(HargaTbs, WrapsMoneyErrorsAndComparesRoundedPrices) {
  EXPECT_EQ(HargaTbs::create(2500, 2300)->margin.amount(), 200);
  auto eq = HargaTbs::create(2500.5, 2500.5);
  EXPECT_EQ(eq->harga_kontrak.amount(), 2501);
  EXPECT_EQ(eq->margin.amount(), 0);
  EXPECT_EQ(HargaTbs::create(2500.4, 2500.6).error(), "Harga Supplier tidak boleh lebih dari harga kontrak");
  EXPECT_EQ(HargaTbs::create(-1, -1).error(), "Harga kontrak invalid: Nilai uang tidak boleh negatif");
  EXPECT_EQ(HargaTbs::create(1, -1).error(), "Harga supplier invalid: Nilai uang tidak boleh negatif");
}

TEST(NoReflas, TrimsUnicodeSpaceAndUpperCases) {
  EXPECT_EQ(NoReflas::create("  rf-001/b ")->value(), "RF-001/B");
  EXPECT_EQ(NoReflas::create("\u00a0\u3000\t stra\u00dfe \n")->value(), "STRASSE");
  EXPECT_EQ(NoReflas::create("a b")->value(), "A B");
  EXPECT_TRUE(NoReflas::create(" abc ")->equals(*NoReflas::create("ABC")));
  for (const char* empty : {"", "   ", "\u2003\u00a0"})
    EXPECT_EQ(NoReflas::create(empty).error(), "No Reflas tidak boleh kosong");
}

TEST(Periode, CountsDaysAndRefusesAnEndBeforeTheStart) {
  auto p = Periode::create(Date{2025, 1, 1}, Date{2025, 1, 31});
  EXPECT_EQ(p->days(), 30);
  EXPECT_EQ(p->to_string(), "01/01/2025 - 31/01/2025");
  EXPECT_EQ(Periode::create(Date{2025, 3, 1}, Date{2025, 3, 1})->days(), 0);
  EXPECT_EQ(Periode::create(Date{2024, 2, 28}, Date{2024, 3, 1})->days(), 2);
  EXPECT_EQ(Periode::create(Date{2025, 3, 2}, Date{2025, 3, 1}).error(), "Tanggal akhir harus >= tanggal awal");
}

}  // namespace
