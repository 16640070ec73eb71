// The stand-in's business resources over loopback HTTP, as the client's generic reads and writes
// meet them: the envelope, filters and paging, embeds, the schema manifest and error reports.
#include "application/permissions.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/api/transport.hpp"
#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <tuple>

using namespace cvv;
using json::Json;

namespace {

// Holds one answer. When no HTTP answer arrived, status is -1 and body is the transport's error
// text as a JSON string.
struct ResourceReply {
  int status = 0;
  Json body;
};

class StandinResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new test::Standin();
    ASSERT_FALSE(server_->url().empty()) << "stand-in did not start";
    // token_ is still unset here. The explicit empty token makes send() leave out the
    // Authorization header.
    auto r = send("POST", "/auth/login", Json{{"username", "owner"}, {"password", test::Standin::kPassword}}, "");
    ASSERT_EQ(r.status, 200) << r.body.dump();
    token_ = r.body["data"]["accessToken"].get<std::string>();
    owner_ = r.body["data"]["user"];
  }
  static void TearDownTestSuite() { delete server_; }
  // A null answer from control() counts as failure. The fatal assertion then keeps the test body
  // from running on records left by the previous test.
  void SetUp() override { ASSERT_FALSE(server_->control({{"action", "wipe"}}).is_null()); }

  static ResourceReply send(const std::string& method, const std::string& path, const Json& body = nullptr,
                            std::optional<std::string> token = std::nullopt, test::Standin* server = nullptr) {
    api::HttpRequest r;
    r.method = method;
    r.url = (server ? server : server_)->url() + path;
    // Lists of 10,000 rows from the unoptimised stand-in on two loaded cores: the answer ends it.
    r.timeout = std::chrono::minutes(5);
    std::string bearer = token ? *token : token_;
    if (!bearer.empty()) r.headers.emplace_back("Authorization", "Bearer " + bearer);
    if (!body.is_null()) {
      r.headers.emplace_back("Content-Type", "application/json");
      // A JSON string is sent as its raw characters, without being quoted again, so a test can
      // send text that isn't valid JSON. All other values are serialised.
      r.body = body.is_string() ? body.get<std::string>() : body.dump();
    }
    static auto transport = api::make_curl_transport();
    auto res = transport->send(r);
    // No HTTP status is -1, so a status check fails and prints the transport's message instead of
    // the test stopping here.
    if (!res) return {-1, Json(res.error().message)};
    // The false turns exceptions off: a body that isn't JSON becomes a discarded value instead of
    // throwing.
    return {res->status, Json::parse(res->body, nullptr, false)};
  }
  static ResourceReply get(const std::string& path) { return send("GET", path); }

  // Places records through the control channel rather than the POST routes, so tests can set
  // fields such as createdAt and deletedAt themselves. A failed assertion here returns only from
  // this helper; the calling test carries on, though it is marked as failed.
  static void seed(const std::string& resource, const Json& records) {
    ASSERT_FALSE(server_->control({{"action", "seed"}, {"resource", resource}, {"records", records}}).is_null());
  }

  // Keeps the order of the list, so comparing the result also checks sorting.
  static std::vector<std::string> ids(const Json& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r["id"].get<std::string>());
    return out;
  }

  static test::Standin* server_;
  static std::string token_;
  static Json owner_;
};

test::Standin* StandinResources::server_ = nullptr;
std::string StandinResources::token_;
Json StandinResources::owner_;

// Checks the error envelope. The defaults are chosen to fail: a missing success flag reads as true
// and a missing code as empty. Without a message argument only the status and code are compared,
// which suits validation errors whose wording isn't fixed here.
void expect_error(const ResourceReply& r, int status, const std::string& code, const std::string& message = "") {
  EXPECT_EQ(r.status, status) << r.body.dump();
  EXPECT_EQ(r.body.value("success", true), false);
  EXPECT_EQ(r.body["error"].value("code", ""), code);
  if (!message.empty()) {
    EXPECT_EQ(r.body["error"].value("message", ""), message);
  }
}

// Takes one mill through its whole life: create, read, update, versioned writes, delete, and
// writes after the delete. Each step uses the id or updatedAt left by an earlier one, so the order
// can't be changed freely.
TEST_F(StandinResources, CrudRoundTripKeepsEveryFieldAndAnswersInTheEnvelope) {
  // _embed and createdAt are sent on purpose: the first must not be stored, and the second must
  // give way to the server's own time.
  auto created = send("POST", "/mills",
                      {{"kode", "PKS-01"},
                       {"nama", "PKS Satu"},
                       {"isActive", true},
                       {"luasKebun", 12.5},
                       {"_embed", {{"pt", 1}}},
                       {"createdAt", "1999"}});
  ASSERT_EQ(created.status, 201) << created.body.dump();
  EXPECT_TRUE(created.body["success"].get<bool>());
  Json mill = created.body["data"];
  const std::string id = mill["id"];
  // The text form of a UUID is 36 characters in groups of 8-4-4-4-12. Index 14 (8 + 1 + 4 + 1)
  // opens the third group and holds the version, here 4.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');
  EXPECT_EQ(mill["luasKebun"], 12.5);
  EXPECT_NE(mill["createdAt"], "1999");
  EXPECT_TRUE(mill["createdAt"].get<std::string>().ends_with("Z"));
  EXPECT_EQ(mill["createdBy"], owner_["id"]);
  EXPECT_EQ(mill["createdByNama"], "Pemilik Usaha");
  EXPECT_EQ(mill["updatedByNama"], "Pemilik Usaha");
  EXPECT_FALSE(mill.contains("_embed"));

  auto read = get("/mills/" + id);
  ASSERT_EQ(read.status, 200);
  // Compares the whole record, so the answer to a create must be exactly what a later read
  // returns.
  EXPECT_EQ(read.body["data"], mill);

  expect_error(send("POST", "/mills", {{"id", id}, {"nama", "lagi"}}), 409, "CONFLICT", "Data sudah ada");

  // The update is partial: kode isn't sent and must survive. The id and createdBy in the body must
  // be ignored, since the path names the record and its creator doesn't change.
  auto put = send("PUT", "/mills/" + id, {{"nama", "PKS Satu Baru"}, {"id", "other"}, {"createdBy", "x"}});
  ASSERT_EQ(put.status, 200) << put.body.dump();
  EXPECT_EQ(put.body["data"]["id"], id);
  EXPECT_EQ(put.body["data"]["nama"], "PKS Satu Baru");
  EXPECT_EQ(put.body["data"]["kode"], "PKS-01");
  EXPECT_EQ(put.body["data"]["createdAt"], mill["createdAt"]);
  EXPECT_EQ(put.body["data"]["createdBy"], owner_["id"]);
  // The times are compared as text, which follows time order because both have the same layout
  // with the largest unit first.
  EXPECT_GE(put.body["data"]["updatedAt"].get<std::string>(), mill["updatedAt"].get<std::string>());

  // A write names the version it was made from: an older one is refused, the current one taken,
  // and the name is not kept in the record.
  const std::string seen = put.body["data"]["updatedAt"];
  // Both writes carry the updatedAt from the creation, which the PUT above has replaced. PUT gives
  // the version in its body; DELETE has no body and gives it in the query.
  for (const auto& [method, path, body] :
       {std::tuple<std::string, std::string, Json>{"PUT", "/mills/" + id,
                                                   Json{{"nama", "lama"}, {"baseUpdatedAt", mill["updatedAt"]}}},
        {"DELETE", "/mills/" + id + "?baseUpdatedAt=" + mill["updatedAt"].get<std::string>(), nullptr}})
    expect_error(send(method, path, body), 409, "CONFLICT", "Server has a newer version");
  // The refused PUT would have set the name to "lama", so the old value shows that a conflict
  // changes nothing.
  EXPECT_EQ(get("/mills/" + id).body["data"]["nama"], "PKS Satu Baru");
  auto current = send("PUT", "/mills/" + id, {{"nama", "PKS Satu Lagi"}, {"baseUpdatedAt", seen}});
  ASSERT_EQ(current.status, 200) << current.body.dump();
  // Checked in the answer and again in a fresh read, because the field could be stripped from one
  // and still be stored.
  EXPECT_FALSE(current.body["data"].contains("baseUpdatedAt"));
  EXPECT_FALSE(get("/mills/" + id).body["data"].contains("baseUpdatedAt"));

  auto del = send("DELETE", "/mills/" + id + "?baseUpdatedAt=" + current.body["data"]["updatedAt"].get<std::string>());
  ASSERT_EQ(del.status, 200) << del.body.dump();
  EXPECT_EQ(del.body["data"], (Json{{"id", id}}));
  // A read of a deleted record gets 404, as if it had never existed. The writes below get 410,
  // which tells a client that the id is used up.
  expect_error(send("GET", "/mills/" + id), 404, "NOT_FOUND", "Data tidak ditemukan");
  // A deleted record stays deleted: no change, no second delete, no creation under its id.
  for (const auto& [method, path, body] :
       {std::tuple<std::string, std::string, Json>{"PUT", "/mills/" + id, Json{{"nama", "x"}}},
        {"DELETE", "/mills/" + id, nullptr},
        {"POST", "/mills", Json{{"id", id}}}})
    expect_error(send(method, path, body), 410, "GONE", "Record deleted");
  EXPECT_TRUE(get("/mills").body["data"].empty());

  // An id with reserved characters travels as one segment.
  ASSERT_EQ(send("POST", "/kas/kategori-alokasi-modal", {{"id", "k/b ?c"}, {"kode", "K5"}}).status, 201);
  // %2F, %20 and %3F stand for the slash, space and question mark of the id "k/b ?c". The path
  // must be split into segments before it is decoded, or the slash would cut the id in two.
  auto odd = get("/kas/kategori-alokasi-modal/k%2Fb%20%3Fc");
  ASSERT_EQ(odd.status, 200) << odd.body.dump();
  EXPECT_EQ(odd.body["data"]["kode"], "K5");
  // The message separates two kinds of 404. "Data tidak ditemukan" means the route matched with
  // the encoded text as one id; a path with a real extra segment, as in /mills/a/b below, gets
  // "Endpoint tidak ditemukan".
  expect_error(get("/kas/a%2Fb%20%3Fc"), 404, "NOT_FOUND", "Data tidak ditemukan");

  // The first two are valid JSON but not objects, and the third isn't JSON at all. send() passes
  // each on unquoted.
  for (const char* bad : {"[1]", "\"teks\"", "{bukan json"})
    expect_error(send("POST", "/reflas", Json(bad)), 400, "VALIDATION_ERROR");
  expect_error(get("/mills/a/b"), 404, "NOT_FOUND", "Endpoint tidak ditemukan");
}

TEST_F(StandinResources, ListFiltersCompareAsTextSearchSortAndPage) {
  // r3 has no status and no isRekonsiliasi, to show how missing fields filter and sort. r4 is
  // marked deleted and must appear in no result. createdAt rises from r1 to r4, so the default
  // order, newest first, is r3, r2, r1.
  seed("reflas", Json::array({
                     {{"id", "r1"},
                      {"noReflas", "RF-001"},
                      {"status", "belum_dinota"},
                      {"isRekonsiliasi", false},
                      {"bruto", 1200},
                      {"supir", "Ahmad"},
                      {"createdAt", "2025-01-01T00:00:01.000Z"}},
                     {{"id", "r2"},
                      {"noReflas", "RF-002"},
                      {"status", "dalam_nota"},
                      {"isRekonsiliasi", true},
                      {"bruto", 2500},
                      {"supir", "Budi Ahmadi"},
                      {"createdAt", "2025-01-01T00:00:02.000Z"}},
                     {{"id", "r3"},
                      {"noReflas", "RF-003"},
                      {"bruto", 1200.5},
                      {"supir", "Candra"},
                      {"createdAt", "2025-01-01T00:00:03.000Z"}},
                     {{"id", "r4"},
                      {"noReflas", "RF-004"},
                      {"status", "dalam_nota"},
                      {"supir", "Ahmad"},
                      {"createdAt", "2025-01-01T00:00:04.000Z"},
                      {"deletedAt", "2025-01-02T00:00:00.000Z"}},
                 }));
  // Each query is paired with the ids it must return, in order. Filters compare text: true matches
  // "true" but not "1", and an empty status matches nothing, not even r3, which has none. Search
  // ignores case and finds parts of words. %20 is decoded to a space but a plus sign stays a plus.
  // sortBy alone sorts upwards, and a missing status comes last. With a limit but no page, the
  // first page is returned.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {"r3", "r2", "r1"}},
      {"?status=belum_dinota", {"r1"}},
      {"?isRekonsiliasi=true", {"r2"}},
      {"?isRekonsiliasi=1", {}},
      {"?bruto=1200", {"r1"}},
      {"?bruto=1200.5", {"r3"}},
      {"?status=dalam_nota&isRekonsiliasi=true", {"r2"}},
      {"?status=", {}},
      {"?search=AHMAD", {"r2", "r1"}},
      {"?search=budi%20ahm", {"r2"}},
      {"?supir=Budi%20Ahmadi", {"r2"}},
      {"?supir=Budi+Ahmadi", {}},
      {"?sortBy=bruto", {"r1", "r3", "r2"}},
      {"?sortBy=bruto&sortOrder=desc", {"r2", "r3", "r1"}},
      {"?sortBy=status&sortOrder=asc", {"r1", "r2", "r3"}},
      {"?sortOrder=asc", {"r1", "r2", "r3"}},
      {"?page=2&limit=2", {"r1"}},
      {"?limit=2&search=a", {"r3", "r2"}},
  };
  for (const auto& [query, expected] : cases) {
    auto r = get("/reflas" + query);
    ASSERT_EQ(r.status, 200) << query << " " << r.body.dump();
    EXPECT_EQ(ids(r.body["data"]), expected) << query;
  }
  auto paged = get("/reflas?page=2&limit=2");
  // Three live records at two per page make two pages, the second holding one record. The deleted
  // r4 isn't counted in total.
  EXPECT_EQ(paged.body["meta"], (Json{{"page", 2}, {"limit", 2}, {"total", 3}, {"totalPages", 2}}));
  // Without paging parameters the whole list comes back, and meta is left out rather than filled
  // with defaults.
  EXPECT_FALSE(get("/reflas").body.contains("meta"));
  for (const char* bad : {"?limit=abc", "?page=-1&limit=2", "?sortOrder=naik"})
    expect_error(get(std::string("/reflas") + bad), 400, "VALIDATION_ERROR");
}

// Follows one supplier's incentive list through creation, replacement, single changes and an
// unrelated update, then checks the supplier shown inside a nota. Each expected set builds on the
// write before it.
TEST_F(StandinResources, SuppliersCarryTheirIncentivesAndNotasTheirSupplier) {
  auto created =
      send("POST", "/suppliers",
           {{"nama", "Pak Darto"},
            {"supplierDefaultInsentif",
             {{{"id", ""}, {"millId", "m1"}, {"insentifTipe", "tbs"}, {"defaultInsentifHarga", 20}},
              {{"id", "inc-2"}, {"millId", "m1"}, {"insentifTipe", "brondolan"}, {"defaultInsentifHarga", 10}}}}});
  ASSERT_EQ(created.status, 201) << created.body.dump();
  const std::string sid = created.body["data"]["id"];
  // The list is written as a top-level field but read back under _embed, so the written name must
  // not appear in the record.
  EXPECT_FALSE(created.body["data"].contains("supplierDefaultInsentif"));
  // Reads the supplier again and returns its incentive ids. An id of 36 characters was generated
  // by the server and can't be known beforehand, so it is reported as "new". Every row must also
  // carry the supplier's id and the owner as creator, which the requests never send.
  auto incentives = [&] {
    auto r = get("/suppliers/" + sid);
    std::set<std::string> out;
    for (const auto& i : r.body["data"]["_embed"]["supplierDefaultInsentif"]) {
      EXPECT_EQ(i["supplierId"], sid);
      EXPECT_EQ(i["createdBy"], owner_["id"]);
      const std::string iid = i["id"];
      out.insert(iid.size() == 36 ? "new" : iid);
    }
    return out;
  };
  // The set below would merge two generated ids into one "new", so the number of rows is checked
  // separately.
  EXPECT_EQ(created.body["data"]["_embed"]["supplierDefaultInsentif"].size(), 2u);
  EXPECT_EQ(incentives(), (std::set<std::string>{"new", "inc-2"}));

  // A whole list replaces; a list of changes (with actions) keeps what it leaves out.
  auto replaced = send("PUT", "/suppliers/" + sid,
                       {{"supplierDefaultInsentif", {{{"id", "inc-3"}, {"millId", "m2"}, {"insentifTipe", "tbs"}}}}});
  ASSERT_EQ(replaced.status, 200) << replaced.body.dump();
  // The replacing list had no actions and named only inc-3, so both original rows are gone.
  EXPECT_EQ(incentives(), (std::set<std::string>{"inc-3"}));
  send("PUT", "/suppliers/" + sid,
       {{"supplierDefaultInsentif", {{{"id", "inc-4"}, {"millId", "m3"}, {"action", "create"}}}}});
  EXPECT_EQ(incentives(), (std::set<std::string>{"inc-3", "inc-4"}));
  // A delete action needs only the row's id; inc-4 isn't mentioned and stays.
  send("PUT", "/suppliers/" + sid, {{"supplierDefaultInsentif", {{{"id", "inc-3"}, {"action", "delete"}}}}});
  EXPECT_EQ(incentives(), (std::set<std::string>{"inc-4"}));
  // An empty list under _embed isn't an instruction to clear. A client can send back a record with
  // its embeds and lose no incentives.
  send("PUT", "/suppliers/" + sid,
       {{"nama", "Pak Darto S."}, {"_embed", {{"supplierDefaultInsentif", Json::array()}}}});
  EXPECT_EQ(incentives(), (std::set<std::string>{"inc-4"}));
  expect_error(send("PUT", "/suppliers/" + sid, {{"supplierDefaultInsentif", "x"}}), 400, "VALIDATION_ERROR");

  auto listed = get("/suppliers");
  ASSERT_EQ(listed.body["data"].size(), 1u);
  EXPECT_EQ(listed.body["data"][0]["nama"], "Pak Darto S.");
  EXPECT_EQ(listed.body["data"][0]["_embed"]["supplierDefaultInsentif"].size(), 1u);

  // A nota names its supplier (notas are made by the server's own nota routes).
  seed("notas", Json::array({{{"id", "n1"}, {"supplierId", sid}, {"createdAt", "2025-01-01T00:00:00.000Z"}},
                             {{"id", "n2"}, {"supplierId", "tidak-ada"}, {"createdAt", "2025-01-02T00:00:00.000Z"}}}));
  auto nota = get("/notas/n1").body["data"];
  EXPECT_EQ(nota["supplier"]["id"], sid);
  EXPECT_EQ(nota["supplier"]["nama"], "Pak Darto S.");
  auto notas = get("/notas").body["data"];
  // n2 is newer, so it comes first; the index checks below depend on this order.
  ASSERT_EQ(ids(notas), (std::vector<std::string>{"n2", "n1"}));
  // n2 points at a supplier that doesn't exist. The field is then absent, not null, and the nota
  // is still listed.
  EXPECT_FALSE(notas[0].contains("supplier"));
  EXPECT_EQ(notas[1]["supplier"]["id"], sid);
}

// Some paths name records that don't exist and the bodies are empty objects, yet every answer must
// be 401. The token is therefore checked before the record is looked up or the body validated.
TEST_F(StandinResources, EveryBusinessRouteWantsAValidAccessToken) {
  for (const auto& [method, path] :
       std::vector<std::pair<std::string, std::string>>{{"GET", "/mills"},
                                                        {"GET", "/kas"},
                                                        {"POST", "/suppliers"},
                                                        {"PUT", "/notas/x"},
                                                        {"DELETE", "/reflas/x"},
                                                        {"GET", "/sync/schema"},
                                                        {"POST", "/errors"},
                                                        {"GET", "/kas/transaksi-history/x"}}) {
    // The empty token sends no Authorization header; the other sends a header with a malformed
    // token. Both must give the same answer.
    for (const std::string token : {"", "bukan.token.sah"})
      expect_error(send(method, path, method == "GET" || method == "DELETE" ? Json() : Json::object(), token), 401,
                   "UNAUTHORIZED", "Token tidak valid atau kedaluwarsa");
  }
  // The same paths answer 200 with the owner's token, which shows that the refusals above came
  // from the token and not from the route.
  EXPECT_EQ(get("/mills").status, 200);
  EXPECT_EQ(get("/kas").status, 200);
}

// One right per resource, whichever path reaches it: a price written through the plain path
// needs the same right as through the master-data path, and a mill's tax rate the TBS price's.
TEST_F(StandinResources, APriceNeedsItsRightOnEveryDoor) {
  // This account can log in but holds none of the rights needed below, so the answer is 403, not
  // the 401 of a missing token.
  auto in = send("POST", "/auth/login", Json{{"username", "staff"}, {"password", test::Standin::kPassword}}, "");
  ASSERT_EQ(in.status, 200) << in.body.dump();
  const std::string staff = in.body["data"]["accessToken"].get<std::string>();
  const Json price{{"millId", "m1"}, {"tanggal", "2026-01-05"}, {"harga", 2500}};
  const Json rate{{"millId", "m1"}, {"tanggal", "2026-01-05"}, {"ppn", 11}};
  for (const auto& [path, body] : std::vector<std::pair<std::string, Json>>{{"/harga-tbs", price},
                                                                            {"/masters/harga-tbs", price},
                                                                            {"/harga-brondolan", price},
                                                                            {"/harga-berat-mentah", price},
                                                                            {"/mill-pajak-rates", rate}}) {
    const auto r = send("POST", path, body, staff);
    EXPECT_EQ(r.status, 403) << path << " " << r.body.dump();
  }
  // Read with the owner's token: a refused write must leave no row behind.
  EXPECT_TRUE(get("/harga-tbs").body["data"].empty());
  EXPECT_TRUE(get("/mill-pajak-rates").body["data"].empty());
}

TEST_F(StandinResources, EveryRightTheClientChecksCanBeGranted) {
  std::set<std::string> catalogue;
  // The large limit is meant to fetch the catalogue in one page; a slug left on a later page would
  // be reported as missing.
  const auto listed = get("/permissions?limit=1000");
  for (const auto& p : listed.body["data"]) catalogue.insert(p.value("slug", ""));
  std::vector<std::string_view> checked{application::permissions::kUserManage};
  // An empty entry means the table names no right for that action, so there is nothing to look up.
  for (const auto& t : application::permissions::kTableRights)
    for (auto r : {t.create, t.update, t.remove})
      if (!r.empty()) checked.push_back(r);
  for (auto key : checked) EXPECT_TRUE(catalogue.contains(std::string(key))) << key;
}

// Checks the manifest by itself first, then feeds it to the client's own table builder and
// compares the resulting SQLite tables with it.
TEST_F(StandinResources, SchemaManifestBuildsTheClientsTables) {
  auto r = get("/sync/schema");
  ASSERT_EQ(r.status, 200) << r.body.dump();
  const Json tables = r.body["data"]["tables"];
  const std::set<std::string> expected{"perusahaan",
                                       "jenis_potongans",
                                       "mills",
                                       "suppliers",
                                       "supplier_default_insentif",
                                       "supplier_bank_accounts",
                                       "bank_accounts",
                                       "notas",
                                       "nota_approvals",
                                       "nota_items",
                                       "potongans",
                                       "pembayarans",
                                       "kredits",
                                       "pelunasan_kredits",
                                       "reflas",
                                       "harga_tbs",
                                       "harga_brondolan",
                                       "harga_berat_mentah",
                                       "mill_pajak_rates",
                                       "kategori_transaksis",
                                       "transaksi_history",
                                       "kategori_alokasi_modal",
                                       "modal",
                                       "buku_kas",
                                       "transaksi_kas",
                                       "berita_acaras",
                                       "berita_acara_items",
                                       "invoices",
                                       "pembayaran_mill_manual",
                                       "faktur_pajaks",
                                       "users",
                                       "roles",
                                       "permissions",
                                       "role_permissions"};
  std::set<std::string> names;
  for (const auto& t : tables) {
    const std::string name = t["table"];
    names.insert(name);
    std::set<std::string> cols;
    for (const auto& c : t["columns"]) {
      // insert() reports false for a name already in the set, so a column listed twice in one
      // table fails here.
      EXPECT_TRUE(cols.insert(c["name"].get<std::string>()).second) << name << "." << c["name"];
      EXPECT_TRUE(c["type"].is_string()) << c.dump();
      // Holds in both directions: id must be the primary key and no other column may be one.
      EXPECT_EQ(c["primaryKey"].get<bool>(), c["name"] == "id") << name << "." << c["name"];
      if (c["name"] == "id") {
        EXPECT_EQ(c["type"], "TEXT");
      }
    }
    for (const char* audit : {"id", "created_by", "created_by_nama", "updated_by", "updated_by_nama", "created_at",
                              "updated_at", "deleted_at", "is_synced", "last_fetched_at"})
      EXPECT_TRUE(cols.count(audit)) << name << " lacks " << audit;
  }
  // An exact match, so a table added to the manifest fails here as well as one that went missing.
  // The list above must change together with the manifest.
  EXPECT_EQ(names, expected);

  // The client's own schema step takes every table and column.
  test::TempDir dir;
  // Locals are destroyed in reverse order, so the pool declared next is released before the host
  // and the directory that holds its database file.
  test::TestHost host(dir.path());
  auto pool = db::Pool::open(db::database_path(dir.path()));
  ASSERT_TRUE(pool) << pool.error();
  db::apply_manifest_tables(**pool, std::vector<Json>(tables.begin(), tables.end()));
  for (const auto& t : tables)
    EXPECT_EQ(db::get_local_columns(**pool, t["table"].get<std::string>()).size(), t["columns"].size()) << t["table"];
  // A fixed number catches a column lost from the manifest itself, which the comparison above
  // can't see because both sides would shrink together.
  EXPECT_EQ(db::get_local_columns(**pool, "notas").size(), 26u);
  EXPECT_EQ(db::get_local_columns(**pool, "reflas").count("harga_berat_mentah"), 1u);
  // Each column is declared locally as the server declares it, so numbers and booleans keep
  // their storage class.
  std::set<std::string> kinds;
  for (const auto& t : tables)
    for (const auto& c : t["columns"]) {
      auto declared =
          db::db_select_helper(**pool, "SELECT type FROM pragma_table_info(?) WHERE name = ?", {t["table"], c["name"]});
      ASSERT_TRUE(declared && declared->size() == 1u) << t["table"] << "." << c["name"];
      EXPECT_EQ((*declared)[0]["type"], c["type"]) << t["table"] << "." << c["name"];
      kinds.insert(c["type"].get<std::string>());
    }
  // Pins the full set of declared types. A new type in the manifest fails here until it is added
  // on purpose.
  EXPECT_EQ(kinds, (std::set<std::string>{"BOOLEAN", "DATE", "DECIMAL(15,2)", "DECIMAL(5,2)", "INT8", "INTEGER", "TEXT",
                                          "TIMESTAMP"}));
}

// Unlike the business records, a report keeps the createdBy and createdByNama sent in its body.
// When they are missing, the user of the token is filled in, as the second report shows.
TEST_F(StandinResources, ErrorReportsAreStoredAndListedNewestFirst) {
  auto first =
      send("POST", "/errors", {{"errorData", "{\"msg\":\"boom\"}"}, {"createdBy", "u-1"}, {"createdByNama", "Ani"}});
  ASSERT_EQ(first.status, 201) << first.body.dump();
  // errorData is stored as the text it was sent as, even when that text is itself JSON.
  EXPECT_EQ(first.body["data"]["errorData"], "{\"msg\":\"boom\"}");
  EXPECT_EQ(first.body["data"]["createdBy"], "u-1");
  EXPECT_EQ(first.body["data"]["createdByNama"], "Ani");
  EXPECT_EQ(first.body["data"]["id"].get<std::string>().size(), 36u);
  // An empty string is accepted; only a missing or non-string errorData is refused below.
  auto second = send("POST", "/errors", {{"errorData", ""}});
  ASSERT_EQ(second.status, 201);
  EXPECT_EQ(second.body["data"]["createdBy"], owner_["id"]);
  EXPECT_EQ(second.body["data"]["createdByNama"], "Pemilik Usaha");
  for (const Json& bad : {Json::object(), Json{{"errorData", 5}}})
    expect_error(send("POST", "/errors", bad), 400, "VALIDATION_ERROR");

  auto listed = get("/errors");
  ASSERT_EQ(listed.status, 200);
  ASSERT_EQ(listed.body["data"].size(), 2u);
  EXPECT_EQ(listed.body["data"][0], second.body["data"]);
  EXPECT_EQ(listed.body["data"][1], first.body["data"]);
  // A wipe must clear the reports too, or they would leak into the next test's list.
  ASSERT_FALSE(server_->control({{"action", "wipe"}}).is_null());
  EXPECT_TRUE(get("/errors").body["data"].empty());
}

// Their time, beside 100 rows: bench/standin_bench.cpp.
TEST_F(StandinResources, TenThousandSeededRecordsAreListedWholeAndByPage) {
  Json records = Json::array();
  // Odd numbers go to m1 and even ones to m2, 5,000 each. The price repeats every 50 rows, from
  // 3100 to 3149, so each price occurs 200 times, and m1 has only the odd ones.
  for (int i = 0; i < 10000; ++i)
    records.push_back({{"id", "h-" + std::to_string(i)},
                       {"millId", i % 2 ? "m1" : "m2"},
                       {"tanggal", "2025-01-31"},
                       {"hargaKontrak", 3100 + i % 50},
                       {"hargaKeSupplier", 2900},
                       {"keterangan", "harga harian"}});
  seed("harga-tbs", records);
  auto all = get("/harga-tbs");
  auto page = get("/harga-tbs?millId=m1&page=3&limit=100&sortBy=hargaKontrak&sortOrder=desc");
  ASSERT_EQ(all.status, 200);
  EXPECT_EQ(all.body["data"].size(), 10000u);
  // The records carry no createdAt, yet the last one seeded must come first.
  EXPECT_EQ(all.body["data"][0]["id"], "h-9999");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.body["data"].size(), 100u);
  EXPECT_EQ(page.body["meta"]["total"], 5000);
  // Page 3 at 100 per page starts at row 201. Sorted downwards, m1's first 200 rows cost 3149, and
  // the next price it has is 3147.
  EXPECT_EQ(page.body["data"][0]["hargaKontrak"], 3147);  // 200 rows per price
}

TEST_F(StandinResources, DemoSeedsASmallBusiness) {
  test::Standin demo;
  ASSERT_FALSE(demo.url().empty());
  auto login =
      send("POST", "/auth/login", Json{{"username", "admin"}, {"password", test::Standin::kPassword}}, "", &demo);
  ASSERT_EQ(login.status, 200);
  const std::string token = login.body["data"]["accessToken"];
  auto list = [&](const std::string& path) { return send("GET", path, nullptr, token, &demo).body["data"]; };
  auto pts = list("/perusahaan"), mills = list("/mills"), suppliers = list("/suppliers"), prices = list("/harga-tbs");
  ASSERT_EQ(pts.size(), 2u);
  ASSERT_EQ(mills.size(), 3u);
  ASSERT_EQ(suppliers.size(), 4u);
  // Kept in a variable because begin() and end() must come from the same vector; two calls to
  // ids() would give iterators into two different ones.
  const auto pt_list = ids(pts);
  std::set<std::string> pt_ids(pt_list.begin(), pt_list.end()), mill_ids, priced;
  for (const auto& m : mills) {
    EXPECT_TRUE(pt_ids.count(m["ptId"].get<std::string>())) << m.dump();
    mill_ids.insert(m["id"].get<std::string>());
  }
  int with_incentives = 0;
  // Adding a bool counts 1 for each supplier whose list isn't empty.
  for (const auto& s : suppliers) with_incentives += !s["_embed"]["supplierDefaultInsentif"].empty();
  EXPECT_EQ(with_incentives, 1);
  // Today is taken in the local time zone, so the demo's price dates have to follow local time as
  // well. The text needs 10 characters and a terminator, which fits the 16 bytes.
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char today[16];
  std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
  for (const auto& p : list("/harga-tbs/current")) {
    EXPECT_EQ(p["tanggal"], today);
    priced.insert(p["millId"].get<std::string>());
  }
  // Equal sets mean that every mill has a price for today and that no price names an unknown mill.
  EXPECT_EQ(priced, mill_ids);
  // A history of months per mill, newest day first.
  EXPECT_GE(prices.size(), 3u * 90);
  EXPECT_EQ(prices[0]["tanggal"], today);
  int with_accounts = 0;
  // bankAccounts sits directly on the supplier, not under _embed as the incentives do. The
  // expected 4 is every supplier in the demo.
  for (const auto& s : suppliers) with_accounts += !s["bankAccounts"].empty();
  EXPECT_EQ(with_accounts, 4);
}

}  // namespace
