// A berita acara reconciled against the stand-in over loopback, the local copy in a real SQLite
// file: the server's matching of the demo BA, the manual link with its number correction and
// its undo, the cancellation with the local release, and the deletion.
#include "application/berita_acara/berita_acara.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace cvv;
using json::Json;

namespace {

// The demo BA of PKS Kandis Jaya that waits for its run, and its empty twin.
constexpr const char* kWaiting = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d41";
// Serves the test in which a cancellation has to be refused.
constexpr const char* kInvoiced = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d01";

class Reconciliation : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before svc_ and server_ are used.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    ASSERT_FALSE(server_->control({{"action", "seed_demo_business"}}).is_null());
  }
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // Cutting the transport is not enough; the network service has to check again to notice it.
  // Going back online takes the same two steps with down_ set to false.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  // A failed query is recorded as a test failure and then reads as an empty result, so the test
  // goes on.
  db::Rows rows(const std::string& sql, db::Params params = {}) {
    auto r = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(r) << r.error();
    return r ? *r : db::Rows{};
  }
  Json read(const std::string& id) {
    auto one = call("get_berita_acaras", {{"id", id}});
    EXPECT_TRUE(one.ok) << one.error;
    return one.ok ? one.value[0] : Json();
  }
  // Follows the order of the BA's items and looks each status up by item id, so the expected lists
  // can be written in item order.
  std::vector<std::string> statuses(const Json& ba) {
    std::vector<std::string> out;
    for (const auto& it : ba["items"]) out.push_back(ba["baItemsStatus"][it["id"].get<std::string>()]["status"]);
    return out;
  }
};

TEST_F(Reconciliation, TheDemoBaMeetsEveryStatusAndItsLeftOverDeliveriesBecomeCases) {
  auto run = call("rekonsiliasi_ba", {{"baId", kWaiting}});
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.value["statusRekonsiliasi"], "ada_selisih");
  // These are the two "matched" entries, first and seventh, among the eight statuses below.
  EXPECT_EQ(run.value["matchedCount"], 2);
  const Json ba = read(kWaiting);
  EXPECT_EQ(statuses(ba), (std::vector<std::string>{"matched", "not_right", "wrong_date", "not_match", "similar",
                                                    "similar", "matched", "not_found"}));
  // Found under the number too; the candidate of a typo names its delivery.
  EXPECT_EQ(ba["baItemsStatus"]["RK-2504-0051"]["reflasNoReflas"], "RK-2504-0015");
  EXPECT_EQ(ba["baItemsStatus"]["RK-2504-0001"]["reflasSupplierNama"].is_string(), true);
  // Two matched at 2,950: DPP = Σ round(netto) × round(price), the taxes at the BA's rates.
  const long long dpp = (5230LL + 6120LL) * 2950LL;
  EXPECT_EQ(ba["dpp"], dpp);
  // Each tax is rounded by itself before it is added or taken off. With dpp = 11,350 × 2,950 =
  // 33,482,500, the 11% is 3,683,075 and the 0.25% is 83,706.25, rounded to 83,706, which gives
  // 37,081,869.
  EXPECT_EQ(ba["totalTagihan"].get<long long>(), dpp + std::llround(dpp * 0.11) - std::llround(dpp * 0.0025));

  auto cases = svc_.s.api->get("/salah-bayar?beritaAcaraId=" + std::string(kWaiting) + "&jenisKesalahan=missing");
  ASSERT_TRUE(cases) << cases.error();
  // A set, because the order in which the cases are returned does not matter here.
  std::set<std::string> numbers;
  for (const auto& c : *cases->data) numbers.insert(c["noReflas"].get<std::string>());
  EXPECT_EQ(numbers, (std::set<std::string>{"RK-2504-0020", "RK-2504-0031", "RK-2504-0032"}));
}

TEST_F(Reconciliation, ALinkWithCorrectionRewritesTheDeliveryAndItsUndoGivesItBack) {
  ASSERT_TRUE(call("rekonsiliasi_ba", {{"baId", kWaiting}}).ok);
  Json ba = read(kWaiting);
  // Item and reflas id are copied out because ba is read again after the link, when the entry has
  // changed.
  const Json item = ba["items"][4];  // RK-2504-0051, similar to RK-2504-0015
  const std::string reflas = ba["baItemsStatus"][item["id"].get<std::string>()]["reflasId"];

  go_offline();
  // Without a connection the link is refused with an error.
  EXPECT_EQ(call("link_manual_ba_item", {{"baId", kWaiting}, {"baItemId", item["id"]}, {"reflasId", reflas}}).error,
            "Link manual memerlukan koneksi internet. Pastikan Anda terhubung ke internet.");
  transport_->down_ = false;
  (void)svc_.network().check_and_update();
  // The flag must be a real boolean. The text "ya" fails the call instead of being taken as true
  // or false.
  EXPECT_FALSE(call("link_manual_ba_item",
                    {{"baId", kWaiting}, {"baItemId", item["id"]}, {"reflasId", reflas}, {"updateNoReflasToBa", "ya"}})
                   .ok);

  auto linked =
      call("link_manual_ba_item",
           {{"baId", kWaiting}, {"baItemId", item["id"]}, {"reflasId", reflas}, {"updateNoReflasToBa", true}});
  ASSERT_TRUE(linked.ok) << linked.error;
  EXPECT_TRUE(logs_.contains("[LINK_MANUAL] Linking BA item " + item["id"].get<std::string>() + " to reflas " + reflas +
                             ", updateNoReflasToBA=true"));
  ba = read(kWaiting);
  const Json entry = ba["baItemsStatus"][item["id"].get<std::string>()];
  EXPECT_EQ(entry["status"], "matched");
  // The delivery has taken over the BA's number, and the number it had before is kept beside it.
  // That kept value is what the undo puts back.
  EXPECT_EQ(entry["reflasNoReflas"], "RK-2504-0051");
  EXPECT_EQ(entry["reflasNoReflasPrevious"], "RK-2504-0015");

  auto undone = call("undo_no_reflas_correction", {{"reflasId", reflas}});
  ASSERT_TRUE(undone.ok) << undone.error;
  EXPECT_EQ(undone.value["noReflas"], "RK-2504-0015");
  // The undo also clears the kept number, so no correction remains recorded on the delivery.
  EXPECT_TRUE(undone.value["noReflasPrevious"].is_null());

  // Repeats a call with valid arguments while online, so the role is what makes it fail.
  sign_in_as("admin");
  EXPECT_EQ(call("link_manual_ba_item", {{"baId", kWaiting}, {"baItemId", item["id"]}, {"reflasId", reflas}}).error,
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: ba:reconcile");
}

TEST_F(Reconciliation, ACancelReleasesTheBaReflasLocallyAndIsRefusedWithAnInvoice) {
  ASSERT_TRUE(call("rekonsiliasi_ba", {{"baId", kWaiting}}).ok);
  // The local copies: three reflas of this BA, one of another.
  auto seeded = db::db_execute_helper(svc_.store(),
                                      "INSERT INTO reflas (id, berita_acara_id, is_rekonsiliasi, tanggal_rekonsiliasi) "
                                      "VALUES ('L1', ?, 1, '2025-05-01'), ('L2', ?, 1, '2025-05-01'), "
                                      "('L3', ?, 1, '2025-05-01'), ('L4', 'lain', 1, '2025-05-01')",
                                      {Json(kWaiting), Json(kWaiting), Json(kWaiting)});
  ASSERT_TRUE(seeded) << seeded.error();
  // Seeded with a status other than 'belum', so that the local reset further down is visible.
  ASSERT_TRUE(db::db_execute_helper(
      svc_.store(), "INSERT INTO berita_acaras (id, status_rekonsiliasi) VALUES (?, 'ada_selisih')", {Json(kWaiting)}));

  auto refused = call("batal_rekonsiliasi_ba", {{"baId", kInvoiced}});
  EXPECT_TRUE(refused.error.starts_with("Batalkan rekonsiliasi gagal: ")) << refused.error;

  auto cancelled = call("batal_rekonsiliasi_ba", {{"baId", kWaiting}});
  ASSERT_TRUE(cancelled.ok) << cancelled.error;
  // These counts describe the server's data: the two matched deliveries and the eight items of the
  // BA. The local copy is counted separately below, where the three seeded rows L1 to L3 are
  // released.
  EXPECT_EQ(cancelled.value["reflasDilepas"], 2);
  EXPECT_EQ(cancelled.value["itemDireset"], 8);
  // A released row must have all three fields reset; a row with one of them left over would not be
  // counted.
  EXPECT_EQ(rows("SELECT id FROM reflas WHERE berita_acara_id IS NULL AND is_rekonsiliasi = 0 AND "
                 "tanggal_rekonsiliasi IS NULL ORDER BY id")
                .size(),
            3u);
  // L4 belongs to another BA and must keep its link, which shows that the release is limited to
  // the cancelled one.
  EXPECT_EQ(rows("SELECT berita_acara_id FROM reflas WHERE id = 'L4'")[0]["berita_acara_id"], "lain");
  EXPECT_EQ(
      rows("SELECT status_rekonsiliasi FROM berita_acaras WHERE id = ?", {Json(kWaiting)})[0]["status_rekonsiliasi"],
      "belum");
  EXPECT_TRUE(logs_.contains(std::string("[BATAL-REKONSILIASI] BA ") + kWaiting + " released"));
  EXPECT_EQ(read(kWaiting)["statusRekonsiliasi"], "belum");
}

TEST_F(Reconciliation, ADeleteIsRefusedOnceReconciledAndAnswersExactlySuccess) {
  ASSERT_TRUE(call("rekonsiliasi_ba", {{"baId", kWaiting}}).ok);
  auto refused = call("delete_berita_acara", {{"baId", kWaiting}});
  EXPECT_EQ(refused.error, "Hapus BA gagal: Hanya BA berstatus belum rekonsiliasi tanpa invoice yang bisa dihapus");
  // The cancellation sets the BA back to 'belum', the status that the refusal above asks for.
  ASSERT_TRUE(call("batal_rekonsiliasi_ba", {{"baId", kWaiting}}).ok);
  ASSERT_TRUE(db::db_execute_helper(
      svc_.store(), "INSERT INTO berita_acaras (id, status_rekonsiliasi) VALUES (?, 'belum')", {Json(kWaiting)}));
  auto deleted = call("delete_berita_acara", {{"baId", kWaiting}});
  ASSERT_TRUE(deleted.ok) << deleted.error;
  // Compares the whole answer, so an additional field would fail as well.
  EXPECT_EQ(deleted.value, (Json{{"success", true}}));
  // The local row is marked and not removed: it can still be selected, now with deleted_at set.
  EXPECT_FALSE(rows("SELECT deleted_at FROM berita_acaras WHERE id = ?", {Json(kWaiting)})[0]["deleted_at"].is_null());

  go_offline();
  // The BA is already deleted at this point, yet the answer is about the connection, so that
  // condition is reported first.
  EXPECT_EQ(call("delete_berita_acara", {{"baId", kWaiting}}).error, "Hapus BA memerlukan koneksi internet.");
  EXPECT_EQ(call("batal_rekonsiliasi_ba", {{"baId", kWaiting}}).error,
            "Batalkan rekonsiliasi memerlukan koneksi internet.");
}

}  // namespace
