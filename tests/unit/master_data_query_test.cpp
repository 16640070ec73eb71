// The query text a master-data or price list read sends: its own keys only, in its own order,
// each value of the accepted type, percent-encoded.
#include "application/master_data/queries.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using namespace cvv::application::master_data;
using json::Json;

namespace {

// Builds the query text for the master-data lists and compares it whole with a written one, so key
// order, dropped values and encoding are checked together. Each row's text passes through
// md_filters into an optional JSON value, and list_endpoint joins that with the kind list_kind
// gives for the row's List. Unfit values are expected to vanish without an error: a number sent as
// text, a negative page, a fraction or a key the list does not take. Filters that are no object
// leave the bare endpoint name.
std::optional<Json> md_filters(const char* text) {
  // A null pointer means no filters were passed at all, while the text "null" is a JSON null that
  // was passed; the table holds a row for each.
  if (!text) return std::nullopt;
  return Json::parse(text);
}

TEST(MasterDataQuery, EndpointsKeepTheKindsKeysInTheirOrder) {
  // The keys in filters are often out of order on purpose: limit stands before isActive in the
  // expected text wherever the row put it.
  struct Case {
    List list;
    const char* filters;
    const char* endpoint;
  } cases[] = {
      {List::Suppliers, R"({"isActive": true, "limit": 100, "hasReflasBelumDinota": true})",
       "suppliers?limit=100&isActive=true&hasReflasBelumDinota=true"},
      {List::Suppliers, R"({"search": "abc d", "page": 2, "limit": 10})", "suppliers?page=2&limit=10&search=abc%20d"},
      {List::Suppliers, R"({"page": "2", "limit": 1.5, "isActive": "true", "search": ""})", "suppliers"},
      {List::Suppliers, R"({"page": -1, "limit": 0, "is_active": true, "hasKredit": false})",
       "suppliers?limit=0&hasKredit=false"},
      {List::Suppliers, nullptr, "suppliers"},
      {List::Suppliers, "null", "suppliers"},
      {List::Suppliers, "{}", "suppliers"},
      {List::Suppliers, R"([{"page": 1}])", "suppliers"},
      {List::Suppliers, R"("page=1")", "suppliers"},
      {List::BankAccounts, R"({"search": "x", "sortBy": "", "isActive": false})",
       "bank-accounts?sortBy=&isActive=false"},
      {List::Perusahaan, R"({"includeMills": true, "sortBy": "nama", "search": "PT"})",
       "perusahaan?search=PT&includeMills=true"},
      {List::Mills, R"({"hasKredit": true, "sortOrder": "desc", "search": "é&="})",
       "mills?search=%C3%A9%26%3D&sortOrder=desc"},
      {List::JenisPotongan, R"({"isDefault": true, "page": 1})", "jenis-potongans?page=1&isDefault=true"},
      {List::HargaTbs,
       R"({"millId": "m1", "limit": 1, "tanggalTo": "2025-01-31", "tanggalFrom": "2025-01-31", "sortOrder": "desc"})",
       "harga-tbs?limit=1&sortOrder=desc&tanggalFrom=2025-01-31&tanggalTo=2025-01-31&millId=m1"},
      {List::HargaTbs, R"({"page": "2", "limit": 2.5, "millId": 7})", "harga-tbs"},
      {List::HargaTbs, R"({"page": 0, "limit": 0})", "harga-tbs?page=0&limit=0"},
      {List::HargaTbs, R"({"sortBy": "tanggal", "sortOrder": "asc"})", "harga-tbs?sortBy=tanggal&sortOrder=asc"},
      {List::HargaBrondolan, R"({"millId": "a&limit=9", "tanggalFrom": ""})",
       "harga-brondolan?tanggalFrom=&millId=a%26limit%3D9"},
      {List::HargaBeratMentah, R"({"sortBy": "tanggal", "sortOrder": "asc"})", "harga-berat-mentah"},
      {List::HargaBeratMentah, R"({"limit": 18446744073709551615, "millId": "m 1"})",
       "harga-berat-mentah?limit=18446744073709551615&millId=m%201"},
  };
  // An empty text is treated by key: suppliers drops an empty search, yet bank-accounts writes
  // "sortBy=". Zero and false are values and stay, as in "limit=0&hasKredit=false".
  for (const auto& c : cases)
    EXPECT_EQ(list_endpoint(list_kind(c.list), md_filters(c.filters)), c.endpoint)
        << (c.filters ? c.filters : "absent");
}

}  // namespace
