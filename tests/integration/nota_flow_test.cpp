// Purchase receipts end to end: the nota commands through the dispatch against the stand-in over
// loopback, the local copy in a real SQLite file. Creation with its photos and prices, the list
// online and offline, the approval cycle with three users, a revision round, corrections with
// their history, and deletion offline and refused.
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/base64.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// Drives the nota commands as a signed-in client and compares three views of each step: the
// command's answer, the server's records and the rows of the local SQLite copy. SetUp seeds one
// mill, two suppliers, two prices and four deliveries, and the tests then go through call(),
// usually by way of decide() for commands that must succeed and refusal() for those that must
// fail. The signed-in user and the connection state are shared by the helpers, so the order of
// sign_in_as(), create_draft() and go_offline() decides who made a nota and what can still be done
// with it.
class NotaFlow : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the seeding would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}}}));
    seed("suppliers",
         Json::array({{{"id", "S1"}, {"nama", "Budi"}, {"alamat", "Siak"}}, {{"id", "S2"}, {"nama", "Siti"}}}));
    // P1 gives a usable supplier price for 2025-03-01. P2 has a row for 2025-03-02, but its
    // hargaKeSupplier is 0, which the refusal cases expect to count as no price at all.
    seed("harga-tbs", Json::array({{{"id", "P1"},
                                    {"millId", "M1"},
                                    {"tanggal", "2025-03-01"},
                                    {"hargaKontrak", 2700},
                                    {"hargaKeSupplier", 2500}},
                                   {{"id", "P2"},
                                    {"millId", "M1"},
                                    {"tanggal", "2025-03-02"},
                                    {"hargaKontrak", 2700},
                                    {"hargaKeSupplier", 0}}}));
    // R1 to R3 belong to S1, the supplier create_draft() uses. R9 belongs to S2 so that a nota for
    // S1 can be refused because of it.
    Json reflas = Json::array();
    for (const char* id : {"R1", "R2", "R3"}) reflas.push_back(delivery(id, "S1"));
    reflas.push_back(delivery("R9", "S2"));
    seed("reflas", reflas);
  }

  // The number is the id with a dash after its first letter, so R9 becomes R-9, the form the
  // server uses in its error text. With 1000 bruto, 2 percent grading and a price of 2500, a
  // delivery comes to 980 netto and 2,450,000.
  static Json delivery(const std::string& id, const std::string& supplier) {
    return {{"id", id},
            {"noReflas", "R-" + id.substr(1)},
            {"supplierId", supplier},
            {"millId", "M1"},
            {"tanggalReflas", "2025-03-01"},
            {"bruto", 1000},
            {"gradingPersen", 2},
            {"hargaTbs", 2500},
            {"insentifHarga", 0},
            {"status", "belum_dinota"}};
  }
  // A row of an existing delivery as the create screen sends it.
  static Json row_of(const std::string& id, double price = 2500) {
    // The price is a parameter so that a test can send one that differs from the seeded 2500 and
    // see which of the two is used.
    return {{"id", id},
            {"tanggalReflas", "2025-03-01"},
            {"millId", "M1"},
            {"bruto", 1000},
            {"gradingPersen", 2},
            {"hargaTbs", price},
            {"existingFotoReflasPath", "/uploads/" + id + ".jpg"}};
  }

  // Arguments travel as JSON text, so each test also passes through the dispatcher's parsing and
  // its argument type checks.
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // Cutting the transport is not enough for the commands to know about it: the network check has
  // to run again to pick up the new state. Nothing here restores the connection, so a test does
  // its online work first.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  // The nota is made by whoever is signed in at the moment, which matters later because makers
  // cannot approve their own nota. A failed creation is recorded without stopping the test, and
  // the caller then gets an empty id.
  std::string create_draft(std::vector<std::string> reflas) {
    Json rows = Json::array();
    for (const auto& r : reflas) rows.push_back(row_of(r));
    auto made =
        call("create_nota", {{"args", {{"tanggalNota", "2025-03-05"}, {"supplierId", "S1"}, {"reflasBaru", rows}}}});
    EXPECT_TRUE(made.ok) << made.error;
    return made.ok ? made.value["id"].get<std::string>() : std::string();
  }
  // Runs a command that must succeed and returns the nota it answers. The same userId goes out for
  // every user, yet admin and owner are counted as two approvers, so the session decides who acts
  // and not this argument.
  Json decide(const char* command, const std::string& id, Json extra = Json::object()) {
    Json args{{"notaId", id}, {"userId", "ignored"}};
    // Merged last, so a key in extra replaces a default of the same name.
    args.update(extra);
    auto a = call(command, args);
    EXPECT_TRUE(a.ok) << command << ": " << a.error;
    return a.value;
  }
  // Runs a command that must fail and returns its error text. If the command succeeds, the failure
  // message shows the answer it gave.
  std::string refusal(const char* command, Json args) {
    auto a = call(command, args);
    EXPECT_FALSE(a.ok) << command << " answered " << a.value.dump();
    return a.error;
  }
  // Asks the server directly, past the nota commands and the local copy. A failed request or an
  // answer without data gives a null Json, which also counts as empty.
  Json server_record(const std::string& path) {
    auto r = svc_.api().get(path);
    return r && r->data ? *r->data : Json();
  }
  // Reads the client's own SQLite copy. A failed query is reported as a test failure and gives no
  // rows, so check the size where an empty result is what the test expects.
  db::Rows local(const std::string& sql, db::Params params = {}) {
    auto rows = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *rows : db::Rows{};
  }
};

// The first row names an existing delivery and keeps the price it sends: 2400 stands in that row
// alone, since both the seed and the price table say 2500. The second row has no id, so the server
// must create a delivery for it, and its own hargaTbs of 9999 must have no effect.
TEST_F(NotaFlow, CreationSendsOnlyTheCheckedFiguresAndCachesTheAnsweredNota) {
  const std::string png = base64::encode(std::string("\x89PNG-bytes", 10));
  Json args{{"tanggalNota", "2025-03-05"},
            {"supplierId", "S1"},
            {"createdBy", "someone-else"},
            {"fotoNota", {{"fileName", "NOTA.PNG"}, {"fileContent", png}}},
            {"reflasBaru", Json::array({row_of("R1", 2400),
                                        {{"tanggalReflas", "2025-03-01"},
                                         {"millId", "M1"},
                                         {"noReflas", "R-NEW"},
                                         {"bruto", "1234.2"},
                                         {"netto", 999.5},
                                         {"insentifHarga", 50},
                                         {"hargaTbs", 9999},
                                         {"hargaBrondolan", 1800},
                                         {"jenis", "brondolan"},
                                         {"fotoReflas", {{"fileName", "r.jpg"}, {"fileContent", png}}}}})},
            {"potongan", Json::array({{{"jenisPotongan", "Angsuran Kredit"}, {"nominal", 50000}}, 7})}};
  auto made = call("create_nota", {{"args", args}});
  ASSERT_TRUE(made.ok) << made.error;
  const Json& nota = made.value;
  EXPECT_EQ(nota["status"], "draft");
  EXPECT_EQ(nota["requiredApprovals"], 2);
  EXPECT_NE(nota["createdBy"], "someone-else");
  EXPECT_TRUE(nota["fotoNota"].get<std::string>().starts_with("/uploads/"));
  ASSERT_EQ(nota["items"].size(), 2u);
  // The delivery's own price is kept; the new row is priced from the table, not from its body.
  EXPECT_EQ(nota["items"][0]["hargaStandar"], 2400);
  // 1000 bruto less 2 percent grading leaves 980, so this item comes to 980 * 2400 = 2,352,000.
  EXPECT_EQ(nota["items"][0]["netto"], 980);
  EXPECT_EQ(nota["items"][0]["jumlah"], 980 * 2400);
  // Weights may arrive as text and with fractions, and are stored whole: "1234.2" goes up to 1235,
  // where rounding to nearest would give 1234.
  EXPECT_EQ(nota["items"][1]["bruto"], 1235);
  // The netto sent with the row, 999.5, is used and becomes 1000. It is not worked out from the
  // bruto of 1235.
  EXPECT_EQ(nota["items"][1]["netto"], 1000);
  EXPECT_EQ(nota["items"][1]["hargaStandar"], 2500);
  // The incentive is added to the table price before multiplying: (2500 + 50) * 1000 = 2,550,000.
  EXPECT_EQ(nota["items"][1]["jumlah"], 1000 * 2550);
  // The second deduction was sent as the bare number 7. It is not refused but kept as an entry
  // with no name and a nominal of 0, so it leaves the total alone.
  ASSERT_EQ(nota["potongan"].size(), 2u);
  EXPECT_EQ(nota["potongan"][1]["jenisPotongan"], "");
  EXPECT_EQ(nota["potongan"][1]["nominal"], 0);
  // 2,352,000 + 2,550,000 - 50,000 = 4,852,000.
  EXPECT_EQ(nota["totalHarusBayar"], 980 * 2400 + 1000 * 2550 - 50000);

  // The new delivery is read back from the server to see what was really sent: hargaBrondolan and
  // jenis were in the row and must not have been passed on.
  Json created = server_record("/reflas/" + nota["items"][1]["reflasId"].get<std::string>());
  EXPECT_EQ(created["bruto"], 1235);
  EXPECT_FALSE(created.contains("hargaBrondolan"));
  EXPECT_FALSE(created.contains("jenis"));
  EXPECT_TRUE(created["fotoReflas"].get<std::string>().starts_with("/uploads/"));
  EXPECT_EQ(server_record("/reflas/R1")["status"], "dalam_nota");
  auto state = server_->control({{"action", "sync_state"}});
  // One upload for the nota photo and one for the new row's photo. R1 points to a photo that is
  // already on the server, so it adds none.
  EXPECT_EQ(state["data"]["uploads"], 2);

  const std::string id = nota["id"];
  EXPECT_EQ(local("SELECT status FROM notas WHERE id = ?", {id}).size(), 1u);
  EXPECT_EQ(local("SELECT id FROM nota_items WHERE nota_id = ?", {id}).size(), 2u);
  EXPECT_EQ(local("SELECT id FROM potongans WHERE nota_id = ?", {id}).size(), 2u);
}

// Errors that begin with "API POST failed" were given by the server; the other creation errors
// come from the client's own checks. Either way no nota may exist afterwards, on the server or in
// the copy.
TEST_F(NotaFlow, RefusedCreationsLeaveServerAndCopyAsTheyWere) {
  auto row = [](Json changes) {
    Json r{{"tanggalReflas", "2025-03-01"},
           {"millId", "M1"},
           {"bruto", 1000},
           {"existingFotoReflasPath", "/uploads/x.jpg"}};
    // row({}) passes a null Json and not an empty object, and update() accepts objects only.
    if (changes.is_object()) r.update(changes);
    return r;
  };
  // Base64 turns 3 bytes into 4 characters, so this is the length for one byte over the limit:
  // 5,242,881 bytes are 1,747,627 groups, or 6,990,508 characters. That divides evenly, so the
  // text needs no padding and is valid Base64; its size is the one thing wrong with it.
  const std::string oversized(4 * ((5u * 1024 * 1024 + 1 + 2) / 3), 'A');
  // Each case lays its changes over a valid date and supplier. Rows keep the existing photo path
  // of row() unless they replace it, so the fotoReflas cases show that a bad new photo is refused
  // even when a usable path stands beside it. The R2 case shows that a price of 0 on an existing
  // delivery falls back to the table. The last two cases send no reflasBaru at all, which shows
  // that date and supplier are checked before the rows.
  const std::pair<Json, std::string> cases[] = {
      {{{"reflasBaru", {row({{"tanggalReflas", "2025-03-02"}})}}},
       "No harga TBS found for mill_id=M1, tanggal=2025-03-02. Please ensure harga TBS is set for this mill and date."},
      {{{"reflasBaru", {row({{"id", "R2"}, {"hargaTbs", 0}, {"tanggalReflas", "2025-03-02"}})}}},
       "No harga TBS found for mill_id=M1, tanggal=2025-03-02. Please ensure harga TBS is set for this mill and date."},
      {{{"reflasBaru", {row({{"tanggalReflas", "2025-04-01"}})}}},
       "No harga TBS found for mill_id=M1, tanggal=2025-04-01. Please ensure harga TBS is set for this mill and date."},
      {{{"reflasBaru", {row({{"existingFotoReflasPath", "pending://a1"}})}}},
       "reflasBaru[0] must have either fotoReflas (with fileName/fileContent) or existingFotoReflasPath"},
      {{{"reflasBaru", {row({{"existingFotoReflasPath", "/placeholder/reflas.png"}})}}},
       "reflasBaru[0] must have either fotoReflas (with fileName/fileContent) or existingFotoReflasPath"},
      {{{"reflasBaru", {row({{"fotoReflas", {{"fileName", "a.jpg"}, {"fileContent", "%%%"}}}})}}},
       "Failed to decode fotoReflas base64: invalid Base64 text"},
      {{{"reflasBaru", {row({{"fotoReflas", {{"fileName", "a.jpg"}, {"fileContent", oversized}}}})}}},
       "reflasBaru[0].fotoReflas terlalu besar: maksimal 5 MB"},
      {{{"reflasBaru", {row({{"fotoReflas", {{"fileName", "a.jpg"}}}})}}},
       "reflasBaru[0].fotoReflas.fileContent is required"},
      {{{"reflasBaru", {row({}), 5}}}, "reflasBaru[1] must be an object"},
      {{{"reflasBaru", {row({{"millId", 3}})}}}, "reflasBaru[0].millId is required"},
      {{{"reflasBaru", "R1"}}, "reflasBaru is required and must be an array"},
      {{{"reflasBaru", Json::array()}}, "API POST failed: Nota harus memiliki minimal 1 reflas"},
      {{{"reflasBaru", {row_of("R9")}}}, "API POST failed: Reflas R-9 bukan milik relasi nota ini"},
      {{{"reflasBaru", {row_of("R1"), row_of("R1")}}}, "API POST failed: Reflas R1 disebut dua kali"},
      {{{"supplierId", "S404"}, {"reflasBaru", {row({})}}}, "API POST failed: Relasi tidak ditemukan"},
      {{{"tanggalNota", nullptr}}, "tanggalNota is required"},
      {{{"supplierId", 7}}, "supplierId is required"},
  };
  for (const auto& [changes, error] : cases) {
    SCOPED_TRACE(error);
    Json args{{"tanggalNota", "2025-03-05"}, {"supplierId", "S1"}};
    args.update(changes);
    EXPECT_EQ(refusal("create_nota", {{"args", args}}), error);
  }
  EXPECT_EQ(refusal("create_nota", Json::object()),
            "invalid args `args` for command `create_nota`: command create_nota missing required key args");
  EXPECT_TRUE(server_record("/notas").empty());
  EXPECT_EQ(server_record("/reflas/R1")["status"], "belum_dinota");
  EXPECT_TRUE(local("SELECT id FROM notas").empty());

  go_offline();
  // The arguments are empty as well, yet the answer is about the connection: that check comes
  // first, and the unchanged count shows that no request was made.
  const long before = server_->count("/notas");
  EXPECT_EQ(refusal("create_nota", {{"args", Json::object()}}),
            "Buat nota membutuhkan koneksi ke server. Input reflas tetap bisa offline; buat nota setelah online.");
  EXPECT_EQ(server_->count("/notas"), before);
}

// The two drafts are made in a known order, because the offline paging below depends on which one
// is newer.
TEST_F(NotaFlow, ListReadsTheServerWithItsQueryAndFallsBackToTheCopy) {
  const std::string a = create_draft({"R1"}), b = create_draft({"R2"});
  // Fetched while still online, because the offline page further down must show the supplier's
  // name without asking the server.
  ASSERT_TRUE(call("get_suppliers").ok);
  auto online = call(
      "get_notas",
      {{"filters", {{"sortOrder", "desc"}, {"status", "draft"}, {"page", 1}, {"limit", 10}, {"sortBy", "createdAt"}}}});
  ASSERT_TRUE(online.ok) << online.error;
  EXPECT_EQ(online.value.size(), 2u);
  // The query string has a fixed order, page first and the filter after the sorting, whatever
  // order the filters were given in.
  EXPECT_TRUE(logs_.contains(
      "[NOTA-QUERY] 🚀 API-FIRST endpoint: notas?page=1&limit=10&sortBy=createdAt&sortOrder=desc&status=draft"));

  go_offline();
  // With one row per page, page 2 skips the newer draft b and holds a. Both drafts are dated
  // 2025-03-05, so a row coming back also shows that tanggalFrom is not applied to the local copy.
  auto page =
      call("get_notas", {{"filters", {{"status", "draft"}, {"limit", 1}, {"page", 2}, {"tanggalFrom", "2030-01-01"}}}});
  ASSERT_TRUE(page.ok) << page.error;
  ASSERT_EQ(page.value.size(), 1u);
  EXPECT_EQ(page.value[0]["id"], a);  // newest first: the second page holds the older one
  EXPECT_EQ(page.value[0]["supplier"]["nama"], "Budi");
  // An id takes precedence over the filters: b is a draft and is still found beside a status of
  // lunas. The answer stays a list, here with one entry.
  auto one = call("get_notas", {{"id", b}, {"filters", {{"status", "lunas"}}}});
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_EQ(one.value[0]["id"], b);
  EXPECT_EQ(refusal("get_notas", {{"id", "NOPE"}}), "Record not found: notas with id=NOPE");
  EXPECT_EQ(refusal("get_notas", {{"id", 5}}),
            "invalid args `id` for command `get_notas`: invalid type: integer `5`, expected a string");
}

// Staff makes the nota so that both admin and owner are free to approve it. Two approvals are
// needed: the first gives validasi_1, the second siap_bayar, and the local copy must follow each
// step.
TEST_F(NotaFlow, TwoApproversBringADraftToReadyToPay) {
  sign_in_as("staff");
  const std::string id = create_draft({"R1", "R2"});
  EXPECT_EQ(refusal("approve_nota", {{"notaId", id}, {"userId", "u"}}),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: nota:approve");

  sign_in_as("admin");
  Json first = decide("approve_nota", id, {{"catatan", "cek timbangan ok"}});
  EXPECT_EQ(first["status"], "validasi_1");
  EXPECT_EQ(first["approvalCount"], 1);
  EXPECT_EQ(local("SELECT status FROM notas WHERE id = ?", {id})[0]["status"], "validasi_1");
  // The nota still waits for an approval here, so the refusal is about the person: the second
  // approval has to come from someone else.
  EXPECT_EQ(refusal("approve_nota", {{"notaId", id}, {"userId", "u"}}),
            "API POST failed: Admin tidak bisa approve 2x di nota yang sama");

  sign_in_as("owner");
  Json second = decide("approve_nota", id);
  EXPECT_EQ(second["status"], "siap_bayar");
  EXPECT_EQ(local("SELECT status FROM notas WHERE id = ?", {id})[0]["status"], "siap_bayar");
  EXPECT_EQ(refusal("reject_nota", {{"notaId", id}, {"userId", "u"}, {"catatan", "x"}}),
            "API POST failed: Nota tidak dalam status menunggu approval");
  // A nota that is ready to pay has left the verification list, and no other nota exists yet at
  // this point.
  auto waiting = call("get_notas", {{"filters", {{"needsVerification", true}}}});
  ASSERT_TRUE(waiting.ok) << waiting.error;
  EXPECT_TRUE(waiting.value.empty());

  // Made while the owner is signed in, so the owner's right to approve does not help with this
  // one.
  const std::string own = create_draft({"R3"});
  EXPECT_EQ(refusal("approve_nota", {{"notaId", own}, {"userId", "u"}}),
            "API POST failed: Admin tidak bisa approve nota yang dibuat sendiri");
  EXPECT_EQ(refusal("reject_nota", {{"notaId", own}, {"userId", "u"}}),
            "invalid args `catatan` for command `reject_nota`: command reject_nota missing required key catatan");
  EXPECT_EQ(refusal("approve_nota", {{"notaId", "NOPE"}, {"userId", "u"}}), "API POST failed: Nota tidak ditemukan");
}

// A request for revision puts the nota back to draft with hasPendingRevision set. While that flag
// is set approval is blocked, and the maker alone can clear it by submitting the revision.
TEST_F(NotaFlow, ARevisionRoundGoesBackToTheMakerAndOnToApproval) {
  sign_in_as("staff");
  const std::string id = create_draft({"R1"});
  sign_in_as("admin");
  EXPECT_EQ(refusal("reject_nota", {{"notaId", id}, {"userId", "u"}, {"catatan", "x"}}),
            "API POST failed: Tolak nota hanya bisa dilakukan jika sudah ada revisi terlebih dahulu.");
  Json asked = decide("request_revision_nota", id, {{"catatan", "Perbaiki bruto"}});
  EXPECT_EQ(asked["status"], "draft");
  EXPECT_EQ(asked["hasPendingRevision"], true);
  // The request is also stored as an approval step in the local copy, with its own status and the
  // note that was given.
  auto steps = local("SELECT status, catatan FROM nota_approvals WHERE nota_id = ?", {id});
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0]["status"], "revision");
  EXPECT_EQ(steps[0]["catatan"], "Perbaiki bruto");
  EXPECT_EQ(refusal("approve_nota", {{"notaId", id}, {"userId", "u"}}), "API POST failed: Nota sedang dalam revisi");
  EXPECT_EQ(refusal("submit_revision_nota", {{"notaId", id}, {"userId", "u"}}),
            "API POST failed: Hanya pembuat nota yang dapat mengajukan revisi");

  sign_in_as("staff");
  Json back = decide("submit_revision_nota", id);
  EXPECT_EQ(back["hasPendingRevision"], false);
  EXPECT_EQ(back["revisionCount"], 1);
  sign_in_as("admin");
  // The admin who asked for the revision may still approve afterwards, so that earlier step does
  // not count as an approval already given.
  EXPECT_EQ(decide("approve_nota", id)["status"], "validasi_1");
  // One approver alone cannot mark the approval complete: the nota waits for a second one.
  EXPECT_EQ(refusal("mark_approval_complete", {{"notaId", id}, {"userId", "u"}}),
            "API POST failed: Nota membutuhkan 2 approval dari approver yang berbeda sebelum ditandai selesai");
  sign_in_as("owner");
  EXPECT_EQ(decide("approve_nota", id)["status"], "siap_bayar");

  go_offline();
  EXPECT_EQ(refusal("submit_revision_nota", {{"notaId", id}, {"userId", "u"}}),
            "Ajukan revisi membutuhkan koneksi internet");
  EXPECT_EQ(refusal("request_revision_nota", {{"notaId", id}, {"userId", "u"}, {"catatan", "x"}}),
            "Minta revisi nota membutuhkan koneksi ke server. Coba lagi saat online.");
}

// The required count is lowered to 1 before the nota is made, so the admin's approval alone brings
// it to siap_bayar, the state in which ordinary item edits are refused and corrections apply.
TEST_F(NotaFlow, CorrectionsOfAnApprovedNotaKeepTheirHistory) {
  ASSERT_FALSE(server_->control({{"action", "nota_config"}, {"requiredApprovals", 1}}).is_null());
  sign_in_as("staff");
  const std::string id = create_draft({"R1"});
  sign_in_as("admin");
  Json ready = decide("approve_nota", id);
  ASSERT_EQ(ready["status"], "siap_bayar");
  const double due = ready["totalHarusBayar"];
  const std::string item = ready["items"][0]["id"];

  EXPECT_EQ(refusal("add_nota_items", {{"notaId", id}, {"reflasIds", {"R2"}}}),
            "Gagal menambah item: Item hanya dapat diubah saat nota berstatus draft atau validasi_1");
  Json added = decide("koreksi_add_items", id, {{"reflasIds", {"R2"}}, {"catatan", "reflas tertinggal"}});
  // R2 has the same weight and price as R1, so the total doubles from 2,450,000 to 4,900,000.
  // Removing the R1 item below brings it back to the first figure.
  EXPECT_EQ(added["totalHarusBayar"], 2 * due);
  EXPECT_EQ(added["hasKoreksi"], true);
  Json removed = decide("koreksi_remove_item", id, {{"itemId", item}});
  EXPECT_EQ(removed["totalHarusBayar"], due);
  EXPECT_EQ(refusal("koreksi_remove_item", {{"notaId", id}, {"itemId", removed["items"][0]["id"]}}),
            "Gagal koreksi hapus item: Nota harus memiliki minimal 1 reflas");
  EXPECT_EQ(
      refusal("koreksi_metode_pembayaran",
              {{"notaId", id}, {"pembayaranId", "PAY1"}, {"metodeBayarBaru", "cash"}, {"catatan", "salah pilih"}}),
      "Gagal koreksi metode pembayaran: Pembayaran tidak ditemukan");

  auto history = call("get_koreksi_history", {{"notaId", id}});
  ASSERT_TRUE(history.ok) << history.error;
  // Newest first, and the two refused corrections above left no entry. The totals link up: the
  // addition starts at due, and the removal goes from twice due back to due.
  ASSERT_EQ(history.value.size(), 2u);
  EXPECT_EQ(history.value[0]["action"], "remove_item");
  EXPECT_EQ(history.value[0]["totalTagihanBefore"], 2 * due);
  EXPECT_EQ(history.value[0]["totalTagihanAfter"], due);
  EXPECT_EQ(history.value[1]["totalTagihanBefore"], due);
  EXPECT_EQ(history.value[1]["catatan"], "reflas tertinggal");
  EXPECT_EQ(server_record("/reflas/R1")["status"], "belum_dinota");

  sign_in_as("staff");
  EXPECT_EQ(refusal("koreksi_add_items", {{"notaId", id}, {"reflasIds", {"R3"}}}),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: nota:update");
  // Staff may not correct a nota but may mark it as printed. Offline this command answers that it
  // was skipped, where a correction is refused.
  auto printed = call("mark_nota_printed", {{"notaId", id}});
  ASSERT_TRUE(printed.ok) << printed.error;
  EXPECT_TRUE(printed.value["printedAt"].is_string());
  go_offline();
  EXPECT_EQ(call("mark_nota_printed", {{"notaId", id}}).value, (Json{{"success", false}, {"skipped", "offline"}}));
  // The same user got the permission error while online, so for corrections the connection is
  // checked before the permission.
  EXPECT_EQ(refusal("koreksi_add_items", {{"notaId", id}, {"reflasIds", {"R3"}}}),
            "Koreksi membutuhkan koneksi internet");
}

// A refusal by the server is final and must not be queued; a deletion is queued when the server
// cannot be reached. Staff makes the second nota because the admin who approves it cannot be its
// maker.
TEST_F(NotaFlow, OnlyAnUnreachableServerQueuesADeletion) {
  ASSERT_FALSE(server_->control({{"action", "nota_config"}, {"requiredApprovals", 1}}).is_null());
  const std::string draft = create_draft({"R1"});
  sign_in_as("staff");
  const std::string approved = create_draft({"R2"});
  sign_in_as("admin");
  ASSERT_EQ(decide("approve_nota", approved)["status"], "siap_bayar");
  sign_in_as("owner");

  EXPECT_EQ(refusal("delete_nota", {{"notaId", approved}}),
            "Gagal menghapus nota: Nota hanya dapat dihapus saat berstatus draft");
  EXPECT_TRUE(local("SELECT id FROM notas WHERE id = ? AND deleted_at IS NULL", {approved}).size() == 1);
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());

  go_offline();
  auto gone = call("delete_nota", {{"notaId", draft}});
  ASSERT_TRUE(gone.ok) << gone.error;
  EXPECT_EQ(gone.value, (Json{{"success", true}, {"message", "Nota deleted successfully (queued for sync)"}}));
  // The queued entry carries no more than the id as its data, and the local row is marked through
  // deleted_at and stays in the table.
  auto queued = local("SELECT table_name, operation, record_id, data, status FROM sync_queue");
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0]["table_name"], "notas");
  EXPECT_EQ(queued[0]["operation"], "DELETE");
  EXPECT_EQ(queued[0]["record_id"], draft);
  EXPECT_EQ(Json::parse(queued[0]["data"].get<std::string>()), (Json{{"id", draft}}));
  EXPECT_EQ(queued[0]["status"], "pending");
  EXPECT_EQ(local("SELECT id FROM notas WHERE id = ? AND deleted_at IS NOT NULL", {draft}).size(), 1u);

  // Offline the client applies the draft rule itself, from the status in its copy. The text lacks
  // the "Gagal menghapus nota" prefix seen online, and the queue must still hold just the first
  // deletion.
  EXPECT_EQ(refusal("delete_nota", {{"notaId", approved}}), "Nota hanya dapat dihapus saat berstatus draft");
  EXPECT_EQ(refusal("delete_nota", {{"notaId", "NOPE"}}), "Record not found: notas with id=NOPE");
  EXPECT_EQ(local("SELECT id FROM sync_queue").size(), 1u);
  EXPECT_EQ(refusal("approve_nota", {{"notaId", approved}, {"userId", "u"}}),
            "Approval nota membutuhkan koneksi ke server. Coba lagi saat online.");
}

// Edits of a draft must show up in the local copy at once, and refused input must leave both the
// nota and the copy unchanged.
TEST_F(NotaFlow, DraftEditsReachTheCopyAndHostileInputGetsAClearAnswer) {
  const std::string id = create_draft({"R1", "R2"});
  Json moved = decide("update_nota", id, {{"data", {{"tanggalNota", "2025-03-09"}}}});
  EXPECT_EQ(moved["tanggalNota"], "2025-03-09");
  EXPECT_EQ(local("SELECT tanggal_nota FROM notas WHERE id = ?", {id})[0]["tanggal_nota"], "2025-03-09");
  const std::string item = moved["items"][0]["id"];
  // Makes sure the row is there before the removal, as the empty result below would otherwise
  // prove nothing.
  ASSERT_EQ(local("SELECT id FROM nota_items WHERE id = ?", {item}).size(), 1u);
  Json fewer = decide("remove_nota_item", id, {{"itemId", item}});
  EXPECT_EQ(fewer["items"].size(), 1u);
  EXPECT_TRUE(local("SELECT id FROM nota_items WHERE id = ?", {item}).empty());
  EXPECT_EQ(decide("add_nota_items", id, {{"reflasIds", {"R3"}}})["items"].size(), 2u);

  Json deep = Json::array();
  // Each pass wraps the value in one more array, which gives 101 levels in the end. Sent inside an
  // ordinary object, it gets the same answer as data that is no object.
  for (int i = 0; i < 100; ++i) deep = Json::array({deep});
  const std::string long_id(300, 'x');
  const std::pair<const char*, Json> cases[] = {
      // A day that is no day is refused before the PUT.
      {"Kolom tanggalNota harus berupa tanggal yang benar (YYYY-MM-DD) antara 2000-01-01 dan 2100-12-31",
       {{"notaId", id}, {"data", {{"tanggalNota", "9 Maret"}}}}},
      {"API PUT failed: Data harus berupa objek", {{"notaId", id}, {"data", 42}}},
      {"API PUT failed: Data harus berupa objek", {{"notaId", id}, {"data", {{"x", deep}}}}},
      {"API PUT failed: Nota tidak ditemukan", {{"notaId", "../reflas/R1"}, {"data", Json::object()}}},
  };
  // In the last case R1 does exist under /reflas, so "Nota tidak ditemukan" shows that the id was
  // taken as one plain value and not as steps in a path.
  for (const auto& [error, args] : cases) {
    SCOPED_TRACE(error);
    EXPECT_EQ(refusal("update_nota", args), error);
  }
  EXPECT_TRUE(refusal("approve_nota", {{"notaId", long_id}, {"userId", "u"}})
                  .starts_with("Record not found: notas with id=xxx"));
  EXPECT_EQ(refusal("add_nota_items", {{"notaId", id}, {"reflasIds", Json::array()}}),
            "Gagal menambah item: reflasIds tidak boleh kosong");
  // 501 is one more than the limit, and the count is refused before the repeated ids matter.
  EXPECT_EQ(refusal("add_nota_items", {{"notaId", id}, {"reflasIds", std::vector<std::string>(501, "R1")}}),
            "reflasIds terlalu banyak: maksimal 500 reflas");
  EXPECT_EQ(refusal("add_nota_items", {{"notaId", id}, {"reflasIds", {"R1", 2}}}),
            "invalid args `reflasIds` for command `add_nota_items`: invalid type: integer `2`, expected a string");
  // The search text holds characters with a meaning of their own in a URL or an SQL LIKE pattern.
  // The test asks for an answer without an error and leaves open what is found.
  auto odd = call("get_notas", {{"filters", {{"search", "a%&?#/ b"}, {"limit", 5}}}});
  EXPECT_TRUE(odd.ok) << odd.error;
  // The removed delivery waits for a nota again; nothing refused above changed the nota.
  EXPECT_EQ(server_record("/reflas/R1")["status"], "belum_dinota");
  EXPECT_EQ(server_record("/reflas/R3")["status"], "dalam_nota");
  EXPECT_EQ(local("SELECT tanggal_nota FROM notas WHERE id = ?", {id})[0]["tanggal_nota"], "2025-03-09");
}

// An expired session is not the same as being offline: the server did answer. The deletion must
// therefore fail with SESSION_EXPIRED, without a queue entry and with the local row still live.
TEST_F(NotaFlow, AnEndedSessionDeletesNothing) {
  const std::string draft = create_draft({"R1"});
  ASSERT_FALSE(server_->control({{"action", "expire_tokens"}}).is_null());
  EXPECT_EQ(refusal("delete_nota", {{"notaId", draft}}), "SESSION_EXPIRED");
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());
  EXPECT_EQ(local("SELECT id FROM notas WHERE id = ? AND deleted_at IS NULL", {draft}).size(), 1u);
}

}  // namespace
