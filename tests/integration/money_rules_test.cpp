// Money written once and the server's rules kept, against the stand-in over loopback: a write
// whose answer is lost is applied once and told as an unknown outcome, the same action repeated
// under its idempotency key gets the first answer, an approval of a nota that changed is
// refused, a rejection frees the deliveries, and the deductions, credits, corrections and ledger
// instalments follow the rules the server must keep.
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "commands/dispatcher.hpp"
#include "domain/calculations/reflas.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database/tables.hpp"
#include "infrastructure/database_helpers/settings_store.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/error.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace cvv;
using json::Json;

namespace {

constexpr double kOneDeliveryDue = 980.0 * 2500;  // one delivery: 980 kg netto at 2,500

// SetUp gives each test a mill, two suppliers and three free deliveries of S1. Most tests then
// work through the commands with ok or refusal and compare with what the server holds, read by
// server_record, nota or server_list. The signed-in user is shared state: sign_in_as changes it
// for the calls that follow.
class MoneyRules : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    // With this setting at 0 the round closes after one approval by the admin and one by the
    // owner, which ready_to_pay relies on. A test that needs another number sets it before it
    // makes its nota, because a nota keeps the number it was made with.
    ASSERT_FALSE(server_->control({{"action", "nota_config"}, {"requiredApprovals", 0}}).is_null());
    seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}}}));
    seed_capital(100000000);
    seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Budi"}}, {{"id", "S2"}, {"nama", "Siti"}}}));
    // The three deliveries are alike: 1000 kg less 2 % is 980 kg, and at 2,500 each is worth
    // 2,450,000, the figure in kOneDeliveryDue. Expected totals below are built from it.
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
  // A refusal is recorded with the command's name, and the test goes on with whatever value came
  // back, so one failure can bring others after it.
  Json ok(const std::string& name, const Json& args) {
    auto a = call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
  }
  // Gives the refusal's text, so that tests compare the exact words and not just the fact of a
  // refusal.
  std::string refusal(const std::string& name, const Json& args) {
    auto a = call(name, args);
    EXPECT_FALSE(a.ok) << name << " answered " << a.value.dump();
    return a.error;
  }
  // Calls a write whose answer the stand-in drops: it is told as unknown and sent once. A method
  // names the write among the command's requests to the same path (its read first).
  void lose_the_answer(const std::string& name, const Json& args, const std::string& path,
                       const std::string& method = "") {
    // A read first, so that a kept connection to the server is waiting for the write.
    ASSERT_TRUE(svc_.api().get("/health"));
    // The count is compared as a difference, because the arranging steps may already have sent
    // requests to the same path.
    const long before = server_->count(path);
    Json fault = {{"action", "delay_next"}, {"path", path}, {"ms", 0}, {"drop", true}};
    // When a command reads the same path before it writes, the fault must wait for the write.
    // Without the method it would hit the read, and the write would not be tested.
    if (!method.empty()) fault["method"] = method;
    ASSERT_FALSE(server_->control(fault).is_null());
    auto lost = call(name, args);
    EXPECT_FALSE(lost.ok) << lost.value.dump();
    EXPECT_EQ(lost.error, Error::kUnanswered);
    EXPECT_EQ(lost.kind, "unanswered");
    // The read before the write counts too.
    EXPECT_EQ(server_->count(path) - before, method.empty() ? 1 : 2) << "the write was sent again below the client";
  }
  // A read that fails or brings no data gives a null value and records nothing by itself; the
  // comparison made on it is what shows the trouble.
  Json server_record(const std::string& path) {
    auto r = svc_.api().get(path);
    return r && r->data ? *r->data : Json();
  }
  db::Rows local(const std::string& sql, db::Params params = {}) {
    auto rows = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *rows : db::Rows{};
  }
  // Same figures as the deliveries of SetUp, for tests that need more of them under ids of their
  // own.
  static Json delivery(const std::string& id) {
    return {{"id", id},
            {"noReflas", "R-" + id},
            {"supplierId", "S1"},
            {"millId", "M1"},
            {"tanggalReflas", "2025-03-01"},
            {"bruto", 1000},
            {"gradingPersen", 2},
            {"netto", 980},
            {"hargaTbs", 2500},
            {"status", "belum_dinota"}};
  }
  // A delivery as create_nota takes it. The id points to one the server already holds, and the
  // stored photo path stands in the place of a new picture.
  static Json row(const std::string& reflas) {
    return {{"id", reflas},
            {"tanggalReflas", "2025-03-01"},
            {"millId", "M1"},
            {"bruto", 1000},
            {"gradingPersen", 2},
            {"hargaTbs", 2500},
            {"existingFotoReflasPath", "/uploads/" + reflas + ".jpg"}};
  }
  // The supplier is fixed to S1 and the date to one day, so tests differ in their deliveries and
  // deductions alone.
  static Json create_args(std::vector<std::string> reflas, Json potongan = Json::array()) {
    Json rows = Json::array();
    for (const auto& r : reflas) rows.push_back(row(r));
    return {{"tanggalNota", "2025-03-05"}, {"supplierId", "S1"}, {"reflasBaru", rows}, {"potongan", potongan}};
  }
  std::string draft(std::vector<std::string> reflas, Json potongan = Json::array()) {
    return ok("create_nota", {{"args", create_args(std::move(reflas), std::move(potongan))}}).value("id", "");
  }
  Json nota(const std::string& id) { return server_record("/notas/" + id); }
  // A BA of mill M1 whose reconciliation is finished and that has no invoice yet.
  void seed_finished_ba(const std::string& id, double dpp) {
    // For a dpp of 1,000,000 the PPN is 110,000 and the PPh 2,500, so the bill is 1,107,500. With
    // a dpp of 0 all figures are 0.
    const double ppn = std::round(0.11 * dpp), pph = std::round(0.0025 * dpp);
    seed("berita-acaras", Json::array({{{"id", id},
                                        {"ptId", "PT1"},
                                        {"millId", "M1"},
                                        {"periodeAwal", "2025-03-01"},
                                        {"periodeAkhir", "2025-03-31"},
                                        {"statusRekonsiliasi", "selesai"},
                                        {"invoiceId", nullptr},
                                        {"dpp", dpp},
                                        {"ppn", ppn},
                                        {"pph", pph},
                                        {"totalTagihan", dpp + ppn - pph}}}));
  }
  // Approves as the nota is on the server now, as the review window does.
  Json approve(const std::string& id) {
    // The stamp is read right before the call, so the server sees an up-to-date approval. Tests of
    // an outdated view pass a stamp they kept from earlier.
    return ok("approve_nota", {{"notaId", id}, {"userId", "u"}, {"updatedAt", nota(id)["updatedAt"]}});
  }
  // A nota made by staff and approved by admin and owner: ready to pay, back with the owner.
  std::string ready_to_pay(std::vector<std::string> reflas, Json potongan = Json::array()) {
    // Three users take part because an approver cannot approve the same nota twice. A caller must
    // expect to be signed in as the owner afterwards, whoever was signed in before.
    sign_in_as("staff");
    const std::string id = draft(std::move(reflas), std::move(potongan));
    sign_in_as("admin");
    EXPECT_EQ(approve(id)["status"], "validasi_1");
    sign_in_as("owner");
    EXPECT_EQ(approve(id)["status"], "siap_bayar");
    return id;
  }
  // A failed read gives an empty list, so a count of 0 can also mean that the list was not read.
  std::vector<Json> server_list(const std::string& resource) {
    auto r = svc_.api().get_list("/" + resource);
    return r && r->data ? r->data->get<std::vector<Json>>() : std::vector<Json>{};
  }
  // The length is given because the text begins with a byte outside ASCII and the proof is meant
  // as ten raw bytes, not as a readable picture.
  static std::string proof() { return "data:image/png;base64," + base64::encode(std::string("\x89PNG-proof", 10)); }
};

TEST_F(MoneyRules, AWriteWhoseAnswerIsLostIsAppliedOnceAndToldAsUnknown) {
  // The members are functions because paths and counts depend on ids that exist once arrange has
  // run. The order is arrange, then path, then applied; asking for a path earlier would use the id
  // of the case before.
  struct Case {
    std::string name;
    std::function<Json()> arrange;                  // the command's arguments
    std::function<std::string()> path;              // the write the server applies and answers no more
    std::function<std::size_t()> applied;           // how many records the server holds of it
    std::function<std::string(const Json&)> first;  // what names the record in an answer
  };
  // Shared by the cases through capture by reference: each arrange that makes a nota overwrites
  // the id, and the path and count of the same case read it afterwards.
  std::string nota_id, pembayaran_id;
  const std::string today = time::format_date(cvv::today());
  // More deliveries of the same supplier, a second cash category, the company's account and a
  // receivable, so that every keyed write has something of its own to act on.
  Json more = Json::array();
  // A delivery can be on one live nota at a time, so each case that makes a nota gets deliveries
  // no other case uses.
  for (int i = 4; i <= 14; ++i) more.push_back(delivery("R" + std::to_string(i)));
  seed("reflas", more);
  seed("kas/kategori-alokasi-modal",
       Json::array({{{"id", "kas-op"}, {"nama", "KAS OPERASIONAL"}, {"isActive", true}}}));
  seed("bank-accounts", Json::array({{{"id", "B1"}, {"namaBank", "BRI"}, {"noRekening", "0001"}, {"atasNama", "CV"}}}));
  seed("buku-kas/utang-piutang", Json::array({{{"id", "U9"},
                                               {"jenis", "piutang"},
                                               {"pihakType", "supplier"},
                                               {"pihakId", "S2"},
                                               {"nominalAwal", 100000},
                                               {"nominalSisa", 100000},
                                               {"status", "aktif"},
                                               {"pembayaran", Json::array()}}}));
  // Each comparison adds 0 or 1. The note text is the mark of a case, so it has to differ between
  // cases of the same kind.
  auto booked = [&](const std::string& jenis, const std::string& keterangan) {
    std::size_t n = 0;
    for (const auto& rec : server_list("kas/transaksi-history"))
      n += rec.value("jenis", "") == jenis && rec.value("keterangan", "") == keterangan;
    return n;
  };
  // Counts the steps of the current nota with a given status, so an approval applied twice would
  // show as 2.
  auto steps = [&](const std::string& status) {
    std::size_t n = 0;
    const Json held = nota(nota_id);
    for (const auto& a : held["approvals"]) n += a.value("status", "") == status;
    return n;
  };
  // A decision's answer is the nota as the server holds it; a replay is the same answer.
  auto whole = [](const Json& a) { return a.dump(); };
  // The suffix is copied into the returned function because the parameter is gone by the time it
  // runs; nota_id is read at that later moment on purpose.
  auto at_nota = [&](std::string suffix) { return [&, suffix] { return "/notas/" + nota_id + suffix; }; };
  // The order matters in two ways. A case that does not sign in runs as the user the previous one
  // left, and the cash cases rely on ready_to_pay ending with the owner. The create_nota case
  // counts all notas of S1, so it must come before the cases that make more.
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
         // The nota has to exist before the arguments are built, since they carry its id.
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
         // The proof path is the mark of this withdrawal; the capital from SetUp is in the same
         // list and must not be counted.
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
      {"approve_nota",
       [&] {
         sign_in_as("staff");
         nota_id = draft({"R4"});
         sign_in_as("admin");
         // The stamp is taken before the first try and sent again with the repeats, when the
         // approval has already moved the nota on. The repeat can succeed only because the key is
         // answered from the first result, before the checks for a changed nota and a second
         // approval by the same user.
         return Json{{"notaId", nota_id}, {"userId", "u"}, {"updatedAt", nota(nota_id)["updatedAt"]}};
       },
       at_nota("/approve"), [&] { return steps("approved"); }, whole},
      {"request_revision_nota",
       [&] {
         sign_in_as("staff");
         nota_id = draft({"R5"});
         sign_in_as("admin");
         return Json{{"notaId", nota_id}, {"userId", "u"}, {"catatan", "Bruto salah"}};
       },
       at_nota("/request-revision"), [&] { return nota(nota_id)["revisions"].size(); }, whole},
      {"reject_nota",
       [&] {
         sign_in_as("staff");
         nota_id = draft({"R6"});
         sign_in_as("admin");
         ok("request_revision_nota", {{"notaId", nota_id}, {"userId", "u"}, {"catatan", "Bruto salah"}});
         return Json{{"notaId", nota_id}, {"userId", "u"}, {"catatan", "Tidak sesuai"}};
       },
       at_nota("/reject"), [&] { return steps("rejected"); }, whole},
      {"submit_revision_nota",
       [&] {
         sign_in_as("staff");
         nota_id = draft({"R7"});
         sign_in_as("admin");
         // A resubmission needs a nota that was sent back, so the admin asks for the revision and
         // the staff user answers it. The count of revisions starts from 0, so 1 means applied
         // once.
         ok("request_revision_nota", {{"notaId", nota_id}, {"userId", "u"}, {"catatan", "Bruto salah"}});
         sign_in_as("staff");
         return Json{{"notaId", nota_id}, {"userId", "u"}};
       },
       at_nota("/submit-revision"), [&] { return nota(nota_id)["revisionCount"].get<std::size_t>(); }, whole},
      {"mark_approval_complete",
       [&] {
         // Approved by two of three; then the server asks two only, and the round may be closed.
         EXPECT_FALSE(server_->control({{"action", "nota_config"}, {"requiredApprovals", 3}}).is_null());
         // Made while three approvals are asked for, so two of them leave it open and there is
         // something for the command to close.
         sign_in_as("staff");
         nota_id = draft({"R8"});
         // Set back at once for the cases that follow. The nota made above keeps its three, which
         // is why the owner's approval below gives validasi_2 and not siap_bayar.
         EXPECT_FALSE(server_->control({{"action", "nota_config"}, {"requiredApprovals", 0}}).is_null());
         sign_in_as("admin");
         approve(nota_id);
         sign_in_as("owner");
         EXPECT_EQ(approve(nota_id)["status"], "validasi_2");
         // The whole record is read, changed in one field and seeded again under its id, so its
         // approvals and items stay as they were.
         Json held = nota(nota_id);
         held["requiredApprovals"] = 2;
         seed("notas", Json::array({held}));
         return Json{{"notaId", nota_id}, {"userId", "u"}};
       },
       at_nota("/mark-approval-complete"),
       [&] { return std::size_t{nota(nota_id).value("status", "") == "siap_bayar"}; }, whole},
      {"koreksi_add_items",
       [&] {
         // The nota starts with one item, so the count takes one off: 2 - 1 = 1 when R10 was added
         // once, and 0 when nothing was added.
         nota_id = ready_to_pay({"R9"});
         return Json{{"notaId", nota_id}, {"reflasIds", {"R10"}}, {"catatan", "Tertinggal"}};
       },
       at_nota("/koreksi/add-items"), [&] { return nota(nota_id)["items"].size() - 1; }, whole},
      {"koreksi_remove_item",
       [&] {
         nota_id = ready_to_pay({"R11", "R12"});
         // The item's id is given by the server and has to be read back. The nota starts with two
         // items, so 2 minus what is left tells how many were removed.
         return Json{{"notaId", nota_id}, {"itemId", nota(nota_id)["items"][0]["id"]}, {"catatan", "Salah masuk"}};
       },
       at_nota("/koreksi/remove-item"), [&] { return 2 - nota(nota_id)["items"].size(); }, whole},
      {"koreksi_metode_pembayaran",
       [&] {
         nota_id = ready_to_pay({"R13"});
         // This first payment goes through normally; the fault is set later and on another path.
         // Its id becomes part of the path of the correction.
         pembayaran_id = ok("verify_pembayaran", {{"notaId", nota_id},
                                                  {"jumlahBayar", 1000000},
                                                  {"metodeBayar", "cash"},
                                                  {"tanggalBayar", today},
                                                  {"buktiFotoBase64", proof()}})
                             .value("pembayaranId", "");
         return Json{{"notaId", nota_id},
                     {"pembayaranId", pembayaran_id},
                     {"metodeBayarBaru", "transfer"},
                     {"bankAccountId", "B1"},
                     {"catatan", "Ternyata ditransfer"}};
       },
       [&] { return "/notas/" + nota_id + "/pembayaran/" + pembayaran_id + "/metode"; },
       [&] { return server_record("/notas/" + nota_id + "/koreksi").size(); }, whole},
      {"alokasi_modal",
       [&] {
         return Json{{"args",
                      {{"tanggal", today},
                       {"kategori_alokasi_modal_id", "kas-op"},
                       {"jumlah", 5000},
                       {"created_by", "u1"},
                       {"keterangan", "aksi-alokasi"}}}};
       },
       [] { return std::string("/kas/alokasi"); }, [&] { return booked("alokasi", "aksi-alokasi"); }, whole},
      {"transfer_kas",
       [&] {
         return Json{{"args",
                      {{"tanggal", today},
                       {"dari_kategori_alokasi_modal_id", "kas-nota"},
                       {"ke_kategori_alokasi_modal_id", "kas-op"},
                       {"jumlah", 3000},
                       {"created_by", "u1"},
                       {"keterangan", "aksi-transfer"}}}};
       },
       [] { return std::string("/kas/transfer"); },
       // One transfer is two rows: out of one category, into the other.
       [&] {
         // Half of the rows is the number of transfers. An odd count means one side is missing,
         // and 99 then makes the comparison with 1 fail.
         const std::size_t rows = booked("transfer", "aksi-transfer");
         return rows % 2 == 0 ? rows / 2 : 99;
       },
       whole},
      {"transfer_internal",
       [&] {
         return Json{{"args",
                      {{"tanggal", today},
                       {"jumlah", 2500},
                       {"company_bank_account_id", "B1"},
                       {"keterangan", "aksi-internal"}}}};
       },
       [] { return std::string("/kas/transfer-internal"); },
       [&] { return booked("transfer_internal", "aksi-internal"); }, whole},
      {"tambah_realisasi",
       [&] {
         return Json{{"args",
                      {{"tanggal", today},
                       {"kategori_alokasi_modal_id", "kas-nota"},
                       {"modal_nyata", 1000},
                       {"keterangan", "aksi-realisasi"}}}};
       },
       [] { return std::string("/kas/realisasi"); }, [&] { return booked("realisasi", "aksi-realisasi"); }, whole},
      {"create_utang_piutang",
       [&] {
         return Json{{"data",
                      {{"jenis", "piutang"},
                       {"pihakType", "supplier"},
                       {"pihakId", "S2"},
                       {"nominalAwal", 50000},
                       {"tanggalTerjadi", "2025-03-01"},
                       {"keterangan", "aksi-piutang"}}}};
       },
       [] { return std::string("/buku-kas/utang-piutang"); },
       [&] {
         std::size_t n = 0;
         // The ledger answers its rows under the data's own `data`.
         const Json page = server_record("/buku-kas/utang-piutang");
         for (const auto& rec : page.value("data", Json::array())) n += rec.value("keterangan", "") == "aksi-piutang";
         return n;
       },
       [](const Json& a) { return a.value("id", ""); }},
      {"add_cicilan_utang_piutang",
       [&] {
         // U9 was seeded with an empty list of instalments, so its length is the number of times
         // the write was applied.
         return Json{{"utangPiutangId", "U9"}, {"data", {{"nominal", 1000}, {"tanggal", "2025-03-02"}}}};
       },
       [] { return std::string("/buku-kas/utang-piutang/U9/pembayaran"); },
       [&] { return server_record("/buku-kas/utang-piutang/U9")["pembayaran"].size(); }, whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json args = c.arrange();
    // One key per case, kept in the arguments for all three calls: the same key is what makes the
    // later calls repeats of one action.
    args["idempotencyKey"] = "aksi-" + c.name;
    // The client reports an unknown outcome here, and the next line shows that the server did
    // apply the write. A plain second try would therefore risk a double booking.
    lose_the_answer(c.name, args, c.path());
    EXPECT_EQ(c.applied(), 1u);

    // The user repeats the action once the program sees the server again: the server answers
    // as it did the first time.
    (void)svc_.network().check_and_update();
    Json again = ok(c.name, args);
    // Two empty names would be equal, so this line makes sure that the comparison with the third
    // answer means something.
    EXPECT_FALSE(c.first(again).empty());
    EXPECT_EQ(c.applied(), 1u);
    // A second repeat shows that the stored answer is not used up by the first one.
    Json third = ok(c.name, args);
    EXPECT_EQ(c.first(third), c.first(again));
  }
  // A new action is a new write.
  auto other = call("create_nota", {{"args", create_args({"R3"})}, {"idempotencyKey", "aksi-lain-01"}});
  // R3 was left alone by the cases above. With a key not used before, the command must do its work
  // again and not return an earlier answer.
  EXPECT_TRUE(other.ok) << other.error;
}

// A money write that carries no key of the user's action: its lost answer is told as an unknown
// outcome too, and it was sent once, neither again below us nor left in the queue to be sent.
TEST_F(MoneyRules, AnUnkeyedMoneyWriteWhoseAnswerIsLostIsToldAsUnknownAndSentOnce) {
  struct Case {
    std::string name;
    std::function<Json()> arrange;                     // the command's arguments
    std::function<std::string()> path;                 // the write the server applies and answers no more
    // Checked before and after the lost call. A case that gives no query keeps the constant 0, and
    // for it the queue and the error are what is tested.
    std::function<long()> stored = [] { return 0L; };  // local rows that would tell an outcome
    // Passed on to lose_the_answer, which then expects two requests on the path, the read and the
    // write, in place of one.
    std::string method = "";                           // the write's, when a read shares its path
  };
  // The remainder of 99,000 already takes the instalment C1 of 1,000 into account, so the entry is
  // consistent before its instalment is deleted.
  seed("buku-kas/utang-piutang",
       Json::array({{{"id", "U9"},
                     {"jenis", "piutang"},
                     {"pihakType", "supplier"},
                     {"pihakId", "S2"},
                     {"nominalAwal", 100000},
                     {"nominalSisa", 99000},
                     {"status", "aktif"},
                     {"pembayaran", Json::array({{{"id", "C1"}, {"nominal", 1000}, {"tanggal", "2025-03-02"}}})}}}));
  seed("kredits", Json::array({{{"id", "K1"},
                                {"supplierId", "S1"},
                                {"tanggalKredit", "2025-03-01"},
                                {"nilaiAwal", 5000},
                                {"totalTerpotong", 0},
                                {"sisa", 5000}}}));
  const std::string today = time::format_date(cvv::today());
  // The remainder is dated the day before, so that the last case can close that day without
  // closing today, on which other cases book.
  const std::string yesterday = time::format_date(time::add_days(cvv::today(), -1));
  std::string nota_id;
  // Two commands write to the same path with the same arguments, so one function builds both
  // cases. The name is copied into the inner function because the parameter does not outlive the
  // call.
  const auto pay = [&](std::string name) {
    return Case{name,
                [&, name] {
                  // A delivery for each of the two, as both notas stay live.
                  nota_id = ready_to_pay({name == "add_payment" ? "R1" : "R2"});
                  return Json{{"notaId", nota_id},     {"tanggalBayar", today}, {"jumlahBayar", 1000},
                              {"metodeBayar", "cash"}, {"paidBy", "u"},         {"isOffline", false}};
                },
                [&] { return "/notas/" + nota_id + "/pembayaran"; }};
  };
  seed("reflas", Json::array({delivery("R4"), delivery("R5")}));
  seed("kas/kategori-alokasi-modal", Json::array({{{"id", "kas-peron"}, {"nama", "PERON"}, {"isActive", true}}}));
  // An allocation of 10,000 with 4,000 unused. Three cases need it: one corrects the remainder,
  // one returns it to the capital, and one closes its day.
  seed("kas/transaksi-history", Json::array({{{"id", "H1"},
                                              {"tanggal", yesterday},
                                              {"kategoriAlokasiModalId", "kas-peron"},
                                              {"jenis", "alokasi"},
                                              {"jumlah", 10000},
                                              {"sisa", 4000},
                                              {"debit", 10000},
                                              {"kredit", 0}}}));
  // One report for each command that uses one up: BE for the tax invoice, BJ for the saved invoice
  // and BI for the created one. Sharing a report would let one case block another, because the
  // server applies the writes whose answers are lost.
  seed_finished_ba("BE", 1000000);
  seed_finished_ba("BJ", 1000000);
  seed_finished_ba("BI", 0);
  // BI starts with no amounts of its own. Its delivery of 1000 kg at 2,500, matched by the item
  // seeded below, is what the invoice can be made from.
  seed("reflas", Json::array({{{"id", "BI-R1"},
                               {"noReflas", "BI-R1"},
                               {"millId", "M1"},
                               {"netto", 1000},
                               {"hargaKontrakMill", 2500},
                               {"beritaAcaraId", "BI"},
                               {"status", "belum_dinota"}}}));
  seed("berita-acara-items", Json::array({{{"id", "BI-I1"},
                                           {"beritaAcaraId", "BI"},
                                           {"urutan", 1},
                                           {"noReflas", "BI-R1"},
                                           {"netto", 1000},
                                           {"statusMatch", "matched"},
                                           {"reflasId", "BI-R1"}}}));
  std::string realisasi_id, payment_id;
  // A payment waiting for its proof to be checked, made on the server as another device would.
  const auto offline_payment = [&](const std::string& of, const char* metode) {
    // Posted through the client's API and not by a command, so this installation takes no part in
    // making it. The proof is sent as a path that already exists.
    auto made = svc_.api().post("/notas/" + of + "/pembayaran", {{"tanggalBayar", "2025-03-07"},
                                                                 {"jumlahBayar", 1000},
                                                                 {"metodeBayar", metode},
                                                                 {"isOffline", true},
                                                                 {"buktiTransfer", "/uploads/tf.jpg"}});
    ASSERT_TRUE(made) << made.error();
    const Json pays = nota(of)["pembayaran"];
    // The id is taken from the first payment, which is the right one only if the nota has no
    // other.
    ASSERT_EQ(pays.size(), 1u) << pays.dump();
    payment_id = pays[0].value("id", "");
  };
  // A COUNT query gives one row even when nothing matches, so reading row 0 holds as long as the
  // query itself works.
  const auto count = [&](const std::string& sql, db::Params params = {}) {
    return local(sql, std::move(params))[0]["n"].get<long>();
  };
  const Case cases[] = {
      pay("add_payment"),
      pay("create_pembayaran"),
      {"save_kredit",
       [] {
         return Json{
             {"data",
              {{"supplierId", "S2"}, {"tanggalKredit", "2025-03-01"}, {"jenisKredit", "Pupuk"}, {"nilaiAwal", 2000}}}};
       },
       [] { return std::string("/kredits"); }},
      {"delete_kredit",
       [] {
         return Json{{"kreditId", "K1"}};
       },
       [] { return std::string("/kredits/K1"); }},
      {"delete_cicilan_utang_piutang",
       [] {
         // This case has to stand before the one that deletes U9. The server applies both writes
         // although the answers are lost, so in the other order the instalment would be gone with
         // its entry.
         return Json{{"utangPiutangId", "U9"}, {"cicilanId", "C1"}};
       },
       [] { return std::string("/buku-kas/utang-piutang/U9/pembayaran/C1"); }},
      {"delete_utang_piutang",
       [] {
         return Json{{"utangPiutangId", "U9"}};
       },
       [] { return std::string("/buku-kas/utang-piutang/U9"); }},
      {"create_pembayaran_pajak",
       [] {
         return Json{{"tanggalBayar", "2025-04-10"}, {"masaPajak", "2025-03-01"}, {"jumlahBayar", 1000}};
       },
       [] { return std::string("/berita-acara/pembayaran-pajak"); }},
      {"save_pembayaran_mill_manual",
       [] {
         return Json{
             {"data",
              {{"ptId", "PT1"}, {"tanggal", "2025-03-21"}, {"jumlah", 5000000}, {"buktiFile", "/uploads/tf.jpg"}}}};
       },
       [] { return std::string("/berita-acaras/pembayaran-manual"); },
       [&] { return count("SELECT COUNT(*) AS n FROM pembayaran_mill_manual"); }},
      {"update_transaksi_history_sisa",
       [] {
         // The command reads the row and then writes to the same path, so the method is named. The
         // local row must not show 3,000, since the client does not know whether the server took
         // it.
         return Json{{"args", {{"history_id", "H1"}, {"sisa_baru", 3000}}}};
       },
       [] { return std::string("/kas/transaksi-history/H1"); },
       [&] { return count("SELECT COUNT(*) AS n FROM transaksi_history WHERE id = 'H1' AND sisa = 3000"); }, "PUT"},
      // The first of its two writes: the capital the remainder returns to.
      {"return_sisa_modal",
       [] {
         return Json{{"args", {{"force", true}}}};
       },
       [] { return std::string("/kas/modal"); },
       [&] { return count("SELECT COUNT(*) AS n FROM modal WHERE keterangan LIKE 'Return sisa%'"); }},
      {"update_realisasi",
       [&] {
         // The count to be changed is made first, with its answer received; its id is needed for
         // the path of the lost write.
         realisasi_id = ok("tambah_realisasi", {{"args",
                                                 {{"tanggal", today},
                                                  {"kategori_alokasi_modal_id", "kas-nota"},
                                                  {"modal_nyata", 1000},
                                                  {"keterangan", "hitung"}}}})["data"]
                            .value("id", "");
         return Json{{"id", realisasi_id}, {"args", {{"modal_nyata", 2000}, {"keterangan", "hitung lagi"}}}};
       },
       [&] { return "/kas/realisasi/" + realisasi_id; },
       [&] { return count("SELECT COUNT(*) AS n FROM transaksi_history WHERE keterangan = 'hitung lagi'"); }},
      {"verify_offline_payment",
       [&] {
         nota_id = ready_to_pay({"R4"});
         offline_payment(nota_id, "transfer");
         return Json{{"notaId", nota_id}, {"userId", "u"}, {"pembayaranId", payment_id}};
       },
       [&] { return "/notas/" + nota_id + "/verify-offline-payment"; },
       [&] { return count("SELECT COUNT(*) AS n FROM notas WHERE id = ? AND verified_after_offline = 1", {nota_id}); }},
      {"save_pembayaran",
       [&] {
         // A payment by cash here, by transfer in the case above; otherwise both start from a nota
         // ready to pay with one offline payment. The note text is the mark looked for in the
         // local copy.
         nota_id = ready_to_pay({"R5"});
         offline_payment(nota_id, "cash");
         return Json{{"data", {{"id", payment_id}, {"keterangan", "catatan kasir"}}}};
       },
       [&] { return "/pembayarans/" + payment_id; },
       [&] { return count("SELECT COUNT(*) AS n FROM pembayarans WHERE keterangan = 'catatan kasir'"); }},
      {"create_efaktur_for_multiple_ba",
       [] {
         return Json{{"baIds", {"BE"}}};
       },
       [] { return std::string("/berita-acara/buat-efaktur"); },
       [&] { return count("SELECT COUNT(*) AS n FROM faktur_pajaks"); }},
      // The second of its two requests: the read of the rows is answered, the commit is not.
      {"create_invoice",
       [] {
         // The fault is tied to the commit's own path, so the request before it gets its answer
         // and no method has to be named.
         return Json{{"baId", "BI"}};
       },
       [] { return std::string("/berita-acara/BI/invoice/commit"); },
       [&] { return count("SELECT COUNT(*) AS n FROM invoices"); }},
      {"save_invoice",
       [] {
         return Json{{"data", {{"beritaAcaraId", "BJ"}, {"noInvoice", "INV-9"}, {"status", "draft"}}}};
       },
       [] { return std::string("/invoices"); }, [&] { return count("SELECT COUNT(*) AS n FROM invoices"); }},
      // Last: a closed day refuses the capital writes above; the day before has the remainder.
      {"tutup_buku",
       [&] {
         return Json{{"args", {{"tanggal", yesterday}}}};
       },
       [] { return std::string("/kas/tutup-buku"); }},
  };
  auto queued = [&] { return local("SELECT COUNT(*) AS n FROM sync_queue")[0]["n"].get<long>(); };
  // Unlike the test above, no key is added to the arguments. What counts is that the command
  // neither keeps the write for later nor stores a result it was not told.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts as the owner, whoever the arranging of the previous one left signed in.
    sign_in_as("owner");
    const Json args = c.arrange();
    // Taken after arrange, because making notas and payments may itself change the queue or the
    // local rows; the differences below then belong to the lost write.
    const long waiting = queued();
    const long told = c.stored();
    lose_the_answer(c.name, args, c.path(), c.method);
    EXPECT_EQ(queued(), waiting) << "the write waits to be sent again";
    EXPECT_EQ(c.stored(), told) << "the lost write is stored here as if its outcome were known";
    (void)svc_.network().check_and_update();
  }
}

// Every write a page can ask for, each with the right the back end names when it refuses it.
// Commands not listed here change nothing a right guards: the session, this installation's own
// queue and logs, reads that answer files.
struct GuardedWrite {
  // The name in the command table. It is also the key by which the last part of the test finds out
  // which commands have a row here.
  const char* name;
  // Enough for the command to get as far as its rights check; the records named in it need not
  // exist.
  Json args;
  std::string_view right;
  const char* before = "";  // the command's own words ahead of the refusal
};

namespace rights = application::permissions;

// A user without the right of a write is refused with the right's name and its kind, before
// anything leaves for the server or enters the local store.
TEST_F(MoneyRules, AWriteWithoutItsRightIsRefusedByNameAndNothingIsSentOrStored) {
  // Made while the user from SetUp is still signed in. It stays a draft, so that approving,
  // changing or deleting it would leave a visible trace.
  const std::string id = draft({"R1"});
  auto made = svc_.api().post(
      "/users",
      {{"username", "tamu"}, {"nama", "Tamu"}, {"password", test::Standin::kPassword}, {"roleIds", Json::array()}});
  ASSERT_TRUE(made) << made.error();
  // The new user has no role, so the sign-in works but no right comes with it.
  sign_in_as("tamu");
  const std::string today = time::format_date(cvv::today());
  const Json note = {{"notaId", id}, {"userId", "u"}, {"catatan", "x"}};
  const Json price = {
      {"id", "H1"}, {"millId", "M1"}, {"tanggal", "2025-03-01"}, {"hargaKontrak", 2600}, {"hargaKeSupplier", 2500}};
  // Without an id the record is a new delivery, so the right to create is the one asked for.
  Json new_delivery = delivery("R20");
  new_delivery.erase("id");
  // Many rows name records this test does not seed, such as BA1 or IN1. The refusal must still be
  // about the right, so the check has to come before a lookup that would answer that the record is
  // missing. Nothing may change in a case, so the order of the rows is free.
  const GuardedWrite cases[] = {
      // ---- receipts ----
      {"create_nota", {{"args", create_args({"R2"})}}, rights::kNotaCreate},
      {"approve_nota", note, rights::kNotaApprove},
      {"reject_nota", note, rights::kNotaApprove},
      {"request_revision_nota", note, rights::kNotaApprove},
      {"submit_revision_nota", {{"notaId", id}, {"userId", "u"}}, rights::kNotaCreate},
      {"mark_approval_complete", {{"notaId", id}, {"userId", "u"}}, rights::kNotaApprove},
      {"update_nota", {{"notaId", id}, {"data", {{"tanggalNota", "2025-03-06"}}}}, rights::kNotaUpdate},
      {"delete_nota", {{"notaId", id}}, rights::kNotaDelete},
      {"add_nota_items", {{"notaId", id}, {"reflasIds", {"R3"}}}, rights::kNotaUpdate},
      {"remove_nota_item", {{"notaId", id}, {"itemId", "I1"}}, rights::kNotaUpdate},
      {"koreksi_add_items", {{"notaId", id}, {"reflasIds", {"R3"}}}, rights::kNotaUpdate},
      {"koreksi_remove_item", {{"notaId", id}, {"itemId", "I1"}}, rights::kNotaUpdate},
      {"koreksi_metode_pembayaran",
       {{"notaId", id}, {"pembayaranId", "P1"}, {"metodeBayarBaru", "transfer"}, {"catatan", "x"}},
       rights::kNotaUpdate},
      {"mark_nota_printed", {{"notaId", id}}, rights::kNotaRead},
      // ---- supplier payments and credit ----
      {"verify_pembayaran",
       {{"notaId", id},
        {"jumlahBayar", 1000},
        {"metodeBayar", "cash"},
        {"tanggalBayar", "2025-03-07"},
        {"buktiFotoBase64", proof()}},
       rights::kNotaPay},
      {"add_payment",
       {{"notaId", id}, {"tanggalBayar", "2025-03-07"}, {"jumlahBayar", 1000}, {"metodeBayar", "cash"}},
       rights::kNotaPay},
      {"create_pembayaran",
       {{"notaId", id},
        {"tanggalBayar", "2025-03-07"},
        {"jumlahBayar", 1000},
        {"metodeBayar", "cash"},
        {"paidBy", "u"},
        {"isOffline", false}},
       rights::kNotaPay},
      {"verify_offline_payment", {{"notaId", id}, {"userId", "u"}, {"pembayaranId", "P1"}}, rights::kNotaPay},
      {"save_pembayaran",
       {{"data", {{"notaId", id}, {"tanggalBayar", "2025-03-07"}, {"jumlahBayar", 1000}, {"metodeBayar", "cash"}}}},
       rights::kNotaPay},
      {"save_kredit",
       {{"data", {{"supplierId", "S1"}, {"nilaiAwal", 1000}, {"tanggalKredit", "2025-03-01"}}}},
       rights::kNotaPay},
      {"delete_kredit", {{"kreditId", "K1"}}, rights::kNotaPay},
      {"create_utang_piutang",
       {{"data",
         {{"jenis", "piutang"},
          {"pihakType", "supplier"},
          {"pihakId", "S2"},
          {"nominalAwal", 1000},
          {"tanggalTerjadi", "2025-03-01"}}}},
       rights::kUtangPiutangWrite},
      {"add_cicilan_utang_piutang",
       {{"utangPiutangId", "U9"}, {"data", {{"nominal", 1000}, {"tanggal", "2025-03-02"}}}},
       rights::kUtangPiutangWrite},
      {"delete_utang_piutang", {{"utangPiutangId", "U9"}}, rights::kUtangPiutangWrite},
      {"delete_cicilan_utang_piutang", {{"utangPiutangId", "U9"}, {"cicilanId", "C1"}}, rights::kUtangPiutangWrite},
      // ---- the cash book ----
      {"ambil_modal",
       {{"args", {{"tanggal", today}, {"jumlah", 1000}, {"bukti", "/uploads/m.jpg"}, {"created_by", "u"}}}},
       rights::kKasAmbilModal},
      {"alokasi_modal",
       {{"args", {{"tanggal", today}, {"kategori_alokasi_modal_id", "kas-nota"}, {"jumlah", 1}, {"created_by", "u"}}}},
       rights::kKasAllocate},
      {"transfer_kas",
       {{"args",
         {{"tanggal", today},
          {"dari_kategori_alokasi_modal_id", "kas-nota"},
          {"ke_kategori_alokasi_modal_id", "kas-op"},
          {"jumlah", 1},
          {"created_by", "u"}}}},
       rights::kKasTransfer},
      {"transfer_internal",
       {{"args", {{"tanggal", today}, {"jumlah", 1}, {"company_bank_account_id", "B1"}}}},
       rights::kKasTransferKeluar},
      {"pengeluaran_operasional",
       {{"args",
         {{"tanggal", today}, {"kategori", "ATK"}, {"jumlah", 1}, {"bukti", "/uploads/a.jpg"}, {"created_by", "u"}}}},
       rights::kKasOperasional},
      {"tambah_realisasi",
       {{"args", {{"tanggal", today}, {"kategori_alokasi_modal_id", "kas-nota"}, {"modal_nyata", 1}}}},
       rights::kKasEditRealisasi},
      {"update_realisasi", {{"id", "RS1"}, {"args", {{"modal_nyata", 1}}}}, rights::kKasEditRealisasi},
      {"tutup_buku", {{"args", {{"tanggal", today}}}}, rights::kKasLaporanHarian},
      {"update_transaksi_history_sisa",
       {{"args", {{"history_id", "modal-uji"}, {"sisa_baru", 1}}}},
       rights::kKasEditHistory},
      {"return_sisa_modal", {{"args", Json::object()}}, rights::kKasAllocate},
      {"save_kategori_alokasi_modal", {{"data", {{"nama", "KAS BARU"}}}}, rights::kKasKategori},
      {"delete_kategori_alokasi_modal", {{"kategoriId", "kas-nota"}}, rights::kKasKategori},
      {"save_kategori_transaksi", {{"data", {{"nama", "ATK"}, {"jenis", "pengeluaran"}}}}, rights::kPembukuanKategori},
      {"delete_kategori_transaksi", {{"id", "KT1"}}, rights::kPembukuanKategori},
      // ---- deliveries ----
      {"save_reflas", {{"data", new_delivery}}, rights::kReflasCreate},
      {"save_reflas_bulk", {{"data", Json::array({delivery("R21")})}}, rights::kReflasCreate},
      {"update_reflas", {{"reflasId", "R3"}, {"data", {{"bruto", 1100}}}}, rights::kReflasUpdate},
      {"delete_reflas", {{"args", {{"reflasId", "R3"}}}}, rights::kReflasDelete},
      {"undo_no_reflas_correction", {{"reflasId", "R3"}}, rights::kBaReconcile},
      // ---- the mills' reports, invoices, payments and taxes ----
      {"save_berita_acara",
       {{"data", {{"millId", "M1"}, {"periodeAwal", "2025-03-01"}, {"periodeAkhir", "2025-03-31"}}}},
       rights::kBaCreate},
      {"rekonsiliasi_ba", {{"baId", "BA1"}}, rights::kBaReconcile},
      {"link_manual_ba_item", {{"baId", "BA1"}, {"baItemId", "BI1"}, {"reflasId", "R3"}}, rights::kBaReconcile},
      {"batal_rekonsiliasi_ba", {{"baId", "BA1"}}, rights::kBaReconcile},
      {"delete_berita_acara", {{"baId", "BA1"}}, rights::kBaReconcile},
      {"save_invoice", {{"data", {{"beritaAcaraId", "BA1"}}}}, rights::kBaReconcile},
      {"create_invoice", {{"baId", "BA1"}}, rights::kBaReconcile},
      {"kirim_invoice", {{"invoiceId", "IN1"}, {"tanggalKirim", "2025-03-10"}}, rights::kBaReconcile},
      {"input_pembayaran_mill",
       {{"baId", "BA1"}, {"tanggalPembayaran", "2025-03-10"}, {"jumlahDiterima", 1000}, {"createdBy", "u"}},
       rights::kBaReconcile},
      {"save_pembayaran_mill_manual",
       {{"data", {{"millId", "M1"}, {"tanggal", "2025-03-10"}, {"jumlah", 1000}}}},
       rights::kBaRead},
      {"create_efaktur_for_multiple_ba", {{"baIds", {"BA1"}}}, rights::kBaReconcile},
      {"update_faktur_pajak_efaktur",
       {{"fakturPajakId", "FP1"}, {"noFakturPajakDjp", "010.000-25.00000001"}},
       rights::kReportFakturPajak},
      {"create_pembayaran_pajak",
       {{"tanggalBayar", "2025-04-10"}, {"masaPajak", "2025-03-01"}, {"jumlahBayar", 1000}},
       rights::kReportPajakBa},
      // ---- master data and prices ----
      {"save_supplier", {{"data", {{"nama", "Baru"}}}}, rights::kSupplierCreate},
      {"save_bank_account",
       {{"data", {{"namaBank", "BNI"}, {"noRekening", "9"}, {"atasNama", "CV"}}}},
       rights::kBankAccountCreate},
      {"save_mill", {{"data", {{"kode", "PKS-B"}, {"nama", "PKS Baru"}}}}, rights::kMillCreate},
      {"save_perusahaan", {{"data", {{"nama", "PT Baru"}}}}, rights::kPerusahaanCreate},
      {"save_jenis_potongan", {{"data", {{"nama", "Potongan"}}}}, rights::kMasterManage},
      {"save_harga_tbs", {{"data", price}}, rights::kHargaTbsCreate},
      {"save_harga_brondolan", {{"data", price}}, rights::kHargaBrondolanCreate},
      {"save_harga_berat_mentah", {{"data", price}}, rights::kHargaBeratMentahCreate},
      {"delete_supplier", {{"supplierId", "S2"}}, rights::kSupplierDelete},
      {"delete_bank_account", {{"bankAccountId", "B1"}}, rights::kBankAccountDelete},
      {"delete_jenis_potongan", {{"jenisPotonganId", "JP1"}}, rights::kMasterManage},
      {"delete_harga_tbs", {{"hargaTbsId", "H1"}}, rights::kHargaTbsDelete},
      {"delete_harga_brondolan", {{"hargaBrondolanId", "H1"}}, rights::kHargaBrondolanDelete},
      {"delete_harga_berat_mentah", {{"hargaBeratMentahId", "H1"}}, rights::kHargaBeratMentahDelete},
      {"delete_mill", {{"millId", "M1"}}, rights::kMillDelete},
      {"delete_perusahaan", {{"perusahaanId", "PT1"}}, rights::kPerusahaanDelete},
      {"delete_mill_pajak_rate", {{"rateId", "MR1"}}, rights::kHargaTbsDelete},
      {"save_mill_pajak_rate",
       {{"data",
         {{"id", "MR1"}, {"millId", "M1"}, {"tanggalBerlaku", "2025-03-01"}, {"ppnPersen", 11}, {"pphPersen", 0.25}}},
        {"isUpdate", false}},
       rights::kHargaTbsCreate},
      {"add_supplier_bank_account",
       {{"supplierId", "S1"}, {"namaBank", "BRI"}, {"noRekening", "1"}, {"atasNama", "Budi"}},
       rights::kSupplierUpdate},
      {"set_supplier_primary_bank_account", {{"supplierId", "S1"}, {"bankAccountId", "SB1"}}, rights::kSupplierUpdate},
      {"remove_supplier_bank_account", {{"supplierId", "S1"}, {"bankAccountId", "SB1"}}, rights::kSupplierUpdate},
      {"migrate_supplier_bank_accounts", Json::object(), rights::kSupplierUpdate},
      // ---- data health and the documents attached ----
      {"fix_data_health_ba_mill", {{"baIds", {"BA1"}}}, rights::kBaReconcile},
      {"fix_data_health_reflas", Json::object(), rights::kBaReconcile},
      {"lampirkan_berkas_command",
       {{"args", {{"jenis", "nota"}, {"id", id}, {"path", "/uploads/n.pdf"}}}},
       rights::kReportReflasNota},
      // ---- settings and administration ----
      {"save_setting", {{"key", "nota.nama_penanda_tangan"}, {"value", "Budi"}}, rights::kUserManage},
      {"update_setting",
       {{"args", {{"key", "modal.default_kategori_nota"}, {"value", "kas-op"}}}},
       rights::kKasSettingsModal},
      {"update_approval_settings", {{"data", {{"requiredApprovals", 1}}}}, rights::kUserManage},
      {"update_company_profile", {{"data", {{"nama", "CV"}}}}, rights::kUserManage},
      {"update_email_configuration", {{"data", {{"smtpHost", "mail"}}}}, rights::kUserManage},
      {"save_user",
       {{"data", {{"username", "baru"}, {"nama", "Baru"}, {"password", "rahasia-1"}}}},
       rights::kUserManage},
      {"delete_user", {{"userId", "US1"}}, rights::kUserManage},
      {"save_role", {{"data", {{"name", "peran"}}}}, rights::kUserManage},
      {"delete_role", {{"roleId", "RO1"}}, rights::kUserManage},
      {"save_permission", {{"data", {{"key", "x:y"}, {"name", "x"}}}}, rights::kUserManage},
      {"delete_permission", {{"permissionId", "PE1"}}, rights::kUserManage},
      {"assign_permission_to_role", {{"roleId", "RO1"}, {"permissionId", "PE1"}}, rights::kUserManage},
      {"remove_permission_from_role", {{"roleId", "RO1"}, {"permissionId", "PE1"}}, rights::kUserManage},
      // ---- the local store and the queue, written by name ----
      {"db_execute", {{"query", "DELETE FROM suppliers"}, {"params", Json::array()}}, rights::kUserManage},
      {"db_delete_from_table", {{"tableName", "suppliers"}, {"id", "S1"}}, rights::kUserManage},
      {"sync_queue_add",
       {{"params",
         {{"device_id", "d"},
          {"user_id", "u"},
          {"table_name", "suppliers"},
          {"operation", "INSERT"},
          {"record_id", "S9"},
          {"data", {{"id", "S9"}, {"nama", "Antri"}}}}}},
       rights::kSupplierCreate,
       "Failed to add to sync queue: "},
  };
  // What the local store holds, table by table and setting by setting; the rights the server just
  // answered, kept for an offline sign-in, are the session's and not the write's.
  auto held = [&] {
    // The whole local store as text, one entry for each table and one for each setting. Two such
    // pictures can be compared without knowing which table a command would have touched.
    std::map<std::string, std::string> all;
    for (const auto& t : local("SELECT name FROM sqlite_master WHERE type = 'table'")) {
      const std::string name = t["name"];
      // The table name comes from the database and is quoted. Settings are left out here because
      // some of them may change and must be looked at one by one.
      if (name != "settings") all[name] = Json(local(fmt::format("SELECT * FROM \"{}\"", name))).dump();
    }
    for (const auto& row : local("SELECT * FROM settings")) {
      const std::string key = row.value("key", "");
      if (!key.starts_with(db::kOfflineKeyPrefix)) all["settings " + key] = row.dump();
    }
    return all;
  };
  // Gives the names of new or changed entries and not just a yes or no, so a failure says which
  // table or setting was touched.
  auto changed = [](const std::map<std::string, std::string>& was, const std::map<std::string, std::string>& now) {
    std::vector<std::string> out;
    for (const auto& [name, rows] : now)
      if (!was.contains(name) || was.at(name) != rows) out.push_back(name);
    return out;
  };
  // Writes the client sent, the rights checks' reads of the user aside.
  auto writes_sent = [&] {
    // Reads the log of sent requests and keeps what is not a GET. The call just before each
    // command throws away what earlier steps sent.
    std::vector<std::string> out;
    for (auto& line : transport_->take_sent())
      if (!line.starts_with("GET ")) out.push_back(std::move(line));
    return out;
  };
  // The comparator takes other string types, so the names of the command table can be looked up
  // without making a string of each.
  std::set<std::string, std::less<>> listed;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(listed.insert(c.name).second) << "listed twice";
    Json args = c.args;
    // With a key in every call, a missing key cannot be the reason for the refusal.
    args["idempotencyKey"] = std::string("aksi-tanpa-hak-") + c.name;
    // Taken anew for each case, so a change is charged to the command that made it.
    const auto before = held();
    (void)writes_sent();
    auto a = call(c.name, args);
    EXPECT_FALSE(a.ok) << a.value.dump();
    // The whole sentence is compared, with the right's name at its end, so a refusal for the wrong
    // right fails as well.
    EXPECT_EQ(a.error, fmt::format("{}Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang "
                                   "dibutuhkan: {}",
                                   c.before, c.right));
    EXPECT_EQ(a.kind, "permission");
    // Compared with an empty list instead of asking whether it is empty, so that a failure prints
    // the requests that went out.
    EXPECT_EQ(writes_sent(), std::vector<std::string>{});
    EXPECT_EQ(changed(before, held()), std::vector<std::string>{});
  }
  // Every other command reads, or keeps only this installation's own state.
  constexpr std::string_view kReads[] = {"get_", "calculate_", "validate_", "format_", "check_", "prepare_"};
  // clang-format off
  constexpr std::string_view kOwnState[] = {
      // the session and this installation
      "login", "logout", "clear_session_manual", "refresh_token", "generate_device_id", "backup_database", "log_error",
      // the local store read by the administrator, and its schema
      "db_init", "db_select", "db_select_one", "db_check_table_data",
      // the queue's own bookkeeping and the runs that send what was made with its right
      "sync_queue_get_stats", "sync_queue_get_pending", "conflict_get_unresolved",
      "sync_queue_update_status", "sync_queue_retry_failed", "sync_queue_cleanup", "clear_sync_data", "trigger_sync",
      "force_sync", "pull_data", "sync_master_data_now", "conflict_create", "conflict_resolve", "clear_sync_conflicts",
      // reads of the evidence files, a zip of them written where the user chose, and a test mail
      "list_bukti_files_query", "unduh_bukti_zip_command", "berkas_ringkasan_query", "berkas_daftar_query", "test_email",
      // a photo, which the server takes from any signed-in user
      "upload_image",
      // retired: they answer that their table is gone and write nothing
      "save_kas", "save_transaksi_kas", "initialize_default_kas"};
  // clang-format on
  for (const auto& e : commands::command_table()) {
    const std::string_view name = e.name;
    // The start of the name alone classes a command as a read. A command that writes therefore
    // needs a name without these prefixes to be held to the list above.
    const bool read = std::ranges::any_of(kReads, [&](std::string_view p) { return name.starts_with(p); });
    const bool own = std::ranges::find(kOwnState, name) != std::end(kOwnState);
    // Ties the test to the command table: a new command that is neither a read nor in kOwnState
    // fails here until it gets a row with its right.
    EXPECT_TRUE(read || own || listed.contains(name)) << name << " is a write without a row here";
  }
  // The user without rights may not be able to read the nota, so the owner looks. It is still a
  // draft after the approvals, changes and deletion that were refused.
  sign_in_as("owner");
  EXPECT_EQ(nota(id)["status"], "draft");
}

TEST_F(MoneyRules, AnApprovalOfANotaThatChangedIsRefusedAndChangedItemsStartTheRoundAgain) {
  sign_in_as("staff");
  const std::string id = draft({"R1", "R2"});
  sign_in_as("admin");
  EXPECT_EQ(approve(id)["approvalCount"], 1);
  // The stamp the owner would have on the screen: after the admin's approval and before the
  // change.
  const Json seen = nota(id)["updatedAt"];

  // The admin takes a delivery off the nota while the owner looks at it.
  const std::string item = nota(id)["items"][1]["id"];
  // The removal is itself made by the user who approved, and it cancels that approval all the
  // same: an approval holds for the items it was given for.
  Json changed = ok("remove_nota_item", {{"notaId", id}, {"itemId", item}});
  EXPECT_EQ(changed["status"], "draft");
  EXPECT_EQ(changed["approvalCount"], 0);
  // The cancelled approval leaves the steps, whose statuses stay approved, rejected or revision.
  EXPECT_TRUE(changed["approvals"].empty());
  ASSERT_EQ(changed["cancelledApprovals"].size(), 1u);
  EXPECT_EQ(changed["cancelledApprovals"][0]["status"], "approved");

  sign_in_as("owner");
  // The outdated stamp is what the server refuses. Without that check the owner would approve a
  // total that he has not seen.
  EXPECT_EQ(refusal("approve_nota", {{"notaId", id}, {"userId", "u"}, {"updatedAt", seen}}),
            "API POST failed: Nota sudah berubah sejak Anda membukanya. Muat ulang nota sebelum approve.");
  EXPECT_EQ(nota(id)["approvalCount"], 0);
  // Read again, the nota is approved as it is now: the first approval of the new round.
  Json fresh = approve(id);
  // The owner's approval counts as the first again. Had the admin's cancelled one still counted,
  // this would have been siap_bayar.
  EXPECT_EQ(fresh["status"], "validasi_1");
  EXPECT_EQ(fresh["approvalCount"], 1);
}

TEST_F(MoneyRules, OnlyTheRequiredNumberOfDifferentApproversCompletesTheApproval) {
  // The server's approval setting decides: neither this installation's copy nor the body does.
  ok("update_approval_settings", {{"data", {{"requiredApprovals", 3}}}});
  // The local copy now says 1 while the server says 3, so a client that followed its own setting
  // would show a nota finished too early.
  ASSERT_TRUE(db::set_setting(svc_.store(), "approval", R"({"requiredApprovals":1})"));
  sign_in_as("staff");
  const std::string id = draft({"R1"});
  EXPECT_EQ(nota(id)["requiredApprovals"], 3);
  // Sent straight to the server, past the command, with a number of its own in the body. The
  // server must replace it with its setting.
  Json forged = create_args({"R3"});
  forged["requiredApprovals"] = 1;
  auto direct = svc_.api().post("/notas", forged);
  ASSERT_TRUE(direct && direct->data) << (direct ? "no data" : direct.error().text);
  EXPECT_EQ((*direct->data)["requiredApprovals"], 3);
  sign_in_as("admin");
  EXPECT_EQ(approve(id)["status"], "validasi_1");
  // One approval of three: the command that closes the round cannot be used to skip the other two.
  EXPECT_EQ(refusal("mark_approval_complete", {{"notaId", id}, {"userId", "u"}}),
            "API POST failed: Nota membutuhkan 3 approval dari approver yang berbeda sebelum ditandai selesai");
  // The stamp is up to date here, so the refusal is about the same person approving again and not
  // about a changed nota.
  EXPECT_EQ(refusal("approve_nota", {{"notaId", id}, {"userId", "u"}, {"updatedAt", nota(id)["updatedAt"]}}),
            "API POST failed: Admin tidak bisa approve 2x di nota yang sama");
  sign_in_as("owner");
  // Two of three leave the nota in validasi_2. With the setting of SetUp the same two approvals
  // would have made it ready to pay.
  EXPECT_EQ(approve(id)["status"], "validasi_2");
  EXPECT_EQ(nota(id)["status"], "validasi_2");
}

// A nota holds its deliveries from the moment it is drafted, so a rejection has to let go of them
// or they could not be paid on another nota.
TEST_F(MoneyRules, ARejectionReleasesItsDeliveriesForAnotherNota) {
  sign_in_as("staff");
  const std::string id = draft({"R1", "R2"});
  sign_in_as("admin");
  ok("request_revision_nota", {{"notaId", id}, {"userId", "u"}, {"catatan", "Bruto salah"}});
  EXPECT_EQ(ok("reject_nota", {{"notaId", id}, {"userId", "u"}, {"catatan", "Tidak sesuai"}})["status"], "ditolak");
  // Both the status and the link to the nota have to be reset: a delivery that kept its notaId
  // would still point to the rejected one.
  for (const char* r : {"R1", "R2"}) {
    const Json delivery = server_record(std::string("/reflas/") + r);
    EXPECT_EQ(delivery["status"], "belum_dinota") << r;
    EXPECT_TRUE(delivery["notaId"].is_null()) << r;
  }
  sign_in_as("staff");
  // The same two deliveries are accepted again, which proves the release by use and not just by
  // its fields.
  EXPECT_FALSE(draft({"R1", "R2"}).empty());
}

// K1 and U3 belong to the nota's supplier S1, K2 and U2 to S2. The refused deductions differ from
// an acceptable one in one point each: the total, the owner, the remainder, the existence or the
// direction of the debt.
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
                                               {"status", "aktif"}},
                                              {{"id", "U3"},
                                               {"jenis", "utang"},
                                               {"pihakType", "supplier"},
                                               {"pihakId", "S1"},
                                               {"nominalAwal", 250000},
                                               {"nominalSisa", 250000},
                                               {"status", "aktif"}}}));
  // Builds a list with a single deduction; link adds the credit or ledger entry it is taken from,
  // and without it the deduction stands alone.
  auto cut = [](double nominal, Json link = Json::object()) {
    Json p{{"jenisPotongan", "Potongan"}, {"nominal", nominal}};
    p.update(link);
    return Json::array({p});
  };
  // The limits are passed by one rupiah: 2,450,001 against a delivery worth 2,450,000, and 500,001
  // against a credit of 500,000. The deduction from K2 is small enough for both limits, so there
  // the owner is the reason.
  const std::pair<Json, std::string> refused[] = {
      {cut(kOneDeliveryDue + 1),
       "API POST failed: Total potongan (Rp 2.450.001) melebihi total nilai reflas (Rp 2.450.000)"},
      {cut(100000, {{"kreditId", "K2"}}), "API POST failed: Kredit K2 bukan milik relasi nota ini"},
      {cut(500001, {{"kreditId", "K1"}}), "API POST failed: Potongan kredit melebihi sisa kredit (Rp 500.000)"},
      {cut(1000, {{"kreditId", "K404"}}), "API POST failed: Kredit K404 tidak ditemukan"},
      {cut(1000, {{"utangPiutangId", "U2"}}), "API POST failed: Utang piutang U2 bukan milik relasi nota ini"},
      // What the business owes the supplier is not taken from his money.
      {cut(1000, {{"utangPiutangId", "U3"}}),
       "API POST failed: Utang piutang U3 adalah utang kepada relasi, tidak dapat dipotong dari nota"},
  };
  for (const auto& [potongan, error] : refused) {
    SCOPED_TRACE(error);
    // Each try uses R1 again. That works because a refused nota must leave the delivery free,
    // which the next line checks.
    EXPECT_EQ(refusal("create_nota", {{"args", create_args({"R1"}, potongan)}}), error);
    EXPECT_EQ(server_record("/reflas/R1")["status"], "belum_dinota");
  }
  // No nota may remain from the tries, and the credit of the other supplier keeps its full amount.
  EXPECT_EQ(server_list("notas").size(), 0u);
  EXPECT_EQ(server_record("/kredits/K2")["sisa"], 900000);
}

TEST_F(MoneyRules, ADeductedCreditOrReceivableIsHeldForItsNotaFromTheStart) {
  seed("kredits", Json::array({{{"id", "K1"},
                                {"supplierId", "S1"},
                                {"nilaiAwal", 900000},
                                {"totalTerpotong", 0},
                                {"sisa", 900000},
                                {"status", "aktif"}}}));
  seed("buku-kas/utang-piutang", Json::array({{{"id", "U1"},
                                               {"jenis", "piutang"},
                                               {"pihakType", "supplier"},
                                               {"pihakId", "S1"},
                                               {"nominalAwal", 100000},
                                               {"nominalSisa", 100000},
                                               {"status", "aktif"},
                                               {"pembayaran", Json::array()}}}));
  // Both deductions use up the whole of what they are taken from, so after one nota a second has
  // nothing left, not even one rupiah.
  const Json credit = Json::array({{{"jenisPotongan", "Kredit"}, {"nominal", 900000}, {"kreditId", "K1"}}});
  const Json debt = Json::array({{{"jenisPotongan", "Piutang"}, {"nominal", 100000}, {"utangPiutangId", "U1"}}});
  sign_in_as("staff");
  const std::string first = draft({"R1"}, credit);
  const std::string second = draft({"R2"}, debt);
  // Another nota sees only what is left, at creation and at payment alike.
  EXPECT_EQ(refusal("create_nota", {{"args", create_args({"R3"}, credit)}}),
            "API POST failed: Potongan kredit melebihi sisa kredit (Rp 0)");
  EXPECT_EQ(refusal("create_nota", {{"args", create_args({"R3"}, debt)}}),
            "API POST failed: Potongan melebihi sisa piutang yang belum dipotong nota lain (Rp 0)");
  sign_in_as("owner");
  // An instalment of 1 is refused although the entry still shows its full remainder, because all
  // of it is held for the second nota.
  EXPECT_EQ(refusal("add_cicilan_utang_piutang",
                    {{"utangPiutangId", "U1"}, {"data", {{"tanggal", "2025-03-02"}, {"nominal", 1}}}}),
            "Nominal melebihi sisa yang belum dipotong nota (Rp 0)");
  EXPECT_FALSE(call("delete_kredit", {{"kreditId", "K1"}}).ok);
  // Holding is not deducting: the remainder stays at 900,000 until the nota is paid. The limit for
  // others is the remainder minus what live notas hold.
  EXPECT_EQ(server_record("/kredits/K1")["sisa"], 900000);

  // A nota turned down gives its hold back; the one kept is paid in full with its deduction.
  sign_in_as("admin");
  ok("request_revision_nota", {{"notaId", first}, {"userId", "u"}, {"catatan", "Salah"}});
  ok("reject_nota", {{"notaId", first}, {"userId", "u"}, {"catatan", "Batal"}});
  sign_in_as("staff");
  // The rejection freed the delivery R1 and the credit together, so the same draft as the first is
  // accepted now.
  const std::string third = draft({"R1"}, credit);
  for (const auto& id : {second, third}) {
    sign_in_as("admin");
    approve(id);
    sign_in_as("owner");
    EXPECT_EQ(approve(id)["status"], "siap_bayar");
    // The deduction is already taken off: 2,450,000 - 100,000 = 2,350,000 for the second nota and
    // 2,450,000 - 900,000 = 1,550,000 for the third.
    const Json due = nota(id)["sisaBelumBayar"];
    EXPECT_EQ(ok("add_payment", {{"notaId", id},
                                 {"tanggalBayar", "2025-03-06"},
                                 {"jumlahBayar", due},
                                 {"metodeBayar", "transfer"}})["newStatus"],
              "lunas");
  }
  // The payment turns the hold into a deduction, so just now does the credit fall from 900,000 to
  // 0.
  EXPECT_EQ(server_record("/kredits/K1")["sisa"], 0);
  EXPECT_EQ(ok("get_utang_piutang_detail", {{"utangPiutangId", "U1"}})["nominalSisa"], 0);
  // Booked once: the ledger's instalments add up to the debt, no more.
  EXPECT_EQ(ok("get_utang_piutang_detail", {{"utangPiutangId", "U1"}})["pembayaran"].size(), 1u);
}

TEST_F(MoneyRules, ADeliveryChangedOnANotaInApprovalChangesItsTotalsAndStartsTheRoundAgain) {
  sign_in_as("staff");
  const std::string id = draft({"R1", "R2"});
  sign_in_as("admin");
  EXPECT_EQ(approve(id)["status"], "validasi_1");
  const Json seen = nota(id)["updatedAt"];
  // Two deliveries at 2,450,000 make 4,900,000. The change below takes the nota to 2,450,000 +
  // 1,960,000 = 4,410,000.
  EXPECT_EQ(nota(id)["totalHarusBayar"], 2 * kOneDeliveryDue);

  // 800 kg at 2 % graded: 16 kg, 784 kg netto at 2,500.
  ASSERT_TRUE(call("update_reflas", {{"reflasId", "R2"}, {"data", {{"bruto", 800}}}}).ok);
  Json changed = nota(id);
  EXPECT_EQ(changed["totalNilaiReflas"], kOneDeliveryDue + 784 * 2500);
  EXPECT_EQ(changed["totalHarusBayar"], kOneDeliveryDue + 784 * 2500);
  EXPECT_EQ(changed["status"], "draft");
  EXPECT_EQ(changed["approvalCount"], 0);
  // The new stamp is what makes an approval based on the old total fail further down.
  EXPECT_NE(changed["updatedAt"], seen);

  // A change that moves no figure keeps the value and the round.
  sign_in_as("admin");
  approve(id);
  // The driver's name has no part in the value, so the approval just given stays. Restarting the
  // round for it would make approvers repeat their work for nothing.
  ASSERT_TRUE(call("update_reflas", {{"reflasId", "R2"}, {"data", {{"supir", "Joko"}}}}).ok);
  EXPECT_EQ(nota(id)["approvalCount"], 1);
  EXPECT_EQ(server_record("/reflas/R2")["nilaiReflas"], 784 * 2500);

  sign_in_as("owner");
  // The stamp dates from before the weight changed; the owner would be approving 4,900,000 on a
  // nota that is now worth 4,410,000.
  EXPECT_EQ(refusal("approve_nota", {{"notaId", id}, {"userId", "u"}, {"updatedAt", seen}}),
            "API POST failed: Nota sudah berubah sejak Anda membukanya. Muat ulang nota sebelum approve.");
  EXPECT_EQ(approve(id)["status"], "siap_bayar");
  // Approved, the value is changed only by a correction of the nota.
  EXPECT_EQ(call("update_reflas", {{"reflasId", "R2"}, {"data", {{"bruto", 700}}}}).error,
            "API PUT failed: Reflas sudah masuk nota yang disetujui; nilainya hanya dapat diubah lewat koreksi nota");
  // The refused edit must leave no part behind: neither the weight on the delivery nor the total
  // on the nota may move.
  EXPECT_EQ(server_record("/reflas/R2")["bruto"], 800);
  EXPECT_EQ(nota(id)["totalHarusBayar"], kOneDeliveryDue + 784 * 2500);
}

// Seeded notas over shared deliveries, one credit and one receivable: made by staff, approved by
// admin and owner with deliveries edited between the approvals, some sent back and turned down,
// then paid in parts. No credit or receivable is ever held beyond what is left of it, no nota is
// approved at a value other than its deliveries', and every approved nota can be paid in full.
TEST_F(MoneyRules, SeededNotasNeverDeductADebtTwiceAndEveryApprovedNotaIsPayable) {
  // Counted over all runs and checked at the end, so that the test cannot pass by having done too
  // little.
  int made = 0, refused_cuts = 0, approved = 0;
  for (unsigned run = 1; run <= 4; ++run) {
    SCOPED_TRACE("seed " + std::to_string(run));
    // The generator starts from the number of the run, so a failure comes back with the same
    // steps.
    std::mt19937 rng(run);
    // The records of earlier runs stay on the server within one test, so each run uses a credit, a
    // receivable and deliveries under its own ids.
    const std::string kid = "KM" + std::to_string(run), uid = "UM" + std::to_string(run);
    seed("kredits", Json::array({{{"id", kid},
                                  {"supplierId", "S1"},
                                  {"nilaiAwal", 1'500'000},
                                  {"totalTerpotong", 0},
                                  {"sisa", 1'500'000},
                                  {"status", "aktif"}}}));
    seed("buku-kas/utang-piutang", Json::array({{{"id", uid},
                                                 {"jenis", "piutang"},
                                                 {"pihakType", "supplier"},
                                                 {"pihakId", "S1"},
                                                 {"nominalAwal", 900'000},
                                                 {"nominalSisa", 900'000},
                                                 {"status", "aktif"},
                                                 {"pembayaran", Json::array()}}}));
    Json deliveries = Json::array();
    std::vector<std::string> free;
    for (int i = 0; i < 8; ++i) {
      const std::string id = fmt::format("D{}-{}", run, i);
      deliveries.push_back({{"id", id},
                            {"noReflas", "RF-" + id},
                            {"supplierId", "S1"},
                            {"millId", "M1"},
                            {"tanggalReflas", "2025-03-01"},
                            {"bruto", 990 + i},
                            {"gradingPersen", 2},
                            {"hargaTbs", 2500},
                            {"status", "belum_dinota"}});
      free.push_back(id);
    }
    seed("reflas", deliveries);
    // The deliveries are seeded without a value. Changing the weight from 990 to 997 kg to 1000
    // makes the server work it out: 980 kg netto at 2,500.
    for (const auto& d : free) ASSERT_TRUE(call("update_reflas", {{"reflasId", d}, {"data", {{"bruto", 1000}}}}).ok);
    std::vector<std::string> notas;
    for (int n = 0; n < 4 && free.size() >= 2; ++n) {
      // The last two free deliveries are picked but stay in the list until the nota is made, so
      // after a refusal the next try takes the same pair.
      std::vector<std::string> picked{free.back(), free[free.size() - 2]};
      Json cuts = Json::array();
      // Two times in three a credit of 100,000 to 800,000 is deducted, and below, every second
      // time on average, 100,000 to 600,000 of the receivable. Over several notas these can pass
      // the 1,500,000 and 900,000 available, which is the refusal the test wants to see.
      if (rng() % 3)
        cuts.push_back({{"jenisPotongan", "Kredit"}, {"nominal", 100'000 * (1 + rng() % 8)}, {"kreditId", kid}});
      if (rng() % 2)
        cuts.push_back({{"jenisPotongan", "Piutang"}, {"nominal", 100'000 * (1 + rng() % 6)}, {"utangPiutangId", uid}});
      sign_in_as("staff");
      Json rows = Json::array();
      for (const auto& d : picked) rows.push_back(row(d));
      auto a = call(
          "create_nota",
          {{"args", {{"tanggalNota", "2025-03-05"}, {"supplierId", "S1"}, {"reflasBaru", rows}, {"potongan", cuts}}}});
      if (!a.ok) {
        ++refused_cuts;
        // Two deliveries are worth 4,900,000 and the cuts reach 1,400,000 at most, so the total
        // cannot be the reason; a refusal must be about the remainder of the credit or the
        // receivable.
        EXPECT_NE(a.error.find("melebihi sisa"), std::string::npos) << a.error;
        continue;
      }
      ++made;
      free.resize(free.size() - 2);
      const std::string id = a.value.value("id", "");
      notas.push_back(id);
      sign_in_as("admin");
      approve(id);
      // The owner changes the weight to something from 900 to 1099 kg. The nota falls back to a
      // draft and loses the admin's approval, so the admin has to approve again before the owner
      // can finish it.
      if (rng() % 2) {  // a delivery weighed again between the approvals
        sign_in_as("owner");
        ASSERT_TRUE(call("update_reflas", {{"reflasId", picked[0]}, {"data", {{"bruto", 900 + rng() % 200}}}}).ok);
        EXPECT_EQ(nota(id)["status"], "draft");
        sign_in_as("admin");
        approve(id);
      }
      if (rng() % 4 == 0) {  // sent back and turned down: its hold is given back
        ok("request_revision_nota", {{"notaId", id}, {"userId", "u"}, {"catatan", "Cek"}});
        ok("reject_nota", {{"notaId", id}, {"userId", "u"}, {"catatan", "Tolak"}});
        continue;
      }
      sign_in_as("owner");
      approve(id);
    }
    // What the live notas hold is never more than what is left.
    sign_in_as("owner");
    // Sums of what the notas of this run deduct, taken from the server's records and not from what
    // was asked for.
    double held_k = 0, held_u = 0;
    for (const auto& id : notas) {
      Json n = nota(id);
      // A rejected nota still lists its deductions, but it no longer holds them and must not
      // count.
      if (n["status"] == "ditolak") continue;
      for (const auto& p : n["potongan"]) {
        // The default is a null value, so a deduction that names no credit compares as different.
        if (p.value("kreditId", Json()) == kid) held_k += p["nominal"].get<double>();
        if (p.value("utangPiutangId", Json()) == uid) held_u += p["nominal"].get<double>();
      }
      if (n["status"] != "siap_bayar") continue;
      ++approved;
      double worth = 0;
      for (const auto& item : n["items"]) {
        // Read from the delivery as it is now. After a new weighing the item on the nota must have
        // followed it, or the nota would have been approved at an outdated amount.
        Json d = server_record("/reflas/" + item["reflasId"].get<std::string>());
        EXPECT_EQ(item["jumlah"], d["nilaiReflas"]) << id;
        worth += d["nilaiReflas"].get<double>();
      }
      EXPECT_EQ(n["totalNilaiReflas"].get<double>(), worth) << id;
    }
    // The limits are the amounts seeded for this run; the payments have not been made yet, so
    // nothing has been taken from them.
    EXPECT_LE(held_k, 1'500'000);
    EXPECT_LE(held_u, 900'000);
    // Paid in two parts, each approved nota closes.
    sign_in_as("owner");
    for (const auto& id : notas) {
      if (nota(id)["status"] != "siap_bayar") continue;
      const double due = nota(id)["sisaBelumBayar"].get<double>();
      // A third rounded down and then the rest, so the parts add up to the due amount without
      // loss: 4,900,000 becomes 1,633,333 and 3,266,667.
      for (const double part : {std::floor(due / 3), due - std::floor(due / 3)}) {
        auto paid =
            call("add_payment",
                 {{"notaId", id}, {"tanggalBayar", "2025-03-06"}, {"jumlahBayar", part}, {"metodeBayar", "transfer"}});
        ASSERT_TRUE(paid.ok) << id << ": " << paid.error;
      }
      EXPECT_EQ(nota(id)["status"], "lunas") << id;
    }
    // By now the notas that were not rejected are paid, so what they held has been deducted for
    // good: the remainder is the start amount minus the sum found above.
    EXPECT_EQ(server_record("/kredits/" + kid)["sisa"].get<double>(), 1'500'000 - held_k);
    EXPECT_EQ(ok("get_utang_piutang_detail", {{"utangPiutangId", uid}})["nominalSisa"].get<double>(), 900'000 - held_u);
  }
  // With other seeds or chances these limits may need another look: they make sure that enough
  // notas were made and approved for the checks inside the loop to have run.
  EXPECT_GT(made, 4);
  EXPECT_GT(approved, 2);
  (void)refused_cuts;
}

// The client's rules and the server's are separate code: the same figures through both give the
// same value of each delivery, the same nota totals and the same bill of a BA.
TEST_F(MoneyRules, TheClientsAndTheServersRulesGiveTheSameFigures) {
  // The rows cover whole and fractional weights, grading from 0 to 12.5 %, an added incentive, a
  // second weight with a price of its own, and a delivery priced by hargaBrondolan with hargaTbs
  // at 0.
  struct Case {
    const char* id;
    Json figures;  // what the delivery is valued from
  } cases[] = {
      {"X1", {{"bruto", 1000}, {"gradingPersen", 2}, {"hargaTbs", 2500}}},
      {"X2", {{"bruto", 1234.4}, {"gradingPersen", 3.5}, {"hargaTbs", 2475}}},
      {"X3", {{"bruto", 2001}, {"gradingPersen", 0.5}, {"hargaTbs", 2600}, {"insentifHarga", 35}}},
      {"X4",
       {{"bruto", 1500}, {"gradingPersen", 2.5}, {"hargaTbs", 2500}, {"beratMentah", 120}, {"hargaBeratMentah", 1200}}},
      {"X5", {{"bruto", 850}, {"gradingPersen", 0}, {"hargaTbs", 0}, {"hargaBrondolan", 1800}, {"jenis", "Brondolan"}}},
      {"X6", {{"bruto", 777}, {"gradingPersen", 12.5}, {"hargaTbs", 2499.5}, {"insentifHarga", 10.2}}},
  };
  Json rows = Json::array();
  double client_total = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Seeded without the figures, which arrive through the update. That makes the server apply its
    // rule instead of returning a value it was given.
    Json delivery{{"id", c.id},
                  {"noReflas", std::string("RF-") + c.id},
                  {"supplierId", "S1"},
                  {"millId", "M1"},
                  {"tanggalReflas", "2025-03-01"},
                  {"status", "belum_dinota"},
                  {"hargaKontrakMill", 2700}};
    seed("reflas", Json::array({delivery}));
    auto server = call("update_reflas", {{"reflasId", c.id}, {"data", c.figures}});
    ASSERT_TRUE(server.ok) << server.error;
    // The client's side starts from the same record with the same figures and runs its own rule on
    // it, without asking the server.
    Json client = delivery;
    client.update(c.figures);
    domain::apply_reflas_value_rule(client);
    // Compared exactly, with no tolerance: a different order of rounding in one of the two rules
    // is enough to fail, and it would show up as a rupiah somewhere.
    for (const char* key : {"bruto", "gradingKg", "netto", "nilaiReflas"})
      EXPECT_EQ(server.value[key].get<double>(), client[key].get<double>()) << key;
    client_total += client["nilaiReflas"].get<double>();
    // X5 has no hargaTbs, so its row carries the 1,800 of hargaBrondolan. A row takes just one
    // price for the weight.
    const double tbs = c.figures.value("hargaTbs", 0.0);
    // The second weight of X4 and its price are not in the row. For the total to agree, the server
    // has to take them from the delivery it already holds.
    rows.push_back({{"id", c.id},
                    {"tanggalReflas", "2025-03-01"},
                    {"millId", "M1"},
                    {"bruto", c.figures["bruto"]},
                    {"gradingPersen", c.figures["gradingPersen"]},
                    {"hargaTbs", tbs > 0 ? tbs : c.figures.value("hargaBrondolan", 0.0)},
                    {"insentifHarga", c.figures.value("insentifHarga", 0.0)},
                    {"existingFotoReflasPath", std::string("/uploads/") + c.id + ".jpg"}});
  }
  // A nota over them is worth what the deliveries are worth.
  Json made =
      ok("create_nota",
         {{"args",
           {{"tanggalNota", "2025-03-05"}, {"supplierId", "S1"}, {"reflasBaru", rows}, {"potongan", Json::array()}}}});
  Json n = nota(made.value("id", ""));
  // The sum of the client's values against the server's total: a rule applied again with rounding
  // at nota level would come out differently.
  EXPECT_EQ(n["totalNilaiReflas"].get<double>(), client_total);
  for (const auto& item : n["items"])
    EXPECT_EQ(item["jumlah"], server_record("/reflas/" + item["reflasId"].get<std::string>())["nilaiReflas"])
        << item.dump();
}

// A correction must not edit the old booking away: the cash that was booked out comes back in, and
// the same amount leaves the bank.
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
    // The history also holds the capital and other bookings; those that refer to this nota are
    // enough for the balance.
    if (e.value("referensiId", "") != id) continue;
    // Money in counts as plus and all other kinds as minus. The cash side is then -1,000,000 +
    // 1,000,000 = 0, while the bank side ends at -1,000,000.
    const double signed_amount = (e.value("jenis", "") == "masuk" ? 1 : -1) * e.value("jumlah", 0.0);
    (e.value("metodeBayar", "") == "cash" ? cash : bank) += signed_amount;
  }
  EXPECT_EQ(cash, 0) << "the field cash got its money back";
  EXPECT_EQ(bank, -1000000);
}

// The instalment exists because the nota was paid less by that amount. Deleting it alone would
// make the supplier owe again what was already taken from his money.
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
  // The due amount is 2,450,000 - 100,000 = 2,350,000. Paying it in full is what books the
  // deduction as an instalment of U1.
  ok("add_payment", {{"notaId", id},
                     {"tanggalBayar", "2025-03-06"},
                     {"jumlahBayar", kOneDeliveryDue - 100000},
                     {"metodeBayar", "transfer"}});
  Json entry = ok("get_utang_piutang_detail", {{"utangPiutangId", "U1"}});
  ASSERT_EQ(entry["pembayaran"].size(), 1u);
  EXPECT_EQ(entry["nominalSisa"], 200000);
  // The link to the nota is how the delete command can tell this instalment from one entered by
  // hand, and how it finds the number for its message.
  EXPECT_EQ(entry["pembayaran"][0]["notaId"], id);
  EXPECT_EQ(
      refusal("delete_cicilan_utang_piutang", {{"utangPiutangId", "U1"}, {"cicilanId", entry["pembayaran"][0]["id"]}}),
      "Cicilan dari potongan nota " + nota(id)["noNota"].get<std::string>() + " tidak dapat dihapus dari sini");
  // Still 300,000 - 100,000, so the refused deletion changed nothing on the server.
  EXPECT_EQ(ok("get_utang_piutang_detail", {{"utangPiutangId", "U1"}})["nominalSisa"], 200000);
}

TEST_F(MoneyRules, TheLocalCopyKeepsWhatTheServerAnswered) {
  // A nota's due and remainder, for the payment window offline.
  const std::string id = ready_to_pay({"R1"});
  // Nothing was fetched on purpose here: the figures must have come into the local table with the
  // answers to drafting and approving.
  auto copy = local("SELECT total_harus_bayar, sisa_belum_bayar FROM notas WHERE id = ?", {id});
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0]["total_harus_bayar"], kOneDeliveryDue);
  EXPECT_EQ(copy[0]["sisa_belum_bayar"], kOneDeliveryDue);
  // A part payment of 1,000,000 leaves 1,450,000. The remainder is read back offline below, so the
  // payment has to update the local copy as well.
  ok("verify_pembayaran", {{"notaId", id},
                           {"jumlahBayar", 1000000},
                           {"metodeBayar", "cash"},
                           {"tanggalBayar", "2025-03-07"},
                           {"buktiFotoBase64", proof()}});
  // The outage and the check together put the client offline, so the list that follows has to come
  // from the local store.
  transport_->down_ = true;
  (void)svc_.network().check_and_update();
  Json offline = ok("get_notas", {{"id", id}});
  ASSERT_EQ(offline.size(), 1u);
  EXPECT_EQ(offline[0]["totalHarusBayar"], kOneDeliveryDue);
  EXPECT_EQ(offline[0]["sisaBelumBayar"], kOneDeliveryDue - 1000000);
  // The credit below is meant to be saved online, so the connection and the monitor's view are
  // both restored first.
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
  // The server's 800,000 - 0 wins over the 1,000,000 that was sent along. The line after it checks
  // that the local row takes the answer and not the request.
  EXPECT_EQ(ok("save_kredit", {{"data", kredit}})["sisa"], 800000);
  EXPECT_EQ(local("SELECT sisa FROM kredits WHERE id = ?", {kredit["id"]})[0]["sisa"], 800000);
}

}  // namespace
