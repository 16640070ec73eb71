// The contract price a BA item is valued at: the row of its day, else the newest row up to it,
// and only that row; its camelCase price decides when it is a number.
#include "application/berita_acara/berita_acara.hpp"

#include <gtest/gtest.h>

namespace {

using namespace cvv;
using json::Json;

TEST(ContractPriceLookup, TakesTheFirstRowOfTheDayElseTheNewestRowUpToIt) {
  const struct {
    const char* name;
    const char* on_day;  // the rows the query of the day answers
    const char* before;  // the rows of the fallback query, in the order it answers them
    double price;        // 0: the not-found text
  } cases[] = {
      {"the day's row", R"([{"hargaKontrak":2850.6},{"hargaKontrak":1}])", "[]", 2850.6},
      {"newest up to the day", "[]",
       R"([{"tanggal":"2025-01-01","hargaKontrak":2700},{"tanggal":"2025-02-01","hargaKontrak":2850}])", 2850},
      {"newest row 0, older 2850", "[]",
       R"([{"tanggal":"2025-01-01","hargaKontrak":2850},{"tanggal":"2025-02-01","hargaKontrak":0}])", 0},
      {"text hargaKontrak, harga_kontrak 2850", R"([{"hargaKontrak":"2850","harga_kontrak":2850}])", "[]", 2850},
      {"hargaKontrak 0 leaves harga_kontrak unread", R"([{"hargaKontrak":0,"harga_kontrak":2850}])",
       R"([{"tanggal":"2025-01-01","harga_kontrak":2600}])", 2600},
      {"undated rows come last", "[]", R"([{"hargaKontrak":9999},{"tanggal":"2025-01-01","hargaKontrak":2500}])", 2500},
      {"no object", R"(["x"])", R"([null])", 0},
  };
  for (const auto& c : cases) {
    int asked = 0;
    application::berita_acara::ContractPriceQuery query = [&](const Json& filter) -> Result<db::Rows> {
      ++asked;
      const Json rows = Json::parse(filter.contains("tanggalFrom") ? c.on_day : c.before);
      return db::Rows(rows.begin(), rows.end());
    };
    auto p = application::berita_acara::lookup_harga_kontrak(query, "M1", "2025-03-01");
    if (c.price > 0) {
      ASSERT_TRUE(p) << c.name << ": " << p.error();
      EXPECT_EQ(*p, c.price) << c.name;
    } else {
      ASSERT_FALSE(p) << c.name;
      EXPECT_EQ(p.error().text,
                "Harga TBS tidak ditemukan untuk mill_id=M1, tanggal=2025-03-01. Pastikan harga TBS sudah di-set "
                "untuk mill dan tanggal tersebut.")
          << c.name;
    }
  }
}

TEST(ContractPriceLookup, AFailedQueryIsTheErrorOfItsStep) {
  application::berita_acara::ContractPriceQuery fails_first = [](const Json&) -> Result<db::Rows> {
    return fail(Error::refused("SESSION_EXPIRED"));
  };
  EXPECT_EQ(application::berita_acara::lookup_harga_kontrak(fails_first, "M1", "2025-03-01").error().text,
            "Failed to fetch harga TBS: SESSION_EXPIRED");
  application::berita_acara::ContractPriceQuery fails_second = [](const Json& f) -> Result<db::Rows> {
    if (f.contains("tanggalFrom")) return db::Rows{};
    return fail(Error::refused("Gangguan"));
  };
  EXPECT_EQ(application::berita_acara::lookup_harga_kontrak(fails_second, "M1", "2025-03-01").error().text,
            "Failed to fetch harga TBS fallback: Gangguan");
}

}  // namespace
