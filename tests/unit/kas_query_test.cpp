// The cash book's list reads ask the server with a fixed set of keys in a fixed order; a value of
// another type is left out. The daily return's capital entry is named after its history row.
#include "application/kas/kas.hpp"
#include "support/uuid.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// A null pointer means that no filters were given at all, which is not the same as filters of an
// unusable kind such as a list.
std::optional<Json> kas_filters(const char* text) {
  if (!text) return std::nullopt;
  return Json::parse(text);
}

// The page must be a non-negative integer: 2.0, -1, 2.5 and "2" are all dropped, and the request
// still goes out with the keys that remain. Empty text depends on the key: tipe and kategoriId are
// sent as "tipe=" and "kategoriId=", but an empty search is left out.
TEST(KasQuery, EachListAsksWithItsKeysInItsOrder) {
  using Builder = std::string (*)(const std::optional<Json>&);
  // sisaGreaterThan takes fractions as well as integers, and 1e21 is spelled out with all its
  // digits instead of an exponent. The cash book list takes no sorting keys, so sortBy and
  // sortOrder vanish there.
  struct Case {
    Builder build;
    const char* filters;
    const char* endpoint;
  } cases[] = {
      {application::kas::kas_endpoint, R"({"sortOrder": "asc", "sortBy": "nama", "limit": 10, "page": 2})",
       "kas?page=2&limit=10&sortBy=nama&sortOrder=asc"},
      {application::kas::kas_endpoint, R"({"page": 2.0, "limit": 10})", "kas?limit=10"},
      {application::kas::kas_endpoint, R"({"page": -1})", "kas"},
      {application::kas::kas_endpoint, R"({"page": 2.5})", "kas"},
      {application::kas::kas_endpoint, R"({"page": "2"})", "kas"},
      {application::kas::kas_endpoint, R"([1, 2])", "kas"},
      {application::kas::kas_endpoint, R"("page=2")", "kas"},
      {application::kas::kas_endpoint, nullptr, "kas"},
      {application::kas::history_path, R"({"sisaGreaterThan": 0, "jenis": "alokasi"})",
       "/kas/transaksi-history?jenis=alokasi&sisaGreaterThan=0"},
      {application::kas::history_path, R"({"limit": 10, "page": 1, "tanggalTo": "2025-01-31"})",
       "/kas/transaksi-history?tanggalTo=2025-01-31&page=1&limit=10"},
      {application::kas::history_path, R"({"sisaGreaterThan": 1500})", "/kas/transaksi-history?sisaGreaterThan=1500"},
      {application::kas::history_path, R"({"sisaGreaterThan": 2.5})", "/kas/transaksi-history?sisaGreaterThan=2.5"},
      {application::kas::history_path, R"({"sisaGreaterThan": 1e21})",
       "/kas/transaksi-history?sisaGreaterThan=1000000000000000000000"},
      {application::kas::history_path, R"({"sisaGreaterThan": "0", "kategoriAlokasiModalId": "a b&c"})",
       "/kas/transaksi-history?kategoriAlokasiModalId=a%20b%26c"},
      {application::kas::kategori_transaksi_endpoint, R"({"isActive": false, "tipe": "hpp", "search": "gaji & upah"})",
       "kategori-transaksi?search=gaji%20%26%20upah&tipe=hpp&isActive=false"},
      {application::kas::kategori_transaksi_endpoint, R"({"isActive": "true", "tipe": "", "search": ""})",
       "kategori-transaksi?tipe="},
      {application::kas::buku_kas_endpoint,
       R"({"sortBy": "tanggal", "tanggalTo": "2025-01-31", "tanggalFrom": "2025-01-01", "limit": 10, "page": 2})",
       "buku-kas?page=2&limit=10&tanggalFrom=2025-01-01&tanggalTo=2025-01-31"},
      {application::kas::buku_kas_endpoint, R"({"kategoriId": "", "sortOrder": "desc"})", "buku-kas?kategoriId="},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.build(kas_filters(c.filters)), c.endpoint) << (c.filters ? c.filters : "null");
}

TEST(KasQuery, AReturnedRemainderIsNamedAfterItsHistoryRow) {
  // RFC 4122's own example: the DNS namespace and "www.example.com".
  EXPECT_EQ(uuid_v5("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "www.example.com"), "2ed6657d-e927-568b-95e1-2665a8aea6a2");
  // The id is computed from the history row alone, so asking again for h-1 gives the same id and
  // h-2 gives another.
  const std::string a = application::kas::return_entry_id("h-1");
  EXPECT_EQ(a, application::kas::return_entry_id("h-1"));
  EXPECT_NE(a, application::kas::return_entry_id("h-2"));
  // 32 hexadecimal digits and four hyphens.
  EXPECT_EQ(a.size(), 36u);
  // Index 14 opens the third group, after 8 digits, a hyphen, 4 digits and a hyphen; that digit is
  // the UUID version.
  EXPECT_EQ(a[14], '5');
}

}  // namespace
