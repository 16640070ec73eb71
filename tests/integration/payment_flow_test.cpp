// Supplier payments and credit end to end: the commands through the dispatch against the
// stand-in over loopback, the local copy in a real SQLite file. Payments in part and in full,
// verification with its proof, the server's refusals, credit with its deductions and remainder,
// the offline save and delete of a credit, and the debts-and-receivables ledger.
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/base64.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// 980 kg netto at 2,500 a kilogram.
constexpr double kDue = 980.0 * 2500;

// Keeps two copies of the same data in view: the server's, reached by commands through the
// dispatch, and the local SQLite tables, read straight with SQL. A test usually makes a nota with
// `ready_to_pay`, sends a command through `ok` or `refusal`, then checks the answer and the local
// rows. `SetUp` must have seeded the supplier, mill and reflas first, as the nota helpers refer to
// them by id.
class PaymentFlow : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A failed ASSERT in the base `SetUp` returns from that function alone, so without this check
    // the lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    // The payments table as the server's schema declares it; the stand-in's manifest leaves it out.
    ASSERT_TRUE(db::db_execute_helper(
        svc_.store(),
        "CREATE TABLE IF NOT EXISTS pembayarans (id TEXT PRIMARY KEY, nota_id TEXT, urutan INTEGER, tanggal_bayar "
        "TIMESTAMP, jumlah_bayar DECIMAL(15,2), metode_bayar TEXT, keterangan TEXT, bukti_transfer TEXT, "
        "needs_verification BOOLEAN, verified_at TIMESTAMP, created_by TEXT, created_by_nama TEXT, updated_by TEXT, "
        "updated_by_nama TEXT, created_at TIMESTAMP, updated_at TIMESTAMP, deleted_at TIMESTAMP)",
        {}));
    // One approval is enough to make a nota payable. `ready_to_pay` relies on it: it approves once
    // and expects `siap_bayar`.
    ASSERT_FALSE(server_->control({{"action", "nota_config"}, {"requiredApprovals", 1}}).is_null());
    // Far more than a test pays out; a nota here comes to at most 2,450,000.
    seed_capital(100000000);
    seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}}}));
    seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Budi"}}}));
    Json reflas = Json::array();
    // Two reflas, so that a test can hold two notas at once. Each weighs 1000 kg gross less 2
    // percent grading, which leaves 980 kg, and at 2,500 that gives the 2,450,000 of `kDue`.
    for (const char* id : {"R1", "R2"})
      reflas.push_back({{"id", id},
                        {"noReflas", std::string("R-") + id},
                        {"supplierId", "S1"},
                        {"millId", "M1"},
                        {"tanggalReflas", "2025-03-01"},
                        {"bruto", 1000},
                        {"gradingPersen", 2},
                        {"hargaTbs", 2500},
                        {"status", "belum_dinota"}});
    seed("reflas", reflas);
  }

  // Arguments travel as JSON text, as the dispatch takes them. The answer comes back unjudged, for
  // tests that look at success and value separately.
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // For a command that must succeed. It returns a value, so it can't use ASSERT: a failure is
  // recorded with the command's name and error, and the test runs on with whatever value came
  // back.
  Json ok(const std::string& name, const Json& args) {
    auto a = call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
  }
  // For a command that must fail. It hands back the error text so that callers compare the whole
  // message, which also tells whether the client or the server refused.
  std::string refusal(const std::string& name, const Json& args) {
    auto a = call(name, args);
    EXPECT_FALSE(a.ok) << name << " answered " << a.value.dump();
    return a.error;
  }
  // The transport is cut first and the network service asked to check afterwards; in the other
  // order the service would still take the server for reachable.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  // A failed query is recorded as a test failure and then yields no rows, so a test that expects
  // an empty table can't pass on broken SQL.
  db::Rows local(const std::string& sql, db::Params params = {}) {
    auto rows = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *rows : db::Rows{};
  }
  // Makes a nota of one reflas and leaves it unapproved. Returns the new id, or an empty string
  // when the answer has none.
  std::string draft(const std::string& reflas, Json potongan = Json::array()) {
    // The same weight, grading and price as the seeded reflas, so the nota is worth `kDue` before
    // deductions.
    Json row{{"id", reflas},
             {"tanggalReflas", "2025-03-01"},
             {"millId", "M1"},
             {"bruto", 1000},
             {"gradingPersen", 2},
             {"hargaTbs", 2500},
             {"existingFotoReflasPath", "/uploads/r.jpg"}};
    Json made = ok("create_nota", {{"args",
                                    {{"tanggalNota", "2025-03-05"},
                                     {"supplierId", "S1"},
                                     {"reflasBaru", Json::array({row})},
                                     {"potongan", potongan}}}});
    return made.value("id", "");
  }
  // A nota made by one user and approved by another: ready to pay, back with the owner.
  std::string ready_to_pay(const std::string& reflas, Json potongan = Json::array()) {
    // The order of users matters: staff creates, admin approves, and the owner is signed in at the
    // end because the tests pay as owner. A caller that needs another user must sign in again
    // afterwards.
    sign_in_as("staff");
    const std::string id = draft(reflas, std::move(potongan));
    sign_in_as("admin");
    EXPECT_EQ(ok("approve_nota", {{"notaId", id}, {"userId", "u"}})["status"], "siap_bayar");
    sign_in_as("owner");
    return id;
  }
  // `extra` is merged last, so it can add a field or replace a default: {"metodeBayar", "cek"}
  // overrides "transfer".
  static Json payment(const std::string& nota, double amount, Json extra = Json::object()) {
    Json p{{"notaId", nota}, {"tanggalBayar", "2025-03-06"}, {"jumlahBayar", amount}, {"metodeBayar", "transfer"}};
    p.update(extra);
    return p;
  }
  // With `offline` true the payment is recorded but waits for verification and counts for nothing
  // yet; with false it is booked at once.
  static Json create_args(const std::string& nota, double amount, bool offline) {
    return payment(nota, amount, {{"paidBy", "ignored"}, {"isOffline", offline}});
  }
  // Ten bytes with a PNG data URL header, not a real picture. The length is given explicitly: one
  // byte for \x89 and nine for the text after it.
  static std::string png_proof() { return "data:image/png;base64," + base64::encode(std::string("\x89PNG-proof", 10)); }
};

TEST_F(PaymentFlow, APaymentInPartAndTheRestInFullSettleTheNota) {
  const std::string id = ready_to_pay("R1");
  // 1,000,000 of 2,450,000 leaves the nota partly paid.
  Json part = ok("add_payment", payment(id, 1000000, {{"keterangan", "termin 1"}}));
  EXPECT_EQ(part["newStatus"], "sebagian");
  EXPECT_EQ(part["nota"]["totalTerbayar"], 1000000);
  const std::string first = part["pembayaran"]["id"];
  // No sync is triggered in between, so the payment command itself must have brought the local
  // nota up to date.
  EXPECT_EQ(local("SELECT status, total_terbayar FROM notas WHERE id = ?", {id})[0]["status"], "sebagian");
  EXPECT_EQ(local("SELECT id FROM pembayarans WHERE id = ? AND nota_id = ?", {first, id}).size(), 1u);
  // Read before the second payment, when exactly one cash entry can exist. It points to the nota,
  // not to the payment.
  auto cash = local("SELECT jumlah, referensi_id FROM transaksi_history");
  ASSERT_EQ(cash.size(), 1u);
  EXPECT_EQ(cash[0]["referensi_id"], id);

  // Paying the full amount again is too much: 2,450,000 less 1,000,000 leaves 1,450,000, the
  // figure the refusal names.
  EXPECT_EQ(refusal("add_payment", payment(id, kDue)),
            "API POST failed: Jumlah bayar melebihi sisa tagihan (Rp 1.450.000)");
  // The rest goes through the other payment command, which must see the first one's payment:
  // 1,000,000 + 1,450,000 reaches `kDue` and settles the nota.
  Json rest = ok("create_pembayaran", create_args(id, kDue - 1000000, false));
  EXPECT_EQ(rest["newStatus"], "lunas");
  EXPECT_EQ(rest["newTotalTerbayar"], kDue);
  auto row = local("SELECT status, total_terbayar FROM notas WHERE id = ?", {id});
  EXPECT_EQ(row[0]["status"], "lunas");
  EXPECT_EQ(row[0]["total_terbayar"], kDue);
  EXPECT_EQ(local("SELECT id FROM pembayarans WHERE nota_id = ?", {id}).size(), 2u);
  // A settled nota is refused for its status, before the amount is held against the remainder.
  EXPECT_EQ(refusal("add_payment", payment(id, 1)),
            "API POST failed: Pembayaran hanya untuk nota berstatus siap bayar atau sebagian terbayar");

  // Asked once online and once offline. The second answer has to come from the local table and
  // must hold the same two payments.
  auto listed = call("get_pembayarans", {{"filters", {{"notaId", id}, {"limit", 10}}}});
  ASSERT_TRUE(listed.ok) << listed.error;
  EXPECT_EQ(listed.value.size(), 2u);
  go_offline();
  auto copy = call("get_pembayarans", {{"filters", {{"notaId", id}}}});
  ASSERT_TRUE(copy.ok) << copy.error;
  EXPECT_EQ(copy.value.size(), 2u);
}

// Read from the local copy, a nota carries the payments made on it, as the server sends them: its
// receipt printed offline shows what was paid.
TEST_F(PaymentFlow, ANotaReadOfflineCarriesItsPayments) {
  const std::string id = ready_to_pay("R1");
  // Stays unpaid. It shows that payments are attached to their own nota and not to every nota in
  // the list.
  const std::string other = ready_to_pay("R2");
  ok("add_payment", payment(id, 1000000, {{"keterangan", "termin 1"}}));
  ok("add_payment", payment(id, 250000, {{"keterangan", "termin 2"}}));
  go_offline();
  // Collects the amounts in the order given. The key must be present even on an unpaid nota, where
  // the list is simply empty, and each payment must carry its verification time.
  auto paid_on = [](const Json& nota) {
    std::vector<double> out;
    EXPECT_TRUE(nota.contains("pembayaran")) << nota.dump();
    for (const auto& p : nota.value("pembayaran", Json::array())) {
      EXPECT_TRUE(p.value("verifiedAt", Json()).is_string()) << p;
      out.push_back(p["jumlahBayar"].get<double>());
    }
    return out;
  };
  Json one = ok("get_notas", {{"id", id}});
  // The answer for one id may be a list or a single object; both are accepted.
  const Json& held = one.is_array() ? one.at(0) : one;
  // Vectors compare in order, so the first instalment must come before the second.
  EXPECT_EQ(paid_on(held), (std::vector<double>{1000000, 250000}));
  Json listed = ok("get_notas", {{"filters", nullptr}});
  const Json& rows = listed.is_array() ? listed : listed["data"];
  ASSERT_EQ(rows.size(), 2u) << listed.dump();
  const std::vector<double> both{1000000, 250000}, none;
  // The paid nota shows both amounts and the other one an empty list.
  for (const auto& n : rows) EXPECT_EQ(paid_on(n), n["id"] == id ? both : none) << n["id"];
  EXPECT_FALSE(other.empty());
}

TEST_F(PaymentFlow, RefusedPaymentsChangeNothing) {
  // `ready_to_pay` signs users in and out itself, so the draft that must stay unapproved is made
  // beforehand, in a staff session of its own.
  sign_in_as("staff");
  const std::string unapproved = draft("R2");
  sign_in_as("owner");
  const std::string id = ready_to_pay("R1");
  const long before = server_->count("/notas/" + id + "/pembayaran");
  // Each case breaks one rule. `kDue` + 1 is a single rupiah too much, and `kDue` - 20000 leaves
  // 20,000 open, twice what may be waived. Refusals with the "API POST failed" prefix came from
  // the server; those without it were made on the device.
  const std::pair<Json, std::string> cases[] = {
      {payment(unapproved, 1000),
       "API POST failed: Pembayaran hanya untuk nota berstatus siap bayar atau sebagian terbayar"},
      {payment(id, 0.4), "Jumlah bayar minimal Rp 1"},
      {payment(id, -5), "Jumlah bayar minimal Rp 1"},
      {payment(id, kDue + 1), "API POST failed: Jumlah bayar melebihi sisa tagihan (Rp 2.450.000)"},
      {payment(id, kDue - 20000, {{"anggapLunas", true}}),
       "API POST failed: Anggap lunas hanya untuk sisa paling banyak Rp 10.000"},
      {payment(id, 1000, {{"metodeBayar", "cek"}}), "API POST failed: metodeBayar harus cash atau transfer"},
  };
  for (const auto& [args, error] : cases) {
    SCOPED_TRACE(error);
    EXPECT_EQ(refusal("add_payment", args), error);
  }
  // Six cases but three requests on this path: the first case went to the other nota's address.
  EXPECT_EQ(server_->count("/notas/" + id + "/pembayaran"), before + 3);  // the two small amounts never left
  sign_in_as("staff");
  // Refused for the missing permission, with no server prefix in the message.
  EXPECT_EQ(refusal("add_payment", payment(id, 1000)),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: nota:pay");
  sign_in_as("owner");
  // These must be read before the accepted payment below, which writes to the same tables.
  EXPECT_TRUE(local("SELECT id FROM pembayarans").empty());
  EXPECT_TRUE(local("SELECT id FROM transaksi_history").empty());
  // A remainder of at most Rp 10.000 may count as paid.
  EXPECT_EQ(ok("add_payment", payment(id, kDue - 10000, {{"anggapLunas", true}}))["newStatus"], "lunas");
  go_offline();
  // The two commands word their offline refusal differently. Setting `isOffline` doesn't help the
  // second one: that payment needs the server too.
  EXPECT_EQ(refusal("add_payment", payment(id, 1000)),
            "Pembayaran nota membutuhkan koneksi ke server. Coba lagi saat online.");
  EXPECT_EQ(refusal("create_pembayaran", create_args(id, 1000, true)),
            "Pembayaran membutuhkan koneksi ke server. Coba lagi saat online.");
}

TEST_F(PaymentFlow, AVerificationUploadsItsProofAndIsBookedOnce) {
  const std::string id = ready_to_pay("R1");
  // `isOffline` is set although the device is connected. The payment is stored as pending, so the
  // nota keeps its status and its paid total stays 0.
  Json pending = ok("create_pembayaran", create_args(id, 1000000, true));
  EXPECT_EQ(pending["newStatus"], "siap_bayar");
  EXPECT_EQ(pending["newTotalTerbayar"], 0);
  const std::string pid = pending["pembayaranId"];
  ASSERT_EQ(local("SELECT needs_verification FROM pembayarans WHERE id = ?", {pid}).size(), 1u);

  // Kept in a variable because the very same request is sent again below to prove it isn't booked
  // twice.
  Json args{{"notaId", id},
            {"pembayaranId", pid},
            {"buktiFotoBase64", png_proof()},
            {"tanggalBayar", "2025-03-06T10:00:00+07:00"}};
  Json done = ok("verify_pembayaran", args);
  EXPECT_EQ(done["newStatus"], "sebagian");
  EXPECT_EQ(done["newTotalTerbayar"], 1000000);
  // What the server noted about the last file it received. The type and extension match the data
  // URL header of the proof, and the date is the calendar day of the timestamp, without time or
  // offset.
  const Json upload = server_->control({{"action", "sync_state"}})["data"]["lastUpload"];
  EXPECT_EQ(upload["type"], "pembayaran");
  EXPECT_EQ(upload["date"], "2025-03-06");
  EXPECT_EQ(upload["fileName"], "bukti-pembayaran.png");
  EXPECT_EQ(upload["contentType"], "image/png");
  auto pay = local("SELECT verified_at, needs_verification, bukti_transfer FROM pembayarans WHERE id = ?", {pid});
  // The local row takes the verification time from the server's answer, not one of its own.
  EXPECT_EQ(pay[0]["verified_at"], done["verifiedAt"]);
  EXPECT_EQ(pay[0]["needs_verification"], 0);
  EXPECT_TRUE(pay[0]["bukti_transfer"].get<std::string>().starts_with("/uploads/"));
  EXPECT_EQ(local("SELECT status FROM notas WHERE id = ?", {id})[0]["status"], "sebagian");
  EXPECT_EQ(refusal("verify_pembayaran", args), "Gagal verifikasi pembayaran: Pembayaran sudah diverifikasi");

  // The dialog's road: a payment described and verified in one step.
  Json rest = ok("verify_pembayaran", {{"notaId", id},
                                       {"jumlahBayar", kDue - 1000000},
                                       {"metodeBayar", "cash"},
                                       {"tanggalBayar", "2025-03-07"},
                                       {"buktiFotoBase64", base64::encode("jpeg-bytes")}});
  // 1,000,000 + 1,450,000 settles the nota. Had the repeated verification been booked, this
  // payment would have exceeded the remainder. Its proof is plain Base64 without a data URL
  // header, which is accepted as well.
  EXPECT_EQ(rest["newStatus"], "lunas");
  EXPECT_EQ(local("SELECT status FROM notas WHERE id = ?", {id})[0]["status"], "lunas");
}

TEST_F(PaymentFlow, AProofMustBeThereAndFitBeforeAnythingIsSent) {
  const std::string id = ready_to_pay("R1");
  // One byte over the limit. Base64 writes 3 bytes as 4 characters: (5,242,880 + 3) / 3 rounds
  // down to 1,747,627 groups, which decode to 5,242,881 bytes.
  const std::string oversized(4 * ((5u * 1024 * 1024 + 3) / 3), 'A');
  // A proof that is absent, empty or only a header counts as missing. The last two cases have a
  // good proof, so it is the amount, left out or below one rupiah, that stops them.
  const std::pair<Json, std::string> cases[] = {
      {{{"notaId", id}, {"jumlahBayar", 1000}}, "Foto bukti pembayaran wajib diupload untuk verifikasi"},
      {{{"notaId", id}, {"jumlahBayar", 1000}, {"buktiFotoBase64", ""}},
       "Foto bukti pembayaran wajib diupload untuk verifikasi"},
      {{{"notaId", id}, {"jumlahBayar", 1000}, {"buktiFotoBase64", "data:image/png;base64,"}},
       "Foto bukti pembayaran wajib diupload untuk verifikasi"},
      {{{"notaId", id}, {"jumlahBayar", 1000}, {"buktiFotoBase64", "%%%"}},
       "Failed to decode bukti foto base64: invalid Base64 text"},
      {{{"notaId", id}, {"jumlahBayar", 1000}, {"buktiFotoBase64", oversized}},
       "Foto bukti pembayaran terlalu besar: maksimal 5 MB"},
      {{{"notaId", id}, {"buktiFotoBase64", png_proof()}}, "Jumlah bayar minimal Rp 1"},
      {{{"notaId", id}, {"jumlahBayar", 0.3}, {"buktiFotoBase64", png_proof()}}, "Jumlah bayar minimal Rp 1"},
  };
  for (const auto& [args, error] : cases) {
    SCOPED_TRACE(error);
    EXPECT_EQ(refusal("verify_pembayaran", args), error);
  }
  // Not one of the cases may have uploaded a file, even those whose proof was good.
  EXPECT_EQ(server_->control({{"action", "sync_state"}})["data"]["uploads"], 0);
  go_offline();
  // The request has no proof either, yet the answer is about the connection: that check comes
  // first.
  EXPECT_EQ(refusal("verify_pembayaran", {{"notaId", id}}), "Verifikasi pembayaran membutuhkan koneksi internet");
  // Still offline, but here the missing payment id is reported ahead of the lost connection.
  EXPECT_EQ(
      refusal("verify_offline_payment", {{"notaId", id}, {"userId", "u"}}),
      "pembayaranId is required for verify_offline_payment. Please update frontend service to pass pembayaranId.");
}

TEST_F(PaymentFlow, CreditIsDeductedFromAPaymentAndKeepsItsRemainder) {
  Json kredit{{"id", "11111111-1111-4111-8111-111111111111"},
              {"supplierId", "S1"},
              {"tanggalKredit", "2025-03-01"},
              {"jenisKredit", "Pupuk"},
              {"nilaiAwal", 1000000},
              {"totalTerpotong", 0},
              {"sisa", 1000000},
              {"status", "aktif"},
              {"pelunasan", Json::array()},
              {"createdBy", ""}};
  const std::string kid = kredit["id"];
  ASSERT_EQ(ok("save_kredit", {{"data", kredit}})["sisa"], 1000000);  // a new id: PUT refused, then POST
  EXPECT_EQ(local("SELECT sisa FROM kredits WHERE id = ?", {kid}).size(), 1u);

  // The deduction names the credit by id; that link lets the server lower the credit when the nota
  // is paid.
  const std::string id =
      ready_to_pay("R1", Json::array({{{"jenisPotongan", "Angsuran Kredit"}, {"nominal", 300000}, {"kreditId", kid}}}));
  // The deduction reduces what is owed, so 2,450,000 - 300,000 = 2,150,000 pays the nota in full.
  Json paid = ok("add_payment", payment(id, kDue - 300000));
  EXPECT_EQ(paid["newStatus"], "lunas");

  auto listed = call("get_kredits", {{"filters", {{"supplierId", "S1"}, {"status", "aktif"}}}});
  ASSERT_TRUE(listed.ok) << listed.error;
  ASSERT_EQ(listed.value.size(), 1u);
  const Json& k = listed.value[0];
  // 1,000,000 less the 300,000 deducted. A remainder above zero keeps the credit `aktif`, which is
  // why the filter still finds it.
  EXPECT_EQ(k["sisa"], 700000);
  EXPECT_EQ(k["totalTerpotong"], 300000);
  EXPECT_EQ(k["supplier"]["nama"], "Budi");
  ASSERT_EQ(k["pelunasan"].size(), 1u);
  EXPECT_EQ(k["pelunasan"][0]["notaId"], id);
  EXPECT_EQ(local("SELECT sisa FROM kredits WHERE id = ?", {kid})[0]["sisa"], 700000);

  // The first three are stopped on the device, down to half a rupiah over in the third. The last
  // gives no deducted total and reaches the server, which knows of the 300,000 and refuses a
  // starting value of 200,000.
  const std::pair<Json, std::string> checks[] = {
      {{{"nilaiAwal", -1}, {"totalTerpotong", 0}}, "Invalid Nilai Awal: Nilai uang tidak boleh negatif"},
      {{{"nilaiAwal", 1000}, {"totalTerpotong", -1}}, "Invalid Total Terpotong: Nilai uang tidak boleh negatif"},
      {{{"nilaiAwal", 1000}, {"totalTerpotong", 1000.5}}, "Total terpotong tidak boleh lebih dari nilai awal"},
      {{{"nilaiAwal", 200000}}, "API save failed: Nilai awal tidak boleh kurang dari total terpotong"},
  };
  for (const auto& [change, error] : checks) {
    SCOPED_TRACE(error);
    Json changed = kredit;
    // Removed so that a case sends this field only when it sets it itself; the original 0 would
    // otherwise hide what the last case tests.
    changed.erase("totalTerpotong");
    changed.update(change);
    EXPECT_EQ(refusal("save_kredit", {{"data", changed}}), error);
  }

  // A credit already deducted stays: the server refuses, and nothing is queued or hidden.
  EXPECT_EQ(refusal("delete_kredit", {{"kreditId", kid}}),
            "Gagal menghapus kredit: Kredit yang sudah dipotong tidak dapat dihapus");
  EXPECT_EQ(local("SELECT id FROM kredits WHERE id = ? AND deleted_at IS NULL", {kid}).size(), 1u);
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());
  // Offline the local copy shows the deduction: no deletion is queued that the server would refuse.
  go_offline();
  EXPECT_EQ(refusal("delete_kredit", {{"kreditId", kid}}), "Kredit yang sudah dipotong tidak dapat dihapus");
  EXPECT_EQ(local("SELECT id FROM kredits WHERE id = ? AND deleted_at IS NULL", {kid}).size(), 1u);
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());
}

// A payment is taken by the server or not at all: no copy waits in the queue to reach the server
// later as a second payment.
TEST_F(PaymentFlow, APaymentIsNeverSavedOffline) {
  const Json pembayaran{{"id", "44444444-4444-4444-8444-444444444444"}, {"notaId", "N1"}, {"jumlah", 100000}};
  go_offline();
  // The nota it names was never made, yet the answer speaks of the connection, so the refusal
  // comes before any look at the nota.
  EXPECT_EQ(refusal("save_pembayaran", {{"data", pembayaran}}),
            "Pembayaran membutuhkan koneksi ke server. Coba lagi saat online.");
  EXPECT_TRUE(local("SELECT id FROM pembayarans").empty());
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());
}

TEST_F(PaymentFlow, OnlyAnUnreachableServerQueuesACreditSaveOrDelete) {
  Json kredit{{"id", "22222222-2222-4222-8222-222222222222"},
              {"supplierId", "S1"},
              {"tanggalKredit", "2025-03-01"},
              {"jenisKredit", "BBM"},
              {"nilaiAwal", 500000},
              {"totalTerpotong", 0},
              {"sisa", 500000},
              {"status", "aktif"}};
  const std::string kid = kredit["id"];
  ASSERT_TRUE(call("save_kredit", {{"data", kredit}}).ok);
  // The server can still be reached but no longer accepts the session. That must surface as an
  // error and not pass for being offline, which would hide the credit and queue its deletion.
  ASSERT_FALSE(server_->control({{"action", "expire_tokens"}}).is_null());
  EXPECT_EQ(refusal("delete_kredit", {{"kreditId", kid}}), "SESSION_EXPIRED");
  EXPECT_EQ(local("SELECT id FROM kredits WHERE id = ? AND deleted_at IS NULL", {kid}).size(), 1u);
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());
  sign_in_as("owner");

  go_offline();
  // A second credit that exists only on this device, beside the first one the server already
  // holds.
  Json other = kredit;
  other["id"] = "33333333-3333-4333-8333-333333333333";
  ASSERT_TRUE(call("save_kredit", {{"data", other}}).ok);
  EXPECT_EQ(ok("delete_kredit", {{"kreditId", kid}}),
            (Json{{"success", true}, {"message", "Kredit deleted locally (queued for sync)"}}));
  // Row order is the order of insertion: first the offline save, then the deletion.
  auto queued = local("SELECT table_name, operation, record_id, data FROM sync_queue ORDER BY rowid");
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0]["table_name"], "kredits");
  EXPECT_EQ(queued[0]["record_id"], other["id"]);
  EXPECT_EQ(queued[1]["table_name"], "kredits");
  EXPECT_EQ(queued[1]["operation"], "DELETE");
  EXPECT_EQ(queued[1]["record_id"], kid);
  EXPECT_TRUE(Json::parse(queued[1]["data"].get<std::string>())["deletedAt"].is_string());
  // The deletion only marks the row, which stays in the table with its `deleted_at` set.
  EXPECT_EQ(local("SELECT id FROM kredits WHERE id = ? AND deleted_at IS NOT NULL", {kid}).size(), 1u);

  // Without a queue to keep it in, the deletion fails and the credit stays.
  ASSERT_TRUE(db::db_execute_helper(svc_.store(), "DROP TABLE sync_queue", {}));
  // Marking the row and queueing the deletion stand or fall together. A credit hidden without a
  // queue entry would be gone here and live on at the server.
  EXPECT_FALSE(call("delete_kredit", {{"kreditId", other["id"]}}).ok);
  EXPECT_EQ(local("SELECT id FROM kredits WHERE id = ? AND deleted_at IS NULL", {other["id"]}).size(), 1u);

  transport_->down_ = false;
  (void)svc_.network().check_and_update();
  // Saved again because its first save sat in the queue that was dropped, so the server has not
  // received it from there.
  ASSERT_TRUE(call("save_kredit", {{"data", other}}).ok);
  // The message tells which way the deletion went: through the server this time, with no queue
  // table in existence.
  EXPECT_EQ(ok("delete_kredit", {{"kreditId", other["id"]}})["message"], "Kredit deleted successfully via API");
}

TEST_F(PaymentFlow, TheLedgerOfDebtsAndReceivablesAnswersAsItsScreenReads) {
  Json made = ok("create_utang_piutang", {{"data",
                                           {{"jenis", "piutang"},
                                            {"pihakType", "supplier"},
                                            {"pihakId", "S1"},
                                            {"pihakNama", "Budi"},
                                            {"nominalAwal", 500000},
                                            {"tanggalTerjadi", "2025-03-01"},
                                            {"jatuhTempo", nullptr},
                                            {"keterangan", "salah transfer"}}}});
  const std::string uid = made["id"];
  // A search made of blanks doesn't narrow the list; the entry is still found.
  Json page = ok("get_utang_piutang", {{"filters", {{"status", "aktif"}, {"search", "  "}, {"limit", 100}}}});
  ASSERT_EQ(page["data"].size(), 1u);
  EXPECT_EQ(page["data"][0]["nominalSisa"], 500000);
  EXPECT_EQ(ok("get_utang_piutang", {{"filters", {{"jenis", "utang"}}}})["data"].size(), 0u);

  EXPECT_EQ(refusal("add_cicilan_utang_piutang", {{"utangPiutangId", uid}, {"data", {{"nominal", 0}}}}),
            "Nominal minimal Rp 1");
  // 600,000 against an open 500,000. The refusal names what is left, as it does for notas.
  EXPECT_EQ(refusal("add_cicilan_utang_piutang",
                    {{"utangPiutangId", uid}, {"data", {{"tanggal", "2025-03-02"}, {"nominal", 600000}}}}),
            "Nominal melebihi sisa (Rp 500.000)");
  // 500,000 - 200,000 leaves 300,000, so the entry stays open until the next instalment pays
  // exactly that.
  Json part =
      ok("add_cicilan_utang_piutang",
         {{"utangPiutangId", uid}, {"data", {{"tanggal", "2025-03-02"}, {"nominal", 200000}, {"catatan", nullptr}}}});
  EXPECT_EQ(part["status"], "aktif");
  Json full = ok("add_cicilan_utang_piutang",
                 {{"utangPiutangId", uid}, {"data", {{"tanggal", "2025-03-03"}, {"nominal", 300000}}}});
  EXPECT_EQ(full["status"], "lunas");
  Json detail = ok("get_utang_piutang_detail", {{"utangPiutangId", uid}});
  ASSERT_EQ(detail["pembayaran"].size(), 2u);
  EXPECT_EQ(detail["nominalSisa"], 0);
  // Index 1 is the later instalment of 300,000. Taking it back reopens the entry with that amount
  // outstanding.
  Json undone =
      ok("delete_cicilan_utang_piutang", {{"utangPiutangId", uid}, {"cicilanId", detail["pembayaran"][1]["id"]}});
  EXPECT_EQ(undone["status"], "aktif");
  EXPECT_EQ(undone["nominalSisa"], 300000);

  // A nota's deduction lowers the entry once the nota is paid.
  const std::string id = ready_to_pay(
      "R1", Json::array({{{"jenisPotongan", "Titipan dana"}, {"nominal", 100000}, {"utangPiutangId", uid}}}));
  // A first part payment of 1,000 is enough for the whole deduction to apply: 300,000 - 100,000 =
  // 200,000.
  ASSERT_EQ(ok("add_payment", payment(id, 1000))["newStatus"], "sebagian");
  EXPECT_EQ(ok("get_utang_piutang_detail", {{"utangPiutangId", uid}})["nominalSisa"], 200000);

  sign_in_as("staff");
  // Writing and reading are guarded by separate permissions with differently worded refusals;
  // staff has neither.
  EXPECT_EQ(refusal("create_utang_piutang", {{"data", {{"nominalAwal", 1000}}}}),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: "
            "buku-kas:utang-piutang-write");
  EXPECT_EQ(refusal("get_utang_piutang", Json::object()), "Anda tidak memiliki akses: buku-kas:utang-piutang-read");
  sign_in_as("owner");
  EXPECT_EQ(ok("delete_utang_piutang", {{"utangPiutangId", uid}}), (Json{{"id", uid}}));
  EXPECT_EQ(refusal("get_utang_piutang_detail", {{"utangPiutangId", uid}}), "Utang piutang tidak ditemukan");
  go_offline();
  // The ledger is refused offline instead of being answered from local tables.
  EXPECT_EQ(refusal("get_utang_piutang", Json::object()),
            "Utang piutang membutuhkan koneksi ke server. Coba lagi saat online.");
}

}  // namespace
