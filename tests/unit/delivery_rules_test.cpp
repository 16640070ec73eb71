// The delivery and berita acara rules that need no server: the date order and the sums of rows,
// the delivery record, the form prices with scripted price queries, the local UPDATE of an
// offline correction, the delete argument's two names and the BA list's query.
#include "application/berita_acara/berita_acara.hpp"
#include "application/reflas/form_data.hpp"
#include "application/reflas/reflas.hpp"
#include "domain/calculations/rows.hpp"
#include "domain/entities/reflas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace cvv;
using json::Json;

namespace {

// Builds one row per given date and numbers it in n by its first position, so a sorted list can be
// checked by reading the numbers back.
std::vector<Json> dated(std::initializer_list<Json> tanggal) {
  std::vector<Json> rows;
  int n = 0;
  for (const auto& t : tanggal) {
    Json r{{"n", n++}};
    // A discarded value stands for a row without the key at all, while nullptr still writes a null
    // tanggal; the sorts have to treat both as undated.
    if (!t.is_discarded()) r["tanggal"] = t;
    rows.push_back(std::move(r));
  }
  return rows;
}
// Reads the first positions back in the present order. A row that is not an object or has no n
// gives -1, so odd rows can be checked too.
std::vector<int> order(const std::vector<Json>& rows) {
  std::vector<int> out;
  for (const auto& r : rows) out.push_back(r.is_object() && r.contains("n") ? r["n"].get<int>() : -1);
  return out;
}

TEST(RowOrder, NewestAndOldestFirstAreStableByTheTextOfTanggal) {
  const Json none = Json(Json::value_t::discarded);
  // The dates compare as text, character by character: "2025-1-5" counts as later than
  // "2025-01-31" because '1' is above '0', and a prefix comes before the longer text. A missing,
  // null or numeric tanggal ranks below every text, and such rows keep their order among
  // themselves: of null, a date, none and 5, newest first gives 1, 0, 2, 3 and oldest first 0, 2,
  // 3, 1.
  struct Case {
    const char* what;
    std::vector<Json> rows;
    std::vector<int> newest, oldest;
  } cases[] = {
      {"three days", dated({"2025-03-01", "2025-01-15", "2025-02-10"}), {0, 2, 1}, {1, 2, 0}},
      {"equal days keep their order", dated({"2025-01-01", "2025-02-01", "2025-01-01"}), {1, 0, 2}, {0, 2, 1}},
      {"no usable date: last, then first", dated({nullptr, "2025-01-01", none, 5}), {1, 0, 2, 3}, {0, 2, 3, 1}},
      {"texts, not dates", dated({"2025-1-5", "2025-01-31"}), {0, 1}, {1, 0}},
      {"a prefix first", dated({"2025-01-01T00:00:00Z", "2025-01-01"}), {0, 1}, {1, 0}},
      {"all undated keep the query's order", dated({none, nullptr, none}), {0, 1, 2}, {0, 1, 2}},
      {"empty", {}, {}, {}},
  };
  for (auto& c : cases) {
    // Both sorts work in place, so each gets its own copy in the first order; sorting one result
    // again would hide whether ties stay stable.
    auto newest = c.rows, oldest = c.rows;
    domain::sort_newest_first(newest);
    domain::sort_oldest_first(oldest);
    EXPECT_EQ(order(newest), c.newest) << c.what;
    EXPECT_EQ(order(oldest), c.oldest) << c.what;
  }
  // A row that is not an object is kept and ranked as undated, so it ends behind the dated one and
  // reads back as -1.
  std::vector<Json> odd{Json("x"), Json{{"tanggal", "2025-01-01"}, {"n", 1}}};
  domain::sort_newest_first(odd);
  EXPECT_EQ(order(odd), (std::vector<int>{1, -1}));
}

// Their time: bench/berita_acara_bench.cpp (BM_RowOrderings).
TEST(RowOrder, TenThousandRowsAreOrderedStably) {
  // Month and day both follow from i % 9, since 3 divides 9, so the rows share only nine dates
  // with over a thousand ties each. The remainder 8 gives the newest, 2025-12-09, and 0 the
  // oldest, 2025-10-01.
  std::vector<Json> rows;
  for (int i = 0; i < 10000; ++i)
    rows.push_back({{"tanggal", "2025-" + std::to_string(10 + i % 3) + "-0" + std::to_string(1 + i % 9)}, {"n", i}});
  auto a = rows, b = rows;
  domain::sort_newest_first(a);
  domain::sort_oldest_first(b);
  EXPECT_EQ(a.front()["tanggal"], "2025-12-09");
  EXPECT_EQ(b.front()["tanggal"], "2025-10-01");
  // Every row once, in order, and equal days in their first order.
  for (const auto* sorted : {&a, &b}) {
    // One slot for each first position; a row lost in sorting leaves its slot false, and the count
    // at the end then falls short of 10000.
    std::vector<bool> seen(rows.size());
    for (std::size_t i = 0; i < sorted->size(); ++i) {
      const Json& r = (*sorted)[i];
      seen[r["n"].get<std::size_t>()] = true;
      if (i == 0) continue;
      const Json& p = (*sorted)[i - 1];
      // The address tells which of the two lists is being walked, and so which way the dates must
      // run.
      const bool newest = sorted == &a;
      const auto dp = p["tanggal"].get<std::string>(), dr = r["tanggal"].get<std::string>();
      ASSERT_TRUE(newest ? dp >= dr : dp <= dr) << i;
      // On equal dates the first positions must rise in both lists, so oldest first is not simply
      // newest first reversed.
      if (dp == dr) {
        ASSERT_LT(p["n"].get<int>(), r["n"].get<int>()) << i;
      }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 10000);
  }
}

// Texts are not read as numbers and rows that are not objects are skipped, so the first sum is
// 1000 + 250.5. The contract value needs both numbers in a row and counts negative ones: 2 × 2500
// - 1 × 10 = 4990.
TEST(RowSums, NettoAndContractValueCountOnlyNumbers) {
  const Json rows = Json::parse(R"([{"netto":1000},{"netto":"500"},{"netto":250.5},{"netto":null},"x",7])");
  EXPECT_DOUBLE_EQ(domain::netto_total(rows.get_ref<const Json::array_t&>()), 1250.5);
  const Json priced = Json::parse(
      R"([{"netto":1000},{"netto":2,"hargaKontrakMill":2500},{"hargaKontrakMill":3000},{"netto":-1,"hargaKontrakMill":10}])");
  EXPECT_DOUBLE_EQ(domain::contract_value_total(priced.get_ref<const Json::array_t&>()), 4990);
  EXPECT_EQ(domain::netto_total({}), 0);
  EXPECT_EQ(domain::contract_value_total({}), 0);
}

// Makes a delivery with fixed parties, so the cases vary only weight, grading and prices. Callers
// pass weights that Berat::create accepts, because the result is dereferenced right after the
// check.
domain::Reflas delivery(double bruto, double grading, std::int64_t harga, std::int64_t insentif) {
  auto berat = domain::Berat::create(bruto, grading);
  EXPECT_TRUE(berat) << berat.error();
  return domain::Reflas::create(
      {*domain::NoReflas::create("rf-1"), "2025-03-01", "M1", "S1", "Joko", "BM 1 AB", *berat, harga, insentif, "U1"});
}

TEST(ReflasRecord, ValueStatusAndStamps) {
  // The value is weight × (price + insentif), rounded after the multiplication: 2001 × 999.5 =
  // 1999999.5 becomes 2000000. A weight that is not a number gives 0.
  EXPECT_EQ(domain::nilai_reflas(2150, 25, 1000.0), 2'175'000);
  EXPECT_EQ(domain::nilai_reflas(2001, 0, 999.5), 2'000'000);
  EXPECT_EQ(domain::nilai_reflas(1, 0, std::nan("")), 0);

  auto r = delivery(1000, 0, 2150, 25);
  EXPECT_EQ(r.id().size(), 36u);
  EXPECT_EQ(r.fields().no_reflas.value(), "RF-1");
  EXPECT_EQ(r.nilai(), 2'175'000);
  EXPECT_EQ(r.harga_dengan_insentif(), 2175);
  EXPECT_EQ(r.status(), domain::ReflasStatus::BelumDinota);
  EXPECT_EQ(r.created_at(), r.updated_at());
  EXPECT_FALSE(r.is_rekonsiliasi() || r.paid_by_mill() || r.paid_to_supplier() || r.nota_id());

  // Changing the insentif works out the value again: 1000 × 2150 without the 25. The refused -1
  // below must leave the stored 0 untouched.
  ASSERT_TRUE(r.set_insentif(0));
  EXPECT_EQ(r.nilai(), 2'150'000);
  EXPECT_EQ(r.set_insentif(-1).error(), "Insentif tidak boleh negatif");
  EXPECT_EQ(r.fields().insentif, 0);

  ASSERT_TRUE(r.add_to_nota("N1"));
  EXPECT_EQ(r.status(), domain::ReflasStatus::DalamNota);
  // A delivery joins a nota only while it is BelumDinota; the refused second call must not replace
  // N1.
  EXPECT_EQ(r.add_to_nota("N2").error(), "Reflas sudah dalam nota atau sudah lunas");
  EXPECT_EQ(*r.nota_id(), "N1");
  // Payment by the mill sets its own flag and date but leaves the status alone, unlike payment to
  // the supplier below.
  r.mark_as_paid_by_mill();
  EXPECT_TRUE(r.paid_by_mill() && r.tanggal_paid_by_mill());
  EXPECT_EQ(r.status(), domain::ReflasStatus::DalamNota);
  r.reconcile("BA1");
  EXPECT_TRUE(r.is_rekonsiliasi() && r.tanggal_rekonsiliasi());
  EXPECT_EQ(*r.berita_acara_id(), "BA1");

  // A new record is needed because the first is already in a nota. Paying the supplier moves this
  // one straight to Lunas, which closes it to any nota as well.
  auto fresh = delivery(500, 0, 2000, 0);
  fresh.mark_as_paid_to_supplier();
  EXPECT_EQ(fresh.status(), domain::ReflasStatus::Lunas);
  EXPECT_EQ(fresh.add_to_nota("N1").error(), "Reflas sudah dalam nota atau sudah lunas");
  EXPECT_EQ(domain::status_text(domain::ReflasStatus::DalamNota), "dalam_nota");
  EXPECT_EQ(domain::reflas_status_of("lunas"), domain::ReflasStatus::Lunas);
  EXPECT_FALSE(domain::reflas_status_of("Lunas"));
}

// The TBS price is checked before the insentif, so with both negative only the TBS text comes
// back. No value means no fault.
TEST(ReflasRecord, PriceTextsOfTheSingleSave) {
  EXPECT_FALSE(domain::reflas_price_fault(2150.4, 0));
  EXPECT_EQ(*domain::reflas_price_fault(-1, 0), "Invalid Harga TBS: Nilai uang tidak boleh negatif");
  EXPECT_EQ(*domain::reflas_price_fault(1, -1), "Invalid Insentif Harga: Nilai uang tidak boleh negatif");
  EXPECT_EQ(*domain::reflas_price_fault(-1, -1), "Invalid Harga TBS: Nilai uang tidak boleh negatif");
}

// Price queries that answer from a script and note every filter they were given.
struct ScriptedPrices {
  struct Reply {
    application::reflas::PriceTable table;
    Result<db::Rows> rows;
  };
  // Replies are used up per table in the order listed, so two Tbs entries answer the first and the
  // second Tbs query.
  std::vector<Reply> replies;
  std::vector<std::pair<application::reflas::PriceTable, Json>> asked;

  application::reflas::PriceQuery query() {
    // The lambda holds a pointer to this object, so the script must outlive the command that runs
    // the query.
    return [this](application::reflas::PriceTable t, const Json& filter) -> Result<db::Rows> {
      // Noted before a reply is looked up, so queries that fail or find nothing are counted too.
      asked.emplace_back(t, filter);
      for (auto it = replies.begin(); it != replies.end(); ++it)
        if (it->table == t) {
          // The rows are moved out first because erase destroys the reply and makes the iterator
          // invalid.
          auto r = std::move(it->rows);
          replies.erase(it);
          return r;
        }
      // With no reply left for the table the query succeeds with no rows, so a case lists only the
      // replies that matter to it.
      return db::Rows{};
    };
  }
};

db::Rows prices(std::initializer_list<std::pair<const char*, Json>> rows) {
  db::Rows out;
  for (const auto& [day, harga] : rows) out.push_back({{"tanggal", day}, {"hargaKeSupplier", harga}});
  return out;
}

// Each price is asked for on the day first, then up to the day. Only the TBS price gets a third,
// dateless try, and only its absence is an error; the other two become null. Each case also fixes
// the exact filters and their order, so an extra or missing query fails.
TEST(ReflasFormData, PricesOfTheDayElseTheLatestBeforeElseTheEarliest) {
  using application::reflas::PrepareReflasFormDataCommand;
  using T = application::reflas::PriceTable;
  const Json on_day{{"limit", 1}, {"millId", "M1"}, {"tanggalFrom", "2025-03-05"}, {"tanggalTo", "2025-03-05"}};
  const Json up_to{{"limit", 100}, {"millId", "M1"}, {"tanggalTo", "2025-03-05"}};
  const Json any_day{{"limit", 100}, {"millId", "M1"}};
  struct Case {
    const char* what;
    std::vector<ScriptedPrices::Reply> replies;
    Result<Json> expected;
    std::vector<std::pair<T, Json>> asked;
  };
  std::vector<Case> cases;
  // Halves go up and anything below goes down: 2150.5 becomes 2151 and 2150.49 becomes 2150.
  cases.push_back({"on the day; the rounding of halves",
                   {{T::Tbs, prices({{"2025-03-05", 2150.5}})},
                    {T::Brondolan, prices({{"2025-03-05", 2150.49}})},
                    {T::BeratMentah, prices({{"2025-03-05", 1800}})}},
                   Json{{"hargaTbs", 2151}, {"hargaBrondolan", 2150}, {"hargaBeratMentah", 1800}},
                   {{T::Tbs, on_day}, {T::Brondolan, on_day}, {T::BeratMentah, on_day}}});
  // The scripted rows are out of order on purpose: the command has to pick 2025-03-01 and its 2100
  // itself, not take the first row returned.
  cases.push_back(
      {"the latest before the day, newest first",
       {{T::Tbs, db::Rows{}}, {T::Tbs, prices({{"2025-02-01", 2000}, {"2025-03-01", 2100}, {"2025-01-01", 1900}})}},
       Json{{"hargaTbs", 2100}, {"hargaBrondolan", nullptr}, {"hargaBeratMentah", nullptr}},
       {{T::Tbs, on_day},
        {T::Tbs, up_to},
        {T::Brondolan, on_day},
        {T::Brondolan, up_to},
        {T::BeratMentah, on_day},
        {T::BeratMentah, up_to}}});
  cases.push_back({"no price at all in the three tries",
                   {},
                   fail(Error::not_found("Harga TBS tidak ditemukan")),
                   {{T::Tbs, on_day}, {T::Tbs, up_to}, {T::Tbs, any_day}}});
  cases.push_back({"only after the day: the earliest of the dateless try",
                   {{T::Tbs, db::Rows{}},
                    {T::Tbs, db::Rows{}},
                    {T::Tbs, prices({{"2025-03-20", 2300}, {"2025-03-09", 2200}, {"2025-03-12", 2250}})}},
                   Json{{"hargaTbs", 2200}, {"hargaBrondolan", nullptr}, {"hargaBeratMentah", nullptr}},
                   {{T::Tbs, on_day},
                    {T::Tbs, up_to},
                    {T::Tbs, any_day},
                    {T::Brondolan, on_day},
                    {T::Brondolan, up_to},
                    {T::BeratMentah, on_day},
                    {T::BeratMentah, up_to}}});
  // Only the first row after ordering counts. In the second try the latest price is the text
  // "2100", and the 2000 behind it is not used; in the third the earliest row holds null, so the
  // search ends without a price.
  cases.push_back({"a first row without a number yields nothing, also in the third try",
                   {{T::Tbs, prices({{"2025-03-05", nullptr}})},
                    {T::Tbs, prices({{"2025-03-04", "2100"}, {"2025-03-01", 2000}})},
                    {T::Tbs, prices({{"2025-03-04", 2100}, {"2025-03-01", nullptr}})}},
                   fail(Error::not_found("Harga TBS tidak ditemukan")),
                   {{T::Tbs, on_day}, {T::Tbs, up_to}, {T::Tbs, any_day}}});
  cases.push_back({"a failed TBS query ends it with its text",
                   {{T::Tbs, fail(Error::local_store("no such table: harga_tbs"))}},
                   fail(Error::local_store("no such table: harga_tbs")),
                   {{T::Tbs, on_day}}});
  // A failed query is not the same as an empty one: brondolan becomes null without a second try,
  // the error is not passed on, and the raw weight price is still looked up in both steps.
  cases.push_back({"a failed brondolan query skips its second try",
                   {{T::Tbs, prices({{"2025-03-05", 2150}})},
                    {T::Brondolan, fail(Error::transport("Connection failed - server unreachable"))}},
                   Json{{"hargaTbs", 2150}, {"hargaBrondolan", nullptr}, {"hargaBeratMentah", nullptr}},
                   {{T::Tbs, on_day}, {T::Brondolan, on_day}, {T::BeratMentah, on_day}, {T::BeratMentah, up_to}}});
  for (auto& c : cases) {
    ScriptedPrices script{std::move(c.replies), {}};
    auto got = PrepareReflasFormDataCommand{script.query(), "M1", "2025-03-05"}.execute();
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what << (got ? got->dump() : got.error().text);
    if (got) EXPECT_EQ(*got, *c.expected) << c.what;
    else EXPECT_EQ(got.error().text, c.expected.error().text) << c.what;
    EXPECT_EQ(script.asked, c.asked) << c.what;
  }
  // A day that does not exist, another order, an empty text and missing zeros are all refused
  // before any query is sent.
  for (const char* bad : {"2024-02-30", "05/03/2025", "", "2025-3-5"}) {
    ScriptedPrices script;
    auto got = PrepareReflasFormDataCommand{script.query(), "M1", bad}.execute();
    ASSERT_FALSE(got) << bad;
    EXPECT_TRUE(got.error().text.starts_with("Invalid date format: ")) << got.error().text;
    EXPECT_TRUE(script.asked.empty()) << bad;
  }
}

TEST(ReflasCorrection, LocalUpdateTakesKnownColumnsInKeyOrderWithUpdatedAtLast) {
  const std::vector<std::string> columns{"id", "no_reflas", "supir", "netto", "updated_at", "created_at"};
  // The statement takes only keys that are known columns, so tidak_ada is dropped. The id is left
  // out of SET and serves only in WHERE, and the given updated_at "T" gives way to the stamp
  // passed in, which is always set last.
  auto u = application::reflas::reflas_update_statement(
      columns, Json{{"supir", "Budi"}, {"no_reflas", "RF-9"}, {"tidak_ada", 1}, {"id", "X"}, {"updated_at", "T"}},
      "2025-03-05T01:02:03.000000+00:00", "R1");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->sql, R"(UPDATE reflas SET "no_reflas" = ?, "supir" = ?, "updated_at" = ? WHERE id = ?)");
  EXPECT_EQ(u->params, (std::vector<Json>{"RF-9", "Budi", "2025-03-05T01:02:03.000000+00:00", "R1"}));
  // With no known column to set there is no statement at all, so the stamp alone never causes an
  // update.
  EXPECT_FALSE(application::reflas::reflas_update_statement(columns, Json::object(), "t", "R1"));
  EXPECT_FALSE(application::reflas::reflas_update_statement(columns, Json{{"tidak_ada", 1}}, "t", "R1"));
}

TEST(ReflasCorrection, TheDeleteArgumentIsReadUnderEitherName) {
  using application::reflas::DeleteReflasArgs;
  // Both names fill the same field, so giving both, or one of them twice, is a duplicate, and the
  // error texts use reflas_id whichever name was sent. Unknown keys are ignored.
  struct Case {
    const char* text;
    const char* id;     // when read
    const char* error;  // when refused
  } cases[] = {
      {R"({"reflasId":"R1"})", "R1", nullptr},
      {R"({"reflas_id":"R1","other":2})", "R1", nullptr},
      {R"({"reflasId":"R1","reflas_id":"R2"})", nullptr, "duplicate field `reflas_id`"},
      {R"({"reflasId":"R1","reflasId":"R2"})", nullptr, "duplicate field `reflas_id`"},
      {R"({})", nullptr, "missing field `reflas_id`"},
      {R"({"reflasId":5})", nullptr, "invalid type: integer `5`, expected a string"},
      {R"("R1")", nullptr, "invalid type: string \"R1\", expected struct DeleteReflasArgs"},
  };
  for (const auto& c : cases) {
    auto doc = json::parse(c.text);
    ASSERT_TRUE(doc) << c.text;
    auto got = json::decode<DeleteReflasArgs>(*doc);
    if (c.id) {
      ASSERT_TRUE(got) << c.text << " " << got.error();
      EXPECT_EQ(got->reflas_id, c.id);
    } else {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error(), c.error) << c.text;
    }
  }
}

TEST(BeritaAcaraList, TheFiltersReachTheServerInTheirOrderUnderTheServersNames) {
  // The query follows a fixed order, not that of the filters: ptId comes before periodeAwalTo
  // though it was given last, and its space is encoded as %20. A fractional page, a negative limit
  // and an empty millId are left out, but an empty sortBy is sent. Search and the text "true" for
  // withItems do not appear, and filters that are not an object count as none.
  struct Case {
    Json filters;
    const char* endpoint;
  } cases[] = {
      {{{"page", 2}, {"limit", 10}, {"periodeFrom", "2025-01-01"}, {"hasInvoice", false}},
       "berita-acaras?page=2&limit=10&periodeAwalFrom=2025-01-01&hasInvoice=false"},
      {{{"page", 1.5}, {"limit", -1}, {"millId", ""}}, "berita-acaras"},
      {{{"sortBy", ""}}, "berita-acaras?sortBy="},
      {{{"search", "x"}, {"periodeTo", "2025-02-01"}, {"withItems", "true"}, {"ptId", "P 1"}},
       "berita-acaras?ptId=P%201&periodeAwalTo=2025-02-01"},
      {Json::array({1}), "berita-acaras"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(application::berita_acara::berita_acaras_endpoint(c.filters), c.endpoint) << c.filters;
  EXPECT_EQ(application::berita_acara::berita_acaras_endpoint(std::nullopt), "berita-acaras");
}

}  // namespace
