// The row rules every report figure follows, and the argument records the reports share.
#include "application/laporan/laporan.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using application::laporan::GetLaporanPajakOperasionalArgs;
using application::laporan::RentangArgs;
using json::Json;

namespace {

// A total that is text, null, boolean, a list, an object or missing adds nothing, and neither does
// a row that is no object. The fourth case therefore comes to 0.5 - 0.25 = 0.25.
TEST(LaporanRows, OnlyNumbersAddUp) {
  struct Case {
    const char* rows;
    double sum;
  } cases[] = {
      {R"([{"total":1000},{"total":"2000"},{"total":null},{},{"total":true}])", 1000},
      {R"([])", 0},
      {R"([{"total":1},{"total":2}])", 3},
      {R"([{"total":0.5},7,"x",{"total":[1]},{"total":{"a":1}},{"total":-0.25}])", 0.25},
      {R"([{"total":18446744073709551615}])", 18446744073709551615.0},
  };
  for (const auto& c : cases) {
    auto rows = Json::parse(c.rows).get<std::vector<Json>>();
    const double s = application::laporan::row_sum(rows, "total");
    EXPECT_EQ(s, c.sum) << c.rows;
    // A whole sum such as 3 is still held as a float, not as an integer.
    EXPECT_TRUE(Json(s).is_number_float());
  }
}

// A row without a numeric total sorts as 0. Rows 2 (missing), 6 (zero) and 7 (the text "9")
// therefore tie, keep their input order and come before row 5 with -1. Rows 1 and 4 tie at 5 in
// the same way, which a sort that is not stable could swap.
TEST(LaporanRows, LargestTotalFirstKeepingTheOrderOfEqualOnes) {
  auto rows = Json::parse(R"([{"total":5,"n":1},{"n":2},{"total":7,"n":3},{"total":5,"n":4},{"total":-1,"n":5},
                              {"total":0,"n":6},{"total":"9","n":7}])")
                  .get<std::vector<Json>>();
  application::laporan::sort_by_total_desc(rows);
  std::vector<int> order;
  for (const auto& r : rows) order.push_back(r["n"].get<int>());
  EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 2, 6, 7, 5}));
}

TEST(LaporanRows, TheSharedRecordsReadAsTheirNamesSay) {
  struct Case {
    const char* args;
    const char* error;  // empty: read
  } pajak[] = {
      {R"({"bulan":"2025-03"})", ""},
      {R"({"tahun":"2025","extra":1})", ""},
      {R"({"tahun":null})", ""},
      {R"({"tahun":2025})", "invalid type: integer `2025`, expected a string"},
      {R"("2025")", "invalid type: string \"2025\", expected struct GetLaporanPajakOperasionalArgs"},
      {R"([1])", "expected struct GetLaporanPajakOperasionalArgs"},
  };
  for (const auto& c : pajak) {
    // Decoding through an optional lets null stand for no arguments, while a present object is
    // still checked field by field.
    auto r = json::decode<std::optional<GetLaporanPajakOperasionalArgs>>(Json::parse(c.args));
    if (!*c.error) {
      EXPECT_TRUE(r) << c.args << ": " << (r ? "" : r.error());
    } else {
      ASSERT_FALSE(r) << c.args;
      // Only a part of the message is compared, so the table can leave out how the wrong value
      // itself is described.
      EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
    }
  }
  EXPECT_FALSE(*json::decode<std::optional<GetLaporanPajakOperasionalArgs>>(Json(nullptr)));

  // Both dates are required here, and null does not count as a string.
  Case rentang[] = {
      {R"({"tanggalFrom":"2025-01-01","tanggalTo":"2025-01-31"})", ""},
      {R"({"tanggalFrom":"2025-01-01"})", "missing field `tanggalTo`"},
      {R"({"tanggalFrom":"2025-01-01","tanggalTo":null})", "invalid type: null, expected a string"},
      {R"(null)", "expected struct RentangArgs"},
  };
  for (const auto& c : rentang) {
    auto r = json::decode<RentangArgs>(Json::parse(c.args));
    if (!*c.error) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->tanggalTo, "2025-01-31");
    } else {
      ASSERT_FALSE(r) << c.args;
      EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
    }
  }
  // The repeated key has to come in through json::parse, whose document remembers duplicates;
  // Json::parse, used for the tables above, returns only the value.
  auto twice = json::parse(R"({"bulan":"2025-01","bulan":"2025-02"})");
  ASSERT_TRUE(twice);
  auto r = json::decode<GetLaporanPajakOperasionalArgs>(*twice);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "duplicate field `bulan`");
}

}  // namespace
