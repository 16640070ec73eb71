// Deliveries saved alone and in bulk, the invoice of a reconciled berita acara and the mills'
// payments, through the command dispatch against the stand-in over loopback with the local copy
// in a real SQLite file: the money rules on both sides, the rights, the offline queue that
// reaches the server once, and a second device that reads what the first one saved.
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/api_first.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace cvv;
using json::Json;
using namespace std::chrono_literals;

namespace {

// The seeded prices of the mill are dated 2025-03-01, so a bulk entry of this day has no price of
// its own date and must take the latest earlier one.
constexpr const char* kDay = "2025-03-10";

class MillMoney : public test::SignedInClient {
 protected:
  // The order matters: the network probe puts the client online before a test runs, and the
  // request log is emptied last, so that the first sent() of a test shows only that test's own
  // requests.
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal failure in the base SetUp only returns from that function. Without this check the
    // seeding would go on with a client or server that was not set up.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    seed("perusahaan", Json::array({{{"id", "PT1"}, {"nama", "PT Sawit Makmur"}}}));
    seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}, {"ptId", "PT1"}}}));
    seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Pak Joko"}}}));
    seed("harga-tbs", Json::array({{{"id", "H1"},
                                    {"millId", "M1"},
                                    {"tanggal", "2025-03-01"},
                                    {"hargaKontrak", 2850},
                                    {"hargaKeSupplier", 2500}}}));
    seed("harga-berat-mentah", Json::array({{{"id", "HM1"},
                                             {"millId", "M1"},
                                             {"tanggal", "2025-03-01"},
                                             {"hargaKontrak", 1200},
                                             {"hargaKeSupplier", 1000}}}));
    (void)transport_->take_sent();
  }
  // Arguments go through the dispatcher as JSON text, so a test covers the parsing, the checks of
  // rights and the error texts of a command as well as its work.
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // Cutting the transport is not enough, because the client trusts its last probe. The probe after
  // the cut makes it notice, so that commands take their offline path at once instead of trying a
  // request first.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  void go_online() {
    transport_->down_ = false;
    (void)svc_.network().check_and_update();
  }
  // Reading drains the log: a second call returns only what was requested since the first one.
  // Health probes and session checks are dropped because they come from the client's upkeep and
  // would make the exact comparisons in the tests depend on timing.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (auto& s : transport_->take_sent())
      if (!s.starts_with("GET /health") && !s.starts_with("GET /auth/me")) out.push_back(std::move(s));
    return out;
  }
  // A failed query marks the test as failed but still returns an empty set. A test that expects no
  // rows therefore cannot pass by means of a broken statement.
  db::Rows rows(const std::string& sql, db::Params params = {}) {
    auto r = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(r) << r.error();
    return r ? *r : db::Rows{};
  }
  Json server_table(const std::string& table) {
    Json t = server_->control({{"action", "sync_state"}})["data"]["tables"][table];
    return t.is_null() ? Json::array() : t;
  }
  // Returns a null value when no record has the id, so compare a field that is expected to be set
  // when the existence of the record matters.
  Json server_record(const std::string& table, const std::string& id) {
    for (const auto& r : server_table(table))
      if (r["id"] == id) return r;
    return Json();
  }
  long creations(const std::string& table, const std::string& id) {
    const Json c = server_->control({{"action", "sync_state"}})["data"]["creations"];
    return c.value(table + "/" + id, 0L);
  }
  // Mill, supplier and day are given once for the whole entry and the items carry only what
  // differs. The list starts as an explicit array, so bulk({}) sends an empty items array rather
  // than null.
  static Json bulk(std::initializer_list<Json> items) {
    Json list = Json::array();
    for (const auto& i : items) list.push_back(i);
    return {{"tanggalReflas", kDay}, {"millId", "M1"}, {"supplierId", "S1"}, {"items", std::move(list)}};
  }
  // No price is given here, so the server has to find it. The incentive of 50 on the seeded
  // supplier price of 2500 gives the 2550 per kilogram that the expected values are built on. The
  // null raw and ripe weights mean that bruto alone counts.
  static Json item(const std::string& no, double bruto, double grading) {
    return {{"noReflas", no},           {"jenis", "TBS"},      {"bruto", bruto},
            {"gradingPersen", grading}, {"supir", "Udin"},     {"beratMentah", nullptr},
            {"beratMasak", nullptr},    {"insentifHarga", 50}, {"fotoReflas", nullptr}};
  }
  // A reconciled BA whose items are linked to deliveries with the mill's contract prices.
  void seed_reconciled_ba(const std::string& ba, const std::vector<std::pair<double, double>>& deliveries,
                          const std::string& status = "selesai") {
    // Each pair is a net weight and a contract price. For the BA "B1" the first pair becomes
    // delivery B1-R1 and item B1-R1-I, linked to each other and to the BA.
    Json reflas = Json::array(), items = Json::array();
    int k = 0;
    for (const auto& [netto, harga] : deliveries) {
      // The counter is raised here, before the item uses it, so both the ids and urutan start at
      // 1.
      const std::string rid = ba + "-R" + std::to_string(++k);
      reflas.push_back({{"id", rid},
                        {"noReflas", rid},
                        {"millId", "M1"},
                        {"netto", netto},
                        {"hargaKontrakMill", harga},
                        {"beritaAcaraId", ba},
                        {"status", "belum_dinota"}});
      // The item has the weight but not the price. The price is on the linked delivery, so an
      // invoice can be computed only through reflasId.
      items.push_back({{"id", rid + "-I"},
                       {"beritaAcaraId", ba},
                       {"urutan", k},
                       {"noReflas", rid},
                       {"netto", netto},
                       {"statusMatch", "matched"},
                       {"reflasId", rid}});
    }
    seed("reflas", reflas);
    seed("berita-acara-items", items);
    // An invoiceId of null leaves the BA open for an invoice, and the status decides whether the
    // server accepts one: a test passes "ada_selisih" to get a refusal.
    seed("berita-acaras", Json::array({{{"id", ba},
                                        {"millId", "M1"},
                                        {"ptId", "PT1"},
                                        {"periodeAwal", "2025-03-01"},
                                        {"periodeAkhir", "2025-03-15"},
                                        {"statusRekonsiliasi", status},
                                        {"invoiceId", nullptr}}}));
  }
};

// ---- one delivery ----------------------------------------------------------------------------

TEST_F(MillMoney, ASavedDeliveryIsValuedByTheSaveRuleOnlineAndOffline) {
  const Json record{{"noReflas", " rf-001 "}, {"millId", "M1"},   {"beratNetto", 1000.4},
                    {"gradingPersen", 3},     {"hargaTbs", 2500}, {"insentifHarga", 50}};
  auto online = call("save_reflas", {{"data", record}});
  ASSERT_TRUE(online.ok) << online.error;
  // The weight of 1000.4 is raised to 1001 whole kilograms. Grading takes 1001 × 3 / 100 = 30.03,
  // rounded to 30, which leaves 971. The value is (2500 + 50) × 971 = 2,476,050.
  EXPECT_EQ(online.value["bruto"], 1001);
  EXPECT_EQ(online.value["gradingKg"], 30);
  EXPECT_EQ(online.value["netto"], 971);
  EXPECT_EQ(online.value["nilaiReflas"], 2'476'050);
  EXPECT_EQ(online.value["noReflas"], " rf-001 ");  // as sent: the check's normal form is not written back
  const std::string id = online.value["id"].get<std::string>();
  // An online save also writes the server's answer to the local copy, and it leaves no queue
  // entry, which a later sync would send as a second creation.
  ASSERT_EQ(rows("SELECT netto FROM reflas WHERE id = ?", {id}).size(), 1u);
  EXPECT_TRUE(rows("SELECT id FROM sync_queue").empty());
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /reflas"}));

  // Offline: a new id, the local row and one queued change; the server takes it once.
  go_offline();
  Json second = record;
  second["noReflas"] = "RF-002";
  // With beratNetto null the weight is taken from bruto, so this save covers the other source of
  // the gross weight.
  second["beratNetto"] = nullptr;
  second["bruto"] = 100;
  second["gradingPersen"] = 14.5;
  auto offline = call("save_reflas", {{"data", second}});
  ASSERT_TRUE(offline.ok) << offline.error;
  const std::string local_id = offline.value["id"].get<std::string>();
  // The client makes the id itself while offline, a UUID in its 36-character text form. The server
  // later stores the record under the same id, which is what the checks after the sync rely on.
  EXPECT_EQ(local_id.size(), 36u);
  auto row = rows("SELECT grading_kg, netto, nilai_reflas FROM reflas WHERE id = ?", {local_id});
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0]["grading_kg"], 15);  // 100 × 14.5 / 100 = 14.5, away from zero
  EXPECT_EQ(row[0]["nilai_reflas"], 2550 * 85);
  EXPECT_EQ(rows("SELECT id FROM sync_queue WHERE table_name = 'reflas'").size(), 1u);
  EXPECT_TRUE(sent().empty());

  go_online();
  ASSERT_TRUE(call("trigger_sync").ok);
  // The second run finds the change already delivered. If the first run did not mark it as done,
  // the creation count below would be 2.
  ASSERT_TRUE(call("trigger_sync").ok);
  EXPECT_EQ(creations("reflas", local_id), 1);
  EXPECT_EQ(server_record("reflas", local_id)["netto"], 85);

  // The second device has its own store and shares only the server with the first one. Its value
  // can therefore come only from what the queue delivered.
  test::TestServices other{{.url = server_->url()}};
  ASSERT_TRUE(other.sign_in_with_server_schema("owner", test::Standin::kPassword));
  other.s.sync->wait_background();
  commands::Dispatcher device2{runtime(), other.s};
  // The command brings the server's deliveries into the second device's local copy, which is then
  // queried directly to show that the value was stored and not merely returned.
  ASSERT_TRUE(test::call(device2, "get_reflas", "{}").ok);
  auto there = db::db_select_helper(other.store(), "SELECT nilai_reflas FROM reflas WHERE id = ?", {local_id});
  ASSERT_TRUE(there && there->size() == 1u);
  EXPECT_EQ((*there)[0]["nilai_reflas"], 2550 * 85);
}

// Every case gives only the fields it needs, so a check may not be skipped because another field
// is absent: a grading of 100.5 is refused even with no weight at all. In the zero-weight case the
// 100 raw and 900 ripe do not stand in for a beratNetto of 0.
TEST_F(MillMoney, EachCheckedFieldOfADeliveryIsCheckedOnItsOwnAndARefusalStoresNothing) {
  const struct {
    Json data;
    const char* error;
  } cases[] = {
      // Without a number the price is checked all the same.
      {{{"bruto", 1000}, {"hargaTbs", -100}}, "Invalid Harga TBS: Nilai uang tidak boleh negatif"},
      {{{"noReflas", "   "}, {"bruto", 1000}}, "Invalid No Reflas: No Reflas tidak boleh kosong"},
      {{{"noReflas", "RF-9"}, {"beratNetto", 0}, {"beratMentah", 100}, {"beratMasak", 900}},
       "Invalid Berat: Bruto harus lebih dari 0"},
      {{{"gradingPersen", 100.5}}, "Invalid Berat: Grading harus antara 0-100%"},
      {{{"insentifHarga", -1}}, "Invalid Insentif Harga: Nilai uang tidak boleh negatif"},
      {Json::array({1}), "Data must be an object"},
  };
  for (const auto& c : cases) {
    auto a = call("save_reflas", {{"data", c.data}});
    EXPECT_EQ(a.error, c.error) << c.data.dump();
  }
  // The same rule has to hold before the offline path writes anything, or a refused price would
  // sit in the queue until the server saw it.
  go_offline();
  EXPECT_EQ(call("save_reflas", {{"data", {{"hargaTbs", -1}, {"bruto", 5}}}}).error,
            "Invalid Harga TBS: Nilai uang tidak boleh negatif");
  EXPECT_TRUE(rows("SELECT id FROM reflas").empty());
  EXPECT_TRUE(rows("SELECT id FROM sync_queue").empty());
  go_online();
  // Looked at once the client is online again, so a refused record that had slipped into an online
  // or offline save would have had a way to get here.
  EXPECT_TRUE(server_table("reflas").empty());

  // A text id is a correction: it takes the right to update.
  sign_in_as("staff");
  EXPECT_EQ(call("save_reflas", {{"data", {{"id", "R1"}, {"bruto", 10}}}}).error,
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: reflas:update");
}

// ---- a day's deliveries in bulk --------------------------------------------------------------

TEST_F(MillMoney, ABulkEntryOnlineCreatesValuedRecordsAndRefusesANumberAlreadyLive) {
  // The live number belongs to another mill and is written in capitals. The refusal of "rf-live "
  // below shows that numbers are compared across mills, without regard to case or outer blanks.
  seed("reflas", Json::array({{{"id", "OLD"}, {"noReflas", "RF-LIVE"}, {"millId", "M9"}}}));
  // The raw 120 and the ripe 880 add up to the bruto of 1000, and the two parts are priced
  // separately.
  Json mentah = item("RF-B", 1000, 0);
  mentah["beratMentah"] = 120;
  mentah["beratMasak"] = 880;
  // One bad line does not undo the entry: the command succeeds, two records are created and the
  // third line is reported in errors.
  auto a = call("save_reflas_bulk", {{"data", bulk({item("RF-A", 1000.4, 3), mentah, item("rf-live ", 500, 0)})}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /reflas/bulk"}));
  ASSERT_EQ(a.value["created"].size(), 2u);
  ASSERT_EQ(a.value["errors"].size(), 1u);
  // The index is the position in the request, counted from 0, and the number comes back as typed,
  // so a screen can mark the right line.
  EXPECT_EQ(a.value["errors"][0],
            (Json{{"index", 2}, {"noReflas", "rf-live "}, {"message", "No reflas sudah terdaftar"}}));
  const Json first = a.value["created"][0];
  EXPECT_EQ(first["tanggalReflas"], kDay);
  EXPECT_EQ(first["ptId"], "PT1");
  EXPECT_EQ(first["ptNama"], "PT Sawit Makmur");
  EXPECT_EQ(first["supplierNama"], "Pak Joko");
  EXPECT_EQ(first["status"], "belum_dinota");
  EXPECT_EQ(first["createdByNama"], "Pemilik Usaha");
  // Both prices were looked up by mill and day. The entry is of 2025-03-10 and the price of
  // 2025-03-01 still applies to it.
  EXPECT_EQ(first["hargaTbs"], 2500);
  EXPECT_EQ(first["hargaKontrakMill"], 2850);
  EXPECT_EQ(first["bruto"], 1001);
  EXPECT_EQ(first["gradingKg"], 30);
  EXPECT_EQ(first["netto"], 971);
  EXPECT_EQ(first["nilaiReflas"], 2550 * 971);
  // The raw weight is paid at its own price of the day.
  EXPECT_EQ(a.value["created"][1]["nilaiReflas"], 2550 * 880 + 120 * 1000);

  // A refusal of the whole request is the command's error and queues nothing.
  Json no_mill = bulk({item("RF-C", 10, 0)});
  // The server answers this request, with a refusal. Only a missing answer may lead to the queue;
  // a refused entry would be refused again at every replay.
  no_mill["millId"] = "M-NONE";
  EXPECT_EQ(call("save_reflas_bulk", {{"data", no_mill}}).error, "Gagal bulk create reflas: Mill tidak ditemukan");
  EXPECT_TRUE(rows("SELECT id FROM sync_queue").empty());
}

// The whole request is queued as one row and the single records are made only on the server, which
// finds names and prices. That is why the local reflas table stays empty until then.
TEST_F(MillMoney, ABulkEntryOfflineIsOneQueuedEntryThatTheReplayCreatesOnce) {
  go_offline();
  const Json request = bulk({item("RF-Q1", 1000, 2.5), item("RF-Q2", 800, 0), item("RF-Q3", 600, 0)});
  auto a = call("save_reflas_bulk", {{"data", request}});
  ASSERT_TRUE(a.ok) << a.error;
  // queued counts the lines of the entry, 3 here, while the queue holds a single row. created is
  // empty because no record exists yet.
  EXPECT_EQ(a.value, (Json{{"created", Json::array()}, {"errors", Json::array()}, {"offline", true}, {"queued", 3}}));
  auto queue = rows("SELECT table_name, operation, record_id, data FROM sync_queue");
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0]["table_name"], "reflas_bulk");
  EXPECT_EQ(queue[0]["operation"], "INSERT");
  EXPECT_EQ(queue[0]["record_id"].get<std::string>().size(), 36u);
  // The request is stored unchanged, so the replay sends just what an online save would have sent.
  EXPECT_EQ(Json::parse(queue[0]["data"].get<std::string>()), request);
  EXPECT_TRUE(rows("SELECT id FROM reflas").empty());
  // An entry without lines is refused before it is queued, and the queue still holds only the
  // first entry.
  EXPECT_EQ(call("save_reflas_bulk", {{"data", bulk({})}}).error, "Tidak ada baris reflas untuk disimpan");
  EXPECT_EQ(rows("SELECT id FROM sync_queue").size(), 1u);

  go_online();
  ASSERT_TRUE(call("trigger_sync").ok);
  ASSERT_TRUE(call("trigger_sync").ok);
  const Json on_server = server_table("reflas");
  ASSERT_EQ(on_server.size(), 3u);
  for (const auto& r : on_server) {
    // Counted for each record, because one entry replayed twice could create its three lines
    // again.
    EXPECT_EQ(creations("reflas", r["id"].get<std::string>()), 1) << r["noReflas"];
    if (r["noReflas"] == "RF-Q1") {
      EXPECT_EQ(r["netto"], 975);  // 1000 × 2.5 / 100 = 25 graded
      EXPECT_EQ(r["nilaiReflas"], 2550 * 975);
    }
  }
  // Delivered entries may stay in the table as completed, so the check is on the status and not on
  // an empty queue.
  EXPECT_TRUE(rows("SELECT id FROM sync_queue WHERE status != 'completed'").empty());
}

TEST_F(MillMoney, ABulkEntryThatGetsNoAnswerIsQueuedAsOffline) {
  // Online by the last probe, but no connection is made.
  transport_->down_ = true;
  // The command tries the POST, gets no connection and falls back to the queue. The user gets the
  // same answer as in the offline case and not an error, so the entry is not lost.
  auto a = call("save_reflas_bulk", {{"data", bulk({item("RF-U1", 100, 0)})}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["offline"], true);
  EXPECT_EQ(a.value["queued"], 1);
  EXPECT_EQ(rows("SELECT id FROM sync_queue WHERE table_name = 'reflas_bulk'").size(), 1u);
  transport_->down_ = false;
  EXPECT_TRUE(server_table("reflas").empty());
}

// ---- the undo of a number correction ---------------------------------------------------------

TEST_F(MillMoney, TheUndoRestoresWhatACorrectionKeptAndRefusesWithoutOne) {
  // The slash in the first id tests the escaping of the path. The second record has no kept
  // earlier values, so it has nothing to go back to.
  seed("reflas", Json::array({{{"id", "a/b"},
                               {"noReflas", "RF-BA-7"},
                               {"noReflasPrevious", "RF-7"},
                               {"ptId", "PT2"},
                               {"ptIdPrevious", "PT1"},
                               {"tanggalReflas", "2025-03-09"},
                               {"tanggalReflasPrevious", "2025-03-08"},
                               {"netto", 990},
                               {"nettoPrevious", 1000}},
                              {{"id", "R2"}, {"noReflas", "RF-8"}}}));
  auto a = call("undo_no_reflas_correction", {{"reflasId", "a/b"}});
  ASSERT_TRUE(a.ok) << a.error;
  // The slash must travel as %2F. Sent as it is, it would split the id into two path segments.
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /reflas/a%2Fb/undo-no-reflas-correction"}));
  const Json r = server_record("reflas", "a/b");
  EXPECT_EQ(r["noReflas"], "RF-7");
  EXPECT_EQ(r["ptId"], "PT1");
  EXPECT_EQ(r["tanggalReflas"], "2025-03-08");
  EXPECT_EQ(r["netto"], 1000);
  // The kept number stays as a key with null, while the kept net weight is removed altogether.
  // Code that looks for an open correction must treat both forms as none.
  EXPECT_TRUE(r["noReflasPrevious"].is_null());
  EXPECT_FALSE(r.contains("nettoPrevious"));

  EXPECT_EQ(call("undo_no_reflas_correction", {{"reflasId", "R2"}}).error,
            "Gagal membatalkan koreksi no_reflas: Reflas ini tidak punya koreksi");
  // The message repeats the id, here 300 characters long, so only its beginning is compared.
  EXPECT_TRUE(call("undo_no_reflas_correction", {{"reflasId", std::string(300, 'x')}})
                  .error.starts_with("Record not found: reflas with id=xxxx"));
  sign_in_as("admin");  // may create deliveries, not reconcile
  (void)sent();
  // The right is checked before any request is made, which the empty log confirms.
  EXPECT_EQ(call("undo_no_reflas_correction", {{"reflasId", "R2"}}).error,
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: ba:reconcile");
  EXPECT_TRUE(sent().empty());
}

// ---- invoices --------------------------------------------------------------------------------

TEST_F(MillMoney, TheInvoiceListForwardsTheScreensFiltersAndTheServerHonoursThem) {
  // Only I1 meets all the filters. I2 falls outside the dates, I3 fails the search, and I4 has
  // another status and mill, so a filter the server ignored would show up as an extra row.
  seed("invoices", Json::array({{{"id", "I1"},
                                 {"noInvoice", "INV-001"},
                                 {"millId", "a b"},
                                 {"status", "sent"},
                                 {"tanggalInvoice", "2025-03-05"}},
                                {{"id", "I2"},
                                 {"noInvoice", "INV-002"},
                                 {"millId", "a b"},
                                 {"status", "sent"},
                                 {"tanggalInvoice", "2025-04-05"}},
                                {{"id", "I3"},
                                 {"noInvoice", "XYZ-003"},
                                 {"millId", "a b"},
                                 {"status", "sent"},
                                 {"tanggalInvoice", "2025-03-06"}},
                                {{"id", "I4"},
                                 {"noInvoice", "INV-004"},
                                 {"millId", "M1"},
                                 {"status", "draft"},
                                 {"tanggalInvoice", "2025-03-07"}}}));
  // The blank in the mill id must arrive as %20, and periode is not a key the command forwards.
  // The order of the parameters is the command's own and not that of this object.
  const Json filters{{"page", 1},
                     {"limit", 10},
                     {"search", "INV"},
                     {"status", "sent"},
                     {"millId", "a b"},
                     {"sortBy", "tanggalInvoice"},
                     {"sortOrder", "desc"},
                     {"tanggalFrom", "2025-03-01"},
                     {"tanggalTo", "2025-03-31"},
                     {"periode", 5}};
  auto a = call("get_invoices", {{"id", nullptr}, {"filters", filters}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /invoices?page=1&limit=10&sortBy=tanggalInvoice&sortOrder=desc&"
                                              "status=sent&millId=a%20b&search=INV&tanggalFrom=2025-03-01&"
                                              "tanggalTo=2025-03-31"}));
  ASSERT_EQ(a.value.size(), 1u);
  EXPECT_EQ(a.value[0]["id"], "I1");

  // An id wins over the filters: I4 is a draft and is returned although the filter asks for sent
  // ones, and no query string is added.
  auto one = call("get_invoices", {{"id", "I4"}, {"filters", {{"status", "sent"}}}});
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_EQ(one.value[0]["mill"]["kode"], "PKS-A");
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /invoices/I4"}));

  // An empty id is one record no invoice has: nothing is asked.
  EXPECT_EQ(call("get_invoices", {{"id", ""}}).error, "Record not found: invoices with id=");
  EXPECT_TRUE(sent().empty());

  // Offline the keys that name no column drop; the status still narrows.
  ASSERT_TRUE(call("get_invoices", {{"filters", {{"page", 1}, {"limit", 10}}}}).ok);
  // The unfiltered list just before fills the local copy with all four invoices. The offline read
  // has only that copy to work on.
  go_offline();
  // The value "x" is no date and is later than any date in text order, so a result at all shows
  // that tanggalFrom was dropped.
  auto local = call("get_invoices", {{"filters", {{"status", "draft"}, {"search", "INV"}, {"tanggalFrom", "x"}}}});
  ASSERT_TRUE(local.ok) << local.error;
  ASSERT_EQ(local.value.size(), 1u);
  EXPECT_EQ(local.value[0]["id"], "I4");
}

TEST_F(MillMoney, AnInvoiceIsComputedFromTheRawRowsAndCommittedOnce) {
  seed_reconciled_ba("B1", {{1000, 2500}, {500.5, 2600}});
  auto a = call("create_invoice", {{"baId", "B1"}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(sent(),
            (std::vector<std::string>{"GET /berita-acara/B1/invoice/raw", "POST /berita-acara/B1/invoice/commit"}));
  const std::string invoice_id = a.value["invoiceId"].get<std::string>();
  const Json inv = server_record("invoices", invoice_id);
  // Σ n·h rounded once: 500.5 × 2,600 counts 1,301,300 (per item it would be 1,302,600).
  EXPECT_EQ(inv["dpp"], 3'801'300);
  // PPN is 11% of the DPP and is added; PPh is 0.25%, 9,503.25 rounded to 9,503, and is taken off:
  // 3,801,300 + 418,143 − 9,503 = 4,209,940.
  EXPECT_EQ(inv["ppn"], 418'143);
  EXPECT_EQ(inv["pph"], 9'503);
  EXPECT_EQ(inv["totalTagihan"], 4'209'940);
  EXPECT_EQ(inv["status"], "draft");
  // The commit writes both sides: the invoice and the link on the BA. That link is what makes the
  // next attempt fail.
  EXPECT_EQ(server_record("berita_acaras", "B1")["invoiceId"], invoice_id);
  EXPECT_TRUE(rows("SELECT id FROM sync_queue").empty());

  // Again: the server refuses the second invoice; the BA is free for the next try.
  EXPECT_EQ(call("create_invoice", {{"baId", "B1"}}).error,
            "API commit invoice gagal: Berita acara sudah memiliki invoice");
  EXPECT_EQ(server_table("invoices").size(), 1u);

  // The raw rows can still be read for a BA with open differences; it is the commit that the
  // server turns down.
  seed_reconciled_ba("B2", {{1000, 2500}}, "ada_selisih");
  EXPECT_EQ(call("create_invoice", {{"baId", "B2"}}).error,
            "API commit invoice gagal: Berita acara belum selesai direkonsiliasi");
  // Rows without a contract price: no commit is sent.
  seed_reconciled_ba("B3", {{0.4, 1}});
  (void)sent();
  // The DPP of 0.4 × 1 rounds to 0, so the command stops between its two requests. The log below
  // holds the raw read and no commit.
  EXPECT_EQ(call("create_invoice", {{"baId", "B3"}}).error,
            "Total DPP harus > 0. Pastikan reflas punya harga_kontrak_mill.");
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /berita-acara/B3/invoice/raw"}));
  // The smallest case that passes: 0.5 × 1 rounds up to 1, while PPN of 0.11 and PPh of 0.0025
  // both round to 0. The total is therefore also 1.
  seed_reconciled_ba("B4", {{0.5, 1}});
  ASSERT_TRUE(call("create_invoice", {{"baId", "B4"}}).ok);
  const Json small = server_record("berita_acaras", "B4");
  EXPECT_EQ(small["dpp"], 1);
  EXPECT_EQ(small["totalTagihan"], 1);

  // Unlike a delivery, an invoice is not queued, because its figures need the raw rows and the
  // commit needs the server's agreement.
  go_offline();
  EXPECT_EQ(call("create_invoice", {{"baId", "B2"}}).error,
            "Buat Invoice memerlukan koneksi internet. Pastikan Anda terhubung ke internet.");
}

TEST_F(MillMoney, TheServerRefusesACommitWhoseFiguresAreNotItsOwn) {
  // The server's own figures are 2,500,000, 275,000, 6,250 and 2,768,750. The commit below is 1
  // too high in the DPP and the total, so its sum is right in itself and only a fresh computation
  // can tell that it is wrong.
  seed_reconciled_ba("B1", {{1000, 2500}});
  // A commit of another DPP, sent as a client of the server would.
  auto wrong =
      svc_.s.api->post("/berita-acara/B1/invoice/commit",
                       Json{{"dpp", 2'500'001}, {"ppn", 275'000}, {"pph", 6'250}, {"totalTagihan", 2'768'751}});
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().text.find("Nilai invoice tidak sesuai perhitungan server"), std::string::npos)
      << wrong.error().text;
  // The refusal must leave neither an invoice nor a link, or the BA could not be invoiced
  // afterwards.
  EXPECT_TRUE(server_table("invoices").empty());
  EXPECT_TRUE(server_record("berita_acaras", "B1")["invoiceId"].is_null());
}

TEST_F(MillMoney, TwoCreationsOfOneInvoiceTogetherLetOnlyOneRun) {
  seed_reconciled_ba("B1", {{1000, 2500}});
  // The delay holds the first run inside its raw read for 1.5 seconds, which gives the second call
  // time to meet it there.
  ASSERT_FALSE(
      server_->control({{"action", "delay_next"}, {"path", "/berita-acara/B1/invoice/raw"}, {"ms", 1500}}).is_null());
  // Written by the thread, so it may be read only after the join.
  test::Answer first;
  std::thread t([&] { first = call("create_invoice", {{"baId", "B1"}}); });
  // The first run holds the BA once its raw read is on the way; a loaded machine may take a
  // while to get there, so wait for the read rather than for a fixed time.
  const std::string raw = "GET /berita-acara/B1/invoice/raw";
  // sent() empties the log at each call, so the findings of all rounds are gathered here. The loop
  // gives up after 500 rounds of 10 ms, about five seconds.
  std::vector<std::string> seen;
  for (int i = 0; i < 500 && std::find(seen.begin(), seen.end(), raw) == seen.end(); ++i) {
    for (auto& s : sent()) seen.push_back(std::move(s));
    std::this_thread::sleep_for(10ms);
  }
  if (std::find(seen.begin(), seen.end(), raw) == seen.end()) {
    // FAIL returns from the test, and destroying a thread that is still joinable ends the whole
    // program. The join also makes first.error ready to read.
    t.join();
    FAIL() << "the first run never asked for the raw rows: " << first.error;
  }
  // The result is kept and checked only after the join, so no early return can leave the thread
  // running.
  const auto second = call("create_invoice", {{"baId", "B1"}});
  t.join();
  EXPECT_EQ(second.error, "Create invoice sedang diproses untuk BA ini. Tunggu sebentar.");
  EXPECT_TRUE(first.ok) << first.error;
  // The run is over: the BA is free again (the server now refuses it as invoiced).
  EXPECT_EQ(call("create_invoice", {{"baId", "B1"}}).error,
            "API commit invoice gagal: Berita acara sudah memiliki invoice");
}

// The invoices are put straight into the local file, and the command changes only that row: it
// neither sends a request nor queues a change.
TEST_F(MillMoney, SendingAnInvoiceMarksALiveOneAndNeverAPaidOne) {
  ASSERT_TRUE(db::db_execute_helper(svc_.store(),
                                    "INSERT INTO invoices (id, status, created_at) VALUES ('I1', 'draft', 'x'), "
                                    "('I2', 'paid', 'x'), ('I3', 'draft', 'x')",
                                    {}));
  // A soft delete: the row is still there with deleted_at set, and the command must treat it like
  // an id that does not exist.
  ASSERT_TRUE(db::db_execute_helper(svc_.store(), "UPDATE invoices SET deleted_at = 'x' WHERE id = 'I3'", {}));
  auto a = call("kirim_invoice", {{"invoiceId", "I1"}, {"tanggalKirim", "2025-03-20"}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, (Json{{"message", "Invoice sent successfully"}, {"success", true}}));
  auto r = rows("SELECT status, tanggal_kirim FROM invoices WHERE id = 'I1'");
  EXPECT_EQ(r[0]["status"], "sent");
  EXPECT_EQ(r[0]["tanggal_kirim"], "2025-03-20");
  // The paid status must not go back to sent, so the refusal is followed by a look at the stored
  // row.
  EXPECT_EQ(call("kirim_invoice", {{"invoiceId", "I2"}, {"tanggalKirim", "2025-03-20"}}).error, "Invoice sudah lunas");
  EXPECT_EQ(rows("SELECT status FROM invoices WHERE id = 'I2'")[0]["status"], "paid");
  for (const char* gone : {"NONE", "I3"})
    EXPECT_EQ(call("kirim_invoice", {{"invoiceId", gone}, {"tanggalKirim", "2025-03-20"}}).error,
              "Invoice tidak ditemukan");
  EXPECT_TRUE(rows("SELECT id FROM sync_queue").empty());
  EXPECT_TRUE(sent().empty());
}

// ---- the mills' payments ---------------------------------------------------------------------

TEST_F(MillMoney, AMillPaymentIsRecordedAgainstTheDppOfALiveBa) {
  // Three cases in one insert: a known DPP, a DPP that was never set and, after the update below,
  // a deleted BA.
  ASSERT_TRUE(db::db_execute_helper(svc_.store(),
                                    "INSERT INTO berita_acaras (id, dpp, created_at) VALUES ('B1', 1000000, 'x'), "
                                    "('B2', NULL, 'x'), ('B3', 5, 'x')",
                                    {}));
  ASSERT_TRUE(db::db_execute_helper(svc_.store(), "UPDATE berita_acaras SET deleted_at = 'x' WHERE id = 'B3'", {}));
  const Json pay{{"baId", "B1"},
                 {"tanggalPembayaran", "2025-03-25"},
                 {"jumlahDiterima", 1'107'500},
                 {"rekeningTujuan", "BCA 123"},
                 {"buktiTransfer", "/uploads/bukti.jpg"},
                 {"keterangan", "termasuk PPN"},
                 {"createdBy", "u-1"}};
  auto a = call("input_pembayaran_mill", pay);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, (Json{{"message", "Mill payment recorded successfully"}, {"success", true}}));
  auto r = rows("SELECT * FROM berita_acaras WHERE id = 'B1'");
  EXPECT_EQ(r[0]["status_pembayaran"], "lunas");
  // The difference is the amount received minus the DPP: 1,107,500 − 1,000,000. A payment that
  // includes PPN therefore shows a positive difference even when it is the exact amount due.
  EXPECT_EQ(r[0]["selisih"], 107'500);
  EXPECT_EQ(r[0]["file_bukti_tf"], "/uploads/bukti.jpg");
  EXPECT_EQ(r[0]["updated_at"].get<std::string>().size(), 20u);  // 2026-03-05T08:15:00Z

  Json short_pay = pay;
  short_pay["baId"] = "B2";
  short_pay["jumlahDiterima"] = 900'000;
  short_pay.erase("buktiTransfer");
  ASSERT_TRUE(call("input_pembayaran_mill", short_pay).ok);
  // A missing DPP counts as 0, so the whole amount is the difference. The proof of transfer was
  // left out of this payment, which shows that it is optional.
  EXPECT_EQ(rows("SELECT selisih FROM berita_acaras WHERE id = 'B2'")[0]["selisih"], 900'000);

  // Each case replaces one argument of the valid payment, so the error can come only from that
  // field. An image given inline and an address of 2,049 characters get the same message.
  const struct {
    const char* key;
    Json value;
    const char* error;
  } refused[] = {
      {"jumlahDiterima", 0, "Jumlah diterima harus lebih dari 0"},
      {"jumlahDiterima", -5, "Jumlah diterima harus lebih dari 0"},
      {"buktiTransfer", "data:image/png;base64,AAAA",
       "Kolom buktiTransfer harus berupa alamat berkas yang sudah diunggah ke server"},
      {"buktiTransfer", std::string(2049, 'a'),
       "Kolom buktiTransfer harus berupa alamat berkas yang sudah diunggah ke server"},
      {"baId", "B3", "BA tidak ditemukan di database. Buka ulang halaman rekonsiliasi atau sinkronkan data."},
  };
  for (const auto& c : refused) {
    Json args = pay;
    args[c.key] = c.value;
    EXPECT_EQ(call("input_pembayaran_mill", args).error, c.error) << c.key;
  }
  // The refused calls, most of them for B1, must not have touched the payment recorded first.
  EXPECT_EQ(rows("SELECT selisih FROM berita_acaras WHERE id = 'B1'")[0]["selisih"], 107'500);
  sign_in_as("admin");
  EXPECT_EQ(call("input_pembayaran_mill", pay).error,
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: ba:reconcile");
}

TEST_F(MillMoney, AManualMillPaymentSavedOfflineIsPushedOnceAndListedOnAnotherDevice) {
  const Json payment{{"id", nullptr},
                     {"ptId", "PT1"},
                     {"tanggal", "2025-03-21"},
                     {"jumlah", 5'000'000},
                     {"buktiFile", "/uploads/tf.jpg"},
                     {"createdBy", "u-1"}};
  auto online = call("save_pembayaran_mill_manual", {{"data", payment}});
  ASSERT_TRUE(online.ok) << online.error;
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /berita-acaras/pembayaran-manual"}));
  EXPECT_EQ(rows("SELECT id FROM pembayaran_mill_manual").size(), 1u);

  go_offline();
  Json later = payment;
  // A different amount tells the queued payment apart from the one saved online.
  later["jumlah"] = 2'500'000;
  auto offline = call("save_pembayaran_mill_manual", {{"data", later}});
  ASSERT_TRUE(offline.ok) << offline.error;
  const std::string id = offline.value["id"].get<std::string>();
  EXPECT_EQ(id.size(), 36u);
  auto queue = rows("SELECT table_name, record_id FROM sync_queue");
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0]["table_name"], "pembayaran_mill_manual");
  // The queue entry carries the id that the command returned, so the server creates the payment
  // under the id the local row already has.
  EXPECT_EQ(queue[0]["record_id"], id);
  EXPECT_EQ(call("save_pembayaran_mill_manual", {{"data", "teks"}}).error, "Data must be an object");

  go_online();
  ASSERT_TRUE(call("trigger_sync").ok);
  ASSERT_TRUE(call("trigger_sync").ok);
  EXPECT_EQ(creations("berita_acaras/pembayaran_manual", id), 1);
  EXPECT_EQ(server_record("berita_acaras/pembayaran_manual", id)["jumlah"], 2'500'000);

  test::TestServices other{{.url = server_->url()}};
  ASSERT_TRUE(other.sign_in_with_server_schema("owner", test::Standin::kPassword));
  other.s.sync->wait_background();
  // Without an id the helper reads the list. Both payments are of 2025-03-21 and pass the filter,
  // so the count of 2 means one from the online save and one from the queue, with no double.
  auto listed = db::api_first_get(other.store(), other.server(), "pembayaran_mill_manual",
                                  "berita-acaras/pembayaran-manual?tanggalFrom=2025-03-01", std::nullopt);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 2u);

  sign_in_as("staff");
  EXPECT_EQ(call("save_pembayaran_mill_manual", {{"data", payment}}).error,
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: ba:read");
}

// ---- DPP per item ----------------------------------------------------------------------------

TEST_F(MillMoney, EachItemIsPricedAtTheContractPriceOfItsOwnDay) {
  // The second item below is weighed on 2025-03-15, a day without a price, and must take that of
  // 2025-03-14.
  seed("harga-tbs", Json::array({{{"id", "H2"}, {"millId", "M1"}, {"tanggal", "2025-03-12"}, {"hargaKontrak", 2850.6}},
                                 {{"id", "H3"}, {"millId", "M1"}, {"tanggal", "2025-03-14"}, {"hargaKontrak", 2900}}}));
  auto a = call("calculate_ba_dpp_per_item",
                {{"millId", "M1"},
                 {"items", Json::array({{{"netto", 1000.4}, {"tanggal_timbang", "2025-03-12"}},
                                        {{"netto", 500}, {"tanggal_timbang", "2025-03-15"}}})}});
  ASSERT_TRUE(a.ok) << a.error;
  // Weight and price are each rounded before they are multiplied: 1000 × 2851 = 2,851,000, where
  // the plain product would be 2,851,740.24. The fields returned keep the unrounded input and
  // price. This differs from the invoice, which rounds only the sum.
  EXPECT_EQ(
      a.value["items"][0],
      (Json{{"netto", 1000.4}, {"tanggal_timbang", "2025-03-12"}, {"harga_kontrak", 2850.6}, {"dpp", 2'851'000}}));
  EXPECT_EQ(a.value["items"][1]["harga_kontrak"], 2900);
  EXPECT_EQ(a.value["total_dpp"], 2'851'000 + 1'450'000);
  // Each item first asks for the price of its exact day. Only the second finds none, so the third
  // request drops the lower date and looks back from 2025-03-15.
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        "GET /harga-tbs?limit=1&sortOrder=desc&tanggalFrom=2025-03-12&tanggalTo=2025-03-12&millId=M1",
                        "GET /harga-tbs?limit=1&sortOrder=desc&tanggalFrom=2025-03-15&tanggalTo=2025-03-15&millId=M1",
                        "GET /harga-tbs?limit=100&sortOrder=desc&tanggalTo=2025-03-15&millId=M1"}));
  // All prices are later than this day. A later price is never used for an earlier weighing, so
  // the whole calculation fails instead of counting the item as 0.
  EXPECT_EQ(
      call("calculate_ba_dpp_per_item",
           {{"millId", "M1"}, {"items", Json::array({{{"netto", 1}, {"tanggal_timbang", "2024-01-01"}}})}})
          .error,
      "Harga TBS tidak ditemukan untuk mill_id=M1, tanggal=2024-01-01. Pastikan harga TBS sudah di-set untuk mill "
      "dan tanggal tersebut.");
  // An empty list is a valid question with a total of 0, unlike an empty bulk entry, which is
  // refused.
  EXPECT_EQ(call("calculate_ba_dpp_per_item", {{"millId", "M1"}, {"items", Json::array()}}).value,
            (Json{{"items", Json::array()}, {"total_dpp", 0}}));
}

}  // namespace
