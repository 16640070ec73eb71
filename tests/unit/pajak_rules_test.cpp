// The tax commands' own rules: the operational report's period and per-category sums, the faktur
// pajak list statement, the request bodies and paths.
#include "application/berita_acara/pajak.hpp"
#include "application/laporan/pajak_operasional.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;
namespace ba = application::berita_acara;
namespace lap = application::laporan;

namespace {

// Checks the tax code without a database or server: the functions called here return ranges, rows,
// SQL text with parameters, JSON bodies or paths, and the tests compare those. For the operational
// report, a month or year text becomes a date range, records are summed per category, and a
// fallback statement buckets by date text instead. For the faktur pajak, a filter object shapes
// the list statement, and decoded arguments become request bodies. pajak_opt lets the tables write
// an absent text as a null pointer.
std::optional<std::string> pajak_opt(const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; }

// The month wins over the year when both are given: "2025-12" with "2024" stays in 2025. A bulan
// that is too short, such as "2025-5", gives no range, and the year beside it is not used in its
// place. February follows the century rule: 1900 ends on the 28th, 2000 on the 29th.
TEST(PajakOperasional, APeriodIsTheMonthOfItsTextsOrTheWholeYear) {
  struct Case {
    const char *bulan, *tahun, *first, *last;  // first null: no range
  } cases[] = {
      {"2024-02", nullptr, "2024-02-01", "2024-02-29"},
      {"2023-02", nullptr, "2023-02-01", "2023-02-28"},
      {"1900-02", nullptr, "1900-02-01", "1900-02-28"},
      {"2000-02", nullptr, "2000-02-01", "2000-02-29"},
      {"2025-04", nullptr, "2025-04-01", "2025-04-30"},
      {"2025-12", "2024", "2025-12-01", "2025-12-31"},
      {"2025-5", "2025", nullptr, nullptr},
      {"abcd-02", nullptr, "abcd-02-01", "abcd-02-29"},
      {"2025-13", nullptr, "2025-13-01", "2025-13-31"},
      {"2025/05/01", nullptr, "2025/05/01-01-01", "2025/05/01-01-31"},
      {nullptr, "2025", "2025-01-01", "2025-12-31"},
      {nullptr, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto r = lap::build_tanggal_range(pajak_opt(c.bulan), pajak_opt(c.tahun));
    SCOPED_TRACE(c.bulan ? c.bulan : "(no bulan)");
    if (!c.first) {
      EXPECT_FALSE(r);
      // Rows without a range end here, since r holds nothing to compare.
      continue;
    }
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, c.first);
    EXPECT_EQ(r->last, c.last);
  }
}

// Amounts add up by size without their sign: -50000 and 20000 make 70000 over two transactions.
// The name may come from just one record of the group. A text amount, or a record that is no
// object, still counts as a transaction but adds 0. Records without a category id are split by
// jenis, so nota payments get a row of their own beside "Lainnya". An explicit null in
// kategoriTransaksiId counts as no id, even when kategori_transaksi_id is filled.
TEST(PajakOperasional, RecordsAddUpPerCategoryLargestFirst) {
  struct Case {
    const char* records;
    const char* rows;
  } cases[] = {
      {R"([{"jumlah":-50000,"kategoriTransaksiId":"k1","kategoriTransaksi":{"nama":"Sewa"}},
           {"jumlah":20000,"kategoriTransaksiId":"k1"}])",
       R"([{"kategoriId":"k1","kategori":"Sewa","jumlahTransaksi":2,"total":70000.0}])"},
      {R"([{"jumlah":5,"jenis":"pembayaran_nota"},{"jumlah":3,"jenis":"pengeluaran_operasional"}])",
       R"([{"kategoriId":"","kategori":"Pembayaran Nota","jumlahTransaksi":1,"total":5.0},
           {"kategoriId":"","kategori":"Lainnya","jumlahTransaksi":1,"total":3.0}])"},
      {R"([{"jumlah":"1000","kategoriTransaksiId":"k"}])",
       R"([{"kategoriId":"k","kategori":"Lainnya","jumlahTransaksi":1,"total":0.0}])"},
      {R"([{"jumlah":1,"kategoriTransaksiId":null,"kategori_transaksi_id":"k2"},{"jumlah":2,"kategori_transaksi_id":"k2",
            "_embed":{"kategoriTransaksi":{"nama":"Jasa"}}}])",
       R"([{"kategoriId":"k2","kategori":"Jasa","jumlahTransaksi":1,"total":2.0},
           {"kategoriId":"","kategori":"Lainnya","jumlahTransaksi":1,"total":1.0}])"},
      {R"([{"jumlah":10,"kategoriTransaksiId":"a"},{"jumlah":30,"kategoriTransaksiId":"b"},
           {"jumlah":20,"kategoriTransaksiId":"c"},7])",
       R"([{"kategoriId":"b","kategori":"Lainnya","jumlahTransaksi":1,"total":30.0},
           {"kategoriId":"c","kategori":"Lainnya","jumlahTransaksi":1,"total":20.0},
           {"kategoriId":"a","kategori":"Lainnya","jumlahTransaksi":1,"total":10.0},
           {"kategoriId":"","kategori":"Lainnya","jumlahTransaksi":1,"total":0.0}])"},
      {"[]", "[]"},
  };
  for (const auto& c : cases) {
    auto rows = lap::aggregate_by_kategori(Json::parse(c.records).get<std::vector<Json>>());
    // Arrays compare element by element, so this also checks the order, largest total first.
    EXPECT_EQ(Json(rows), Json::parse(c.rows)) << c.records;
  }
}

TEST(PajakOperasional, TheFallbackBucketsByTheStoredDateText) {
  // Both texts are given, but the one expected parameter shows that the month alone decides.
  auto month = lap::pajak_operasional_fallback(pajak_opt("2025-05"), pajak_opt("2024"));
  // GROUP BY directly after the condition shows that no year condition follows it.
  EXPECT_NE(month.sql.find("AND substr(th.tanggal, 1, 7) = ? GROUP BY"), std::string::npos) << month.sql;
  EXPECT_EQ(month.params, (db::Params{"2025-05"}));
  auto year = lap::pajak_operasional_fallback(std::nullopt, pajak_opt("2024"));
  // The year is matched on the first four characters of the stored date, the month on the first
  // seven.
  EXPECT_NE(year.sql.find("AND substr(th.tanggal, 1, 4) = ?"), std::string::npos);
  EXPECT_EQ(lap::pajak_operasional_fallback(std::nullopt, std::nullopt).params.size(), 0u);
}

// Conditions come in a fixed order, whatever the order of the filter keys: ptId precedes status,
// and the parameters must follow the same order as their question marks. The offset is (page - 1)
// * limit, so page 3 of 10 skips 20; pages 0 and 1 write no OFFSET, and a page without a limit is
// ignored. A limit must be a whole number from a non-negative range up to 2147483647, else it is
// dropped. Sort keys map to known columns, any other falls back to created_at, and only the
// lowercase "asc" sorts upwards.
TEST(FakturPajakList, FiltersSortingAndPagingShapeTheStatement) {
  struct Case {
    const char* filters;
    const char* tail;  // the statement ends so
    const char* params;
  } cases[] = {
      {"null", " ORDER BY fp.created_at DESC", "[]"},
      {R"({"status":"draft","ptId":"PT1"})", " AND ba.pt_id = ? AND fp.status = ? ORDER BY fp.created_at DESC",
       R"(["PT1","draft"])"},
      {R"({"status":null})", "WHERE 1=1 AND fp.deleted_at IS NULL ORDER BY fp.created_at DESC", "[]"},
      {R"({"tanggalTo":"2025-12-31","tanggalFrom":1})",
       " AND fp.tanggal_faktur >= ? AND fp.tanggal_faktur <= ? ORDER BY fp.created_at DESC", R"([1,"2025-12-31"])"},
      {R"({"limit":10,"page":3})", " DESC LIMIT 10 OFFSET 20", "[]"},
      {R"({"limit":10,"page":0})", " DESC LIMIT 10", "[]"},
      {R"({"limit":10,"page":1})", " DESC LIMIT 10", "[]"},
      {R"({"page":3})", " ORDER BY fp.created_at DESC", "[]"},
      {R"({"limit":"10"})", " ORDER BY fp.created_at DESC", "[]"},
      {R"({"limit":10.5})", " ORDER BY fp.created_at DESC", "[]"},
      {R"({"limit":-1})", " ORDER BY fp.created_at DESC", "[]"},
      {R"({"limit":2147483648})", " ORDER BY fp.created_at DESC", "[]"},
      {R"({"limit":2147483647,"page":2})", " LIMIT 2147483647 OFFSET 2147483647", "[]"},
      {R"({"sortBy":"noFakturPajak","sortOrder":"asc"})", " ORDER BY fp.no_faktur_pajak ASC", "[]"},
      {R"({"sortBy":"noFakturPajak","sortOrder":"ASC"})", " ORDER BY fp.no_faktur_pajak DESC", "[]"},
      {R"({"sortBy":"eFakturPath"})", " ORDER BY fp.e_faktur_path DESC", "[]"},
      {R"({"sortBy":"tanggalFakturPajak","sortOrder":"asc"})", " ORDER BY fp.tanggal_faktur ASC", "[]"},
      {R"({"sortBy":"ptNama; DROP TABLE x"})", " ORDER BY fp.created_at DESC", "[]"},
  };
  for (const auto& c : cases) {
    auto s = ba::faktur_pajaks_statement(std::nullopt, Json::parse(c.filters));
    const std::string tail = c.tail;
    // The size must be checked first: the subtraction below is unsigned and would wrap for a
    // shorter statement, making substr throw.
    ASSERT_GE(s.sql.size(), tail.size());
    EXPECT_EQ(s.sql.substr(s.sql.size() - tail.size()), tail) << c.filters;
    // Compared as JSON so that types count too: the number 1 given as tanggalFrom must stay a
    // number.
    EXPECT_EQ(Json(s.params), Json::parse(c.params)) << c.filters;
  }
  auto with_id = ba::faktur_pajaks_statement("fp-1", Json{{"ptId", "PT1"}});
  // The id condition stands before those of the filters, so its parameter has to come first as
  // well.
  EXPECT_NE(with_id.sql.find(" AND fp.id = ? AND ba.pt_id = ?"), std::string::npos);
  EXPECT_EQ(with_id.params, (db::Params{"fp-1", "PT1"}));
}

TEST(PajakRequests, BodiesCarryOnlyTheGivenKeys) {
  // The decoded arguments are dereferenced unchecked, so each object passed to these helpers must
  // decode.
  auto made = [](const Json& args) { return ba::create_efaktur_body(*json::decode<ba::CreateEfakturArgs>(args)); };
  // Comparing the dumped text shows that the total keeps its ".0", which a comparison of JSON
  // values would not tell.
  EXPECT_EQ(made({{"baIds", {"a", "b"}}, {"totalTagihan", 1500000.0}}).dump(),
            R"({"baIds":["a","b"],"totalTagihan":1500000.0})");
  // A null ppn is left out of the body just like an absent one.
  EXPECT_EQ(made({{"baIds", {"a"}}, {"dpp", 0.5}, {"ppn", nullptr}}), (Json{{"baIds", {"a"}}, {"dpp", 0.5}}));
  auto efaktur = [](const Json& args) { return ba::update_efaktur_body(*json::decode<ba::UpdateEfakturArgs>(args)); };
  // The id is required to decode but is not part of the body, so alone it leaves an empty object.
  EXPECT_EQ(efaktur({{"fakturPajakId", "fp"}}), Json::object());
  // The amount is text here and must reach the body as text; the later case sends a number, which
  // must stay a number.
  const Json typed{{"noFakturPajakDjp", "010.000-26.1"},
                   {"eFakturTanggal", "2025-03-05"},
                   {"eFakturPath", "C:\\a b&c.pdf"},
                   {"totalTagihanEfaktur", "1500000"}};
  Json with_id = typed;
  with_id["fakturPajakId"] = "fp";
  EXPECT_EQ(efaktur(with_id), typed);
  EXPECT_EQ(efaktur({{"fakturPajakId", "fp"}, {"totalTagihanEfaktur", 1500000}})["totalTagihanEfaktur"], Json(1500000));
  auto deposit = [](const Json& args) {
    return ba::pembayaran_pajak_body(*json::decode<ba::CreatePembayaranPajakArgs>(args));
  };
  EXPECT_EQ(deposit({{"tanggalBayar", "2025-06-30"}, {"jumlahBayar", 1250000}}),
            (Json{{"tanggalBayar", "2025-06-30"}, {"jumlahBayar", 1250000}}));
  const Json full{{"tanggalBayar", "2025-06-30"},
                  {"masaPajak", "2025-05-01"},
                  {"jumlahBayar", 1250000},
                  {"keterangan", "x"},
                  {"buktiPembayaranUrl", "/uploads/1.jpg"}};
  EXPECT_EQ(deposit(full), full);
  // The amount is whole rupiah and a number: neither a text of digits nor a fraction nor null.
  for (const Json& bad : {Json("1250000"), Json(0.5), Json(nullptr)})
    EXPECT_FALSE(
        json::decode<ba::CreatePembayaranPajakArgs>(Json{{"tanggalBayar", "2025-06-30"}, {"jumlahBayar", bad}}))
        << bad;
}

TEST(PajakRequests, PathsKeepEveryValueOneEncodedQueryValue) {
  const std::string base = "/berita-acara/faktur-pajak-tagihan";
  EXPECT_EQ(ba::faktur_pajak_tagihan_path({}), base);
  // The fields are filled by position: ptId, millId, periodeAwal, periodeAkhir, limit, offset.
  // Reordering them in the struct would change what these calls mean.
  EXPECT_EQ(ba::faktur_pajak_tagihan_path({"a", {}, {}, {}, 10, 0}), base + "?ptId=a&limit=10&offset=0");
  EXPECT_EQ(ba::faktur_pajak_tagihan_path({{}, {}, "2025-01-01", "2025-01-31", {}, {}}),
            base + "?periodeAwal=2025-01-01&periodeAkhir=2025-01-31");
  // An empty text is a given value and is written as "millId=", while {} leaves the key out. The
  // "&" and "=" inside ptId are encoded, so they cannot start another key.
  EXPECT_EQ(ba::faktur_pajak_tagihan_path({"A&B=1 2", "", {}, {}, {}, -5}),
            base + "?ptId=A%26B%3D1%202&millId=&offset=-5");
  EXPECT_EQ(ba::laporan_ppn_masa_path(2025), "/berita-acara/laporan-ppn-masa?tahun=2025");
  EXPECT_EQ(ba::laporan_ppn_masa_path(-1), "/berita-acara/laporan-ppn-masa?tahun=-1");
}

}  // namespace
