// How a list read is narrowed, paged and addressed: the query of the endpoint and the filters.
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/local_fallback.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// A null pointer stands for a call without filters.
std::optional<Json> f(const char* text) {
  if (!text) return std::nullopt;
  return Json::parse(text);
}

// A list counts as narrowed when the path or the filters hold a key that is neither paging nor
// sorting. A filter set to null does not narrow, nor do filters that are no object. In the last
// case limit is ignored but x in the path is enough.
TEST(ListQuery, FilterParamsIgnorePagingAndSortingKeysInAnyCase) {
  struct Case {
    const char* endpoint;
    const char* filters;
    bool narrowed;
  } cases[] = {
      {"mills?page=1&limit=20", nullptr, false},
      {"mills?sortBy=nama&SORTDIR=asc&order=x&orderby=y&offset=0&perPage=5&sort=z", nullptr, false},
      {"mills?search=abc", nullptr, true},
      {"mills?sortOrder=asc", nullptr, true},  // not one of the sorting keys
      {"mills?page=1&", nullptr, false},       // an empty piece has no key
      {"mills?flag", nullptr, true},           // a piece without "=" is its own key
      {"mills", R"({"Page": 2, "status": null})", false},
      {"mills", R"({"millId": "M-1"})", true},
      {"mills", R"([1, 2])", false},
      {"mills?x=1", R"({"limit": 5})", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(db::has_filter_params(c.endpoint, f(c.filters)), c.narrowed)
        << c.endpoint << " " << (c.filters ? c.filters : "");
}

// The order is that of the sorted keys, not of the input: status, millId becomes millId, status.
// Nulls are dropped, and when nothing is left the path gets no "?". Lists and objects are written
// as compact JSON and then percent-encoded, so [1,"x"] becomes %5B1%2C%22x%22%5D.
TEST(ListQuery, RequestPathEncodesFiltersInKeyOrder) {
  struct Case {
    const char* endpoint;
    const char* filters;
    const char* path;
  } cases[] = {
      {"harga-tbs", nullptr, "/harga-tbs"},
      {"mills", R"({"status": "aktif", "millId": "M 1"})", "/mills?millId=M%201&status=aktif"},
      {"mills", R"({"q": "a b&c=d", "none": null})", "/mills?q=a%20b%26c%3Dd"},
      {"mills", R"({"isActive": true, "limit": 10, "ids": [1,"x"]})",
       "/mills?ids=%5B1%2C%22x%22%5D&isActive=true&limit=10"},
      {"mills", R"({"status": null})", "/mills"},
      {"mills", R"("text")", "/mills"},
      {"mills?page=1", R"({"Page": 2})", "/mills?page=1&Page=2"},  // joined to the caller's query
      {"reflas", R"({"status": null, "page": 2, "millId": "m1"})", "/reflas?millId=m1&page=2"},
      {"reflas", R"({"status": null})", "/reflas"},
      {"reflas", R"({"q": "a&b=c"})", "/reflas?q=a%26b%3Dc"},
      {"reflas", R"({"a": 1.0, "b": 2.5, "c": false, "d": {"x": [1]}})",
       "/reflas?a=1.0&b=2.5&c=false&d=%7B%22x%22%3A%5B1%5D%7D"},
  };
  for (const auto& c : cases) EXPECT_EQ(db::api_first_request_path(c.endpoint, f(c.filters)), c.path);
}

// The filters supply what the path lacks: with page=7 in the path and limit 5 in the filters, both
// are taken. Keys match by exact case here, so Page=4 is not a page, and 2^64 overflows and gives
// no limit.
TEST(ListQuery, PageAndLimitComeFromThePathBeforeTheFiltersAndOnlyAsWholeNumbers) {
  struct Case {
    const char* endpoint;
    const char* filters;
    // An empty optional means no usable number was found, which stays distinct from an explicit 0.
    std::optional<std::uint64_t> page, limit;
  } cases[] = {
      {"mills?page=2&limit=10", nullptr, 2, 10},
      {"mills?page=+3&limit=x", nullptr, 3, std::nullopt},
      {"mills?page=1&page=", nullptr, std::nullopt, std::nullopt},  // a later piece overrides
      {"mills?Page=4&limit=18446744073709551615", nullptr, std::nullopt, 18446744073709551615ull},
      {"mills?limit=18446744073709551616", nullptr, std::nullopt, std::nullopt},
      {"mills?page=7", R"({"page": "2", "limit": 5})", 7, 5},  // a text is not taken
      {"mills?limit=3", R"({"limit": -1, "page": 1.5})", std::nullopt, 3},
      {"mills", R"({"page": 0, "limit": 0})", 0, 0},
  };
  for (const auto& c : cases) {
    auto pl = db::parse_page_limit(c.endpoint, f(c.filters));
    EXPECT_EQ(pl.page, c.page) << c.endpoint;
    EXPECT_EQ(pl.limit, c.limit) << c.endpoint;
  }
}

// Only lower-case true and false become booleans, and only integers that fit in 64 signed bits
// become numbers; the rest stays text.
TEST(ListQuery, QueryValuesAreTyped) {
  EXPECT_EQ(db::typed_query_value("true"), Json(true));
  EXPECT_EQ(db::typed_query_value("false"), Json(false));
  EXPECT_EQ(db::typed_query_value("True"), Json("True"));
  // Leading zeros and a plus sign are lost, so a code made only of digits does not keep its
  // spelling.
  EXPECT_EQ(db::typed_query_value("007"), Json(7));
  EXPECT_EQ(db::typed_query_value("+12"), Json(12));
  EXPECT_EQ(db::typed_query_value("-9223372036854775808"), Json(std::numeric_limits<std::int64_t>::min()));
  // One above the i64 maximum stays text instead of wrapping or losing digits.
  EXPECT_EQ(db::typed_query_value("9223372036854775808"), Json("9223372036854775808"));
  EXPECT_EQ(db::typed_query_value("-"), Json("-"));
  EXPECT_EQ(db::typed_query_value("1.5"), Json("1.5"));
  EXPECT_EQ(db::typed_query_value("M-01"), Json("M-01"));
}

}  // namespace
