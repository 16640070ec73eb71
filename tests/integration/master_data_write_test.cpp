// The master-data and price writes through the command dispatch, against the stand-in over
// loopback, with the local copy in a real SQLite file: what reaches the server, what the local
// copy and the queue hold afterwards, and what is refused with nothing changed.
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/table_access.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

class MasterDataWrite : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the lines below would run on a client that was not set up.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    // Seeding writes to the server alone. The local copy learns of the mill from the read that
    // follows, and the offline price saves need it there, because an unknown mill is refused with
    // "Mill tidak ditemukan".
    seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}}}));
    ASSERT_TRUE(call("get_mills").ok);  // the local copy knows the mill
  }

  // Arguments are handed over as JSON text, so the dispatcher has to parse them itself and wrong
  // types reach the command just as the test wrote them.
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // Cuts the transport and lets the monitor notice at once, so the next command already knows it
  // is offline. drop_during_call leaves that second step out, which sends the command down its
  // online path first.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  // The server goes away after the monitor last saw it: the call itself finds it unreachable.
  void drop_during_call() { transport_->down_ = true; }
  void fail_next(const std::string& path, int status) {
    ASSERT_FALSE(server_->control({{"action", "fail_next"}, {"path", path}, {"status", status}}).is_null());
  }
  // A failing query records a test failure and then yields no rows. Tests that expect zero rows
  // therefore cannot pass by accident on a misspelt table or column.
  db::Rows rows(const std::string& sql, db::Params params = {}) {
    auto r = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(r) << r.error();
    return r ? *r : db::Rows{};
  }
  // Counts queue rows of any status, so entries that were already synchronised and marked
  // completed are still included.
  std::size_t queued() { return rows("SELECT id FROM sync_queue").size(); }
  // Returns 1 for a row that is present and not soft-deleted, and 0 both for a missing row and for
  // one with deleted_at set. The table name is joined into the text because SQL cannot bind an
  // identifier; the id is bound.
  std::size_t live(const std::string& table, const std::string& id) {
    return rows("SELECT id FROM \"" + table + "\" WHERE id = ? AND deleted_at IS NULL", {id}).size();
  }
  // Builds a valid price row: the supplier price of 3400 stays below the contract price of 3500.
  // Both amounts are Json so that a test can pass a fraction or a string. Mill and day are fixed,
  // so two rows with different ids clash unless the test changes one of them.
  static Json price(const std::string& id, Json kontrak = 3500, Json supplier = 3400) {
    return {{"id", id},
            {"millId", "M1"},
            {"tanggal", "2026-12-01"},
            {"hargaKontrak", std::move(kontrak)},
            {"hargaKeSupplier", std::move(supplier)},
            {"createdAt", "2026-12-01T08:00:00.000Z"},
            {"updatedAt", "2026-12-01T08:00:00.000Z"}};
  }
};

// Follows a save along both paths: online it reaches the server and leaves the queue empty,
// offline it is written locally together with one queue entry.
TEST_F(MasterDataWrite, SavesGoToTheServerOnlineAndToTheQueueOffline) {
  const Json supplier{
      {"id", "5b0c3f43-6c52-4d7e-9a51-3e0d8c1f2a10"},
      {"nama", "Budi"},
      {"noRekening", "9988776655"},
      {"namaBank", "BRI"},
      {"isActive", true},
      {"bankAccounts", Json::array({{{"id", "b1"}, {"noRekening", "9988776655"}, {"action", "create"}}})}};
  auto online = call("save_supplier", {{"data", supplier}});
  ASSERT_TRUE(online.ok) << online.error;
  EXPECT_EQ(online.value["nama"], "Budi");
  EXPECT_EQ(server_->count("/suppliers"), 1);  // PUT of an unknown id, then the creation
  // The local copy is updated by the online save itself; no read comes in between.
  EXPECT_EQ(live("suppliers", supplier["id"]), 1u);
  EXPECT_EQ(queued(), 0u);
  EXPECT_TRUE(logs_.contains("[SUPPLIER-COMMAND] save_supplier succeeded"));
  // The account number was sent twice, at the top level and inside bankAccounts, and must not show
  // up in any log line.
  for (const auto& line : logs_.lines()) EXPECT_EQ(line.find("9988776655"), std::string::npos) << line;

  // The numeric kode is deliberate. The save is accepted, but the log line prints a kode that is
  // not a string as "unknown".
  auto mill = call("save_mill", {{"data", {{"id", "M1"}, {"kode", 7}, {"nama", "PKS Air Baru"}}}});
  ASSERT_TRUE(mill.ok) << mill.error;
  EXPECT_TRUE(logs_.contains("[MILL] save_mill called: id=M1, kode=unknown"));

  go_offline();
  auto offline = call("save_perusahaan", {{"data", {{"id", "PT9"}, {"nama", "PT Sembilan"}}}});
  ASSERT_TRUE(offline.ok) << offline.error;
  // The offline answer has the same shape as the online one: the saved record, not a notice about
  // the queue.
  EXPECT_EQ(offline.value["nama"], "PT Sembilan");
  EXPECT_EQ(live("perusahaan", "PT9"), 1u);
  EXPECT_EQ(queued(), 1u);
}

TEST_F(MasterDataWrite, ARefusedOrMalformedSaveChangesNothing) {
  // Even a 500 is an answer from the server, so the save must not fall back to the local copy and
  // the queue as it would for a lost connection.
  fail_next("/bank-accounts/BA1", 500);
  auto refused = call("save_bank_account", {{"data", {{"id", "BA1"}, {"namaBank", "BCA"}}}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(live("bank_accounts", "BA1"), 0u);

  struct Case {
    const char* command;
    Json data;
    std::string error;
  };
  // Data that is not an object is reported before the id is looked at. A number, an empty string
  // and a 300-character string all get the same message as a missing id.
  const Case cases[] = {
      {"save_mill", Json::array(), "Data must be an object"},
      {"save_supplier", "text", "Data must be an object"},
      {"save_supplier", {{"id", 5}, {"nama", "x"}}, "ID is required"},
      {"save_jenis_potongan", {{"id", ""}}, "ID is required"},
      {"save_perusahaan", {{"id", std::string(300, 'a')}}, "ID is required"},
  };
  for (const auto& c : cases) {
    auto r = call(c.command, {{"data", c.data}});
    EXPECT_FALSE(r.ok) << c.command << " " << c.data.dump();
    EXPECT_EQ(r.error, c.error) << c.command << " " << c.data.dump();
  }
  // Covers the save refused with 500 as well as the five malformed ones: none of them may leave
  // work behind for a later synchronisation.
  EXPECT_EQ(queued(), 0u);

  // From here on the commands run with the rights of another user. M2 exists nowhere yet, so the
  // right named in the refusal is the one for creating a mill.
  sign_in_as("staff");
  auto staff = call("save_mill", {{"data", {{"id", "M2"}, {"kode", "PKS-B"}}}});
  EXPECT_FALSE(staff.ok);
  EXPECT_NE(staff.error.find("mill:create"), std::string::npos) << staff.error;
  EXPECT_EQ(live("mills", "M2"), 0u);
}

// Checks the rules shared by the three price commands, and that a second save under the same id
// changes the row in place.
TEST_F(MasterDataWrite, PriceSavesUpsertOnlineAndRefuseBadRows) {
  auto saved = call("save_harga_tbs", {{"data", price("P1")}});
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(live("harga_tbs", "P1"), 1u);
  // The same id with the same mill and day is an edit, so the rule of one price per day does not
  // refuse it. The contract price goes from 3500 to 3600 and the queue stays empty.
  auto again = call("save_harga_tbs", {{"data", price("P1", 3600, 3500)}});
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(rows("SELECT harga_kontrak FROM harga_tbs WHERE id = 'P1'")[0]["harga_kontrak"], 3600);
  EXPECT_EQ(queued(), 0u);

  struct Case {
    Json data;
    std::string error;
  };
  // The rows for the cases below start from a valid price and get one field spoiled, so the
  // expected message can be traced to that field.
  Json no_mill = price("P2");
  no_mill["millId"] = "";
  Json bad_day = price("P2");
  bad_day["tanggal"] = "2026-02-30";
  Json numeric_id = price("P2");
  numeric_id["id"] = 12;
  // The order of the checks shows in the amounts: with -1 and 0 the supplier price is also above
  // the contract price, yet the negative value is what gets reported. 3500.5 and the string "3400"
  // are refused for not being whole numbers, while 3400 against 3500 passes those checks and fails
  // on the comparison.
  const Case cases[] = {
      {Json::array(), "Data must be an object"},
      {numeric_id, "ID is required"},
      {price(""), "ID is required"},
      {no_mill, "Mill wajib dipilih"},
      {bad_day, "Tanggal harus berformat YYYY-MM-DD"},
      {price("P2", -1, 0), "Harga kontrak invalid: Nilai uang tidak boleh negatif"},
      {price("P2", 3500.5, 3400), "Harga kontrak harus berupa bilangan bulat rupiah"},
      {price("P2", 3500, "3400"), "Harga supplier harus berupa bilangan bulat rupiah"},
      {price("P2", 3400, 3500), "Harga Supplier tidak boleh lebih dari harga kontrak"},
  };
  for (const char* command : {"save_harga_tbs", "save_harga_brondolan", "save_harga_berat_mentah"})
    for (const auto& c : cases) {
      // Nine rows through three commands make 27 calls, and the messages must be the same for all
      // three kinds of price.
      auto r = call(command, {{"data", c.data}});
      EXPECT_EQ(r.error, c.error) << command << " " << c.data.dump();
    }
  EXPECT_EQ(live("harga_tbs", "P2"), 0u);
  EXPECT_EQ(queued(), 0u);

  // The row is well formed but names a mill that does not exist, so the field checks above let it
  // through. Online just the refusal is checked; offline the local copy has to find the missing
  // mill, with its own message.
  Json unknown = price("P3");
  unknown["millId"] = "M-unknown";
  EXPECT_FALSE(call("save_harga_brondolan", {{"data", unknown}}).ok);  // the server judges online
  go_offline();
  EXPECT_EQ(call("save_harga_brondolan", {{"data", unknown}}).error, "Mill tidak ditemukan");
  EXPECT_EQ(queued(), 0u);
}

// One price per mill and day: a second row for the day is refused with the reason, online by the
// server and offline by the local copy, and the day's price is changed by editing its row.
TEST_F(MasterDataWrite, OnePricePerMillAndDay) {
  ASSERT_TRUE(call("save_harga_tbs", {{"data", price("P1")}}).ok);
  // Both sides must give this exact text, so that the user reads the same reason whether the
  // server or the local copy refused the price.
  const std::string twice = "Harga TBS untuk mill ini pada tanggal 2026-12-01 sudah ada. Ubah harga yang sudah ada.";
  // P9 is a new id for the mill and day that P1 already holds. Its different amounts do not
  // matter: the rule looks at mill and day.
  EXPECT_EQ(call("save_harga_tbs", {{"data", price("P9", 4000, 3900)}}).error, twice);
  // Reads the server's table directly, past the client. A single row named P1 shows that P9 was
  // not stored and did not replace P1.
  auto on_server = server_->control({{"action", "sync_state"}})["data"]["tables"]["harga_tbs"];
  ASSERT_EQ(on_server.size(), 1u);
  EXPECT_EQ(on_server[0]["id"], "P1");
  // The way to change a day's price is to save its own row again; the duplicate check must not
  // count P1 against itself.
  ASSERT_TRUE(call("save_harga_tbs", {{"data", price("P1", 4000, 3900)}}).ok);
  EXPECT_EQ(rows("SELECT harga_kontrak FROM harga_tbs WHERE id = 'P1'")[0]["harga_kontrak"], 4000);
  // Another mill, or another day, is a price of its own.
  Json next_day = price("P2");
  // One day later for the same mill is enough to be accepted.
  next_day["tanggal"] = "2026-12-02";
  ASSERT_TRUE(call("save_harga_tbs", {{"data", next_day}}).ok);

  go_offline();
  // P8 meets the P1 row in the local copy. The refusal has to come before anything is written, as
  // the two checks below show.
  EXPECT_EQ(call("save_harga_tbs", {{"data", price("P8")}}).error, twice);
  EXPECT_EQ(live("harga_tbs", "P8"), 0u);
  EXPECT_EQ(queued(), 0u);
}

// The price routes act on the server's own records: an online delete removes the row from the
// server's list, and a row the server does not have is a refusal, never "deleted".
TEST_F(MasterDataWrite, AnOnlinePriceDeleteDeletesOnTheServer) {
  ASSERT_TRUE(call("save_harga_brondolan", {{"data", price("B1")}}).ok);
  auto deleted = call("delete_harga_brondolan", {{"hargaBrondolanId", "B1"}});
  ASSERT_TRUE(deleted.ok) << deleted.error;
  EXPECT_EQ(deleted.value["message"], "Harga Brondolan deleted successfully via API");
  // Reads the list from the server again before looking at the local copy, so a row the server
  // still listed would come back and fail the next check.
  ASSERT_TRUE(call("get_harga_brondolan").ok);
  EXPECT_EQ(live("harga_brondolan", "B1"), 0u);
  // The server keeps the deleted row and stamps it with deletedAt, which is why the test looks for
  // a time stamp and not for an empty table.
  EXPECT_TRUE(
      server_->control({{"action", "sync_state"}})["data"]["tables"]["harga_brondolan"][0]["deletedAt"].is_string());
  // An id the server does not know gives an error, and the delete is not put in the queue to be
  // tried later.
  EXPECT_EQ(call("delete_harga_brondolan", {{"hargaBrondolanId", "B-none"}}).error, "Data tidak ditemukan");
  EXPECT_EQ(queued(), 0u);
}

// Deleting a company leaves its mills without one on the server too, whether the delete was
// made online or reached the server through the queue.
TEST_F(MasterDataWrite, ACompanyDeleteDetachesItsMillsOnTheServer) {
  // PT1 owns M1 and is deleted online; PT2 owns M2 and M3 and is deleted offline. That way both
  // routes to the server are tested against mills of their own.
  seed("perusahaan", Json::array({{{"id", "PT1"}, {"nama", "PT Satu"}}, {{"id", "PT2"}, {"nama", "PT Dua"}}}));
  seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"ptId", "PT1"}},
                             {{"id", "M2"}, {"kode", "PKS-B"}, {"ptId", "PT2"}},
                             {{"id", "M3"}, {"kode", "PKS-C"}, {"ptId", "PT2"}}}));
  ASSERT_TRUE(call("delete_perusahaan", {{"perusahaanId", "PT1"}}).ok);
  go_offline();
  ASSERT_TRUE(call("delete_perusahaan", {{"perusahaanId", "PT2"}}).ok);
  // The monitor has to see the server again before trigger_sync is called, as it still believes
  // the client is offline from the second delete.
  transport_->down_ = false;
  (void)svc_.network().check_and_update();
  ASSERT_TRUE(call("trigger_sync").ok);
  const Json state = server_->control({{"action", "sync_state"}});
  // One loop covers both routes: M1 was detached by the direct delete, M2 and M3 by the
  // synchronised one.
  for (const auto& m : state["data"]["tables"]["mills"]) EXPECT_TRUE(m["ptId"].is_null()) << m.dump();
  // Synchronised entries stay in the table as completed, so the test compares counts and does not
  // expect zero. Equal numbers mean that nothing is still waiting or failed.
  EXPECT_EQ(queued(), rows("SELECT id FROM sync_queue WHERE status = 'completed'").size());
}

// A refusal is an error with nothing stored; an unreachable server leaves the row to the queue.
TEST_F(MasterDataWrite, PriceSaveFailurePaths) {
  // Pairs each command with the local table it writes to; the server path is worked out from the
  // table name below, as the routes use hyphens.
  const std::pair<const char*, const char*> members[] = {{"save_harga_tbs", "harga_tbs"},
                                                         {"save_harga_brondolan", "harga_brondolan"},
                                                         {"save_harga_berat_mentah", "harga_berat_mentah"}};
  int n = 0;
  for (const auto& [command, table] : members) {
    // The initialisers run from left to right, so both ids of a round get the same number (R0 and
    // Q0, then R1 and Q1) and n goes up afterwards.
    const std::string refused_id = "R" + std::to_string(n), queued_id = "Q" + std::to_string(n++);
    const std::string path =
        std::string("/masters/") + std::string(table == std::string("harga_tbs")         ? "harga-tbs"
                                               : table == std::string("harga_brondolan") ? "harga-brondolan"
                                                                                         : "harga-berat-mentah");
    fail_next(path, 422);
    // The queue gains an entry in each round, so the checks compare with the count taken here and
    // not with a fixed number.
    const std::size_t before = queued();
    auto refused = call(command, {{"data", price(refused_id)}});
    EXPECT_FALSE(refused.ok) << command;
    EXPECT_EQ(live(table, refused_id), 0u) << command;
    EXPECT_EQ(queued(), before) << command;

    // The monitor still reports the server as online, so the command tries the server first and
    // has to switch to the local save when the request fails.
    drop_during_call();
    auto kept = call(command, {{"data", price(queued_id)}});
    ASSERT_TRUE(kept.ok) << command << ": " << kept.error;
    EXPECT_EQ(kept.value["id"], queued_id);
    EXPECT_EQ(live(table, queued_id), 1u) << command;
    EXPECT_EQ(queued(), before + 1) << command;
    // Restores the connection for the next round, whose first save must get a real refusal from
    // the server and not another connection error.
    transport_->down_ = false;
    (void)svc_.network().check_and_update();
  }
  EXPECT_TRUE(logs_.contains("[HARGA-BRONDOLAN] Falling back to local save + sync queue"));
}

// Takes deletes through success, refusal and the offline queue, and ends with a queue that cannot
// be written to.
TEST_F(MasterDataWrite, DeletesOnlineOfflineAndRefused) {
  seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Budi"}}, {{"id", "S2"}, {"nama", "Siti"}}}));
  seed("perusahaan", Json::array({{{"id", "PT1"}, {"nama", "PT Satu"}}}));
  ASSERT_TRUE(call("get_suppliers").ok);
  // Ties M1 to PT1 in the local copy, which the company delete further down needs in order to show
  // that it detaches the mill.
  ASSERT_TRUE(call("save_mill", {{"data", {{"id", "M1"}, {"kode", "PKS-A"}, {"ptId", "PT1"}}}}).ok);

  auto online = call("delete_supplier", {{"supplierId", "S1"}});
  ASSERT_TRUE(online.ok) << online.error;
  // Compares the whole answer as text. Object keys are written in alphabetical order, hence
  // message before success.
  EXPECT_EQ(online.value.dump(), R"({"message":"Supplier deleted successfully via API","success":true})");
  EXPECT_EQ(live("suppliers", "S1"), 0u);
  EXPECT_EQ(queued(), 0u);

  auto refused = call("delete_supplier", {{"supplierId", "nobody"}});  // the server does not know it
  EXPECT_FALSE(refused.ok);
  // S2 exists on the server, but the answer is a conflict, so the local row has to stay live and
  // nothing is queued.
  fail_next("/suppliers/S2", 409);
  EXPECT_FALSE(call("delete_supplier", {{"supplierId", "S2"}}).ok);
  EXPECT_EQ(live("suppliers", "S2"), 1u);
  EXPECT_EQ(call("delete_supplier", {{"supplierId", ""}}).error, "ID is required");
  EXPECT_EQ(queued(), 0u);

  go_offline();
  auto offline = call("delete_supplier", {{"supplierId", "S2"}});
  ASSERT_TRUE(offline.ok) << offline.error;
  EXPECT_EQ(offline.value["message"], "Supplier deleted locally (queued for sync)");
  auto row = rows("SELECT record_id, operation, data FROM sync_queue");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0]["operation"], "DELETE");
  // The queued entry must carry the same time stamp as the local row; two separate clock readings
  // could differ and would fail the comparison below.
  auto stamp = rows("SELECT deleted_at FROM suppliers WHERE id = 'S2'")[0]["deleted_at"].get<std::string>();
  EXPECT_EQ(row[0]["data"], R"({"deletedAt":")" + stamp + R"(","id":"S2"})");

  auto company = call("delete_perusahaan", {{"perusahaanId", "PT1"}});
  ASSERT_TRUE(company.ok) << company.error;
  EXPECT_EQ(company.value["message"], "Perusahaan deleted successfully (queued for sync)");
  // The company's mills are detached in the local copy at once, without waiting for the
  // synchronisation.
  EXPECT_TRUE(rows("SELECT pt_id FROM mills WHERE id = 'M1'")[0]["pt_id"].is_null());
  // Unlike the supplier's entry, the one for a company holds just the id and no deletedAt.
  EXPECT_EQ(rows("SELECT data FROM sync_queue WHERE record_id = 'PT1'")[0]["data"], R"({"id":"PT1"})");

  // Without a queue the delete is not kept either.
  ASSERT_TRUE(db::db_execute_helper(svc_.store(), "ALTER TABLE sync_queue RENAME TO sync_queue_gone", {}));
  // With the table renamed the queue entry cannot be written. The mill must then stay live,
  // otherwise the local copy would hold a delete that the server never hears of.
  EXPECT_FALSE(call("delete_mill", {{"millId", "M1"}}).ok);
  EXPECT_EQ(live("mills", "M1"), 1u);
}

// Supplier bank accounts go to the queue even though the client is online here. Adding or removing
// one touches two records, the account and its link to the supplier, and each gets its own queue
// entry.
TEST_F(MasterDataWrite, SupplierBankAccountsAreQueuedInOneTransactionEach) {
  // Long enough that no id or time stamp in a log line can hold them by chance.
  constexpr const char* kFirstAccount = "7301122334455";
  constexpr const char* kSecondAccount = "7309988776655";
  auto first = call("add_supplier_bank_account",
                    {{"supplierId", "S1"}, {"namaBank", "BRI"}, {"noRekening", kFirstAccount}, {"atasNama", "Budi"}});
  ASSERT_TRUE(first.ok) << first.error;
  auto second = call("add_supplier_bank_account", {{"supplierId", "S1"},
                                                   {"namaBank", "BCA"},
                                                   {"noRekening", kSecondAccount},
                                                   {"atasNama", "Budi"},
                                                   {"isPrimary", true}});
  ASSERT_TRUE(second.ok) << second.error;
  auto list = call("get_supplier_bank_accounts", {{"supplierId", "S1"}});
  ASSERT_TRUE(list.ok) << list.error;
  ASSERT_EQ(list.value.size(), 2u);
  // The add command returns the new account's id. The second account was added as primary, so it
  // is listed ahead of the older one.
  EXPECT_EQ(list.value[0]["bankAccountId"], second.value);
  EXPECT_EQ(list.value[0]["noRekening"], kSecondAccount);
  EXPECT_EQ(queued(), 4u);  // two accounts and two links

  // Making the first account primary moves it to the front, which the list read next confirms.
  ASSERT_TRUE(call("set_supplier_primary_bank_account", {{"supplierId", "S1"}, {"bankAccountId", first.value}}).ok);
  list = call("get_supplier_bank_accounts", {{"supplierId", "S1"}});
  EXPECT_EQ(list.value[0]["bankAccountId"], first.value);

  ASSERT_TRUE(call("remove_supplier_bank_account", {{"supplierId", "S1"}, {"bankAccountId", first.value}}).ok);
  list = call("get_supplier_bank_accounts", {{"supplierId", "S1"}});
  ASSERT_EQ(list.value.size(), 1u);
  EXPECT_EQ(live("bank_accounts", first.value), 0u);
  // Removing an account queues two deletes, and the account itself is no longer live in the local
  // copy.
  EXPECT_EQ(rows("SELECT id FROM sync_queue WHERE operation = 'DELETE'").size(), 2u);  // the link and the account
  for (const auto& line : logs_.lines()) {
    EXPECT_EQ(line.find(kFirstAccount), std::string::npos) << line;
    EXPECT_EQ(line.find(kSecondAccount), std::string::npos) << line;
  }

  EXPECT_EQ(call("get_supplier_bank_accounts", {{"supplierId", ""}}).error, "Supplier ID is required");
  EXPECT_FALSE(
      call("add_supplier_bank_account", {{"supplierId", 5}, {"namaBank", "x"}, {"noRekening", "1"}, {"atasNama", "y"}})
          .ok);
  sign_in_as("staff");
  // The queue already holds entries from the steps above, so the refused add is checked against
  // the current count.
  const std::size_t before = queued();
  EXPECT_FALSE(call("add_supplier_bank_account",
                    {{"supplierId", "S1"}, {"namaBank", "BNI"}, {"noRekening", "333"}, {"atasNama", "Budi"}})
                   .ok);
  EXPECT_EQ(queued(), before);
}

}  // namespace

namespace {

// Adds a second writer to the fixture: tests change a supplier straight on the server and then see
// how the client, with its older local copy, deals with it.
class OnlineVersions : public MasterDataWrite {
 protected:
  // Looks the supplier up in the server's raw table, so soft-deleted records are found too. An
  // unknown id gives a null Json.
  Json on_server(const std::string& id) {
    auto state = server_->control({{"action", "sync_state"}})["data"]["tables"]["suppliers"];
    for (const auto& r : state)
      if (r["id"] == id) return r;
    return Json();
  }
  // Another office changes the record on the server.
  void office_writes(Json rec) {
    ASSERT_FALSE(server_->control({{"action", "pull_write"}, {"table", "suppliers"}, {"records", Json::array({rec})}})
                     .is_null());
  }
  std::string local_nama(const std::string& id) {
    auto r = rows("SELECT nama FROM suppliers WHERE id = ?", {id});
    return r.empty() ? std::string() : r[0]["nama"].get<std::string>();
  }
};

TEST_F(OnlineVersions, ASaveMadeFromAnOlderCopyIsRefusedAndTheLocalCopyBecomesTheServers) {
  seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Budi"}, {"alamat", "Jalan Satu"}}}));
  auto screen = call("get_suppliers", {{"id", "S1"}});  // the dialog opens
  ASSERT_TRUE(screen.ok) << screen.error;
  // Keeps the version the screen was opened with. It is sent as baseUpdatedAt later on, even after
  // the server has moved past it.
  const std::string read_at = screen.value[0]["updatedAt"];
  Json rec = on_server("S1");
  rec["alamat"] = "Jalan Dua";
  office_writes(rec);

  // The save changes the name and the other office changed the address. Different fields do not
  // make it acceptable; the older base version alone decides.
  auto stale = call("save_supplier", {{"data", {{"id", "S1"}, {"nama", "Budi Baru"}, {"baseUpdatedAt", read_at}}}});
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.error, "Server has a newer version");
  EXPECT_EQ(on_server("S1")["nama"], "Budi");
  EXPECT_EQ(on_server("S1")["alamat"], "Jalan Dua");
  // A refused save also refreshes the local row: the address is now the server's "Jalan Dua"
  // although no read was made in between.
  EXPECT_EQ(rows("SELECT alamat FROM suppliers WHERE id = 'S1'")[0]["alamat"], "Jalan Dua");
  EXPECT_EQ(queued(), 0u);

  // Saved again from the server's copy it now shows, the save is taken; the one after it is
  // made from the version that save left.
  auto again = call("get_suppliers", {{"id", "S1"}});
  ASSERT_TRUE(again.ok) << again.error;
  auto taken = call("save_supplier",
                    {{"data", {{"id", "S1"}, {"nama", "Budi Baru"}, {"baseUpdatedAt", again.value[0]["updatedAt"]}}}});
  ASSERT_TRUE(taken.ok) << taken.error;
  EXPECT_EQ(on_server("S1")["nama"], "Budi Baru");
  // The save did not send alamat, and the other office's address is still there, so fields left
  // out of a save keep the server's value.
  EXPECT_EQ(on_server("S1")["alamat"], "Jalan Dua");
  // No baseUpdatedAt is sent here, so the version has to come from the local copy, which the save
  // before it brought up to date.
  auto next = call("save_supplier", {{"data", {{"id", "S1"}, {"nama", "Budi Lagi"}}}});
  ASSERT_TRUE(next.ok) << next.error;
  EXPECT_EQ(on_server("S1")["nama"], "Budi Lagi");
  // The old screen is still refused.
  EXPECT_FALSE(call("save_supplier", {{"data", {{"id", "S1"}, {"nama", "X"}, {"baseUpdatedAt", read_at}}}}).ok);
  EXPECT_EQ(on_server("S1")["nama"], "Budi Lagi");
}

TEST_F(OnlineVersions, ARecordTheServerDeletedStaysDeleted) {
  seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Budi"}}, {{"id", "S2"}, {"nama", "Siti"}}}));
  ASSERT_TRUE(call("get_suppliers").ok);
  // Two records are deleted on the server because the test needs two stale local rows: the save
  // uses up S1, and S2 is left for the read by id.
  for (const char* id : {"S1", "S2"}) {
    Json rec = on_server(id);
    rec["deletedAt"] = "2026-12-01T00:00:00.000Z";
    office_writes(rec);
  }
  // A save of it: neither updated nor created again.
  auto save = call("save_supplier", {{"data", {{"id", "S1"}, {"nama", "Budi Hidup"}}}});
  EXPECT_FALSE(save.ok);
  // The message differs from the one for a newer version, so the user can tell a deleted record
  // from a changed one.
  EXPECT_EQ(save.error, "Record deleted");
  EXPECT_FALSE(on_server("S1")["deletedAt"].is_null());
  EXPECT_EQ(on_server("S1")["nama"], "Budi");
  EXPECT_EQ(live("suppliers", "S1"), 0u);
  // A read by id is not answered from the local copy.
  auto read = call("get_suppliers", {{"id", "S2"}});
  EXPECT_FALSE(read.ok) << read;
  // The failed read also takes the stale row out of use in the local copy, so it cannot turn up in
  // a later offline list.
  EXPECT_EQ(live("suppliers", "S2"), 0u);
  EXPECT_EQ(queued(), 0u);
}

TEST_F(OnlineVersions, ARefusedReadIsNeverAnsweredFromTheLocalCopy) {
  seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Budi"}}}));
  ASSERT_TRUE(call("get_suppliers").ok);
  ASSERT_EQ(live("suppliers", "S1"), 1u);
  // Covers the list and the single record, which have different server paths. The supplier is in
  // the local copy, so an answer would be at hand if the refusal were ignored.
  for (const auto& [path, args] : std::vector<std::pair<std::string, Json>>{{"/suppliers", Json::object()},
                                                                            {"/suppliers/S1", Json{{"id", "S1"}}}}) {
    fail_next(path, 403);
    auto refused = call("get_suppliers", args);
    EXPECT_FALSE(refused.ok) << path << ": " << refused;
  }
  // A server that cannot be reached still leaves the local copy to answer.
  drop_during_call();
  auto away = call("get_suppliers", {{"id", "S1"}});
  ASSERT_TRUE(away.ok) << away.error;
  EXPECT_EQ(away.value[0]["nama"], "Budi");
}

// A read answered from the local copy because the server could not be reached (or while
// offline) shows only what the signed-in user may read, by the rights sealed at their last
// online sign-in: another user's cached invoices stay closed to a user without the right.
TEST_F(OnlineVersions, TheLocalCopyAnswersOnlyWhatTheSignedInUserMayRead) {
  seed("invoices", Json::array({{{"id", "INV1"},
                                 {"millId", "M1"},
                                 {"noInvoice", "INV/001"},
                                 {"tanggalInvoice", "2026-12-01"},
                                 {"dpp", 1000000},
                                 {"ppn", 110000}}}));
  // The first user is allowed to read invoices, and this read puts INV1 into the local copy that
  // the next user will share.
  ASSERT_TRUE(call("get_invoices").ok);
  ASSERT_EQ(live("invoices", "INV1"), 1u);

  sign_in_as("staff");  // may read receipts, not the mills' invoices
  // Signing in as someone else does not clear the local copy, so the invoice is there and only the
  // rights check keeps it closed.
  ASSERT_EQ(live("invoices", "INV1"), 1u);
  struct Case {
    const char* how;
    bool offline;
    Json args;
  } cases[]{{"unreachable, list", false, Json::object()},
            {"unreachable, by id", false, Json{{"id", "INV1"}}},
            {"offline, list", true, Json::object()},
            {"offline, by id", true, Json{{"id", "INV1"}}}};
  for (const auto& c : cases) {
    // Brings the client back online before each case. Without it an offline case would leave the
    // monitor offline, and an "unreachable" case would no longer begin on the online path.
    transport_->down_ = false;
    (void)svc_.network().check_and_update();
    if (c.offline) go_offline();
    else drop_during_call();
    auto read = call("get_invoices", c.args);
    EXPECT_FALSE(read.ok) << c.how << ": " << read;
    // The kind must be "permission": an error about the connection would also make ok false, but
    // would not show that the rights were checked.
    EXPECT_EQ(read.kind, "permission") << c.how << ": " << read.error;
  }

  // The owner, who may, still reads the local copy while the server is away.
  transport_->down_ = false;
  (void)svc_.network().check_and_update();
  // The connection was restored just above, so this sign-in can reach the server; the server goes
  // away again only afterwards.
  sign_in_as("owner");
  drop_during_call();
  auto own = call("get_invoices", {{"id", "INV1"}});
  ASSERT_TRUE(own.ok) << own.error;
  EXPECT_EQ(own.value[0]["noInvoice"], "INV/001") << own.value.dump();
}

}  // namespace
