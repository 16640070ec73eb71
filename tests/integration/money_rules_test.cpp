// Money written once and the server's rules kept, against the stand-in over loopback: a write
// whose answer is lost is applied once and told as an unknown outcome, the same action repeated
// under its idempotency key gets the first answer, an approval of a nota that changed is
// refused, a rejection frees the deliveries, and the deductions, credits, corrections and ledger
// instalments follow the rules the server must keep.
#include "application/online/frame.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "support/base64.hpp"
#include "support/error.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace cvv;
using json::Json;

namespace {

constexpr double kOneDeliveryDue = 980.0 * 2500;  // one delivery: 980 kg netto at 2,500

class MoneyRules : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    ASSERT_FALSE(server_->control({{"action", "nota_config"}, {"requiredApprovals", 0}}).is_null());
    seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}}}));
    seed_capital(100000000);
    seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Budi"}}, {{"id", "S2"}, {"nama", "Siti"}}}));
    Json reflas = Json::array();
    for (const char* id : {"R1", "R2", "R3"})
      reflas.push_back({{"id", id},
                        {"noReflas", std::string("R-") + id},
                        {"supplierId", "S1"},
                        {"millId", "M1"},
                        {"tanggalReflas", "2025-03-01"},
                        {"bruto", 1000},
                        {"gradingPersen", 2},
                        {"netto", 980},
                        {"hargaTbs", 2500},
                        {"status", "belum_dinota"}});
    seed("reflas", reflas);
  }

  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  Json ok(const std::string& name, const Json& args) {
    auto a = call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
  }
  std::string refusal(const std::string& name, const Json& args) {
    auto a = call(name, args);
    EXPECT_FALSE(a.ok) << name << " answered " << a.value.dump();
    return a.error;
  }
  Json server_record(const std::string& path) {
    auto r = svc_.api().get(path);
    return r && r->data ? *r->data : Json();
  }
  db::Rows local(const std::string& sql, db::Params params = {}) {
    auto rows = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *rows : db::Rows{};
  }
  static Json row(const std::string& reflas) {
    return {{"id", reflas},
            {"tanggalReflas", "2025-03-01"},
            {"millId", "M1"},
            {"bruto", 1000},
            {"gradingPersen", 2},
            {"hargaTbs", 2500},
            {"existingFotoReflasPath", "/uploads/" + reflas + ".jpg"}};
  }
  static Json create_args(std::vector<std::string> reflas, Json potongan = Json::array()) {
    Json rows = Json::array();
    for (const auto& r : reflas) rows.push_back(row(r));
    return {{"tanggalNota", "2025-03-05"}, {"supplierId", "S1"}, {"reflasBaru", rows}, {"potongan", potongan}};
  }
  std::string draft(std::vector<std::string> reflas, Json potongan = Json::array()) {
    return ok("create_nota", {{"args", create_args(std::move(reflas), std::move(potongan))}}).value("id", "");
  }
  Json nota(const std::string& id) { return server_record("/notas/" + id); }
  // Approves as the nota is on the server now, as the review window does.
  Json approve(const std::string& id) {
    return ok("approve_nota", {{"notaId", id}, {"userId", "u"}, {"updatedAt", nota(id)["updatedAt"]}});
  }
  // A nota made by staff and approved by admin and owner: ready to pay, back with the owner.
  std::string ready_to_pay(std::vector<std::string> reflas, Json potongan = Json::array()) {
    sign_in_as("staff");
    const std::string id = draft(std::move(reflas), std::move(potongan));
    sign_in_as("admin");
    EXPECT_EQ(approve(id)["status"], "validasi_1");
    sign_in_as("owner");
    EXPECT_EQ(approve(id)["status"], "siap_bayar");
    return id;
  }
  std::vector<Json> server_list(const std::string& resource) {
    auto r = svc_.api().get_list("/" + resource);
    return r && r->data ? r->data->get<std::vector<Json>>() : std::vector<Json>{};
  }
  static std::string proof() { return "data:image/png;base64," + base64::encode(std::string("\x89PNG-proof", 10)); }
};

TEST_F(MoneyRules, AWriteWhoseAnswerIsLostIsAppliedOnceAndToldAsUnknown) {
  struct Case {
    std::string name;
    std::function<Json()> arrange;                  // the command's arguments
    std::function<std::string()> path;              // the write the server applies and answers no more
    std::function<std::size_t()> applied;           // how many records the server holds of it
    std::function<std::string(const Json&)> first;  // what names the record in an answer
  };
  std::string nota_id;
  const std::string today = application::online::local_today();
  const Case cases[] = {
      {"create_nota",
       [&] {
         return Json{{"args", create_args({"R1"})}};
       },
       [] { return std::string("/notas"); },
       [&] {
         std::size_t n = 0;
         for (const auto& rec : server_list("notas")) n += rec.value("supplierId", "") == "S1";
         return n;
       },
       [](const Json& a) { return a.value("id", ""); }},
      {"verify_pembayaran",
       [&] {
         nota_id = ready_to_pay({"R2"});
         return Json{{"notaId", nota_id},
                     {"jumlahBayar", 1000000},
                     {"metodeBayar", "cash"},
                     {"tanggalBayar", "2025-03-07"},
                     {"buktiFotoBase64", proof()}};
       },
       [&] { return "/notas/" + nota_id + "/pembayaran-verify"; }, [&] { return nota(nota_id)["pembayaran"].size(); },
       [](const Json& a) { return a.value("pembayaranId", ""); }},
      {"ambil_modal",
       [&] {
         return Json{
             {"args", {{"tanggal", today}, {"jumlah", 1000}, {"bukti", "/uploads/modal.jpg"}, {"created_by", "u1"}}}};
       },
       [] { return std::string("/kas/modal"); },
       [&] {
         std::size_t n = 0;
         for (const auto& rec : server_list("kas/modal")) n += rec.value("bukti", "") == "/uploads/modal.jpg";
         return n;
       },
       [](const Json& a) { return a["data"].value("modalId", ""); }},
      {"pengeluaran_operasional",
       [&] {
         return Json{{"args",
                      {{"tanggal", today},
                       {"kategori", "Listrik"},
                       {"metode_bayar", "transfer"},
                       {"jumlah", 2500},
                       {"bukti", "/uploads/listrik.jpg"},
                       {"created_by", "u1"}}}};
       },
       [] { return std::string("/kas/pengeluaran"); },
       [&] {
         std::size_t n = 0;
         for (const auto& rec : server_list("kas/transaksi-history"))
           n += rec.value("buktiFile", "") == "/uploads/listrik.jpg";
         return n;
       },
       [](const Json& a) { return a["data"].value("id", ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json args = c.arrange();
    args["idempotencyKey"] = "aksi-" + c.name;
    const std::string path = c.path();
    // A read first, so that a kept connection to the server is waiting for the write.
    ASSERT_TRUE(svc_.api().get("/health"));
    const long before = server_->count(path);
    ASSERT_FALSE(server_->control({{"action", "delay_next"}, {"path", path}, {"ms", 0}, {"drop", true}}).is_null());
    EXPECT_EQ(refusal(c.name, args), Error::kUnanswered);
    EXPECT_EQ(server_->count(path) - before, 1) << "the write was sent again below the client";
    EXPECT_EQ(c.applied(), 1u);

    // The user repeats the action: the server answers as it did the first time.
    Json again = ok(c.name, args);
    EXPECT_FALSE(c.first(again).empty());
    EXPECT_EQ(c.applied(), 1u);
    Json third = ok(c.name, args);
    EXPECT_EQ(c.first(third), c.first(again));
  }
  // A new action is a new write.
  auto other = call("create_nota", {{"args", create_args({"R3"})}, {"idempotencyKey", "aksi-lain-01"}});
  EXPECT_TRUE(other.ok) << other.error;
}

TEST_F(MoneyRules, AnApprovalOfANotaThatChangedIsRefusedAndChangedItemsStartTheRoundAgain) {
  sign_in_as("staff");
  const std::string id = draft({"R1", "R2"});
  sign_in_as("admin");
  EXPECT_EQ(approve(id)["approvalCount"], 1);
  const Json seen = nota(id)["updatedAt"];

  // The admin takes a delivery off the nota while the owner looks at it.
  const std::string item = nota(id)["items"][1]["id"];
  Json changed = ok("remove_nota_item", {{"notaId", id}, {"itemId", item}});
  EXPECT_EQ(changed["status"], "draft");
  EXPECT_EQ(changed["approvalCount"], 0);
  EXPECT_EQ(changed["approvals"][0]["status"], "dibatalkan");

  sign_in_as("owner");
  EXPECT_EQ(refusal("approve_nota", {{"notaId", id}, {"userId", "u"}, {"updatedAt", seen}}),
            "API POST failed: Nota sudah berubah sejak Anda membukanya. Muat ulang nota sebelum approve.");
  EXPECT_EQ(nota(id)["approvalCount"], 0);
  // Read again, the nota is approved as it is now: the first approval of the new round.
  Json fresh = approve(id);
  EXPECT_EQ(fresh["status"], "validasi_1");
  EXPECT_EQ(fresh["approvalCount"], 1);
}

TEST_F(MoneyRules, OnlyTheRequiredNumberOfDifferentApproversCompletesTheApproval) {
  // The installation's approval setting travels with the new nota.
  ASSERT_TRUE(db::set_setting(svc_.store(), "approval", R"({"requiredApprovals":3})"));
  sign_in_as("staff");
  const std::string id = draft({"R1"});
  EXPECT_EQ(nota(id)["requiredApprovals"], 3);
  sign_in_as("admin");
  EXPECT_EQ(approve(id)["status"], "validasi_1");
  EXPECT_EQ(refusal("mark_approval_complete", {{"notaId", id}, {"userId", "u"}}),
            "API POST failed: Nota membutuhkan 3 approval dari approver yang berbeda sebelum ditandai selesai");
  EXPECT_EQ(refusal("approve_nota", {{"notaId", id}, {"userId", "u"}, {"updatedAt", nota(id)["updatedAt"]}}),
            "API POST failed: Admin tidak bisa approve 2x di nota yang sama");
  sign_in_as("owner");
  EXPECT_EQ(approve(id)["status"], "validasi_2");
  EXPECT_EQ(nota(id)["status"], "validasi_2");
}

TEST_F(MoneyRules, ARejectionReleasesItsDeliveriesForAnotherNota) {
  sign_in_as("staff");
  const std::string id = draft({"R1", "R2"});
  sign_in_as("admin");
  ok("request_revision_nota", {{"notaId", id}, {"userId", "u"}, {"catatan", "Bruto salah"}});
  EXPECT_EQ(ok("reject_nota", {{"notaId", id}, {"userId", "u"}, {"catatan", "Tidak sesuai"}})["status"], "ditolak");
  for (const char* r : {"R1", "R2"}) {
    const Json delivery = server_record(std::string("/reflas/") + r);
    EXPECT_EQ(delivery["status"], "belum_dinota") << r;
    EXPECT_TRUE(delivery["notaId"].is_null()) << r;
  }
  sign_in_as("staff");
  EXPECT_FALSE(draft({"R1", "R2"}).empty());
}

TEST_F(MoneyRules, DeductionsCreditsAndLedgerEntriesFollowTheServersRules) {
  seed("kredits", Json::array({{{"id", "K1"},
                                {"supplierId", "S1"},
                                {"nilaiAwal", 500000},
                                {"totalTerpotong", 0},
                                {"sisa", 500000},
                                {"status", "aktif"}},
                               {{"id", "K2"},
                                {"supplierId", "S2"},
                                {"nilaiAwal", 900000},
                                {"totalTerpotong", 0},
                                {"sisa", 900000},
                                {"status", "aktif"}}}));
  seed("buku-kas/utang-piutang", Json::array({{{"id", "U2"},
                                               {"jenis", "piutang"},
                                               {"pihakType", "supplier"},
                                               {"pihakId", "S2"},
                                               {"nominalAwal", 100000},
                                               {"nominalSisa", 100000},
                                               {"status", "aktif"}}}));
  auto cut = [](double nominal, Json link = Json::object()) {
    Json p{{"jenisPotongan", "Potongan"}, {"nominal", nominal}};
    p.update(link);
    return Json::array({p});
  };
  const std::pair<Json, std::string> refused[] = {
      {cut(kOneDeliveryDue + 1),
       "API POST failed: Total potongan (Rp 2.450.001) melebihi total nilai reflas (Rp 2.450.000)"},
      {cut(100000, {{"kreditId", "K2"}}), "API POST failed: Kredit K2 bukan milik relasi nota ini"},
      {cut(500001, {{"kreditId", "K1"}}), "API POST failed: Potongan kredit melebihi sisa kredit (Rp 500.000)"},
      {cut(1000, {{"kreditId", "K404"}}), "API POST failed: Kredit K404 tidak ditemukan"},
      {cut(1000, {{"utangPiutangId", "U2"}}), "API POST failed: Utang piutang U2 bukan milik relasi nota ini"},
  };
  for (const auto& [potongan, error] : refused) {
    SCOPED_TRACE(error);
    EXPECT_EQ(refusal("create_nota", {{"args", create_args({"R1"}, potongan)}}), error);
    EXPECT_EQ(server_record("/reflas/R1")["status"], "belum_dinota");
  }
  EXPECT_EQ(server_list("notas").size(), 0u);
  EXPECT_EQ(server_record("/kredits/K2")["sisa"], 900000);
}

TEST_F(MoneyRules, ACashPaymentCorrectedToTransferReturnsTheCash) {
  const std::string id = ready_to_pay({"R1"});
  Json paid = ok("verify_pembayaran", {{"notaId", id},
                                       {"jumlahBayar", 1000000},
                                       {"metodeBayar", "cash"},
                                       {"tanggalBayar", "2025-03-07"},
                                       {"buktiFotoBase64", proof()}});
  const std::string pid = paid["pembayaranId"];
  ok("koreksi_metode_pembayaran", {{"notaId", id},
                                   {"pembayaranId", pid},
                                   {"metodeBayarBaru", "transfer"},
                                   {"bankAccountId", "B1"},
                                   {"catatan", "Ternyata ditransfer"}});
  double cash = 0, bank = 0;
  for (const auto& e : server_list("kas/transaksi-history")) {
    if (e.value("referensiId", "") != id) continue;
    const double signed_amount = (e.value("jenis", "") == "masuk" ? 1 : -1) * e.value("jumlah", 0.0);
    (e.value("metodeBayar", "") == "cash" ? cash : bank) += signed_amount;
  }
  EXPECT_EQ(cash, 0) << "the field cash got its money back";
  EXPECT_EQ(bank, -1000000);
}

TEST_F(MoneyRules, ALedgerInstalmentANotaDeductionBookedCannotBeDeletedOnItsOwn) {
  seed("buku-kas/utang-piutang", Json::array({{{"id", "U1"},
                                               {"jenis", "piutang"},
                                               {"pihakType", "supplier"},
                                               {"pihakId", "S1"},
                                               {"pihakNama", "Budi"},
                                               {"nominalAwal", 300000},
                                               {"nominalSisa", 300000},
                                               {"status", "aktif"},
                                               {"pembayaran", Json::array()}}}));
  const std::string id = ready_to_pay(
      {"R1"}, Json::array({{{"jenisPotongan", "Piutang"}, {"nominal", 100000}, {"utangPiutangId", "U1"}}}));
  ok("add_payment", {{"notaId", id},
                     {"tanggalBayar", "2025-03-06"},
                     {"jumlahBayar", kOneDeliveryDue - 100000},
                     {"metodeBayar", "transfer"}});
  Json entry = ok("get_utang_piutang_detail", {{"utangPiutangId", "U1"}});
  ASSERT_EQ(entry["pembayaran"].size(), 1u);
  EXPECT_EQ(entry["nominalSisa"], 200000);
  EXPECT_EQ(entry["pembayaran"][0]["notaId"], id);
  EXPECT_EQ(
      refusal("delete_cicilan_utang_piutang", {{"utangPiutangId", "U1"}, {"cicilanId", entry["pembayaran"][0]["id"]}}),
      "Cicilan dari potongan nota " + nota(id)["noNota"].get<std::string>() + " tidak dapat dihapus dari sini");
  EXPECT_EQ(ok("get_utang_piutang_detail", {{"utangPiutangId", "U1"}})["nominalSisa"], 200000);
}

TEST_F(MoneyRules, TheLocalCopyKeepsWhatTheServerAnswered) {
  // A nota's due and remainder, for the payment window offline.
  const std::string id = ready_to_pay({"R1"});
  auto copy = local("SELECT total_harus_bayar, sisa_belum_bayar FROM notas WHERE id = ?", {id});
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0]["total_harus_bayar"], kOneDeliveryDue);
  EXPECT_EQ(copy[0]["sisa_belum_bayar"], kOneDeliveryDue);
  ok("verify_pembayaran", {{"notaId", id},
                           {"jumlahBayar", 1000000},
                           {"metodeBayar", "cash"},
                           {"tanggalBayar", "2025-03-07"},
                           {"buktiFotoBase64", proof()}});
  transport_->down_ = true;
  (void)svc_.network().check_and_update();
  Json offline = ok("get_notas", {{"id", id}});
  ASSERT_EQ(offline.size(), 1u);
  EXPECT_EQ(offline[0]["totalHarusBayar"], kOneDeliveryDue);
  EXPECT_EQ(offline[0]["sisaBelumBayar"], kOneDeliveryDue - 1000000);
  transport_->down_ = false;
  (void)svc_.network().check_and_update();

  // An edit of a credit: the server works out the remainder again, and the copy takes it.
  Json kredit{{"id", "33333333-3333-4333-8333-333333333333"},
              {"supplierId", "S1"},
              {"tanggalKredit", "2025-03-01"},
              {"jenisKredit", "Pupuk"},
              {"nilaiAwal", 1000000},
              {"totalTerpotong", 0},
              {"sisa", 1000000},
              {"status", "aktif"},
              {"pelunasan", Json::array()},
              {"createdBy", ""}};
  ok("save_kredit", {{"data", kredit}});
  kredit["nilaiAwal"] = 800000;  // the remainder sent along is the old one
  EXPECT_EQ(ok("save_kredit", {{"data", kredit}})["sisa"], 800000);
  EXPECT_EQ(local("SELECT sisa FROM kredits WHERE id = ?", {kredit["id"]})[0]["sisa"], 800000);
}

}  // namespace
