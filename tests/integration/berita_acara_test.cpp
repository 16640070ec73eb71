// The mills' berita acara through the command dispatch, against the stand-in over loopback with
// the local copy in a real SQLite file: the list from the server and its background copy, the
// offline read, the save with its totals online and through the queue, the start of a
// reconciliation and the server's matching, and the invoice save.
#include "application/berita_acara/berita_acara.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace cvv;
using json::Json;
using namespace std::chrono_literals;

namespace {

// The tests look at a command from three sides: its answer through call, the local SQLite rows
// through rows, and the server through sent (the requests made) and server_table (what it holds).
// go_offline and go_online switch the connection between the steps.
class BeritaAcara : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the lines below would use a client that was not fully set up.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    // The server gets two mills, so that filters and embedded mill data have something to tell
    // apart. The requests made up to here are then dropped, and the first sent() in a test starts
    // empty.
    seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}},
                               {{"id", "M2"}, {"kode", "PKS-B"}, {"nama", "PKS Batu"}}}));
    (void)transport_->take_sent();
  }
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // Setting the flag only makes requests fail. The network service must also check once more,
  // because the commands choose between server and local copy by the state it holds.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  void go_online() {
    transport_->down_ = false;
    (void)svc_.network().check_and_update();
  }
  // Takes the requests made since the last call, so two calls in a row do not show the same
  // request twice. Health and session checks are left out, since they would disturb the exact
  // lists the tests compare.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (auto& s : transport_->take_sent())
      if (!s.starts_with("GET /health") && !s.starts_with("GET /auth/me")) out.push_back(std::move(s));
    return out;
  }
  // A query that fails is recorded as a test failure before the empty result is returned, so a
  // check for no rows cannot pass on broken SQL.
  db::Rows rows(const std::string& sql, db::Params params = {}) {
    auto r = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(r) << r.error();
    return r ? *r : db::Rows{};
  }
  // The background copy of a listed page ends with the services' background work.
  void settle() { svc_.s.sync->wait_background(); }
  // Builds a server record whose period starts and ends on the same day, not yet reconciled and
  // without an invoice. The _embed key is extra data that the local copy has to cope with.
  static Json ba(const std::string& id, const std::string& mill, const std::string& awal, const std::string& created) {
    return {{"id", id},
            {"millId", mill},
            {"ptId", "PT1"},
            {"periodeAwal", awal},
            {"periodeAkhir", awal},
            {"statusRekonsiliasi", "belum"},
            {"invoiceId", nullptr},
            {"_embed", {{"x", 1}}},
            {"createdAt", created}};
  }
  static std::vector<std::string> ids(const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.value("id", "?"));
    return out;
  }
  // Reads the server's own state through its control channel, not through the client, so it adds
  // nothing to the commands under test.
  Json server_table(const std::string& table) {
    return server_->control({{"action", "sync_state"}})["data"]["tables"][table];
  }
};

TEST_F(BeritaAcara, TheListComesFromTheServerAndOnlyAPagedAnswerIsCopied) {
  seed("berita-acaras", Json::array({ba("B1", "M1", "2025-01-01", "2025-01-10T00:00:00.000Z"),
                                     ba("B2", "M2", "2025-02-01", "2025-02-10T00:00:00.000Z"),
                                     ba("B3", "M1", "2025-03-01", "2025-03-10T00:00:00.000Z")}));
  // A null id asks for the list. Of the two filters only millId reaches the request; search is
  // dropped, as the expected URL below shows.
  auto plain = call("get_berita_acaras", {{"id", nullptr}, {"filters", {{"millId", "M1"}, {"search", "x"}}}});
  ASSERT_TRUE(plain.ok) << plain.error;
  EXPECT_EQ(ids(plain.value), (std::vector<std::string>{"B3", "B1"}));
  EXPECT_EQ(plain.value[0]["mill"]["kode"], "PKS-A");
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /berita-acaras?millId=M1"}));
  // Waiting first gives the empty table its meaning: without it, a copy might merely not have run
  // yet.
  settle();
  EXPECT_TRUE(rows("SELECT id FROM berita_acaras").empty());

  // periodeFrom is sent as periodeAwalFrom. The bound 2025-01-15 leaves out B1, which starts on
  // 2025-01-01, so B3 and B2 remain and fill the limit of 2.
  auto paged = call("get_berita_acaras", {{"filters", {{"page", 1}, {"limit", 2}, {"periodeFrom", "2025-01-15"}}}});
  ASSERT_TRUE(paged.ok) << paged.error;
  EXPECT_EQ(ids(paged.value), (std::vector<std::string>{"B3", "B2"}));
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /berita-acaras?page=1&limit=2&periodeAwalFrom=2025-01-15"}));
  settle();
  auto copied = rows("SELECT id, mill_id, periode_awal FROM berita_acaras ORDER BY id");
  // B2 and B3 from the paged answer; B1 was in the plain answer alone and is not here.
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[0]["id"], "B2");
  EXPECT_EQ(copied[1]["mill_id"], "M1");
  // Rows copied from the server must not be queued, or the next sync would send them back as local
  // changes.
  EXPECT_TRUE(rows("SELECT id FROM sync_queue").empty());
  EXPECT_TRUE(logs_.contains(
      "[BERITA-ACARA-QUERY] 🚀 API-FIRST endpoint: berita-acaras?page=1&limit=2&periodeAwalFrom=2025-01-15"));

  // Online a failing server is an error, never the local copy.
  ASSERT_FALSE(server_->control({{"action", "fail_next"}, {"path", "/berita-acaras"}, {"status", 503}}).is_null());
  // B3 of mill M1 is in the local copy by now, so falling back to it would have given a successful
  // answer here.
  auto failed = call("get_berita_acaras", {{"filters", {{"millId", "M1"}}}});
  EXPECT_EQ(failed.error, "Gagal memuat daftar BA dari server: Gangguan uji");

  // Offline only the local copy answers, by mill, newest first, paging keys without effect.
  ASSERT_TRUE(call("get_berita_acaras", {{"filters", {{"page", 1}, {"limit", 10}}}}).ok);
  settle();
  (void)sent();
  go_offline();
  // With a limit of 1, both BAs of M1 still come back, since paging is ignored offline.
  auto offline = call("get_berita_acaras", {{"filters", {{"millId", "M1"}, {"page", 1}, {"limit", 1}}}});
  ASSERT_TRUE(offline.ok) << offline.error;
  EXPECT_EQ(ids(offline.value), (std::vector<std::string>{"B3", "B1"}));
  EXPECT_TRUE(sent().empty());
}

TEST_F(BeritaAcara, TheCopyOfAPageSkipsWhatIsNoRecord) {
  // Two records with a bare string between them: the string is skipped without losing the record
  // after it, and the keys that start with an underscore do not stop B9 from being stored.
  const db::Rows page{Json{{"id", "B9"}, {"millId", "M1"}, {"_embed", {{"mill", 1}}}, {"_embedded", 2}}, Json("teks"),
                      Json{{"id", "B8"}, {"millId", "M2"}}};
  application::berita_acara::cache_berita_acara_page(svc_.store(), page);
  auto copied = rows("SELECT id FROM berita_acaras ORDER BY id");
  EXPECT_EQ(copied.size(), 2u);

  // A 500-row page (its time beside plain prepared inserts: bench/berita_acara_bench.cpp).
  db::Rows big;
  for (int i = 0; i < 500; ++i)
    big.push_back(
        {{"id", "P" + std::to_string(i)}, {"millId", "M1"}, {"periodeAwal", "2025-01-01"}, {"totalNetto", i}});
  application::berita_acara::cache_berita_acara_page(svc_.store(), big);
  // The 500 new rows and the 2 from the first page.
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM berita_acaras")[0]["n"], 502);
}

TEST_F(BeritaAcara, OneBaIsReadWithItsItemsAndFromTheLocalCopyOffline) {
  // The null id makes this a new record, sent as a POST. No totals are given, so those checked
  // below have to come from the items.
  auto saved = call("save_berita_acara", {{"data",
                                           {{"id", nullptr},
                                            {"ptId", "PT1"},
                                            {"millId", "M1"},
                                            {"periodeAwal", "2025-03-01"},
                                            {"periodeAkhir", "2025-03-07"},
                                            {"tanggalTerima", "2025-03-08"},
                                            {"fileBA", nullptr},
                                            {"items",
                                             {{{"noReflas", "RF-1"}, {"netto", 1000.004}, {"millId", "M1"}},
                                              {{"noReflas", "RF-2"}, {"netto", 2000.005}, {"millId", "M1"}}}}}}});
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /berita-acaras"}));
  const std::string id = saved.value["id"];
  EXPECT_EQ(saved.value["totalReflas"], 2);
  // 1000.004 + 2000.005 = 3000.009, which comes back as 3000.01 with two decimals.
  EXPECT_DOUBLE_EQ(saved.value["totalNetto"].get<double>(), 3000.01);
  // The input key fileBA comes back as fileBa; its null value is kept rather than dropped.
  EXPECT_TRUE(saved.value.contains("fileBa") && saved.value["fileBa"].is_null());
  EXPECT_FALSE(saved.value.contains("fileBA"));
  // An online save also writes the local copy at once, which the offline read further down relies
  // on.
  EXPECT_EQ(rows("SELECT id FROM berita_acaras WHERE id = ?", {id}).size(), 1u);

  // With an id the other filters have no effect: the record belongs to M1 and is found although M2
  // is asked for. The answer is still a list, with one entry.
  auto one = call("get_berita_acaras", {{"id", id}, {"filters", {{"millId", "M2"}}}});
  ASSERT_TRUE(one.ok) << one.error;
  ASSERT_EQ(one.value.size(), 1u);
  EXPECT_EQ(one.value[0]["items"].size(), 2u);
  EXPECT_EQ(one.value[0]["items"][0]["statusMatch"], "pending");
  go_offline();
  auto local = call("get_berita_acaras", {{"id", id}});
  ASSERT_TRUE(local.ok) << local.error;
  EXPECT_EQ(local.value[0]["id"], id);
  // An unknown id is an error, not an empty list.
  EXPECT_EQ(call("get_berita_acaras", {{"id", "tidak-ada"}}).error,
            "Record not found: berita_acaras with id=tidak-ada");
}

TEST_F(BeritaAcara, TheSaveStampsItsTotalsAndAnOfflineSaveReachesTheServerWithItsItems) {
  // Items, when present, overrule the totals in the data: an empty list turns 9 and 1.5 into 0 and
  // 0, and two entries without a netto count as 2 reflas weighing 0. Without items the given 9 and
  // 1.5 stand.
  struct Case {
    Json items;  // discarded: no `items` at all
    Json total_reflas, total_netto;
  } cases[] = {
      {Json::array(), 0, 0},
      {Json::parse(R"([{}, "x"])"), 2, 0},
      {Json(Json::value_t::discarded), 9, 1.5},
  };
  for (const auto& c : cases) {
    Json data{{"millId", "M1"},
              {"periodeAwal", "2025-03-01"},
              {"periodeAkhir", "2025-03-02"},
              {"totalReflas", 9},
              {"totalNetto", 1.5}};
    // The discarded value is only a marker for leaving the key out; an empty array or a null would
    // be a different input.
    if (!c.items.is_discarded()) data["items"] = c.items;
    go_offline();
    auto r = call("save_berita_acara", {{"data", data}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value["totalReflas"], c.total_reflas) << data;
    EXPECT_EQ(r.value["totalNetto"], c.total_netto) << data;
  }
  for (const auto& bad : {Json::array({1}), Json("teks")})
    EXPECT_EQ(call("save_berita_acara", {{"data", bad}}).error, "Data must be an object");

  auto queued = rows("SELECT table_name, operation, data FROM sync_queue ORDER BY id");
  // One row for each of the three cases. The two inputs that were not objects were refused before
  // anything was queued.
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[1]["table_name"], "berita_acaras");
  EXPECT_EQ(queued[1]["operation"], "INSERT");
  // The second case is queued with its items exactly as given, even the entry that is not an
  // object.
  EXPECT_EQ(Json::parse(queued[1]["data"].get<std::string>())["items"], Json::parse(R"([{}, "x"])"));
  // These saves must not be sent by the sync below, where the test counts the items on the server.
  ASSERT_TRUE(db::db_execute_helper(svc_.store(), "DELETE FROM sync_queue", {}));

  // Back online a BA saved offline reaches the server once, with its items as records.
  auto offline = call("save_berita_acara",
                      {{"data",
                        {{"millId", "M1"},
                         {"periodeAwal", "2025-03-01"},
                         {"periodeAkhir", "2025-03-02"},
                         {"items", {{{"noReflas", "RF-1"}, {"netto", 10}}, {{"noReflas", "RF-2"}, {"netto", 20}}}}}}});
  ASSERT_TRUE(offline.ok) << offline.error;
  const std::string id = offline.value["id"];
  go_online();
  ASSERT_TRUE(call("trigger_sync").ok);
  // Finished rows may stay in the queue, so the check is on their status rather than on an empty
  // table.
  EXPECT_TRUE(rows("SELECT id FROM sync_queue WHERE status != 'completed'").empty());
  Json on_server;
  for (const auto& b : server_table("berita_acaras"))
    if (b["id"] == id) on_server = b;
  // on_server stays null if no BA has the id given offline, so this also proves that the id
  // survived the sync.
  ASSERT_TRUE(on_server.is_object()) << server_table("berita_acaras");
  EXPECT_EQ(on_server["totalReflas"], 2);
  // 10 + 20, from the netto of the two items.
  EXPECT_EQ(on_server["totalNetto"], 30);
  EXPECT_EQ(server_table("berita_acara_items").size(), 2u);
  // A second sync must not send the BA again, which could store its items twice.
  ASSERT_TRUE(call("trigger_sync").ok);
  EXPECT_EQ(server_table("berita_acara_items").size(), 2u);

  // An update keeps the id and goes to the BA itself.
  auto edit =
      call("save_berita_acara",
           {{"data", {{"id", id}, {"millId", "M1"}, {"periodeAwal", "2025-03-01"}, {"periodeAkhir", "2025-03-03"}}}});
  ASSERT_TRUE(edit.ok) << edit.error;
  EXPECT_EQ(edit.value["id"], id);
  // The earlier sync requests are still in the list because nothing has taken them yet, so only
  // the last one is compared.
  EXPECT_EQ(sent().back(), "PUT /berita-acaras/" + id);
}

TEST_F(BeritaAcara, AReconciliationStartsOnlineAndTheServerMatchesByNumberWithinTheMill) {
  // The demo data supplies both BAs named below: one still open with two items, and one that
  // already has an invoice.
  ASSERT_FALSE(server_->control({{"action", "seed_demo_business"}}).is_null());
  const std::string open_ba = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d02", done_ba = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d01";
  go_offline();
  // Matching is done by the server, so there is no offline version of it: the command refuses
  // before it makes any request.
  EXPECT_EQ(call("rekonsiliasi_ba", {{"baId", open_ba}}).error,
            "Rekonsiliasi memerlukan koneksi internet. Pastikan Anda terhubung ke internet.");
  EXPECT_TRUE(sent().empty());
  go_online();
  auto r = call("rekonsiliasi_ba", {{"baId", open_ba}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /berita-acara/" + open_ba + "/rekonsiliasi"}));
  EXPECT_EQ(r.value["matchedCount"], 1);
  EXPECT_EQ(r.value["unmatchedCount"], 1);
  // One item matched and one did not, and a single unmatched item is enough for ada_selisih
  // instead of selesai.
  EXPECT_EQ(r.value["statusRekonsiliasi"], "ada_selisih");
  auto read = call("get_berita_acaras", {{"id", open_ba}});
  ASSERT_TRUE(read.ok) << read.error;
  const Json items = read.value[0]["items"];
  ASSERT_EQ(items.size(), 2u);
  // The matched item carries its reflas, which is marked as reconciled and points back to this BA.
  // The other keeps a null reflas, so a reader has to allow for that.
  EXPECT_EQ(items[0]["statusMatch"], "matched");
  EXPECT_EQ(items[0]["reflas"]["isRekonsiliasi"], true);
  EXPECT_EQ(items[0]["reflas"]["beritaAcaraId"], open_ba);
  EXPECT_EQ(items[1]["statusMatch"], "not_found");
  EXPECT_TRUE(items[1]["reflas"].is_null());
  EXPECT_TRUE(logs_.contains("[REKONSILIASI] Triggering API reconciliation for BA ID: " + open_ba));

  EXPECT_EQ(call("rekonsiliasi_ba", {{"baId", done_ba}}).error,
            "API rekonsiliasi gagal: Berita acara sudah memiliki invoice");
  // The slash in the id is sent as %2F and stays within one path segment. Left as it is, it would
  // split the path and address a different route.
  EXPECT_EQ(call("rekonsiliasi_ba", {{"baId", "a/b"}}).error, "API rekonsiliasi gagal: Berita acara tidak ditemukan");
  EXPECT_EQ(sent().back(), "POST /berita-acara/a%2Fb/rekonsiliasi");

  sign_in_as("admin");  // may create a BA, not reconcile one
  // The same BA was accepted before, so the refusal depends on the role. The message lacks the
  // "API rekonsiliasi gagal" prefix that the server's errors carry above.
  EXPECT_EQ(call("rekonsiliasi_ba", {{"baId", open_ba}}).error,
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: ba:reconcile");
}

TEST_F(BeritaAcara, AnInvoiceIsSavedForAReconciledBaOnce) {
  seed("berita-acaras", Json::array({ba("B1", "M1", "2025-01-01", "2025-01-10T00:00:00.000Z")}));
  // B1 still has the status belum, and the server accepts an invoice only for a reconciled BA.
  auto early = call("save_invoice", {{"data", {{"beritaAcaraId", "B1"}, {"noInvoice", "INV-1"}}}});
  EXPECT_EQ(early.error, "API save failed: Berita acara belum selesai direkonsiliasi");
  Json done = ba("B1", "M1", "2025-01-01", "2025-01-10T00:00:00.000Z");
  done["statusRekonsiliasi"] = "selesai";
  // Seeding B1 again under the same id replaces the record, which now counts as reconciled.
  seed("berita-acaras", Json::array({done}));
  auto made = call("save_invoice", {{"data", {{"beritaAcaraId", "B1"}, {"noInvoice", "INV-1"}, {"status", "draft"}}}});
  ASSERT_TRUE(made.ok) << made.error;
  const std::string id = made.value["id"];
  EXPECT_EQ(rows("SELECT id FROM invoices WHERE id = ?", {id}).size(), 1u);
  // Saving the invoice also sets invoiceId on the BA at the server. That link is what makes the
  // second invoice below fail.
  EXPECT_EQ(server_table("berita_acaras")[0]["invoiceId"], id);
  EXPECT_EQ(call("save_invoice", {{"data", {{"beritaAcaraId", "B1"}, {"noInvoice", "INV-2"}}}}).error,
            "API save failed: Berita acara sudah memiliki invoice");

  go_offline();
  // An update with an id and just the changed fields. Offline it succeeds locally and waits in the
  // queue until the sync after reconnecting.
  auto queued = call("save_invoice", {{"data", {{"id", id}, {"status", "sent"}, {"tanggalKirim", "2025-02-01"}}}});
  ASSERT_TRUE(queued.ok) << queued.error;
  EXPECT_EQ(rows("SELECT id FROM sync_queue WHERE table_name = 'invoices'").size(), 1u);
  go_online();
  ASSERT_TRUE(call("trigger_sync").ok);
  EXPECT_EQ(server_table("invoices")[0]["status"], "sent");

  sign_in_as("admin");
  // Saving an invoice needs the same permission as reconciling, so this role is refused even for
  // an invoice that exists.
  EXPECT_EQ(call("save_invoice", {{"data", {{"id", id}}}}).error,
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: ba:reconcile");
}

// An invoice made while offline has no id yet: it is given one, kept and queued, and reaches the
// server under it.
TEST_F(BeritaAcara, AnInvoiceMadeOfflineIsKeptQueuedAndReachesTheServer) {
  // The BA must be reconciled on the server beforehand, since the server applies its invoice rule
  // when the queued save arrives.
  Json done = ba("B1", "M1", "2025-01-01", "2025-01-10T00:00:00.000Z");
  done["statusRekonsiliasi"] = "selesai";
  seed("berita-acaras", Json::array({done}));
  go_offline();
  auto made = call("save_invoice", {{"data", {{"beritaAcaraId", "B1"}, {"noInvoice", "INV-9"}, {"status", "draft"}}}});
  ASSERT_TRUE(made.ok) << made.error;
  // Checked before the conversion to a string below, which would throw on a null id.
  ASSERT_TRUE(made.value["id"].is_string()) << made.value;
  const std::string id = made.value["id"];
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(rows("SELECT no_invoice FROM invoices WHERE id = ?", {id}).at(0)["no_invoice"], "INV-9");
  EXPECT_EQ(rows("SELECT record_id FROM sync_queue WHERE table_name = 'invoices'").size(), 1u);

  go_online();
  ASSERT_TRUE(call("trigger_sync").ok);
  // Exactly one invoice, so the sync did not create a second one; it also guards the access to the
  // first element below.
  ASSERT_EQ(server_table("invoices").size(), 1u) << server_table("invoices");
  EXPECT_EQ(server_table("invoices")[0]["noInvoice"], "INV-9");
  // Looks up the server's id in the local table: both sides must hold the invoice under one id, or
  // later updates would miss it.
  EXPECT_EQ(rows("SELECT id FROM invoices WHERE id = ?", {server_table("invoices")[0]["id"]}).size(), 1u);
  EXPECT_TRUE(rows("SELECT id FROM sync_queue WHERE table_name = 'invoices' AND status <> 'completed'").empty());
}

}  // namespace

namespace {

// The duplicate check the input screen asks before saving: a live BA of the same company, mill
// and period, the newest of them named.
class BeritaAcaraDuplicate : public BeritaAcara {};

TEST_F(BeritaAcaraDuplicate, TheServerNamesALiveBaOfTheSameCompanyMillAndPeriod) {
  // The BA to be found. Its first item has an empty noReflas and still counts, which gives the
  // total of 2 checked below.
  auto saved =
      call("save_berita_acara",
           {{"data",
             {{"id", nullptr},
              {"ptId", "PT1"},
              {"millId", "M1"},
              {"periodeAwal", "2025-04-01"},
              {"periodeAkhir", "2025-04-15"},
              {"items", Json::array({{{"noReflas", ""}, {"netto", 1200}}, {{"noReflas", "R-2"}, {"netto", 800}}})}}}});
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(saved.value["totalReflas"], 2);
  // A deleted BA for M2 with the same company and period. It is the only one that fits the M2
  // query below, so that query proves deleted records are ignored.
  seed("berita-acaras", Json::array({[] {
         Json gone = ba("B-GONE", "M2", "2025-04-01", "2025-03-01T00:00:00.000Z");
         gone["periodeAkhir"] = "2025-04-15";
         gone["deletedAt"] = "2025-03-02T00:00:00.000Z";
         return gone;
       }()}));
  // Asks the server directly through the API client, not through a command. A failed request is
  // recorded together with its query and yields a null value.
  auto check = [&](const std::string& query) {
    auto r = svc_.api().get("/berita-acara/check-duplicate?" + query);
    EXPECT_TRUE(r) << query << ": " << (r ? "" : r.error().text);
    return r && r->data ? *r->data : Json();
  };
  const Json same = check("ptId=PT1&millId=M1&periodeAwal=2025-04-01&periodeAkhir=2025-04-15");
  EXPECT_EQ(same["isDuplicate"], true);
  EXPECT_EQ(same["existingBA"]["id"], saved.value["id"]);
  EXPECT_EQ(same["existingBA"]["totalReflas"], 2);
  EXPECT_TRUE(same["existingBA"]["createdByNama"].is_string());
  EXPECT_TRUE(same["existingBA"]["createdAt"].is_string());
  // Each query departs from the saved BA in one point: another company, another mill, no mill at
  // all, or an end date one day later. Leaving out the mill does not act as a wildcard.
  for (const char* other : {"ptId=PT2&millId=M1&periodeAwal=2025-04-01&periodeAkhir=2025-04-15",
                            "ptId=PT1&millId=M2&periodeAwal=2025-04-01&periodeAkhir=2025-04-15",
                            "ptId=PT1&periodeAwal=2025-04-01&periodeAkhir=2025-04-15",
                            "ptId=PT1&millId=M1&periodeAwal=2025-04-01&periodeAkhir=2025-04-16"}) {
    const Json none = check(other);
    EXPECT_EQ(none["isDuplicate"], false) << other;
    EXPECT_TRUE(none["existingBA"].is_null()) << other;
  }
  // 2025-04 has no day. Such a period is an error rather than a plain "no duplicate", which the
  // input screen could take as leave to save.
  auto bad = svc_.api().get("/berita-acara/check-duplicate?ptId=PT1&periodeAwal=2025-04&periodeAkhir=2025-04-15");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "Periode harus berupa tanggal yyyy-MM-dd");
}

}  // namespace
