// The cash-book commands end to end: through the dispatch against the stand-in over loopback,
// the local copy in a real SQLite file. What each capital write sends, the order of its steps,
// its texts offline, on an ended session and on an answer without data, a write sent once even
// when its answer is lost, the closing of the books, and the capital-allocation categories with
// their offline save and delete.
#include "helpers/kas_fixture.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/error.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

using namespace cvv;
using json::Json;
using ::testing::HasSubstr;

namespace {

using test::kas_fixture::kNota;
using test::kas_fixture::kOp;
using test::kas_fixture::kPeron;
using test::kas_fixture::today;

// Runs a command by its dispatch name and then looks in three places: the answer or refusal text,
// the requests transport_ recorded, and the SQLite copy behind svc_.store(). The request log is
// emptied by reading it, so a test takes the requests it does not care about before the step it
// wants to measure. SetUp seeds three categories and the two settings that designate kNota and
// kOp, which leaves kPeron as the undesignated one the tests use for allocations and counted
// spending.
class KasCommands : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal assertion inside the base SetUp returns only from that function, so without this
    // check the seeding would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    seed("kas/kategori-alokasi-modal",
         Json::array({{{"id", kNota}, {"kode", "KAM-0001"}, {"nama", "KAS UTAMA"}, {"isActive", true}},
                      {{"id", kOp}, {"kode", "KAM-0002"}, {"nama", "OPERASIONAL"}, {"isActive", true}},
                      {{"id", kPeron}, {"kode", "KAM-0003"}, {"nama", "PERON"}, {"isActive", true}}}));
    // The settings hold category ids. They make kNota and kOp the designated categories, and the
    // realisation cases below depend on it: kPeron is given uang_terpakai, kNota is given
    // modal_nyata.
    seed("kas/settings", Json::array({{{"id", "modal.default_kategori_nota"}, {"value", kNota}},
                                      {{"id", "modal.default_kategori_operasional"}, {"value", kOp}}}));
    seed("bank-accounts", Json::array({{{"id", "B1"}, {"namaBank", "BRI"}, {"isActive", true}}}));
    (void)transport_->take_requests();
  }

  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. After a
  // failure the caller still goes on with whatever the answer holds, so tests that index into it
  // assert its shape first.
  Json ok(const std::string& name, const Json& args) {
    auto a = call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
  }
  // The reverse of ok(): an unexpected success is recorded as a failure together with the value
  // that was answered, and the returned text is then compared by the caller.
  std::string refusal(const std::string& name, const Json& args = Json::object()) {
    auto a = call(name, args);
    EXPECT_FALSE(a.ok) << name << " answered " << a.value.dump();
    return a.error;
  }
  // The flag only cuts the transport. The check after it lets the network state follow at once, so
  // the next command already sees the new state; go_online() does the same the other way.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  void go_online() {
    transport_->down_ = false;
    (void)svc_.network().check_and_update();
  }
  db::Rows local(const std::string& sql, db::Params params = {}) {
    auto rows = db::db_select_helper(svc_.store(), sql, std::move(params));
    // The streamed error is evaluated only when the expectation fails, so asking a good result for
    // its error does not happen. A failed query yields no rows, which could satisfy an emptiness
    // check, but the test is already marked as failed by then.
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *rows : db::Rows{};
  }
  // The body of the one request sent as `line` ("POST /kas/modal") since the last look.
  Json sent_body(const std::string& line) {
    // Stays null when no request matches, and holds the last body when several do. Taking the
    // requests empties the whole log, including lines that do not match, so only one look per
    // command is possible.
    Json found;
    int seen = 0;
    for (const auto& [l, body] : transport_->take_requests())
      if (l == line) {
        ++seen;
        // Parsing without exceptions turns a body that is not JSON into a discarded value, so the
        // comparison in the test fails instead of the test being thrown out of.
        found = Json::parse(body, nullptr, false);
      }
    EXPECT_EQ(seen, 1) << line;
    return found;
  }
  // The request lines sent since the last look, without the rights checks' reads of the user.
  std::vector<std::string> sent_lines() {
    std::vector<std::string> out;
    for (auto& [l, body] : transport_->take_requests())
      if (l != "GET /auth/me") out.push_back(l);
    return out;
  }
  // Counts what is not a GET, so reads and connection checks do not disturb a test that claims
  // nothing was written. It goes through sent_lines() and therefore empties the log too.
  std::size_t writes_sent() {
    std::size_t n = 0;
    for (const auto& l : sent_lines())
      if (!l.starts_with("GET ")) ++n;
    return n;
  }

  // Taken once when the fixture is built, so arguments, expected bodies and expected texts keep
  // the same day even if midnight passes during the test.
  const std::string day_ = today();
};

// One row of the table below: the arguments as the caller gives them, and the request line, body
// and message they must lead to. The line is matched in full, method and path included.
struct Sent {
  const char* command;
  Json args;
  std::string line;
  Json body;
  const char* message;
};

// The rows share one server and run in order, because later ones spend what earlier ones booked:
// the draw fills the default category, the allocation and the transfer take from it, and the
// realisation at the end is checked against what is left.
TEST_F(KasCommands, EachCapitalWriteSendsItsBodyInItsOwnForm) {
  // Three forms of the same day are expected: d with midnight as z for most writes, d with
  // milliseconds for the internal transfer, and the bare d for a realisation.
  const std::string d = day_, z = day_ + "T00:00:00Z";
  // A null in an expected body means the key must be sent with null. The comparison is exact, so a
  // body that leaves the key out fails just as one with an extra key does.
  const Json nulls = nullptr;
  const std::vector<Sent> cases{
      {"ambil_modal",
       {{"args", {{"tanggal", d}, {"jumlah", 1500000.4}, {"bukti", "/uploads/modal/b.jpg"}, {"created_by", "u1"}}}},
       "POST /kas/modal",
       {{"tanggal", z},
        {"jumlah", 1500000.4},
        {"bankAccountId", nulls},
        {"keterangan", nulls},
        {"bukti", "/uploads/modal/b.jpg"}},
       "Modal berhasil diambil"},
      {"alokasi_modal",
       {{"args", {{"tanggal", d}, {"kategori_alokasi_modal_id", kPeron}, {"jumlah", 100000}, {"created_by", "u1"}}}},
       "POST /kas/alokasi",
       {{"tanggal", z}, {"kategoriAlokasiModalId", kPeron}, {"jumlah", 100000}, {"keterangan", nulls}},
       "Alokasi modal berhasil"},
      {"transfer_kas",
       {{"args",
         {{"tanggal", d},
          {"dari_kategori_alokasi_modal_id", kNota},
          {"ke_kategori_alokasi_modal_id", kOp},
          {"jumlah", 50000},
          {"bukti", "pending://42"},
          {"created_by", "u1"}}}},
       "POST /kas/transfer",
       {{"tanggal", z},
        {"dariKategoriAlokasiModalId", kNota},
        {"keKategoriAlokasiModalId", kOp},
        {"jumlah", 50000},
        {"keterangan", nulls},
        {"bukti", nulls}},
       "Transfer kas berhasil"},
      {"transfer_internal",
       {{"args", {{"tanggal", d}, {"jumlah", 25000}, {"company_bank_account_id", "B1"}}}},
       "POST /kas/transfer-internal",
       {{"tanggal", d + "T00:00:00.000Z"},
        {"jumlah", 25000},
        {"namaRelasi", nulls},
        {"namaRekening", nulls},
        {"companyBankAccountId", "B1"},
        {"keterangan", nulls},
        {"bukti", nulls},
        {"titipDanaSupplierId", nulls}},
       "Transfer internal berhasil"},
      {"pengeluaran_operasional",
       {{"args",
         {{"tanggal", d},
          {"kategori", "Gaji"},
          {"kategori_transaksi_id", ""},
          {"jumlah", 10000},
          {"keterangan", ""},
          {"bukti", "/uploads/p.jpg"},
          {"created_by", "u1"}}}},
       "POST /kas/pengeluaran",
       {{"tanggal", z},
        {"kategori", "Gaji"},
        {"metodeBayar", "cash"},
        {"jumlah", 10000},
        {"keterangan", ""},
        {"bukti", "/uploads/p.jpg"}},
       "Pengeluaran operasional berhasil dicatat"},
      {"tambah_realisasi",
       {{"args", {{"tanggal", d}, {"kategori_alokasi_modal_id", kPeron}, {"uang_terpakai", 40000}}}},
       "POST /kas/realisasi",
       {{"tanggal", d},
        {"kategoriAlokasiModalId", kPeron},
        {"uangTerpakai", 40000},
        {"ignoreKoreksi", false},
        {"keterangan", nulls}},
       "Realisasi berhasil ditambah"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Json answer = ok(c.command, c.args);
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["message"], c.message);
    // This look also clears the log, so the next row finds only its own request.
    EXPECT_EQ(sent_body(c.line), c.body);
    if (c.line != "POST /kas/modal") continue;
    // The draw is cached as it was sent (the server books it whole).
    auto modal = local("SELECT tanggal, jumlah, sisa FROM modal");
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_EQ(modal[0]["tanggal"], d);
    EXPECT_EQ(modal[0]["sisa"], 1500000.4);
  }
  // Realisation of a designated category: the counted money, nothing else.
  Json realised = ok("tambah_realisasi", {{"args",
                                           {{"tanggal", d},
                                            {"kategori_alokasi_modal_id", kNota},
                                            {"modal_nyata", 1300000},
                                            {"keterangan", "hitung kas"}}}});
  (void)transport_->take_requests();
  // The id the server gave the new realisation, needed for the path of the two edits below.
  const std::string rid = realised["data"]["id"];
  // The default category should hold 1500000 - 100000 - 50000 = 1350000, and 1300000 was counted,
  // so the difference is -50000. The 0.4 of the draw is absent here because the server booked it
  // whole.
  EXPECT_EQ(realised["data"]["selisih"], 1300000 - (1500000 - 100000 - 50000));
  // In an edit a null field counts as not given: keterangan is passed as null and must be missing
  // from the body, whereas a new realisation sends its null keterangan.
  Json edited = ok("update_realisasi", {{"id", rid}, {"args", {{"ignore_koreksi", true}, {"keterangan", nullptr}}}});
  EXPECT_EQ(edited["message"], "Realisasi berhasil diupdate");
  EXPECT_EQ(sent_body("PUT /kas/realisasi/" + rid), (Json{{"ignoreKoreksi", true}}));
  // An edit without fields is still sent, as an empty object, and not refused or skipped.
  ok("update_realisasi", {{"id", rid}, {"args", Json::object()}});
  EXPECT_EQ(sent_body("PUT /kas/realisasi/" + rid), Json::object());
  // Writes the server has answered must leave nothing queued, or a later sync would send them
  // again.
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());
}

// The order is proved by inputs that would fail at more than one step, so the text that comes back
// tells which step ran first. A staff user without created_by gets the reader's text, the same
// user with a zero allocation gets the text about the right, and an owner offline with a zero
// amount gets the amount's text.
TEST_F(KasCommands, TheStepsRunInTheirOrder) {
  const Json draw{{"tanggal", day_}, {"jumlah", 1000}, {"bukti", "/uploads/b.jpg"}, {"created_by", "u1"}};
  Json no_author = draw;
  no_author.erase("created_by");
  Json text_amount = draw;
  // A number written as text is refused and not converted, although "1000" would read as a valid
  // amount.
  text_amount["jumlah"] = "1000";
  sign_in_as("staff");
  // The reader before the right.
  EXPECT_EQ(refusal("ambil_modal", {{"args", no_author}}),
            "invalid args `args` for command `ambil_modal`: missing field `created_by`");
  EXPECT_EQ(refusal("ambil_modal", {{"args", text_amount}}),
            "invalid args `args` for command `ambil_modal`: Kolom jumlah harus berupa angka");
  // Only the part naming the expected structure is compared; the rest of the reader's message is
  // left open.
  EXPECT_THAT(refusal("ambil_modal", {{"args", "x"}}), HasSubstr("struct AmbilModalArgs"));
  EXPECT_EQ(refusal("update_realisasi", {{"args", Json::object()}}),
            "invalid args `id` for command `update_realisasi`: command update_realisasi missing required key id");
  EXPECT_EQ(refusal("transfer_internal", {{"args", {{"tanggal", day_}, {"jumlah", 1}}}}),
            "invalid args `args` for command `transfer_internal`: missing field `company_bank_account_id`");

  // The right before anything else.
  const std::pair<std::string, Json> rights[] = {
      {"kas:ambil-modal", {{"cmd", "ambil_modal"}, {"args", draw}}},
      {"kas:allocate",
       {{"cmd", "alokasi_modal"},
        {"args", {{"tanggal", day_}, {"kategori_alokasi_modal_id", kPeron}, {"jumlah", 0}, {"created_by", "u"}}}}},
      {"kas:transfer-antar-kas-internal",
       {{"cmd", "transfer_kas"},
        {"args",
         {{"tanggal", day_},
          {"dari_kategori_alokasi_modal_id", kNota},
          {"ke_kategori_alokasi_modal_id", kOp},
          {"jumlah", 1},
          {"created_by", "u"}}}}},
      {"kas:transfer-keluar-non-tbs",
       {{"cmd", "transfer_internal"}, {"args", {{"tanggal", day_}, {"jumlah", 1}, {"company_bank_account_id", "B1"}}}}},
      {"kas:operasional",
       {{"cmd", "pengeluaran_operasional"},
        {"args", {{"tanggal", day_}, {"kategori", "ATK"}, {"jumlah", 1}, {"created_by", "u"}}}}},
      {"kas:edit-realisasi",
       {{"cmd", "tambah_realisasi"}, {"args", {{"tanggal", day_}, {"kategori_alokasi_modal_id", kPeron}}}}},
      {"kas:laporan-harian-pembukuan", {{"cmd", "tutup_buku"}, {"args", {{"tanggal", day_}}}}},
      {"kas:kategori-alokasi-modal", {{"cmd", "delete_kategori_alokasi_modal"}, {"kategoriId", kPeron}}},
  };
  for (const auto& [key, c] : rights) {
    SCOPED_TRACE(key);
    Json args = c;
    // The command's name is kept beside its arguments in the table and is removed from the copy,
    // so the dispatch receives just what a caller would send. The name is still read from the
    // untouched c.
    args.erase("cmd");
    EXPECT_EQ(refusal(c["cmd"], args),
              "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: " + key);
  }
  // The owner holds the rights checked above, so what is refused from here on comes from the later
  // steps.
  sign_in_as("owner");
  (void)transport_->take_requests();

  // Offline: the command's own checks first, then its refusal; nothing sent, nothing queued.
  go_offline();
  const char* kNoUpload =
      "invalid args `args` for command `ambil_modal`: Kolom bukti harus berupa alamat berkas yang sudah diunggah ke "
      "server";
  const std::tuple<const char*, Json, const char*> offline[] = {
      {"ambil_modal", {{"jumlah", 0}}, "Jumlah harus lebih besar dari 0"},
      {"ambil_modal", {{"bukti", "pending://7"}}, "Bukti transaksi wajib di-upload"},
      {"ambil_modal", {{"bukti", std::string(2049, 'a')}}, kNoUpload},
      {"ambil_modal", {{"bukti", " "}}, kNoUpload},
      {"ambil_modal",
       {{"bukti", "/uploads/b.jpg"}},
       "Ambil modal membutuhkan koneksi ke server. Coba lagi saat online."},
  };
  for (const auto& [cmd, change, text] : offline) {
    SCOPED_TRACE(text);
    Json args = draw;
    args.update(change);
    EXPECT_EQ(refusal(cmd, {{"args", args}}), text);
  }
  // Each command is tried twice offline: with amount 0 it must name the amount, and with the same
  // arguments and 1000 it must name the connection. Together they show that the amount is checked
  // before the network state.
  const std::tuple<const char*, Json, const char*, const char*> each[] = {
      {"alokasi_modal",
       {{"tanggal", day_}, {"kategori_alokasi_modal_id", kPeron}, {"jumlah", 0}, {"created_by", "u"}},
       "Jumlah alokasi harus lebih besar dari 0",
       "Alokasi modal hanya dapat dilakukan saat online. Silakan hubungkan ke internet terlebih dahulu."},
      {"transfer_kas",
       {{"tanggal", day_},
        {"dari_kategori_alokasi_modal_id", kNota},
        {"ke_kategori_alokasi_modal_id", kOp},
        {"jumlah", 0},
        {"created_by", "u"}},
       "Jumlah transfer harus lebih besar dari 0",
       "Transfer kas hanya dapat dilakukan saat online. Silakan hubungkan ke internet terlebih dahulu."},
      {"transfer_internal",
       {{"tanggal", day_}, {"jumlah", 0}, {"company_bank_account_id", "B1"}},
       "Jumlah harus lebih dari 0",
       "Transfer internal hanya dapat dilakukan saat online."},
      {"pengeluaran_operasional",
       {{"tanggal", day_}, {"kategori", "ATK"}, {"jumlah", 0}, {"bukti", "/uploads/u.jpg"}, {"created_by", "u"}},
       "Jumlah pengeluaran harus lebih besar dari 0",
       "Pengeluaran operasional hanya dapat dilakukan saat online. Silakan hubungkan ke internet terlebih dahulu."},
  };
  for (const auto& [cmd, args, amount_text, offline_text] : each) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(refusal(cmd, {{"args", args}}), amount_text);
    Json valid = args;
    valid["jumlah"] = 1000;
    EXPECT_EQ(refusal(cmd, {{"args", valid}}), offline_text);
  }
  // Neither uang_terpakai nor modal_nyata is given, yet the answer is the offline text, so their
  // absence is not what stops the command here.
  EXPECT_EQ(refusal("tambah_realisasi", {{"args", {{"tanggal", day_}, {"kategori_alokasi_modal_id", kPeron}}}}),
            "Realisasi hanya dapat dilakukan saat online.");
  EXPECT_EQ(refusal("update_realisasi", {{"id", "r1"}, {"args", Json::object()}}),
            "Update realisasi hanya dapat dilakukan saat online.");
  EXPECT_EQ(refusal("tutup_buku", {{"args", {{"tanggal", day_}}}}), "Tutup buku hanya dapat dilakukan saat online.");
  // The log was emptied after the owner signed in, so this covers all the offline attempts above
  // at once.
  EXPECT_EQ(writes_sent(), 0u);
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());
  EXPECT_TRUE(local("SELECT id FROM modal").empty());
}

// Server faults are armed with fail_next for one path just before the command that should meet
// them. The control call is asserted first, because with a fault that was not armed the command
// would meet a normal answer and the check would say nothing.
TEST_F(KasCommands, AFailedWriteIsToldInTheCommandsWordsAndNeverSentTwice) {
  // Holds the whole argument object with its "args" key, so it can be passed to refusal() as it
  // is.
  const Json draw{
      {"args", {{"tanggal", day_}, {"jumlah", 1000000}, {"bukti", "/uploads/b.jpg"}, {"created_by", "u1"}}}};
  // The server refuses what it cannot book.
  EXPECT_EQ(refusal("transfer_kas", {{"args",
                                      {{"tanggal", day_},
                                       {"dari_kategori_alokasi_modal_id", kPeron},
                                       {"ke_kategori_alokasi_modal_id", kOp},
                                       {"jumlah", 5000},
                                       {"created_by", "u"}}}}),
            "API POST failed: Saldo PERON tidak cukup: sisa Rp 0, dibutuhkan Rp 5.000");
  // A day in another form is refused before it is sent.
  EXPECT_EQ(
      refusal(
          "ambil_modal",
          {{"args", {{"tanggal", "31-01-2025"}, {"jumlah", 1000}, {"bukti", "/uploads/b.jpg"}, {"created_by", "u1"}}}}),
      "invalid args `args` for command `ambil_modal`: Kolom tanggal harus berupa tanggal yang benar (YYYY-MM-DD) "
      "antara 2000-01-01 dan 2100-12-31");
  // An answer without data: nothing cached.
  for (const auto& [path, cmd, args, text] : std::vector<std::tuple<std::string, std::string, Json, std::string>>{
           {"/kas/modal", "ambil_modal", draw, "API returned success but no data"},
           {"/kas/transfer-internal",
            "transfer_internal",
            {{"args", {{"tanggal", day_}, {"jumlah", 1}, {"company_bank_account_id", "B1"}}}},
            "API no data"},
           {"/kas/tutup-buku", "tutup_buku", {{"args", {{"tanggal", day_}}}}, "API no data"},
           {"/kas/tutup-buku/status", "get_tutup_buku_status", {{"tanggal", day_}}, "API response missing data"},
       }) {
    SCOPED_TRACE(cmd);
    // The answer has status 200 and says success but carries no data. The commands must treat that
    // as a failure, each in its own words: the four rows expect three different texts.
    ASSERT_FALSE(
        server_->control({{"action", "fail_next"}, {"path", path}, {"status", 200}, {"body", R"({"success":true})"}})
            .is_null());
    EXPECT_EQ(refusal(cmd, args), text);
  }
  EXPECT_TRUE(local("SELECT id FROM modal").empty());

  // A lost answer is an unknown outcome: the draw was booked once and is not sent again.
  const long before = server_->count("/kas/modal");
  // The request reaches the server, which books it and then drops the connection, so the client
  // cannot know the outcome.
  ASSERT_FALSE(server_->control({{"action", "fail_next"}, {"path", "/kas/modal"}, {"drop", true}}).is_null());
  EXPECT_EQ(refusal("ambil_modal", draw), Error::kUnanswered);
  // Compared with the count taken before, since the dataless answer above was already a request to
  // this path. A client that repeated the write would bring it to before + 2.
  EXPECT_EQ(server_->count("/kas/modal"), before + 1);
  // An ordinary read after the lost answer still works, and the day is still open for
  // transactions.
  auto total = ok("get_tutup_buku_blocking", {{"tanggal", day_}});
  EXPECT_EQ(total["canTransact"], true);

  // An ended session is the word alone.
  ASSERT_FALSE(server_->control({{"action", "expire_tokens"}}).is_null());
  // The write answers with exactly this word, while the read below wraps it in its own prefix,
  // which is why the read is checked by parts.
  EXPECT_EQ(refusal("ambil_modal", draw), "SESSION_EXPIRED");
  const std::string read = refusal("get_tutup_buku_blocking", {{"tanggal", day_}});
  EXPECT_THAT(read, HasSubstr("Failed to get tutup buku blocking status: "));
  EXPECT_THAT(read, HasSubstr("SESSION_EXPIRED"));
  sign_in_as("owner");
  // Covers the whole test: the refused, dataless, unanswered and expired draws have all left the
  // local table empty.
  EXPECT_EQ(local("SELECT id FROM modal").size(), 0u);
}

TEST_F(KasCommands, AClosedDayRefusesTheCapitalWrites) {
  // The same draw is made again after the closing. It succeeds here, so its later refusal can only
  // come from the closed day.
  ok("ambil_modal",
     {{"args", {{"tanggal", day_}, {"jumlah", 1000}, {"bukti", "/uploads/b.jpg"}, {"created_by", "u1"}}}});
  EXPECT_EQ(ok("get_tutup_buku_status", {{"tanggal", day_}})["sudahTutupBuku"], false);
  Json closed = ok("tutup_buku", {{"args", {{"tanggal", day_}}}});
  EXPECT_EQ(closed["message"], "Tutup buku berhasil");
  EXPECT_EQ(closed["data"]["sudahTutupBuku"], true);
  (void)transport_->take_requests();
  EXPECT_EQ(ok("get_tutup_buku_status", {{"tanggal", day_}})["sudahTutupBuku"], true);
  EXPECT_EQ(ok("get_tutup_buku_blocking", {{"tanggal", day_}})["canTransact"], false);
  // Each of the two reads asks the server once, in the order they were called, and neither answers
  // from something remembered.
  EXPECT_EQ(sent_lines(), (std::vector<std::string>{"GET /kas/tutup-buku/status?tanggal=" + day_,
                                                    "GET /kas/tutup-buku/check-blocking?tanggal=" + day_}));
  EXPECT_EQ(
      refusal("ambil_modal",
              {{"args", {{"tanggal", day_}, {"jumlah", 1000}, {"bukti", "/uploads/b.jpg"}, {"created_by", "u1"}}}}),
      "API POST failed: Buku tanggal " + day_ + " sudah ditutup");
  // Closing a closed day is refused with the same text as a draw on it, so a repeated closing is
  // not taken as a success.
  EXPECT_EQ(refusal("tutup_buku", {{"args", {{"tanggal", day_}}}}),
            "API POST failed: Buku tanggal " + day_ + " sudah ditutup");
  (void)transport_->take_requests();
  // A day that is not a date goes encoded, and the server refuses it.
  EXPECT_EQ(refusal("get_tutup_buku_status", {{"tanggal", "2025/01/31"}}),
            "Failed to get tutup buku status: tanggal harus berformat yyyy-MM-dd");
  // The slashes must go as %2F inside the query value; the date itself is not checked on this
  // side.
  EXPECT_EQ(sent_lines(), std::vector<std::string>{"GET /kas/tutup-buku/status?tanggal=2025%2F01%2F31"});
}

TEST_F(KasCommands, RetiredCommandsRefuseAndTouchNothing) {
  // Run twice to show that the refusal does not depend on an earlier call.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(refusal("initialize_default_kas"), "kas table removed - use kategori_alokasi_modal instead");
  EXPECT_EQ(refusal("save_kas", {{"data", {{"id", "K1"}, {"nama", "Kas"}}}}),
            "kas table removed - use kategori_alokasi_modal instead");
  // A null data counts as given and reaches the refusal about the table, whereas leaving the key
  // out, as below, is stopped by the reader.
  EXPECT_EQ(refusal("save_transaksi_kas", {{"data", nullptr}}),
            "transaksi_kas table removed - use transaksi_history instead");
  EXPECT_EQ(refusal("save_kas"),
            "invalid args `data` for command `save_kas`: command save_kas missing required key data");
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());
  EXPECT_TRUE(sent_lines().empty());
}

TEST_F(KasCommands, CategoryReadsSendTheirFiltersInOrder) {
  // Parameters go out as page, limit, search whatever order the caller wrote them in, and isActive
  // is not sent. A page of 2.5 or "2", a limit of -1 and an empty search are dropped, but an empty
  // sortBy is sent as it is. An id takes the place of all filters and moves into the path.
  const std::pair<Json, std::string> cases[] = {
      {{{"filters", {{"search", "kas utama"}, {"isActive", true}, {"page", 1}, {"limit", 10}}}},
       "GET /kas/kategori-alokasi-modal?page=1&limit=10&search=kas%20utama"},
      {{{"filters", {{"page", 2.5}, {"limit", -1}, {"search", ""}, {"sortBy", ""}}}},
       "GET /kas/kategori-alokasi-modal?sortBy="},
      {{{"filters", {{"page", "2"}, {"sortOrder", "desc"}}}}, "GET /kas/kategori-alokasi-modal?sortOrder=desc"},
      {{{"id", kPeron}, {"filters", {{"page", 1}}}}, std::string("GET /kas/kategori-alokasi-modal/") + kPeron},
      {Json::object(), "GET /kas/kategori-alokasi-modal"},
  };
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(line);
    auto a = call("get_kategori_alokasi_modal", args);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(sent_lines(), std::vector<std::string>{line});
  }
  auto one = ok("get_kategori_alokasi_modal", {{"id", kPeron}});
  // A read by id still answers a list, here with a single entry.
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]["nama"], "PERON");
  EXPECT_EQ(local("SELECT id FROM kategori_alokasi_modal").size(), 3u);  // the whole list is cached
  go_offline();
  EXPECT_EQ(ok("get_kategori_alokasi_modal", Json::object()).size(), 3u);
  // Offline an id that is not in the local copy is a refusal and not an empty list.
  EXPECT_EQ(refusal("get_kategori_alokasi_modal", {{"id", "k-none"}}),
            "Record not found: kategori_alokasi_modal with id=k-none");
}

TEST_F(KasCommands, CategoriesSaveAndDeleteOfflineReachTheServerOnce) {
  const Json made{{"id", "11111111-1111-4111-8111-111111111111"},
                  {"kode", "KAM-0042"},
                  {"nama", "BBM"},
                  {"keterangan", nullptr},
                  {"isActive", true}};
  Json saved = ok("save_kategori_alokasi_modal", {{"data", made}});
  EXPECT_EQ(saved["nama"], "BBM");
  // The caller chose the id, and the server does not know it yet, so the save tries a PUT on that
  // id first and then creates the record with a POST.
  EXPECT_EQ(sent_lines(), (std::vector<std::string>{"PUT /kas/kategori-alokasi-modal/" + made["id"].get<std::string>(),
                                                    "POST /kas/kategori-alokasi-modal"}));

  // A refusal and an ended session change nothing and queue nothing.
  sign_in_as("staff");
  EXPECT_EQ(refusal("delete_kategori_alokasi_modal", {{"kategoriId", kPeron}}),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: "
            "kas:kategori-alokasi-modal");
  sign_in_as("owner");
  // Brings the categories into the local copy before the tokens end, so that the check for kPeron
  // below looks at a row that is really there.
  ASSERT_TRUE(call("get_kategori_alokasi_modal", Json::object()).ok);
  ASSERT_FALSE(server_->control({{"action", "expire_tokens"}}).is_null());
  EXPECT_EQ(refusal("delete_kategori_alokasi_modal", {{"kategoriId", kPeron}}), "SESSION_EXPIRED");
  sign_in_as("owner");
  // A deleted category is recognised by deleted_at, so the live row must still have none after
  // both refusals.
  EXPECT_EQ(local("SELECT id FROM kategori_alokasi_modal WHERE id = ? AND deleted_at IS NULL", {kPeron}).size(), 1u);
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());
  // An unknown id is repeated in the message only up to 256 characters, followed by an ellipsis;
  // 257 is the shortest length that shows the cut.
  EXPECT_EQ(refusal("delete_kategori_alokasi_modal", {{"kategoriId", std::string(257, 'x')}}),
            "Record not found: kategori_alokasi_modal with id=" + std::string(256, 'x') + "…");

  // Offline: stored and queued; back online, pushed once.
  go_offline();
  Json offline = made;
  offline["id"] = "22222222-2222-4222-8222-222222222222";
  offline["nama"] = "SOLAR";
  ASSERT_TRUE(call("save_kategori_alokasi_modal", {{"data", offline}}).ok);
  EXPECT_EQ(ok("delete_kategori_alokasi_modal", {{"kategoriId", kPeron}}),
            (Json{{"success", true}, {"message", "Kategori Alokasi Modal deleted successfully (queued for sync)"}}));
  EXPECT_TRUE(local("SELECT id FROM kategori_alokasi_modal WHERE id = ? AND deleted_at IS NULL", {kPeron}).empty());
  // One entry for the saved SOLAR and one for the deleted PERON.
  EXPECT_EQ(local("SELECT id FROM sync_queue").size(), 2u);
  go_online();
  ASSERT_TRUE(call("trigger_sync").ok);
  // The second run must find nothing left to push; a repeated create or delete would show in the
  // list of names or as a failed run.
  ASSERT_TRUE(call("trigger_sync").ok);
  (void)transport_->take_requests();
  std::vector<std::string> names;
  for (const auto& k : ok("get_kategori_alokasi_modal", Json::object())) names.push_back(k["nama"]);
  // The order of the list is not part of what is tested, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  // Three seeded categories plus BBM and SOLAR, less the deleted PERON, make four.
  EXPECT_EQ(names, (std::vector<std::string>{"BBM", "KAS UTAMA", "OPERASIONAL", "SOLAR"}));

  // Online the message lacks the words about the queue, and the local row is marked as deleted at
  // once.
  EXPECT_EQ(ok("delete_kategori_alokasi_modal", {{"kategoriId", kOp}}),
            (Json{{"success", true}, {"message", "Kategori Alokasi Modal deleted successfully"}}));
  EXPECT_TRUE(local("SELECT id FROM kategori_alokasi_modal WHERE id = ? AND deleted_at IS NULL", {kOp}).empty());
}

}  // namespace
