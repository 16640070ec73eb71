// The offline list read against a reference reading of the same rows: every matching row read,
// the page cut in memory and each row's related rows looked up one by one. Random tables,
// filters and pages on a real SQLite file must give exactly the same answer both ways.
#include "helpers/local_db.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/enrichment.hpp"
#include "infrastructure/database_helpers/local_fallback.hpp"
#include "infrastructure/database_helpers/save_batch.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

namespace cvv {
namespace {

using json::Json;

// One manifest entry: `id` as the primary key, the given columns, the audit columns.
Json table(const std::string& name, std::vector<std::string> columns) {
  // The audit names join the caller's columns here, so the type rule below runs over them too;
  // none matches it and they are declared TEXT.
  for (const char* audit :
       {"created_by", "created_by_nama", "updated_by", "updated_by_nama", "created_at", "updated_at", "deleted_at"})
    columns.emplace_back(audit);
  Json cols = Json::array({{{"name", "id"}, {"type", "TEXT"}, {"primaryKey", true}}});
  for (const auto& c : columns) {
    // The type follows from the name: `urutan`, `harga` and an `is_` prefix give INTEGER, anything
    // else TEXT. So `is_active` is an INTEGER while `jumlah_bayar` is TEXT, although `fill` binds
    // a number to it.
    const bool integer = c == "urutan" || c == "harga" || c.starts_with("is_");
    cols.push_back({{"name", c}, {"type", integer ? "INTEGER" : "TEXT"}});
  }
  return {{"table", name}, {"columns", cols}};
}

// ---- the reference: the whole list read, then paged and enriched row by row -------------------

Result<void> each_row_lookup(db::Pool& store, db::Rows& rows, const std::string& table) {
  // Adds related rows to `rows` in place, one query per row over a single connection. `table` is a
  // label rather than always a table name: "notas-approvals" and "notas-payments" are further
  // passes over rows of `notas`. A label without a branch, such as "mills" or "kredits", leaves
  // the rows as they are. The first failing query ends the pass with its error.
  return db::with_connection(store, [&](db::Connection& c) -> Result<void> {
    for (auto& row : rows) {
      if (!row.is_object()) continue;
      if (table == "notas") {
        // The camel-case key is tried first and the column's own spelling is the fallback, so a
        // row that holds both is looked up by `supplierId`.
        auto it = row.find("supplierId");
        if (it == row.end()) it = row.find("supplier_id");
        // A nota without a usable supplier id still gets the `supplier` key, set to null, just
        // like one whose supplier is absent or marked deleted.
        if (it == row.end() || !it->is_string()) {
          row["supplier"] = nullptr;
        } else {
          auto found = db::db_select_helper(c, "SELECT * FROM suppliers WHERE id = ? AND deleted_at IS NULL LIMIT 1",
                                            {*it}, "suppliers");
          if (!found) return std::unexpected(found.error());
          row["supplier"] = found->empty() ? Json(nullptr) : found->front();
        }
      } else if (table == "notas-approvals") {
        auto id = row.find("id");
        if (id == row.end() || !id->is_string()) {
          row["approvals"] = Json::array();
          continue;
        }
        // No check that the table exists comes before this query, so a missing `nota_approvals` is
        // an error. The payments pass below differs: there a missing table gives an empty list.
        auto found = db::db_select_helper(
            c, "SELECT * FROM nota_approvals WHERE nota_id = ? AND deleted_at IS NULL ORDER BY urutan ASC", {*id},
            "nota_approvals");
        if (!found) return std::unexpected(found.error());
        row["approvals"] = Json(std::move(*found));
      } else if (table == "notas-payments") {
        auto id = row.find("id");
        // The id is tested first, so the table check is made only for rows that could be looked
        // up.
        if (id == row.end() || !id->is_string() || !db::local_table_exists(c, "pembayarans")) {
          row["pembayaran"] = Json::array();
          continue;
        }
        auto found = db::db_select_helper(
            c,
            "SELECT * FROM pembayarans WHERE nota_id = ? AND deleted_at IS NULL ORDER BY urutan ASC, verified_at ASC",
            {*id}, "pembayarans");
        if (!found) return std::unexpected(found.error());
        row["pembayaran"] = Json(std::move(*found));
      } else if (table == "suppliers") {
        auto id = row.find("id");
        // Unlike the nota passes, a supplier without a text id gets no key at all, not an empty
        // array.
        if (id == row.end() || !id->is_string()) continue;
        auto found = db::db_select_helper(
            c,
            "SELECT * FROM supplier_default_insentif WHERE supplier_id = ? AND deleted_at IS NULL ORDER BY created_at",
            {*id}, "supplier_default_insentif");
        if (!found) return std::unexpected(found.error());
        row["supplierDefaultInsentif"] = Json(std::move(*found));
      } else if (table == "harga_tbs") {
        auto it = row.find("millId");
        if (it == row.end()) it = row.find("mill_id");
        // A price with no mill id, or with one that finds no live mill, is left without `millNama`
        // and `millKode`. A mill that is found but has no `kode` gives `millKode` as null. The
        // comparison tells an absent key from a null one.
        if (it == row.end() || !it->is_string()) continue;
        auto mills =
            db::db_select_helper(c, "SELECT * FROM mills WHERE id = ? AND deleted_at IS NULL LIMIT 1", {*it}, "mills");
        if (!mills) return std::unexpected(mills.error());
        if (mills->empty()) continue;
        const auto& mill = mills->front();
        auto text_or_null = [&](const char* key) -> Json {
          auto v = mill.find(key);
          return v != mill.end() && v->is_string() ? *v : Json();
        };
        row["millNama"] = text_or_null("nama");
        row["millKode"] = text_or_null("kode");
      }
    }
    return {};
  });
}

// Builds the expected answer in fixed steps: merge the query string with the filters, keep the
// keys that are columns, read every match, cut the page, then enrich what is left. Errors from the
// read and the look-ups are returned unchanged, since the tests compare them too.
Result<db::Rows> reference_read(db::Pool& store, const std::string& table, const std::string& endpoint,
                                const std::optional<Json>& filters) {
  const auto paging = db::parse_page_limit(endpoint, filters);
  const auto columns = db::local_table_columns(store, table);
  Json map = Json::object();
  for (const auto& p : db::query_pieces(endpoint)) {
    // A piece without a key, without "=" or with an empty value is no filter. When a key comes
    // twice the later value replaces the earlier: `status=paid&status=pending` leaves pending.
    if (p.key.empty() || !p.value || p.value->empty()) continue;
    map[percent::decode(p.key)] = db::typed_query_value(percent::decode(*p.value));
  }
  // The filters object wins over the query string, but a null in it does not clear anything:
  // `?status=paid` with `{"status": null}` still filters on paid.
  if (filters && filters->is_object())
    for (const auto& [k, v] : filters->items())
      if (!v.is_null()) map[k] = v;
  // With known columns, a key stays only if its snake-case form is one of them, so `limit` or
  // `search` never reaches the read as a filter. The key keeps its original spelling. If none
  // remains, `chosen` stays unset. With no known columns the caller's filters go through untouched
  // and the query string adds nothing.
  std::optional<Json> chosen;
  if (!columns.empty()) {
    Json picked = Json::object();
    for (const auto& [k, v] : map.items())
      if (std::find(columns.begin(), columns.end(), db::camel_to_snake(k)) != columns.end()) picked[k] = v;
    if (!picked.empty()) chosen = std::move(picked);
  } else {
    chosen = filters;
  }
  // Day bounds apply just to tables whose traits name a date column. They are taken from the
  // merged map, not from `chosen`, because `tanggalFrom` and `tanggalTo` are not columns and were
  // dropped there. A number becomes its text; a boolean or other kind sets no bound.
  db::ReadBounds days;
  if (!db::table_traits(table).date_column.empty()) {
    auto text_of = [&](const char* key) -> std::optional<std::string> {
      auto it = map.find(key);
      if (it == map.end()) return std::nullopt;
      if (it->is_string()) return it->get<std::string>();
      if (it->is_number()) return it->dump();
      return std::nullopt;
    };
    days.date_from = text_of("tanggalFrom");
    days.date_to = text_of("tanggalTo");
  }
  auto rows = db::db_get_from_table_internal(store, table, std::nullopt, chosen, days);
  if (!rows) return rows;
  // Without a limit the page number has no effect. A missing page or page 0 counts as page 1. With
  // page 2 and limit 10, `skip` is 10 and the rows at indexes 10 to 19 are kept.
  if (paging.limit) {
    const std::uint64_t page = paging.page && *paging.page > 0 ? *paging.page : 1;
    std::uint64_t skip = 0;
    // A huge page must land past the end, not wrap round to an early row. Page
    // 18446744073709551615 with limit 2 overflows, so `skip` takes the largest value and the loop
    // below never starts.
    if (__builtin_mul_overflow(page - 1, *paging.limit, &skip)) skip = UINT64_MAX;
    db::Rows kept;
    // Comparing `i - skip` with the limit avoids the sum `skip + limit`, which could overflow when
    // the limit is near the top of the range. A limit of 0 keeps nothing.
    for (std::uint64_t i = skip; i < rows->size() && i - skip < *paging.limit; ++i) kept.push_back((*rows)[i]);
    *rows = std::move(kept);
  }
  Result<void> enriched;
  // Enrichment comes after the cut, so a missing related table can fail the read only if the page
  // has rows. The order of the three passes decides which error is reported when more than one
  // would fail: supplier first, then approvals, then payments.
  if (table == "notas") {
    enriched = each_row_lookup(store, *rows, "notas");
    if (enriched) enriched = each_row_lookup(store, *rows, "notas-approvals");
    if (enriched) enriched = each_row_lookup(store, *rows, "notas-payments");
  } else {
    enriched = each_row_lookup(store, *rows, table);
  }
  if (!enriched) return std::unexpected(enriched.error());
  return rows;
}

// ---- random tables ------------------------------------------------------------------------------

class LocalListRead : public ::testing::Test {
 protected:
  // Gives each test its own database file. The tables come from the manifest after the first
  // bootstrap, and the second run is needed because the first had no such tables to index.
  void SetUp() override {
    log::set_sink([](log::Stream, std::string_view) {});
    auto pool = db::Pool::open(db::database_path(dir_.path()));
    ASSERT_TRUE(pool) << pool.error();
    pool_ = *pool;
    ASSERT_TRUE(db::run_bootstrap(store()));
    db::apply_manifest_tables(
        store(),
        {table("notas", {"no_nota", "supplier_id", "status", "is_active"}), table("suppliers", {"nama", "is_active"}),
         table("nota_approvals", {"nota_id", "urutan", "status"}),
         table("pembayarans", {"nota_id", "urutan", "jumlah_bayar", "verified_at"}),
         table("supplier_default_insentif", {"supplier_id", "nilai"}), table("mills", {"nama", "kode"}),
         table("harga_tbs", {"mill_id", "tanggal", "harga"}), table("kredits", {"supplier_id", "status", "jumlah"})});
    ASSERT_TRUE(db::run_bootstrap(store()));  // the indexes of the tables just made
  }
  // The sink set in `SetUp` is shared by the whole process, so it is replaced here and does not
  // carry over to later tests.
  void TearDown() override { log::set_sink({}); }

  // Valid only once `SetUp` has opened the pool; before that `pool_` is null.
  db::Pool& store() { return *pool_; }

  template <class T>
  const T& pick(const std::vector<T>& from) {
    // Both ends of the distribution are included, hence the `- 1`; an empty list would wrap it
    // round, so `from` must hold at least one value. The result refers into `from`. With a list
    // written in place it lasts until the end of the full expression, which is why callers copy it
    // at once.
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
  }
  // Gives 0 to n - 1, with n at least 1. As a condition, `roll(8) == 0` holds one time in eight
  // and a bare `roll(5)` is false one time in five.
  int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Live or deleted, with a creation time no other row shares, in no relation to the insert order.
  Json stamp() {
    // 1000003 is prime, so the products repeat only after that many stamps. Stamp 1 gives .0007919
    // and stamp 127 gives .0005710, which sorts earlier though it was made later. The fixed seven
    // digits make text order equal number order. The product fits an int up to stamp 271181; forty
    // fills make at most 23760.
    ++stamp_;
    return {{"c", fmt::format("2026-12-15T08:00:00.{:07}", stamp_ * 7919 % 1000003)},
            {"d", roll(6) == 0 ? Json("2026-12-01") : Json()}};
  }
  void insert(db::Connection& c, const std::string& sql, db::Params params) {
    auto r = c.execute(sql, params);
    // A fatal assertion returns from this helper alone, not from `fill` or the test. That is why
    // the tests ask `HasFatalFailure()` after filling.
    ASSERT_TRUE(r) << r.error() << " in " << sql;
  }

  // Replaces the contents of all the tables in one transaction, drawing from `rng_`. Adding,
  // removing or moving a draw changes every table and query that follows in the same test.
  void fill() {
    auto done = db::with_transaction(store(), [&](db::Connection& c) -> Result<void> {
      // Ids such as S0 and N0 come back in each round, so the old rows have to go before new ones
      // can use them.
      for (const char* t : {"notas", "suppliers", "nota_approvals", "pembayarans", "supplier_default_insentif", "mills",
                            "harga_tbs", "kredits"})
        (void)c.execute(fmt::format("DELETE FROM {}", t), {});
      // There is at least one supplier and one mill, as `roll(suppliers)` for the credits needs a
      // positive range. Notas may be none, which covers the empty table.
      const int suppliers = 1 + roll(12), notas = roll(60), mills = 1 + roll(6);
      for (int s = 0; s < suppliers; ++s) {
        auto st = stamp();
        insert(c, "INSERT INTO suppliers (id, nama, is_active, created_at, deleted_at) VALUES (?, ?, ?, ?, ?)",
               {Json(fmt::format("S{}", s)), roll(5) ? Json(fmt::format("Supplier {}", s)) : Json(), Json(roll(2)),
                st["c"], st["d"]});
        for (int k = roll(4); k > 0; --k) {
          auto si = stamp();
          // The query for these rows sorts by `created_at` alone. Unique stamps leave no ties, so
          // both readings have just one right order.
          insert(c,
                 "INSERT INTO supplier_default_insentif (id, supplier_id, nilai, created_at, deleted_at) "
                 "VALUES (?, ?, ?, ?, ?)",
                 {Json(fmt::format("I{}-{}", s, k)), Json(fmt::format("S{}", s)), Json(std::to_string(k * 5)), si["c"],
                  si["d"]});
        }
      }
      for (int n = 0; n < notas; ++n) {
        auto st = stamp();
        // Some name a supplier that is not here, some none at all.
        Json supplier = roll(8) == 0 ? Json() : Json(fmt::format("S{}", roll(suppliers + 2)));
        insert(c,
               "INSERT INTO notas (id, no_nota, supplier_id, status, is_active, created_at, deleted_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)",
               {Json(fmt::format("N{}", n)), Json(fmt::format("NT-{}", n)), supplier,
                Json(pick<std::string>({"pending", "approved", "paid"})), Json(roll(2)), st["c"], st["d"]});
        // One shuffled set of distinct numbers serves approvals and payments, so `ORDER BY urutan`
        // has no ties within a nota and does not follow the insert order.
        std::vector<int> order{1, 2, 3, 4};
        std::shuffle(order.begin(), order.end(), rng_);
        // The start runs from -1 to 3, giving no rows up to four. The payments loop below starts
        // from -1 to 2 and gives at most three.
        for (int k = roll(5) - 1; k >= 0; --k) {
          auto sa = stamp();
          insert(c,
                 "INSERT INTO nota_approvals (id, nota_id, urutan, status, created_at, deleted_at) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {Json(fmt::format("A{}-{}", n, k)), Json(fmt::format("N{}", n)), Json(order[k]), Json("approved"),
                  sa["c"], sa["d"]});
        }
        for (int k = roll(4) - 1; k >= 0; --k) {
          auto sp = stamp();
          insert(c,
                 "INSERT INTO pembayarans (id, nota_id, urutan, jumlah_bayar, verified_at, created_at, deleted_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {Json(fmt::format("P{}-{}", n, k)), Json(fmt::format("N{}", n)), Json(order[k]), Json(1000 * (k + 1)),
                  roll(3) ? sp["c"] : Json(), sp["c"], sp["d"]});
        }
      }
      for (int m = 0; m < mills; ++m) {
        auto st = stamp();
        insert(c, "INSERT INTO mills (id, nama, kode, created_at, deleted_at) VALUES (?, ?, ?, ?, ?)",
               {Json(fmt::format("M{}", m)), Json(fmt::format("PKS {}", m)),
                roll(4) ? Json(fmt::format("K{}", m)) : Json(), st["c"], st["d"]});
      }
      for (int h = roll(40); h > 0; --h) {
        auto st = stamp();
        // Some dates carry a time. As text, `2026-12-07T07:00:00Z` is greater than `2026-12-07`,
        // so an upper bound on that day meets both forms. `roll(mills + 1)` can name one mill that
        // does not exist.
        insert(c,
               "INSERT INTO harga_tbs (id, mill_id, tanggal, harga, created_at, deleted_at) VALUES (?, ?, ?, ?, ?, ?)",
               {Json(fmt::format("H{}", h)), roll(8) ? Json(fmt::format("M{}", roll(mills + 1))) : Json(),
                Json(fmt::format("2026-12-{:02}{}", 1 + roll(9), roll(3) ? "" : "T07:00:00Z")), Json(2000 + roll(500)),
                st["c"], st["d"]});
      }
      for (int k = roll(30); k > 0; --k) {
        auto st = stamp();
        insert(
            c,
            "INSERT INTO kredits (id, supplier_id, status, jumlah, created_at, deleted_at) VALUES (?, ?, ?, ?, ?, ?)",
            {Json(fmt::format("K{}", k)), Json(fmt::format("S{}", roll(suppliers))),
             Json(pick<std::string>({"aktif", "lunas"})), Json(std::to_string(roll(1000))), st["c"], st["d"]});
      }
      return {};
    });
    // The lambda returns success even after a failed insert, so this catches trouble with the
    // transaction itself; insert failures are recorded by `insert`.
    ASSERT_TRUE(done) << done.error();
  }

  // An endpoint with a few query pieces and a filters object, either of them possibly empty.
  std::pair<std::string, std::optional<Json>> random_query(const std::string& table) {
    std::vector<std::string> pieces;
    // `limit` stands twice so that pages are cut more often. The empty key produces pieces like
    // `=3`, and `search` is a column of none of these tables.
    const std::vector<std::string> keys{"page",   "limit",       "search",    "status", "supplierId", "isActive",
                                        "millId", "tanggalFrom", "tanggalTo", "",       "limit"};
    // Chosen around the edges of number parsing: signs, leading zeros, plain words, the largest
    // signed 64-bit value, and 18446744073709551616, one more than an unsigned 64-bit integer can
    // hold.
    const std::vector<std::string> values{"",
                                          "0",
                                          "1",
                                          "2",
                                          "3",
                                          "10",
                                          "+2",
                                          "-1",
                                          "abc",
                                          "S1",
                                          "S2",
                                          "M0",
                                          "pending",
                                          "true",
                                          "false",
                                          "007",
                                          "2026-12-03",
                                          "2026-12-07",
                                          "18446744073709551616",
                                          "9223372036854775807",
                                          "99999999999"};
    for (int k = roll(5); k > 0; --k) {
      if (roll(10) == 0) pieces.push_back(pick(keys));  // no "="
      else pieces.push_back(pick(keys) + "=" + pick(values));
    }
    std::string endpoint = table;
    // The first piece follows "?" and later ones "&", as in `notas?page=2&limit=3`. Values go in
    // without percent-encoding, so `+2` keeps its raw plus sign.
    for (std::size_t i = 0; i < pieces.size(); ++i) endpoint += (i ? "&" : "?") + pieces[i];
    std::optional<Json> filters;
    // One time in four there are no filters, one time in four an array, which the reference
    // ignores because it is no object, and otherwise an object of up to three entries, possibly
    // none.
    switch (roll(4)) {
      case 0: break;
      case 1: filters = Json::array({1, 2}); break;
      default: {
        Json f = Json::object();
        for (int k = roll(4); k > 0; --k) {
          const std::string key = pick(keys);
          switch (roll(5)) {
            case 0: f[key] = nullptr; break;
            case 1: f[key] = roll(12); break;
            case 2: f[key] = roll(2) == 0; break;
            // The largest unsigned value or the one below it. As a page number with a limit of 2
            // or more, it drives the reference into its overflow branch.
            case 3: f[key] = Json(std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(roll(2))); break;
            default: f[key] = pick(values);
          }
        }
        filters = std::move(f);
      }
    }
    return {endpoint, filters};
  }

  // Members are destroyed in reverse order, so `pool_` lets go of the database before its
  // directory goes.
  test::TempDir dir_;
  std::shared_ptr<db::Pool> pool_;
  // A fixed seed repeats the same cases from run to run. How distributions and the shuffle use the
  // generator is up to the standard library, so another one may give other tables.
  std::mt19937 rng_{20261215};
  int stamp_ = 0;
};

TEST_F(LocalListRead, AnswersWhatTheWholeReadPagedInMemoryAnswers) {
  const std::vector<std::string> tables{"notas", "suppliers", "harga_tbs", "kredits", "mills"};
  int compared = 0, non_empty = 0;
  // Forty tables with twenty-five queries each make a thousand comparisons, every one against rows
  // left unchanged since the last `fill`.
  for (int round = 0; round < 40; ++round) {
    fill();
    if (HasFatalFailure()) return;
    for (int q = 0; q < 25; ++q) {
      const std::string& t = pick(tables);
      auto [endpoint, filters] = random_query(t);
      auto got = db::local_list_read(store(), t, endpoint, filters);
      auto want = reference_read(store(), t, endpoint, filters);
      // Both must succeed or both fail. After that, only `got` needs testing to know which case it
      // is.
      ASSERT_EQ(got.has_value(), want.has_value()) << endpoint;
      if (!got) {
        EXPECT_EQ(got.error(), want.error()) << endpoint;
        auto text = db::local_list_read_text(store(), t, endpoint, filters);
        ASSERT_FALSE(text) << endpoint;
        EXPECT_EQ(text.error(), want.error()) << endpoint;
        continue;
      }
      // Rows are compared as one array, so their order counts as well as their contents.
      ASSERT_EQ(Json(*got), Json(*want)) << endpoint << " filters " << (filters ? filters->dump() : "none");
      // The answer written straight from the statement is the dump of the rows, byte for byte.
      auto text = db::local_list_read_text(store(), t, endpoint, filters);
      ASSERT_TRUE(text) << text.error();
      ASSERT_EQ(*text, json::to_text(Json(*want))) << endpoint;
      ++compared;
      if (!got->empty()) ++non_empty;
    }
  }
  // `compared` leaves out the queries that failed. If all 1000 succeeded, at least 334 would have
  // to return rows.
  EXPECT_GT(non_empty, compared / 3);  // the cases are not mostly empty pages
}

// A page of notas that name the same supplier: each row carries its own copy of it, and a
// missing related table fails the read as the row-by-row look-up would.
TEST_F(LocalListRead, SharedRelatedRowsAndMissingTables) {
  fill();
  if (HasFatalFailure()) return;
  // `fill` may have made no notas at all, and the check on separate copies needs two rows.
  for (const char* id : {"X1", "X2"})
    ASSERT_TRUE(
        db::db_execute_helper(store(), "INSERT INTO notas (id, created_at) VALUES (?, '2027-01-01')", {Json(id)}));
  ASSERT_TRUE(db::db_execute_helper(store(), "UPDATE notas SET supplier_id = 'S0', deleted_at = NULL", {}));
  // S0 always exists, as there is at least one supplier, but its stamp may have marked it deleted,
  // and then `supplier` would be null.
  ASSERT_TRUE(db::db_execute_helper(store(), "UPDATE suppliers SET deleted_at = NULL WHERE id = 'S0'", {}));
  // The limit is above the 61 notas there can be, 59 from `fill` and the two added, so they all
  // share one page.
  auto rows = db::local_list_read(store(), "notas", "notas?limit=1000", std::nullopt);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_GE(rows->size(), 2u);
  ASSERT_TRUE((*rows)[0]["supplier"].is_object());
  (*rows)[0]["supplier"]["nama"] = "changed";
  // If the rows shared one supplier object, the change made through row 0 would show in row 1.
  EXPECT_NE((*rows)[1]["supplier"]["nama"], "changed");
  // The order matters. With approvals gone first, the supplier pass still works and the error
  // comes from the second pass; once `suppliers` is dropped as well, the error comes from the
  // first. `pembayarans` is not listed because its absence gives empty lists, not an error.
  for (const char* related : {"nota_approvals", "suppliers"}) {
    ASSERT_TRUE(db::db_execute_helper(store(), fmt::format("DROP TABLE {}", related), {}));
    auto got = db::local_list_read(store(), "notas", "notas", std::nullopt);
    auto want = reference_read(store(), "notas", "notas", std::nullopt);
    auto text = db::local_list_read_text(store(), "notas", "notas", std::nullopt);
    ASSERT_FALSE(want) << related;
    ASSERT_FALSE(got) << related;
    ASSERT_FALSE(text) << related;
    EXPECT_EQ(got.error(), want.error());
    EXPECT_EQ(text.error(), want.error());
  }
}

// A list cached in one batch stores what saving its records one by one stores.
TEST_F(LocalListRead, BatchSavesStoreWhatSingleSavesStore) {
  test::TempDir other_dir;
  auto other = db::Pool::open(db::database_path(other_dir.path()));
  ASSERT_TRUE(other) << other.error();
  ASSERT_TRUE(db::run_bootstrap(**other));
  db::apply_manifest_tables(**other, {table("notas", {"no_nota", "supplier_id", "status", "is_active"})});
  db::apply_manifest_tables(store(), {table("notas", {"no_nota", "supplier_id", "status", "is_active"})});
  ASSERT_TRUE(db::db_execute_helper(store(), "DELETE FROM notas", {}));
  std::vector<Json> records;
  // 200 records draw on 150 ids, so at least 50 draws repeat one, and a later record can meet a
  // row already saved in the same batch.
  for (int n = 0; n < 200; ++n) {
    Json r = {{"id", fmt::format("B{}", roll(150))}, {"noNota", fmt::format("NT-{}", n)}, {"isActive", roll(2) == 0}};
    // The optional keys separate an absent field from an explicit null, and add keys that are not
    // columns of the table. The embedded supplier has an id, S9, that `supplierId` never takes.
    if (roll(3)) r["supplierId"] = fmt::format("S{}", roll(5));
    if (roll(4) == 0) r["_embed"] = {{"supplier", {{"id", "S9"}}}};
    if (roll(5) == 0) r["createdBy"] = nullptr;
    if (roll(6) == 0) r["unknownKey"] = "dropped";
    if (roll(20) == 0) r.erase("id");
    records.push_back(r);
  }
  std::vector<bool> batch_ok, single_ok;
  auto done = db::with_transaction(store(), [&](db::Connection& c) -> Result<void> {
    db::SaveBatch batch(c, "notas");
    // Each outcome is kept instead of stopping at the first failure, so the two ways must also
    // agree on which records they refuse.
    for (const auto& r : records) batch_ok.push_back(bool(batch.save(r)));
    return {};
  });
  ASSERT_TRUE(done) << done.error();
  // The same order as the batch, because with repeated ids the order of saving can decide what a
  // row ends up holding.
  for (const auto& r : records) single_ok.push_back(bool(db::db_save_to_table_internal(**other, "notas", r, true)));
  EXPECT_EQ(batch_ok, single_ok);
  // Reads a whole table in id order and leaves out the two times, which can differ merely because
  // the two databases were written at different moments.
  auto rows_of = [](db::Pool& p) {
    auto rows = db::db_select_helper(p, "SELECT * FROM notas ORDER BY id", {});
    EXPECT_TRUE(rows);
    for (auto& r : *rows) {
      r.erase("created_at");
      r.erase("updated_at");
    }
    return Json(*rows);
  };
  EXPECT_EQ(rows_of(store()), rows_of(**other));
  // Two empty tables would also be equal, so the match above counts only if something was stored.
  EXPECT_FALSE(rows_of(store()).empty());

  // A record that is not an object is refused without undoing the one before it: `k1` is still
  // there after the transaction.
  auto settings = db::with_transaction(store(), [&](db::Connection& c) -> Result<void> {
    db::SaveBatch batch(c, "settings");
    EXPECT_TRUE(batch.save({{"key", "k1"}, {"value", "v"}, {"id", "s1"}}));
    EXPECT_FALSE(batch.save(Json::array()));
    return {};
  });
  ASSERT_TRUE(settings);
  EXPECT_EQ(test::select_ok(store(), "SELECT value FROM settings WHERE key = 'k1'")[0]["value"], "v");
}

// Notas of the same time keep the order they had when the whole table was sorted: the order they
// were written in, on the whole list and on every page.
TEST_F(LocalListRead, RowsOfTheSameTimeKeepTheirOrder) {
  std::vector<std::string> written;
  for (int n = 0; n < 30; ++n) {
    // 17 and 30 have no common factor, so the thirty ids are distinct and out of order: T0, T17,
    // T4 and so on. Sorting ties by id would therefore show. The last five rows have the earlier
    // day and, newest first, still come last, so the expected order is simply `written`.
    written.push_back(fmt::format("T{}", (n * 17) % 30));
    ASSERT_TRUE(db::db_execute_helper(store(), "INSERT INTO notas (id, created_at) VALUES (?, ?)",
                                      {Json(written.back()), Json(n < 25 ? "2026-12-15" : "2026-12-14")}));
  }
  auto ids = [&](const std::string& endpoint) {
    std::vector<std::string> out;
    auto rows = db::local_list_read(store(), "notas", endpoint, std::nullopt);
    EXPECT_TRUE(rows) << rows.error();
    for (auto& r : *rows) out.push_back(r["id"]);
    return out;
  };
  EXPECT_EQ(ids("notas"), written);
  EXPECT_EQ(ids("notas?page=2&limit=10"), std::vector<std::string>(written.begin() + 10, written.begin() + 20));
  // Indexes 20 to 29 take in the change of day at 25, so this page holds rows of both times.
  EXPECT_EQ(ids("notas?page=3&limit=10"), std::vector<std::string>(written.begin() + 20, written.end()));
}

// Values of every storage class, texts that must be escaped, flags stored as numbers and texts,
// and two columns that both read as `supplierId`: the written answer is the dump of the rows.
TEST_F(LocalListRead, TheWrittenAnswerIsTheDumpOfTheRowsForEveryKindOfValue) {
  ASSERT_TRUE(db::db_execute_helper(store(), "ALTER TABLE notas ADD COLUMN total REAL", {}));
  // Now both `supplier_id` and `supplierId` map to one key of the row, and the cases fill either,
  // both or neither.
  ASSERT_TRUE(db::db_execute_helper(store(), "ALTER TABLE notas ADD COLUMN \"supplierId\" TEXT", {}));
  ASSERT_TRUE(
      db::db_execute_helper(store(), "INSERT INTO suppliers (id, nama, created_at) VALUES ('S1', 'A \"B\"', 'x')", {}));
  // The fields are pasted into the INSERT as SQL, so a text brings its own single quotes and
  // `NULL` is the SQL null.
  struct Case {
    const char* no_nota;  // an SQL expression
    const char* total;
    const char* is_active;
    const char* supplier_id;
    const char* supplier_camel;
  };
  // The totals test how numbers are written: negative zero, an exponent form, the largest finite
  // double, and 9007199254740993, which is 2^53 + 1 and cannot be held exactly in a REAL column.
  const Case cases[]{
      {"'plain'", "1250000.0", "1", "'S1'", "NULL"},
      {"'quote \" back \\ slash / tab \t'", "0.1", "0", "NULL", "'S1'"},
      {"char(1, 31, 127, 8, 12, 10, 13)", "-0.0", "2", "'S9'", "NULL"},
      {"'Rp 1.000 — ✓ 中文 😀'", "1e21", "0.5", "'S1'", "'S1'"},
      {"X'C328'", "123456789.125", "'ya'", "X'00'", "NULL"},  // invalid UTF-8, a blob
      {"NULL", "9007199254740993", "-0.0", "NULL", "NULL"},
      {"''", "1.7976931348623157e308", "NULL", "''", "''"},
  };
  // Each row has its own day, 2026-12-10 to 2026-12-16, so the order is fixed. Newest first, page
  // 2 with limit 3 holds W3, W2 and W1.
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& k = cases[n];
    ASSERT_TRUE(db::db_execute_helper(
        store(),
        fmt::format("INSERT INTO notas (id, no_nota, total, is_active, supplier_id, \"supplierId\", created_at) "
                    "VALUES ('W{}', {}, {}, {}, {}, {}, '2026-12-{:02}')",
                    n, k.no_nota, k.total, k.is_active, k.supplier_id, k.supplier_camel, 10 + n),
        {}))
        << k.no_nota;
  }
  for (const char* endpoint : {"notas", "notas?limit=3&page=2", "notas?limit=0"}) {
    auto want = reference_read(store(), "notas", endpoint, std::nullopt);
    ASSERT_TRUE(want) << want.error();
    auto text = db::local_list_read_text(store(), "notas", endpoint, std::nullopt);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, json::to_text(Json(*want))) << endpoint;
  }
  // A table the device reads only online cannot be read here: no empty list stands in for it.
  auto kas = db::local_list_read_text(store(), "kas", "kas", std::nullopt);
  ASSERT_FALSE(kas);
  EXPECT_TRUE(kas.error().is(ErrorKind::Transport));
  // The form that returns rows must refuse the table too, not just the one that writes text.
  EXPECT_FALSE(db::local_list_read(store(), "kas", "kas", std::nullopt));
}

}  // namespace
}  // namespace cvv
