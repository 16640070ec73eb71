// The table rules of the upsert, the company cache and the enrichment helpers on a real SQLite
// file; the server behind the mill's company look-up is a scripted transport.
#include "infrastructure/database_helpers/table_rules.hpp"
#include "helpers/fake_transport.hpp"
#include "helpers/local_db.hpp"
#include "helpers/log_capture.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/company_cache.hpp"
#include "infrastructure/database_helpers/enrichment.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/server_link.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace cvv {
namespace {

using json::Json;

// Shared by the API client and the network service. Requests to it end in the FakeTransport.
constexpr const char* kUrl = "http://server.test";

// One manifest entry: `id` as the primary key, the given columns, the audit columns.
Json manifest_table(const std::string& name, std::vector<std::string> columns) {
  // The audit columns come after the table's own columns, so each test table can hold a writer,
  // timestamps and a deletion mark.
  for (const char* audit :
       {"created_by", "created_by_nama", "updated_by", "updated_by_nama", "created_at", "updated_at", "deleted_at"})
    columns.emplace_back(audit);
  Json cols = Json::array({{{"name", "id"}, {"type", "TEXT"}, {"primaryKey", true}}});
  for (const auto& c : columns) {
    // The column type decides how SQLite hands a value back. A number saved in a TEXT column
    // returns as text, so jumlah 7 reads "7", while is_active is INTEGER and a saved true reads 1.
    const bool integer = c == "harga_berat_mentah" || c == "urutan" || c.starts_with("is_");
    cols.push_back({{"name", c}, {"type", integer ? "INTEGER" : "TEXT"}});
  }
  return {{"table", name}, {"columns", cols}};
}

// Each test works on a fresh database file in its own temporary directory, with a clock that moves
// only when told to, captured log lines and a scripted server. save() runs the upsert with a
// remote company look-up, so whether a request goes out depends on the last call of serve() or
// offline().
class TableRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is installed before the database is opened, so that times written by the code
    // under test can be compared exactly with now().
    set_clock(&clock_);
    auto pool = db::Pool::open(db::database_path(dir_.path()));
    ASSERT_TRUE(pool) << pool.error();
    pool_ = *pool;
    ASSERT_TRUE(db::run_bootstrap(store()));
    // Several columns, such as catatan, kode and lampiran, exist here although the upsert does not
    // write them. A null in them therefore shows that the value was cut and not that the column
    // was absent. reflas is created without harga_berat_mentah because a test below expects the
    // save to add it.
    db::apply_manifest_tables(
        store(), {manifest_table("notas", {"no_nota", "supplier_id", "foto_nota", "status", "catatan"}),
                  manifest_table("reflas", {"no_reflas", "bruto", "catatan"}),
                  manifest_table("mills", {"nama", "pt_id", "pt_nama"}),
                  manifest_table("perusahaan", {"nama", "email", "alamat", "kontak_pic", "no_hp", "is_active",
                                                "is_synced", "last_fetched_at", "kode"}),
                  manifest_table("suppliers", {"nama", "total_kredit_aktif", "has_kredit", "bank_accounts"}),
                  manifest_table("transaksi_history", {"jumlah", "keterangan", "lampiran"}),
                  manifest_table("berita_acaras", {"no_ba", "mill", "invoice", "items", "mills"}),
                  manifest_table("supplier_default_insentif", {"supplier_id", "nilai"}),
                  manifest_table("nota_approvals", {"nota_id", "urutan"})});
    // This creates the transport, the client and the network service, which link() dereferences.
    // It has to run before the first save.
    offline();
    // Discards what the setup logged, so a test sees only its own lines.
    lines();
  }
  // The global clock points at a member of this fixture and must be released before that member is
  // destroyed.
  void TearDown() override { set_clock(nullptr); }

  db::Pool& store() { return *pool_; }
  // serve() replaces both objects, so take a new link after calling it.
  ServerLink link() { return ServerLink{*api_, *network_}; }

  // A server that answers nothing: the health probe fails.
  void offline() { serve({}); }
  // A reachable server; `company` answers GET /perusahaan/{id}.
  void serve(test::FakeTransport::Handler company) {
    // A new transport starts with no recorded requests, so company_requests() covers only what was
    // sent since the last serve() or offline().
    fake_ = std::make_shared<test::FakeTransport>();
    if (company)
      fake_->on([company](const api::HttpRequest& r) -> api::HttpResult {
        // The health probe is answered before the company handler is asked, so a script need not
        // know about it. The handler is captured by value because it is called long after serve()
        // has returned.
        if (r.url.ends_with("/health")) return api::HttpResponse{200, R"({"status":"ok"})"};
        return company(r);
      });
    api_ = std::make_shared<api::ApiClient>(kUrl, fake_);
    network_ = std::make_shared<network_service::NetworkService>(kUrl, fake_);
  }
  // Gives the tail of each company URL from "/perusahaan/" on, in the order sent. Other requests,
  // such as health probes, are left out.
  std::vector<std::string> company_requests() const {
    std::vector<std::string> out;
    for (const auto& r : fake_->sent())
      if (auto at = r.url.find("/perusahaan/"); at != std::string::npos) out.push_back(r.url.substr(at));
    return out;
  }

  void exec(const std::string& sql, db::Params p = {}) { test::exec_ok(store(), sql, std::move(p)); }
  db::Rows rows(const std::string& sql, db::Params p = {}) { return test::select_ok(store(), sql, std::move(p)); }
  // A query without a match gives a null Json and does not fail the test.
  Json row(const std::string& sql, db::Params p = {}) {
    auto r = rows(sql, std::move(p));
    return r.empty() ? Json() : r.front();
  }
  // By default the save skips the sync queue, as for data that came from the server. Passing false
  // takes the path of a local change, which writes the row and its queue entry. The answer has
  // camelCase keys, unlike the rows read back from SQLite.
  Json save(const std::string& t, Json record, bool skip_queue = true) {
    const ServerLink server = link();
    auto r =
        db::db_save_to_table_internal(store(), t, std::move(record), skip_queue, db::CompanyLookup::remote(server));
    EXPECT_TRUE(r) << r.error();
    return r ? *r : Json();
  }
  // Taking the lines also empties the capture, so each call returns what was logged since the one
  // before.
  std::vector<std::string> lines() { return logs_.take(); }
  static std::string joined(const std::vector<std::string>& ls) {
    std::string out;
    for (auto& l : ls) out += l + "\n";
    return out.empty() ? "no line" : out;
  }
  // Counts lines that contain the text, not occurrences within a line.
  static long count(const std::vector<std::string>& ls, std::string_view text) {
    return std::count_if(ls.begin(), ls.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  std::string now() const { return time::rfc3339(clock_.now()); }

  // Members are destroyed in reverse order, so the pool lets go of its file before the directory
  // holding it is removed.
  test::TempDir dir_;
  ManualClock clock_;
  std::shared_ptr<db::Pool> pool_;
  std::shared_ptr<test::FakeTransport> fake_;
  std::shared_ptr<api::ApiClient> api_;
  std::shared_ptr<network_service::NetworkService> network_;
  test::LogCapture logs_;
};

// ---- notas ------------------------------------------------------------------------------------

TEST_F(TableRules, NotaTakesItsSupplierIdFromEmbeddedObjects) {
  // The id is looked for in a fixed order: the record's own key, then _embed.supplier, then
  // supplier. An own key wins even when it is null. Embedded ids count only if they are text, so
  // the number 4 under _embed is passed over and s4 from supplier is taken; with no text id
  // anywhere the column stays null.
  struct Case {
    const char* name;
    Json record;
    Json supplier_id;
  } cases[] = {
      {"own null wins", {{"supplier_id", nullptr}, {"supplier", {{"id", "s9"}}}}, nullptr},
      {"own id wins", {{"supplierId", "s3"}, {"supplier", {{"id", "s2"}}}}, "s3"},
      {"embed before supplier", {{"_embed", {{"supplier", {{"id", "s1"}}}}}, {"supplier", {{"id", "s2"}}}}, "s1"},
      {"embed without text id", {{"_embed", {{"supplier", {{"id", 4}}}}}, {"supplier", {{"id", "s4"}}}}, "s4"},
      {"supplier only", {{"supplier", {{"id", "s2"}}}}, "s2"},
      {"no text id anywhere", {{"supplier", {{"id", 5}}}, {"_embed", {{"supplier", "s6"}}}}, nullptr},
  };
  int n = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new id per case makes every save an insert, so no supplier id can be left over from an
    // earlier case.
    std::string id = "n" + std::to_string(++n);
    c.record["id"] = id;
    save("notas", c.record);
    EXPECT_EQ(row("SELECT supplier_id FROM notas WHERE id = ?", {id})["supplier_id"], c.supplier_id);
  }
}

// What matters is whether the photo key is present. An absent key leaves the stored path alone,
// while a key holding empty text, null or something that is not text clears it.
TEST_F(TableRules, NotaPhotoIsClearedOnlyWhenTheRecordSaysSo) {
  struct Case {
    const char* name;
    Json fields;
    Json stored;
  } cases[] = {
      {"no photo key keeps the stored photo", Json::object(), "lama.jpg"},
      {"empty text", {{"fotoNota", ""}}, nullptr},
      {"null", {{"foto_nota", nullptr}}, nullptr},
      {"not a text", {{"fotoNota", 5}}, nullptr},
      {"new path", {{"fotoNota", "baru.jpg"}}, "baru.jpg"},
  };
  // The same cases run with and without the queue, because the queued data has to carry the same
  // photo value as the stored row.
  for (bool queued : {false, true}) {
    for (auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (queued ? " (queued)" : ""));
      // Both tables are emptied, and the seeding save below skips the queue. The only queue entry
      // is then the one from the save under test, which is why it can be read without a WHERE.
      exec("DELETE FROM notas");
      exec("DELETE FROM sync_queue");
      save("notas", {{"id", "n1"}, {"noNota", "A"}, {"fotoNota", "lama.jpg"}});
      Json record = c.fields;
      record["id"] = "n1";
      // Gives the record a column to write even in the case that has no photo key.
      record["status"] = "draft";
      Json answer = save("notas", record, !queued);
      EXPECT_EQ(row("SELECT foto_nota FROM notas WHERE id = 'n1'")["foto_nota"], c.stored);
      // The answer reflects the stored row, so the old path is returned even when the record did
      // not mention a photo.
      EXPECT_EQ(answer["fotoNota"], c.stored);
      if (queued) {
        EXPECT_EQ(Json::parse(row("SELECT data FROM sync_queue")["data"].get<std::string>())["fotoNota"], c.stored);
      }
    }
  }
}

TEST_F(TableRules, FixedColumnListsCutRecordsAndTheirTimeStamps) {
  const std::string server_time = "2020-01-02T03:04:05+00:00";
  // Each table has its own list of columns taken from a record. notas, reflas and perusahaan
  // ignore the record's timestamps and get the local time, while transaksi_history keeps the ones
  // it was given. For suppliers, hasKredit and bank_accounts are dropped although the table has
  // both columns.
  struct Case {
    const char* table;
    Json record;
    Json expected;  // columns of the stored row to compare
  } cases[] = {
      {"notas",
       {{"noNota", "N-1"}, {"catatan", "x"}, {"createdAt", server_time}, {"updatedAt", server_time}},
       {{"no_nota", "N-1"}, {"catatan", nullptr}, {"created_at", "NOW"}, {"updated_at", "NOW"}}},
      {"reflas",
       {{"noReflas", "R-1"}, {"bruto", "1000"}, {"catatan", "x"}, {"createdAt", server_time}},
       {{"no_reflas", "R-1"}, {"bruto", "1000"}, {"catatan", nullptr}, {"created_at", "NOW"}}},
      {"perusahaan",
       {{"nama", "PT A"}, {"kode", "K"}, {"isActive", true}, {"createdAt", server_time}},
       {{"nama", "PT A"}, {"kode", nullptr}, {"is_active", 1}, {"created_at", "NOW"}}},
      {"suppliers",
       {{"nama", "Budi"}, {"totalKreditAktif", 5000}, {"hasKredit", true}, {"bank_accounts", Json::array({1})}},
       {{"nama", "Budi"}, {"total_kredit_aktif", "5000"}, {"has_kredit", nullptr}, {"bank_accounts", nullptr}}},
      {"transaksi_history",
       {{"jumlah", 7}, {"keterangan", "k"}, {"lampiran", "l"}, {"createdAt", server_time}, {"updatedAt", server_time}},
       {{"jumlah", "7"},
        {"keterangan", "k"},
        {"lampiran", nullptr},
        {"created_at", server_time},
        {"updated_at", server_time}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.table);
    c.record["id"] = "x1";
    save(c.table, c.record);
    Json stored = row(std::string("SELECT * FROM ") + c.table + " WHERE id = 'x1'");
    // "NOW" stands for the fixture clock's time. The clock does not move in this test, so the
    // value is the same as at the save.
    for (auto& [key, want] : c.expected.items()) EXPECT_EQ(stored[key], want == "NOW" ? Json(now()) : want) << key;
  }
}

// ---- reflas -----------------------------------------------------------------------------------

TEST_F(TableRules, ReflasGainsHargaBeratMentahAndWritesItInTheSameSave) {
  ASSERT_TRUE(rows("SELECT 1 FROM pragma_table_info('reflas') WHERE name = 'harga_berat_mentah'").empty());
  // A row from before the column exists shows that adding the column leaves old rows in place,
  // with null in it.
  exec("INSERT INTO reflas (id, no_reflas) VALUES ('old', 'R-0')");

  // An offline save: the column is added inside the save's own transaction.
  Json first = save("reflas", {{"id", "r1"}, {"noReflas", "R-1"}, {"hargaBeratMentah", 1500}}, false);
  EXPECT_EQ(first["hargaBeratMentah"], 1500);
  EXPECT_EQ(row("SELECT harga_berat_mentah FROM reflas WHERE id = 'r1'")["harga_berat_mentah"], 1500);
  EXPECT_EQ(row("SELECT harga_berat_mentah FROM reflas WHERE id = 'old'")["harga_berat_mentah"], nullptr);
  EXPECT_EQ(row("SELECT type FROM pragma_table_info('reflas') WHERE name = 'harga_berat_mentah'")["type"], "INTEGER");
  // The column list that the saves work from has to name the new column as well, not just the
  // table itself.
  EXPECT_EQ(db::get_local_columns(store(), "reflas").count("harga_berat_mentah"), 1u);

  // The second save finds the column present. It must write the value without adding the column or
  // logging again, so one line in total covers both saves.
  save("reflas", {{"id", "r2"}, {"hargaBeratMentah", 1700}});
  EXPECT_EQ(row("SELECT harga_berat_mentah FROM reflas WHERE id = 'r2'")["harga_berat_mentah"], 1700);
  auto ls = lines();
  EXPECT_EQ(count(ls, "[DB-MIGRATE] ✅ Added column reflas.harga_berat_mentah for API cache"), 1);
  EXPECT_EQ(ls.size(), 1u) << joined(ls);
}

// ---- mills ------------------------------------------------------------------------------------

TEST_F(TableRules, MillKeepsItsCompanyAndCachesItWhenTheServerHasIt) {
  // The four kinds of answer are a complete company, one without an id, a success without data and
  // a 404. The complete one also carries a mills list and a creation time from 2020, neither of
  // which belongs in the cached row.
  const auto company = [](const api::HttpRequest& r) -> api::HttpResult {
    if (r.url.ends_with("/perusahaan/p-new"))
      return api::HttpResponse{
          200,
          R"({"success":true,"data":{"id":"p-new","nama":"PT Baru","isActive":true,"mills":[1],"createdAt":"2020-01-01T00:00:00Z"}})"};
    if (r.url.ends_with("/perusahaan/p-bad"))
      return api::HttpResponse{200, R"({"success":true,"data":{"nama":"tanpa id"}})"};
    if (r.url.ends_with("/perusahaan/p-null")) return api::HttpResponse{200, R"({"success":true,"data":null})"};
    return api::HttpResponse{
        404, R"({"success":false,"error":{"code":"NOT_FOUND","message":"Perusahaan tidak ditemukan"}})"};
  };
  exec("INSERT INTO perusahaan (id, nama) VALUES ('p-live', 'PT Ada')");
  // A company marked as deleted counts as not being there, so a mill that refers to it still
  // triggers the look-up or, when offline, the warning.
  exec("INSERT INTO perusahaan (id, nama, deleted_at) VALUES ('p-del', 'PT Hapus', '2024-01-01')");

  // A mill keeps its pt_id whatever the look-up finds. When both spellings are present, ptId is
  // the one looked up and pt_id the one stored, so p-live is found locally while p-other is
  // written, with no request and no warning. Null and empty ids are not looked up. An id such as
  // "p 7/x" is percent-encoded, so its slash cannot split the path.
  struct Case {
    const char* name;
    bool online;
    Json record;
    Json pt_id;                        // stored
    std::vector<std::string> fetched;  // company requests
    std::string line;                  // expected log text, empty: none
  } cases[] = {
      {"local hit", true, {{"ptId", "p-live"}}, "p-live", {}, ""},
      {"deleted locally, offline",
       false,
       {{"ptId", "p-del"}},
       "p-del",
       {},
       "[DB-SAVE-UPSERT] ⚠️ perusahaan p-del not found (offline mode), keeping pt_id for mill"},
      {"fetched and cached",
       true,
       {{"ptId", "p-new"}},
       "p-new",
       {"/perusahaan/p-new"},
       "[DB-SAVE-UPSERT] ✅ Fetched and cached perusahaan p-new from API"},
      {"server 404",
       true,
       {{"pt_id", "p-gone"}},
       "p-gone",
       {"/perusahaan/p-gone"},
       "[DB-SAVE-UPSERT] ⚠️ perusahaan p-gone not found in API (Perusahaan tidak ditemukan), keeping pt_id for mill"},
      {"answer cannot be cached",
       true,
       {{"ptId", "p-bad"}},
       "p-bad",
       {"/perusahaan/p-bad"},
       "[DB-SAVE-UPSERT] ⚠️ Failed to cache perusahaan p-bad: ID is required"},
      {"answer without data", true, {{"ptId", "p-null"}}, "p-null", {"/perusahaan/p-null"}, ""},
      {"id as one path segment", true, {{"ptId", "p 7/x"}}, "p 7/x", {"/perusahaan/p%207%2Fx"}, "not found in API"},
      {"camelCase id looked up", true, {{"ptId", "p-live"}, {"pt_id", "p-other"}}, "p-other", {}, ""},
      {"null id", true, {{"ptId", nullptr}}, nullptr, {}, ""},
      {"empty id", true, {{"ptId", ""}}, "", {}, ""},
  };
  int n = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both branches build a new transport, which keeps the requests of one case out of the next.
    if (c.online) serve(company);
    else offline();
    std::string id = "m" + std::to_string(++n);
    c.record["id"] = id;
    // Every record carries a copied company name, and the expectation below shows that it is not
    // stored, although mills has the column.
    c.record["ptNama"] = "PT Salinan";
    save("mills", c.record);
    Json stored = row("SELECT pt_id, pt_nama FROM mills WHERE id = ?", {id});
    EXPECT_EQ(stored["pt_id"], c.pt_id);
    EXPECT_EQ(stored["pt_nama"], nullptr);
    EXPECT_EQ(company_requests(), c.fetched);
    std::vector<std::string> ls;
    // The network service logs its own lines about reachability. They are set aside so that an
    // empty expectation can mean no line at all.
    for (auto& l : lines())
      if (!l.starts_with("[NETWORK-SERVICE]")) ls.push_back(l);
    if (c.line.empty()) EXPECT_TRUE(ls.empty()) << joined(ls);
    else EXPECT_EQ(count(ls, c.line), 1) << joined(ls);
  }
  Json cached = row("SELECT * FROM perusahaan WHERE id = 'p-new'");
  EXPECT_EQ(cached["nama"], "PT Baru");
  EXPECT_EQ(cached["is_active"], 1);
  // The cached row is stamped with the local time, not with the 2020 date in the server's answer.
  EXPECT_EQ(cached["created_at"], now());
  // These companies came from the server, so caching them must not queue them to be sent back.
  EXPECT_TRUE(rows("SELECT * FROM sync_queue WHERE table_name = 'perusahaan'").empty());
}

TEST_F(TableRules, OfflineMillChangeQueuesItsCompanyId) {
  // SetUp leaves the server unreachable, so the company cannot be checked. The id is still
  // answered and queued as given, and nothing replaces it with null.
  Json answer = save("mills", {{"id", "m1"}, {"nama", "PKS Satu"}, {"ptId", "p-missing"}}, false);
  EXPECT_EQ(answer["ptId"], "p-missing");
  Json queued = Json::parse(row("SELECT data FROM sync_queue WHERE record_id = 'm1'")["data"].get<std::string>());
  EXPECT_EQ(queued["ptId"], "p-missing");

  // The reads call the same check with their own tag.
  auto lease = store().acquire();
  ASSERT_TRUE(lease);
  // The third argument becomes the tag in brackets at the start of the log line, which tells a
  // read's warning from a save's.
  db::ensure_mill_company_cached(**lease, {{"ptId", "p-missing"}}, "API-FIRST-GET-SINGLE",
                                 db::CompanyLookup::remote(link()));
  auto ls = lines();
  // back() on an empty vector is undefined, so the test has to stop here if nothing was logged.
  ASSERT_FALSE(ls.empty());
  EXPECT_EQ(ls.back(),
            "[API-FIRST-GET-SINGLE] ⚠️ perusahaan p-missing not found (offline mode), keeping pt_id for mill");
}

// Whether another connection finds the write lock of the file taken.
bool write_lock_held(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite can hand out a handle even when opening fails, and closing a null one does nothing.
    sqlite3_close_v2(db);
    return false;
  }
  // With no waiting time a held lock is reported at once. The probe runs inside a request that a
  // save is waiting for, so waiting here could not get the lock released.
  sqlite3_busy_timeout(db, 0);
  // BEGIN IMMEDIATE asks for the write lock straight away, where a plain BEGIN would put it off
  // until the first write. SQLITE_BUSY therefore means that another connection holds it.
  const bool held = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
  // Gives back a lock the probe has just taken, because the save still has to write after the
  // request. If BEGIN was refused there is no transaction, and the ignored error does no harm.
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db);
  return held;
}

TEST_F(TableRules, QueuedMillSaveNeverWaitsOnTheServerInsideItsTransaction) {
  // One entry per request, health probes included, taken while the save is waiting for the answer.
  // A true would mean that the network was used with the write lock held, so a slow server would
  // block every other writer.
  std::vector<bool> locked_during_request;
  const auto file = db::database_path(dir_.path());
  serve([&](const api::HttpRequest& r) -> api::HttpResult {
    locked_during_request.push_back(write_lock_held(file));
    if (r.url.ends_with("/perusahaan/p-remote"))
      return api::HttpResponse{200, R"({"success":true,"data":{"id":"p-remote","nama":"PT Jauh"}})"};
    return api::HttpResponse{404, R"({"success":false,"error":{"code":"NOT_FOUND","message":"x"}})"};
  });
  Json answer = save("mills", {{"id", "m-q"}, {"nama", "PKS"}, {"ptId", "p-remote"}}, false);
  EXPECT_EQ(answer["ptId"], "p-remote");
  // Also shows that the company request did happen, so the count of locked requests below is not
  // taken over an empty list.
  EXPECT_EQ(company_requests(), std::vector<std::string>{"/perusahaan/p-remote"});
  EXPECT_EQ(std::count(locked_during_request.begin(), locked_during_request.end(), true), 0);
  EXPECT_EQ(row("SELECT nama FROM perusahaan WHERE id = 'p-remote'")["nama"], "PT Jauh");
  // The mill itself is queued once. Its company was fetched and cached outside that transaction.
  EXPECT_EQ(rows("SELECT * FROM sync_queue WHERE record_id = 'm-q'").size(), 1u);

  // A caller that holds a transaction and asks for a remote check still gets only the local one.
  auto lease = store().acquire();
  ASSERT_TRUE(lease);
  const ServerLink server = link();
  // The connection passed in is inside a transaction, and p-other is not stored locally. Outside a
  // transaction this would send a request; here the remote look-up is given up.
  auto done = db::with_transaction_on(**lease, [&](db::Connection& c) -> Result<void> {
    db::ensure_mill_company_cached(c, {{"ptId", "p-other"}}, "DB-SAVE-UPSERT", db::CompanyLookup::remote(server));
    return {};
  });
  ASSERT_TRUE(done) << done.error();
  // The list still holds the one request from the save above, so none was made for p-other.
  EXPECT_EQ(company_requests(), std::vector<std::string>{"/perusahaan/p-remote"});
}

// ---- berita acara -----------------------------------------------------------------------------

TEST_F(TableRules, BeritaAcaraDropsItsListsAndKeepsEmbeddedObjectsAsText) {
  // items and mills are lists and are left out, although the table has columns for them. mill and
  // invoice are single objects and are stored as JSON text, with keys in sorted order: the record
  // gives nama before id, and the stored text has id first.
  save("berita_acaras", {{"id", "ba1"},
                         {"noBa", "BA-1"},
                         {"items", Json::array({{{"id", "i1"}}})},
                         {"mills", Json::array({"m1"})},
                         {"mill", {{"nama", "PKS"}, {"id", "m1"}}},
                         {"invoice", {{"no", 3}}}});
  Json stored = row("SELECT * FROM berita_acaras WHERE id = 'ba1'");
  EXPECT_EQ(stored["no_ba"], "BA-1");
  EXPECT_EQ(stored["items"], nullptr);
  EXPECT_EQ(stored["mills"], nullptr);
  EXPECT_EQ(stored["mill"], R"({"id":"m1","nama":"PKS"})");
  EXPECT_EQ(stored["invoice"], R"({"no":3})");
}

// ---- company cache ----------------------------------------------------------------------------

TEST_F(TableRules, CompanyCacheKeepsCreationAndStampsTheWriter) {
  // Kept from before the clock moves, so the second save can be checked for leaving the creation
  // time alone.
  const std::string first_time = now();
  // No user is set yet, so the writer is recorded as "system". kode, ptNama, mills, createdAt and
  // _embed must all be left out of the row.
  auto saved = db::save_perusahaan_from_api_cache(store(), {{"id", "p1"},
                                                            {"nama", "PT A"},
                                                            {"isActive", true},
                                                            {"kode", "K"},
                                                            {"ptNama", "x"},
                                                            {"mills", Json::array({1})},
                                                            {"createdAt", "2020-01-01T00:00:00Z"},
                                                            {"_embed", {{"a", 1}}}});
  ASSERT_TRUE(saved) << saved.error();
  Json stored = row("SELECT * FROM perusahaan WHERE id = 'p1'");
  // Comparing the whole row catches a value that lands in a column it should not reach, such as
  // kode.
  EXPECT_EQ(stored, (Json{{"id", "p1"},
                          {"nama", "PT A"},
                          {"is_active", 1},
                          {"email", nullptr},
                          {"alamat", nullptr},
                          {"kontak_pic", nullptr},
                          {"no_hp", nullptr},
                          {"is_synced", nullptr},
                          {"last_fetched_at", nullptr},
                          {"kode", nullptr},
                          {"created_by", "system"},
                          {"created_by_nama", "system"},
                          {"updated_by", "system"},
                          {"updated_by_nama", "system"},
                          {"created_at", first_time},
                          {"updated_at", first_time},
                          {"deleted_at", nullptr}}));

  // From here on the writer is a real user. The next save may change the updated_by columns but
  // not the created_by ones, even though its record carries a createdBy.
  ASSERT_TRUE(db::set_setting(store(), "current_user_id", "u1"));
  ASSERT_TRUE(db::set_setting(store(), "current_username", "budi"));
  clock_.advance(std::chrono::milliseconds(1500));
  ASSERT_TRUE(db::save_perusahaan_from_api_cache(store(), {{"id", "p1"}, {"nama", "PT A2"}, {"createdBy", "x"}}));
  stored = row("SELECT * FROM perusahaan WHERE id = 'p1'");
  EXPECT_EQ(stored["nama"], "PT A2");
  EXPECT_EQ(stored["created_by"], "system");
  EXPECT_EQ(stored["created_by_nama"], "system");
  EXPECT_EQ(stored["created_at"], first_time);
  EXPECT_EQ(stored["updated_by"], "u1");
  EXPECT_EQ(stored["updated_by_nama"], "budi");
  EXPECT_EQ(stored["updated_at"], now());
  // Without a difference between the two times, the checks of created_at and updated_at above
  // could not tell one from the other.
  EXPECT_NE(now(), first_time);

  EXPECT_EQ(db::save_perusahaan_from_api_cache(store(), {{"nama", "tanpa id"}}).error().text, "ID is required");
  // An id that is not text is refused like a missing one; the number 9 is not turned into "9".
  EXPECT_EQ(db::save_perusahaan_from_api_cache(store(), {{"id", 9}}).error().text, "ID is required");
  exec("DROP TABLE perusahaan");
  auto failed = db::save_perusahaan_from_api_cache(store(), {{"id", "p2"}});
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text.starts_with("Failed to save perusahaan: Query execution failed: no such table"))
      << failed.error();
  // Neither the successful saves nor the failed ones leave a queue entry or a log line. Failures
  // go back to the caller, who decides whether to log them.
  EXPECT_TRUE(rows("SELECT * FROM sync_queue").empty());
  EXPECT_TRUE(lines().empty());
}

// ---- supplier incentives ----------------------------------------------------------------------

TEST_F(TableRules, SupplierIncentivesAreReplacedByTheServerList) {
  // Reads by supplier_id, so it shows which supplier a saved element ended up under, whatever the
  // element itself said.
  auto ids_of = [this](const std::string& supplier) {
    std::vector<std::string> out;
    for (auto& r :
         rows("SELECT id, supplier_id FROM supplier_default_insentif WHERE supplier_id = ? ORDER BY id", {supplier}))
      out.push_back(r["id"].get<std::string>());
    return out;
  };
  // s1 starts with two rows that a new list replaces. x1 belongs to s2 and has to survive every
  // case.
  auto reset = [this] {
    exec("DELETE FROM supplier_default_insentif");
    exec(
        "INSERT INTO supplier_default_insentif (id, supplier_id, nilai) VALUES ('o1', 's1', '5'), ('o2', 's1', '6'), "
        "('x1', 's2', '7')");
  };
  using List = std::optional<std::vector<Json>>;
  // No list and an empty list mean different things: the first leaves the stored rows alone, the
  // second removes them. The elements' own supplier ids are overridden, so n1 and n2, which both
  // name s2, end up under s1. The number 7 is skipped silently, while an object without an id is
  // logged as a failure and does not stop n3 from being stored.
  struct Case {
    const char* name;
    List list;
    std::vector<std::string> s1;
    long failures;
  } cases[] = {
      {"no list", std::nullopt, {"o1", "o2"}, 0},
      {"empty list", std::vector<Json>{}, {}, 0},
      {"two objects and a number",
       std::vector<Json>{{{"id", "n1"}, {"nilai", 10}, {"supplierId", "s2"}}, 7, {{"id", "n2"}, {"supplier_id", "s2"}}},
       {"n1", "n2"},
       0},
      {"element without id", std::vector<Json>{{{"nilai", 1}}, {{"id", "n3"}}}, {"n3"}, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // Drops lines from the previous case, so that failures are counted per case.
    lines();
    db::persist_supplier_default_insentif_from_api(store(), "s1", c.list);
    EXPECT_EQ(ids_of("s1"), c.s1);
    EXPECT_EQ(ids_of("s2"), std::vector<std::string>{"x1"});
    EXPECT_EQ(
        count(lines(), "[CACHE] ⚠️ Failed to cache supplier_default_insentif for supplier s1: ID is required"),
        c.failures);
  }
  EXPECT_TRUE(rows("SELECT * FROM sync_queue").empty());
}

TEST_F(TableRules, ReaderNeverSeesASupplierWithoutItsIncentives) {
  const std::vector<Json> list{{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}};
  // The three rows are in place before the writer starts, so a reader never has a valid reason to
  // see fewer.
  db::persist_supplier_default_insentif_from_api(store(), "s1", list);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Each round replaces the full list. If the delete and the inserts were committed separately,
    // a read between them would count anything from 0 to 2 rows.
    for (int i = 0; i < 30; ++i) db::persist_supplier_default_insentif_from_api(store(), "s1", list);
    done = true;
  });
  // Starts at the full count and can only go down, so a single incomplete read is enough to fail
  // the test.
  long fewest = 3, reads = 0;
  while (!done) {
    auto r = db::db_select_helper(store(),
                                  "SELECT COUNT(*) AS n FROM supplier_default_insentif WHERE supplier_id = 's1'", {});
    ASSERT_TRUE(r) << r.error();
    fewest = std::min(fewest, static_cast<long>((*r)[0]["n"].get<std::int64_t>()));
    ++reads;
  }
  writer.join();
  // If the writer finished before the first read, fewest would still be 3 without having checked
  // anything.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(fewest, 3);
}

TEST_F(TableRules, SupplierAnswerCarriesItsIncentivesOnlyAsAnArray) {
  using List = std::optional<std::vector<Json>>;
  // The record's own key is looked at first and settles the matter once it is present. A null
  // there gives no list, even though _embed holds an array. Anything other than an array gives no
  // list as well, and so does a record or an _embed that is not an object. This matters because no
  // list keeps the stored incentives, while an empty one would delete them.
  struct Case {
    Json record;
    List list;
  } cases[] = {
      {{{"supplierDefaultInsentif", Json::array({1, 2})}}, std::vector<Json>{1, 2}},
      {{{"_embed", {{"supplierDefaultInsentif", Json::array({3})}}}}, std::vector<Json>{3}},
      {{{"supplierDefaultInsentif", nullptr}, {"_embed", {{"supplierDefaultInsentif", Json::array({3})}}}},
       std::nullopt},
      {{{"supplierDefaultInsentif", Json::object()}}, std::nullopt},
      {{{"_embed", Json::array({Json::array()})}}, std::nullopt},
      {Json::object(), std::nullopt},
      {Json::array(), std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(db::supplier_default_insentif_of(c.record), c.list) << c.record.dump();
}

// ---- enrichment of local rows -----------------------------------------------------------------

TEST_F(TableRules, LocalRowsGetTheirRelatedRowsBack) {
  exec("INSERT INTO suppliers (id, nama) VALUES ('s1', 'Budi')");
  exec("INSERT INTO suppliers (id, nama, deleted_at) VALUES ('s-del', 'Lama', '2024-01-01')");
  // i2 is inserted before i1 but created later, so the expected order i1, i2 cannot come from the
  // insertion order. i0 is the oldest and marked as deleted, so it would come first if deleted
  // rows were let through.
  exec(
      "INSERT INTO supplier_default_insentif (id, supplier_id, nilai, created_at, deleted_at) VALUES "
      "('i2', 's1', '20', '2024-02-01', NULL), ('i1', 's1', '10', '2024-01-01', NULL), "
      "('i0', 's1', '0', '2023-01-01', '2024-03-01')");
  // a2 is inserted before a1 for the same reason, and a3 is deleted, which leaves two approvals
  // for n1.
  exec(
      "INSERT INTO nota_approvals (id, nota_id, urutan, deleted_at) VALUES ('a2', 'n1', 2, NULL), "
      "('a1', 'n1', 1, NULL), ('a3', 'n1', 3, '2024-01-01')");

  // The second supplier has no stored incentives, and its old value must give way to an empty
  // array. The last two entries, a plain text and an object whose id is a number, have to come
  // back unchanged.
  db::Rows suppliers{{{"id", "s1"}}, {{"id", "s3"}, {"supplierDefaultInsentif", "lama"}}, "text", {{"id", 5}}};
  ASSERT_TRUE(db::attach_supplier_default_insentif_from_local(store(), suppliers));
  ASSERT_EQ(suppliers[0]["supplierDefaultInsentif"].size(), 2u);
  EXPECT_EQ(suppliers[0]["supplierDefaultInsentif"][0]["id"], "i1");
  EXPECT_EQ(suppliers[0]["supplierDefaultInsentif"][0]["supplierId"], "s1");
  EXPECT_EQ(suppliers[0]["supplierDefaultInsentif"][1]["id"], "i2");
  EXPECT_EQ(suppliers[1]["supplierDefaultInsentif"], Json::array());
  EXPECT_EQ(suppliers[2], "text");
  EXPECT_EQ(suppliers[3], (Json{{"id", 5}}));

  // In order, these are a supplier that exists, a deleted one, a null supplierId that wins over a
  // filled supplier_id, the snake_case key alone, no supplier id at all, and an entry that is no
  // object. A supplier that cannot be found gives null, which also replaces the old "lama" text.
  db::Rows notas{{{"id", "n1"}, {"supplierId", "s1"}},
                 {{"supplierId", "s-del"}},
                 {{"supplierId", nullptr}, {"supplier_id", "s1"}},
                 {{"supplier_id", "s1"}},
                 {{"id", 7}, {"supplier", "lama"}},
                 "text"};
  ASSERT_TRUE(db::attach_supplier_to_notas_from_local(store(), notas));
  // Works on the same rows after the supplier step, so each helper has to leave the other's key
  // alone.
  ASSERT_TRUE(db::attach_approvals_to_notas_from_local(store(), notas));
  EXPECT_EQ(notas[0]["supplier"]["nama"], "Budi");
  EXPECT_TRUE(notas[0]["supplier"].contains("createdByNama"));  // camelCase keys
  EXPECT_EQ(notas[1]["supplier"], nullptr);
  EXPECT_EQ(notas[2]["supplier"], nullptr);
  EXPECT_EQ(notas[3]["supplier"]["id"], "s1");
  EXPECT_EQ(notas[4]["supplier"], nullptr);
  EXPECT_EQ(notas[5], "text");
  ASSERT_EQ(notas[0]["approvals"].size(), 2u);
  EXPECT_EQ(notas[0]["approvals"][0]["id"], "a1");
  EXPECT_EQ(notas[0]["approvals"][0]["notaId"], "n1");
  EXPECT_EQ(notas[0]["approvals"][1]["urutan"], 2);
  // A nota whose id is a number still gets an empty approvals list, unlike the supplier with a
  // numeric id above, which was left untouched.
  EXPECT_EQ(notas[4]["approvals"], Json::array());

  // A query that fails must come back as an error. Otherwise it would look the same as a nota
  // without approvals.
  exec("DROP TABLE nota_approvals");
  auto failed = db::attach_approvals_to_notas_from_local(store(), notas);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text.find("no such table"), std::string::npos) << failed.error();
}

}  // namespace
}  // namespace cvv
