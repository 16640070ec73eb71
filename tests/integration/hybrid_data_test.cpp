// Server-first reads and saves against the stand-in server over loopback, with the local copy in
// a real SQLite file whose business tables come from the server's schema manifest.
#include "helpers/error_of.hpp"
#include "helpers/local_db.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/token_manager/db_session_store.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "interface/commands/error_log.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cvv;
using json::Json;
namespace tokens = token_manager;

namespace {

class HybridData : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(db::local_table_columns(store(), "mills").empty());
    // Signing in has already made requests; the reset sets the counts to zero, so that a test can
    // name exact numbers.
    ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
  }
  // The store the application opened in this window's data directory.
  db::Pool& store() { return svc_.store(); }
  ServerLink server() { return svc_.server(); }
  // The monitor probes the server as it is now.
  void fresh_network() { (void)svc_.network().check_and_update(); }
  void go_offline() {
    // The flag alone leaves the network service with its last answer, which is still online; the
    // probe makes the change known at once.
    transport_->down_ = true;
    fresh_network();
  }
  void go_online() {
    transport_->down_ = false;
    fresh_network();
  }

  db::Rows local(const std::string& sql, db::Params params = {}) {
    return test::select_ok(store(), sql, std::move(params));
  }
  std::vector<std::string> local_ids(const std::string& table) {
    std::vector<std::string> ids;
    for (auto& r : local("SELECT id FROM " + table + " ORDER BY id")) ids.push_back(r["id"]);
    return ids;
  }
  // A row written locally as a cached server row (no queue row).
  void cache(const std::string& table, Json record) {
    auto r = db::db_save_to_table_internal(store(), table, std::move(record), true);
    ASSERT_TRUE(r) << r.error();
  }
  long queued(const std::string& table) {
    return local("SELECT COUNT(*) AS n FROM sync_queue WHERE table_name = ?", {Json(table)})[0]["n"];
  }
  bool logged(std::string_view part) { return logs_.contains(part); }
  std::optional<Json> server_record(const std::string& path) {
    auto r = svc_.api().get(path);
    if (!r || !r->data) return std::nullopt;
    return *r->data;
  }

  // kode follows from the id, M1 giving K-M1, and the filter tests rely on that form.
  static Json mill(const std::string& id, const std::string& nama, bool active = true) {
    return {{"id", id}, {"kode", "K-" + id}, {"nama", nama}, {"isActive", active}};
  }
};

TEST_F(HybridData, WholeListReadReplacesTheLocalCopyButKeepsWaitingChanges) {
  seed("mills", Json::array({mill("M1", "PKS Sungai Air"), mill("M2", "PKS Bukit")}));
  // OLD stands only in the local copy and has no queued change, while NEW below has one. That
  // difference decides which of the two survives the read.
  cache("mills", mill("OLD", "Sudah dihapus di server"));
  go_offline();
  ASSERT_TRUE(db::hybrid_save(store(), server(), "mills", "mills", mill("NEW", "Dibuat offline")));
  go_online();

  // Neither a query nor a filter is given, so the answer is the complete list, and a local row
  // missing from it can be taken as deleted.
  auto rows = db::api_first_get(store(), server(), "mills", "mills", std::nullopt);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_TRUE((*rows)[0].contains("createdAt"));  // the server's form, answered as it came
  EXPECT_EQ((*rows)[0]["isActive"], true);
  EXPECT_EQ(local_ids("mills"), (std::vector<std::string>{"M1", "M2", "NEW"}));
  EXPECT_EQ(local("SELECT is_active FROM mills WHERE id = 'M1'")[0]["is_active"], 1);
  EXPECT_EQ(queued("mills"), 1);
  EXPECT_TRUE(logged("[API-FIRST-GET] ✅ API success: 2 records from /mills"));
}

// A page or a filtered list says nothing about the records it leaves out, so OLD must stay
// although neither answer holds it.
TEST_F(HybridData, PagedOrFilteredReadsOnlyAddToTheLocalCopy) {
  seed("mills", Json::array({mill("M1", "A"), mill("M2", "B", false)}));
  cache("mills", mill("OLD", "Lama"));
  auto page = db::api_first_get(store(), server(), "mills", "mills?page=1&limit=1", std::nullopt);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->size(), 1u);
  auto filtered = db::api_first_get(store(), server(), "mills", "mills", Json{{"isActive", false}});
  ASSERT_TRUE(filtered) << filtered.error();
  ASSERT_EQ(filtered->size(), 1u);
  EXPECT_EQ((*filtered)[0]["id"], "M2");
  auto ids = local_ids("mills");
  EXPECT_TRUE(std::find(ids.begin(), ids.end(), "OLD") != ids.end());
  EXPECT_TRUE(std::find(ids.begin(), ids.end(), "M2") != ids.end());
}

TEST_F(HybridData, OfflineReadPagesAndTypesFiltersLocally) {
  for (int i = 1; i <= 5; ++i) cache("mills", mill("M" + std::to_string(i), "Mill " + std::to_string(i), i != 3));
  cache("mills", {{"id", "SP"}, {"nama", "Dengan spasi"}, {"kode", "A B"}, {"isActive", true}});
  go_offline();
  server_->control({{"action", "reset"}});

  // search is not applied locally: no name contains an x, and still two rows come back.
  auto active =
      db::api_first_get(store(), server(), "mills", "mills?isActive=true&search=x&page=2&limit=2", std::nullopt);
  ASSERT_TRUE(active) << active.error();
  EXPECT_EQ(active->size(), 2u);  // 5 active rows, newest first: page 2 holds the 3rd and 4th
  for (auto& r : *active) EXPECT_EQ(r["isActive"], true);
  // %20 must be decoded before it is compared, as the stored kode has a plain blank.
  auto spaced = db::api_first_get(store(), server(), "mills", "mills?kode=A%20B", std::nullopt);
  ASSERT_TRUE(spaced) << spaced.error();
  ASSERT_EQ(spaced->size(), 1u);
  EXPECT_EQ((*spaced)[0]["id"], "SP");
  // The separate filter replaces the one of the same name in the query, so M2 is found and not M1.
  // A null value sets no condition; taken literally, it would exclude M2, which has a name.
  auto overridden =
      db::api_first_get(store(), server(), "mills", "mills?kode=K-M1", Json{{"kode", "K-M2"}, {"nama", nullptr}});
  ASSERT_TRUE(overridden) << overridden.error();
  ASSERT_EQ(overridden->size(), 1u);
  EXPECT_EQ((*overridden)[0]["id"], "M2");
  // limit=0 gives no rows, while a page without a limit has no size to skip by and gives all six.
  EXPECT_EQ(db::api_first_get(store(), server(), "mills", "mills?limit=0", std::nullopt)->size(), 0u);
  EXPECT_EQ(db::api_first_get(store(), server(), "mills", "mills?page=3", std::nullopt)->size(), 6u);
  EXPECT_EQ(db::api_first_get(store(), server(), "kas", "kas", std::nullopt).error().text,
            "Kas data requires online connection. Please check your internet connection.");
  EXPECT_EQ(server_->count("/mills"), 0);
}

TEST_F(HybridData, PriceRowsOfflineCarryTheirMill) {
  cache("mills", mill("M1", "PKS Satu"));
  // M2 has no kode and H3 has no mill, and the two must not look alike: for H2 millKode is there
  // and null, for H3 millNama is missing altogether.
  cache("mills", {{"id", "M2"}, {"nama", "PKS Dua"}, {"kode", nullptr}});
  cache("harga_tbs", {{"id", "H1"}, {"millId", "M1"}, {"tanggal", "2026-12-15"}});
  cache("harga_tbs", {{"id", "H2"}, {"millId", "M2"}, {"tanggal", "2026-12-15"}});
  cache("harga_tbs", {{"id", "H3"}, {"millId", nullptr}, {"tanggal", "2026-12-15"}});
  go_offline();
  auto rows = db::api_first_get(store(), server(), "harga_tbs", "harga-tbs", std::nullopt);
  ASSERT_TRUE(rows) << rows.error();
  std::map<std::string, Json> by_id;
  for (auto& r : *rows) by_id[r["id"]] = r;
  EXPECT_EQ(by_id["H1"]["millNama"], "PKS Satu");
  EXPECT_EQ(by_id["H1"]["millKode"], "K-M1");
  EXPECT_EQ(by_id["H2"]["millNama"], "PKS Dua");
  EXPECT_TRUE(by_id["H2"]["millKode"].is_null());
  EXPECT_FALSE(by_id["H3"].contains("millNama"));
}

TEST_F(HybridData, FailedRequestsFallBackExceptAnExpiredSession) {
  cache("mills", mill("L1", "Lokal"));
  // A status of 500 is treated like a lost server: the local row is answered, and the reason goes
  // to the log, not to the caller.
  server_->control({{"action", "fail_next"}, {"path", "/mills"}, {"status", 500}});
  auto down = db::api_first_get(store(), server(), "mills", "mills", std::nullopt);
  ASSERT_TRUE(down) << down.error();
  EXPECT_EQ(down->size(), 1u);
  EXPECT_TRUE(logged("[API-FIRST-GET] ⚠️ API failed: Gangguan uji (endpoint=mills, falling back to local cache)"));

  // An answer whose data is not a list is not trusted, and changes nothing.
  server_->control({{"action", "fail_next"},
                    {"path", "/mills"},
                    {"status", 200},
                    {"body", R"({"success":true,"data":{"id":"X"}})"}});
  // The call still succeeds, but record X must not be stored, and L1 must not be dropped as if it
  // were missing from a complete list.
  auto odd = db::api_first_get(store(), server(), "mills", "mills", std::nullopt);
  ASSERT_TRUE(odd) << odd.error();
  EXPECT_EQ(local_ids("mills"), std::vector<std::string>{"L1"});
  EXPECT_TRUE(logged("Failed to parse response (200 OK): Invalid JSON format"));

  // An ended session is returned as an error even though L1 could be answered locally, and this
  // holds for the list, for the single record and for kas. The local copy stays as it was.
  server_->control({{"action", "expire_tokens"}});
  EXPECT_EQ(test::error_of(db::api_first_get(store(), server(), "mills", "mills", std::nullopt)), "SESSION_EXPIRED");
  EXPECT_EQ(test::error_of(db::api_first_get(store(), server(), "kas", "kas", std::nullopt)), "SESSION_EXPIRED");
  EXPECT_EQ(test::error_of(db::api_first_get_single(store(), server(), "mills", "mills", "L1")), "SESSION_EXPIRED");
  EXPECT_EQ(local_ids("mills"), std::vector<std::string>{"L1"});
}

TEST_F(HybridData, CashBookIsNeverKeptLocally) {
  // A cash account is a category with what is left of its allocations.
  seed("kas/kategori-alokasi-modal", Json::array({{{"id", "K1"}, {"nama", "Kas Besar"}, {"isActive", true}}}));
  // The account's figure comes from this entry: one allocation of 1,500,000 with nothing taken
  // from it leaves a sisa of 1,500,000 for K1.
  seed("kas/transaksi-history", Json::array({{{"id", "H1"},
                                              {"tanggal", "2026-12-15"},
                                              {"kategoriAlokasiModalId", "K1"},
                                              {"jenis", "alokasi"},
                                              {"jumlah", 1500000},
                                              {"sisa", 1500000}}}));
  auto rows = db::api_first_get(store(), server(), "kas", "kas", std::nullopt);
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(rows->size(), 1u);
  auto one = db::api_first_get_single(store(), server(), "kas", "kas", "K1");
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ((*one)["sisa"], 1500000);
  // There is no local table to fall back to, so the offline read must fail with a message and not
  // answer an empty result.
  EXPECT_TRUE(db::local_table_columns(store(), "kas").empty());
  go_offline();
  EXPECT_EQ(db::api_first_get_single(store(), server(), "kas", "kas", "K1").error().text,
            "Kas data requires online connection. Please check your internet connection.");
}

TEST_F(HybridData, EmbeddedRecordsAreAnsweredButNotStored) {
  seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Pak Budi"}, {"noHp", "0812"}}}));
  auto saved = db::hybrid_save(
      store(), server(), "suppliers", "suppliers",
      {{"id", "S1"},
       {"nama", "Pak Budi"},
       {"supplierDefaultInsentif", Json::array({{{"id", "I1"}, {"millId", "M1"}, {"defaultInsentifHarga", 25}}})}});
  ASSERT_TRUE(saved) << saved.error();
  // I-OLD belongs to S1 only in the local copy. The supplier read below must remove it, since S1
  // was saved to the server with I1 alone.
  cache("supplier_default_insentif", {{"id", "I-OLD"}, {"supplierId", "S1"}, {"defaultInsentifHarga", 5}});
  // Two conversions are set up here: the supplier given as an object must end up in the
  // supplier_id column, and an empty fotoNota must be stored as NULL.
  seed("notas", Json::array({{{"id", "N1"}, {"noNota", "NT-1"}, {"supplier", {{"id", "S1"}}}, {"fotoNota", ""}}}));

  auto suppliers = db::api_first_get(store(), server(), "suppliers", "suppliers", std::nullopt);
  ASSERT_TRUE(suppliers) << suppliers.error();
  ASSERT_EQ(suppliers->size(), 1u);
  ASSERT_TRUE((*suppliers)[0].contains("_embed"));
  EXPECT_EQ(local_ids("supplier_default_insentif"), std::vector<std::string>{"I1"});

  auto notas = db::api_first_get(store(), server(), "notas", "notas", std::nullopt);
  ASSERT_TRUE(notas) << notas.error();
  auto row = local("SELECT supplier_id, foto_nota FROM notas WHERE id = 'N1'");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0]["supplier_id"], "S1");
  EXPECT_TRUE(row[0]["foto_nota"].is_null());

  go_offline();
  // The seeded nota names its supplier by id alone; offline, the nested supplier with its name has
  // to be put together from local data. approvals is an empty list and not missing, so a caller
  // can go through it without a check.
  auto offline = db::api_first_get_single(store(), server(), "notas", "notas", "N1");
  ASSERT_TRUE(offline) << offline.error();
  EXPECT_EQ((*offline)["supplier"]["nama"], "Pak Budi");
  EXPECT_EQ((*offline)["approvals"], Json::array());
  auto supplier = db::api_first_get_single(store(), server(), "suppliers", "suppliers", "S1");
  ASSERT_TRUE(supplier) << supplier.error();
  ASSERT_EQ((*supplier)["supplierDefaultInsentif"].size(), 1u);
  EXPECT_EQ((*supplier)["supplierDefaultInsentif"][0]["defaultInsentifHarga"], 25);
}

TEST_F(HybridData, SingleReadCachesAndFallsBack) {
  // An id with a slash and a question mark would be read as a further path segment and a query, so
  // it goes out as a%2Fb%3Fc. The local row keeps the plain id.
  seed("mills", Json::array({mill("a/b?c", "Id dengan garis miring")}));
  auto one = db::api_first_get_single(store(), server(), "mills", "mills", "a/b?c");
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ((*one)["nama"], "Id dengan garis miring");
  EXPECT_EQ(server_->count("/mills/a%2Fb%3Fc"), 1);
  EXPECT_EQ(local_ids("mills"), std::vector<std::string>{"a/b?c"});

  auto missing = db::api_first_get_single(store(), server(), "mills", "mills", "ZZ");
  EXPECT_EQ(missing.error().text, "Record not found: mills with id=ZZ");
  // Not on the server: not answered from the local copy.
  EXPECT_TRUE(logged("[API-FIRST-GET-SINGLE] ❌ Not on the server: endpoint=mills, id=ZZ"));

  // Offline the same plain id finds the cached row. For a table that does not exist, the
  // database's own error is returned.
  go_offline();
  auto offline = db::api_first_get_single(store(), server(), "mills", "mills", "a/b?c");
  ASSERT_TRUE(offline) << offline.error();
  EXPECT_EQ((*offline)["kode"], "K-a/b?c");
  EXPECT_TRUE(
      db::api_first_get_single(store(), server(), "tabel_tidak_ada", "x", "1").error().text.find("no such table") !=
      std::string::npos);
}

TEST_F(HybridData, ServerRowsForATableNotCreatedYetAreAnsweredAndLogged) {
  seed("mills", Json::array({mill("M1", "Satu")}));
  // With the table gone, keeping the rows fails, but the server's answer is already there and must
  // still be returned; the failure ends up in the log.
  test::exec_ok(store(), "DROP TABLE mills");
  auto list = db::api_first_get(store(), server(), "mills", "mills", std::nullopt);
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(list->size(), 1u);
  EXPECT_TRUE(logged(
      "[API-FIRST-GET] ⚠️ Table mills not found in local DB (migration may not be run yet): no such table: mills"));
  auto one = db::api_first_get_single(store(), server(), "mills", "mills", "M1");
  ASSERT_TRUE(one) << one.error();
  EXPECT_TRUE(logged(
      "[API-FIRST-GET-SINGLE] ⚠️ Table mills not found in local DB (migration may not be run yet): no such table: mills"));
}

TEST_F(HybridData, ServerSettingsRowsNeverReplaceTheSession) {
  // Table and endpoint are separate arguments, so rows seeded under this path can be read as
  // settings. ST1 carries a key of the signed-in session, ST2 an ordinary one, and only ST2 may be
  // written.
  seed("kas/kategori-alokasi-modal",
       Json::array({{{"id", "ST1"}, {"key", "access_token"}, {"value", "dari-server"}, {"createdBy", "srv"}},
                    {{"id", "ST2"}, {"key", "modal.reset_time"}, {"value", "06:00"}, {"createdBy", "srv"}}}));
  const auto before = local("SELECT value FROM settings WHERE key = 'access_token'");
  // Without a stored row the comparison after the read would be between two empty results and
  // prove nothing.
  ASSERT_EQ(before.size(), 1u);
  auto rows = db::api_first_get(store(), server(), "settings", "kas/kategori-alokasi-modal", std::nullopt);
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(local("SELECT value FROM settings WHERE key = 'access_token'"), before);
  EXPECT_EQ(local("SELECT value FROM settings WHERE key = 'modal.reset_time'")[0]["value"], "06:00");
  EXPECT_EQ(local("SELECT COUNT(*) AS n FROM settings WHERE key = 'current_user_id'")[0]["n"], 1);
}

TEST_F(HybridData, OnlineSaveUpdatesByIdAndCreatesOnlyWhenTheServerLacksIt) {
  seed("mills", Json::array({mill("M1", "Lama")}));
  // The save tries an update by id first. Counts are kept per exact path, so one request to
  // /mills/M1 and none to /mills means a PUT without a create.
  auto upd = db::hybrid_save(store(), server(), "mills", "mills", mill("M1", "Baru"));
  ASSERT_TRUE(upd) << upd.error();
  EXPECT_EQ((*upd)["nama"], "Baru");
  EXPECT_EQ(server_->count("/mills/M1"), 1);
  EXPECT_EQ(server_->count("/mills"), 0);

  // The server does not know M9, so the PUT fails as not found and a POST to /mills follows.
  auto created = db::hybrid_save(store(), server(), "mills", "mills", mill("M9", "Baru dibuat"));
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(server_->count("/mills"), 1);
  EXPECT_TRUE(logged("[HYBRID-SAVE] PUT failed for mills/M9, falling back to POST: Data tidak ditemukan"));
  EXPECT_EQ(server_record("/mills/M9").value_or(Json())["nama"], "Baru dibuat");
  EXPECT_EQ(local_ids("mills"), (std::vector<std::string>{"M1", "M9"}));
  EXPECT_EQ(queued("mills"), 0);

  // A refusal other than "not found" is not retried as a create, and nothing is kept.
  server_->control({{"action", "reset"}});
  // The reset has cleared the count left by the POST of M9, so zero for /mills below shows that no
  // create followed the 422.
  server_->control({{"action", "fail_next"}, {"path", "/mills/M5"}, {"status", 422}});
  EXPECT_EQ(db::hybrid_save(store(), server(), "mills", "mills", mill("M5", "Ditolak")).error().text,
            "API save failed: Gangguan uji");
  EXPECT_EQ(server_->count("/mills"), 0);
  EXPECT_EQ(local_ids("mills"), (std::vector<std::string>{"M1", "M9"}));
  EXPECT_EQ(queued("mills"), 0);

  EXPECT_EQ(test::error_of(db::hybrid_save(store(), server(), "mills", "mills", Json::array())),
            "Data must be an object");
  // With the session ended nothing is written locally either: M1 keeps the name of the last save
  // the server accepted.
  server_->control({{"action", "expire_tokens"}});
  EXPECT_EQ(test::error_of(db::hybrid_save(store(), server(), "mills", "mills", mill("M1", "Sesi habis"))),
            "SESSION_EXPIRED");
  EXPECT_EQ(local("SELECT nama FROM mills WHERE id = 'M1'")[0]["nama"], "Baru");
}

TEST_F(HybridData, ServerCopyIsKeptForDeliveries) {
  // An empty id counts as none: the server makes one, and the local row is filed under it.
  auto saved =
      db::hybrid_save(store(), server(), "reflas", "reflas", {{"noReflas", "RF-001"}, {"bruto", 2500}, {"id", ""}});
  ASSERT_TRUE(saved) << saved.error();
  const std::string id = (*saved)["id"];
  EXPECT_FALSE(id.empty());  // made by the server
  auto row = local("SELECT no_reflas, created_by_nama FROM reflas WHERE id = ?", {Json(id)});
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0]["no_reflas"], "RF-001");
}

TEST_F(HybridData, OfflineSaveQueuesExactlyOneChange) {
  go_offline();
  auto saved = db::hybrid_save(store(), server(), "bank_accounts", "bank-accounts",
                               {{"id", "B1"}, {"namaBank", "BRI"}, {"noRekening", "0123"}, {"isActive", true}});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["namaBank"], "BRI");
  EXPECT_EQ((*saved)["isActive"], true);
  auto q = local("SELECT operation, record_id, status, data FROM sync_queue WHERE table_name = 'bank_accounts'");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0]["record_id"], "B1");
  EXPECT_EQ(q[0]["status"], "pending");
  EXPECT_EQ(Json::parse(q[0]["data"].get<std::string>())["noRekening"], "0123");

  // Offline no server can make an id, so a record without one is refused and leaves nothing
  // behind: the queue and the table still hold B1 alone.
  EXPECT_EQ(db::hybrid_save(store(), server(), "bank_accounts", "bank-accounts", {{"namaBank", "BNI"}}).error().text,
            "ID is required");
  EXPECT_EQ(queued("bank_accounts"), 1);
  EXPECT_EQ(local_ids("bank_accounts"), std::vector<std::string>{"B1"});
}

TEST_F(HybridData, ServerLostAfterTheOnlineCheckKeepsTheChangeQueued) {
  ASSERT_TRUE(svc_.network().is_online());
  transport_->down_ = true;  // the monitor still answers online for a few seconds
  // The request is tried, fails to connect, and the save then ends as an offline one. This differs
  // from a refusal such as the 422 above, which keeps nothing: here the server has not judged the
  // change, so it must wait in the queue.
  auto saved = db::hybrid_save(store(), server(), "mills", "mills", mill("M7", "Tersimpan offline"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(local_ids("mills"), std::vector<std::string>{"M7"});
  EXPECT_EQ(queued("mills"), 1);
  EXPECT_TRUE(logged("Connection failed - server unreachable"));
}

TEST_F(HybridData, ErrorReportsReachTheServerWhenItIsReachable) {
  auto sent = test::call(dispatcher_, "log_error", R"({"errorData": "layar nota gagal"})");
  ASSERT_TRUE(sent.ok) << sent.error;
  // The second report is kept locally while the link is down, and coming back online does not send
  // it: the server holds one report, the local table two.
  go_offline();
  auto kept = test::call(dispatcher_, "log_error", R"({"errorData": "tidak terkirim"})");
  ASSERT_TRUE(kept.ok) << kept.error;
  go_online();
  auto reports = svc_.api().get("/errors");
  ASSERT_TRUE(reports && reports->data) << (reports ? "no data" : reports.error().text);
  ASSERT_EQ(reports->data->size(), 1u);
  EXPECT_EQ((*reports->data)[0]["errorData"], "layar nota gagal");
  EXPECT_EQ((*reports->data)[0]["createdByNama"], "owner");  // the session keeps the user name
  EXPECT_TRUE(logged("[LogError] ✅ Error logged to API server"));
  EXPECT_EQ(local("SELECT COUNT(*) AS n FROM errors")[0]["n"], 2);
}

}  // namespace
