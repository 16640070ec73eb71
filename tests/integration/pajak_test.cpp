// The tax commands against the stand-in over loopback with the local copy in a real SQLite
// file: the pulled faktur pajak list, one e-Faktur over two finished BA and the tax office's
// data copied into it, a PPN deposit moving its month's status, the operational tax report
// online and from the local fallback, the rights and the offline refusals.
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// The fixture puts the tax commands on top of a signed-in client and counts requests from a clean
// slate, so a test that expects no traffic isn't misled by what signing in or the first connection
// check sent.
class Pajak : public test::SignedInClient {
 protected:
  // A fatal assertion in the base SetUp only returns from that function, so the check stops this
  // one from going on with a client that was never built. The connection check runs before the
  // sent list is emptied, because the check itself may send requests.
  void SetUp() override {
    SignedInClient::SetUp();
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    (void)transport_->take_sent();
  }
  // Arguments reach the dispatcher as JSON text, so number and string types are checked just as
  // they were written in the test. With no args the command gets an empty object.
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // Setting the flag isn't enough: the check has to run again for the client to notice that the
  // transport is down. Callers that count requests must empty the sent list afterwards.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  // Returns what was sent since the last call and empties the list, which is why tests also call
  // it just to discard earlier traffic. Health and session probes are left out, so an empty result
  // means that no command request went out.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (auto& s : transport_->take_sent())
      if (!s.starts_with("GET /health") && !s.starts_with("GET /auth/me")) out.push_back(std::move(s));
    return out;
  }
  // ASSERT needs a void function and leaves only this helper, so a failed statement marks the test
  // as failed but the test body keeps running.
  void exec(const std::string& sql) { ASSERT_TRUE(db::db_execute_helper(svc_.store(), sql, {})) << sql; }
  // Builds a finished BA that no invoice has taken yet. The period starts on the first day of the
  // month of akhir: "2025-03-31" keeps "2025-03-" and becomes "2025-03-01". A dpp of 1,000,000
  // gives ppn 110,000, pph 2,500 and a total of 1,107,500.
  static Json finished_ba(const std::string& id, const char* akhir, double dpp) {
    // Rounding gives whole amounts, which a double holds exactly, so the tests can compare sums
    // with EXPECT_EQ.
    const double ppn = std::round(0.11 * dpp), pph = std::round(0.0025 * dpp);
    return {{"id", id},
            {"ptId", "PT1"},
            {"millId", "M1"},
            {"periodeAwal", std::string(akhir).substr(0, 8) + "01"},
            {"periodeAkhir", akhir},
            {"statusRekonsiliasi", "selesai"},
            {"invoiceId", nullptr},
            {"dpp", dpp},
            {"ppn", ppn},
            {"pph", pph},
            {"totalTagihan", dpp + ppn - pph}};
  }
  // Keeps the order of the list, so comparing the result checks sorting as well as membership.
  std::vector<std::string> ids(const Json& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.value("id", ""));
    return out;
  }
};

TEST_F(Pajak, ThePulledFakturPajaksAreListedWithTheirInvoiceCompanyAndMill) {
  exec("INSERT INTO perusahaan (id, nama) VALUES ('PT1', 'PT Sawit')");
  exec("INSERT INTO mills (id, kode, nama) VALUES ('M1', 'PKS-A', 'PKS Air')");
  // The company is tied to the BA and not to the invoice, so the list has to go from faktur to
  // invoice to BA to find it. B2 belongs to a company that has no row here.
  exec("INSERT INTO berita_acaras (id, pt_id) VALUES ('B1', 'PT1'), ('B2', 'PT2')");
  exec(
      "INSERT INTO invoices (id, berita_acara_id, mill_id, no_invoice, tanggal_invoice) VALUES "
      "('I1', 'B1', 'M1', 'INV-1', '2025-03-01'), ('I2', 'B2', 'M1', 'INV-2', '2025-03-02')");
  // F3 names an invoice that was never inserted and F4 has none, so both must survive the lookup
  // of related rows. The numbers run in a different order from the dates, which lets the sort
  // cases below tell the two apart.
  exec(
      "INSERT INTO faktur_pajaks (id, invoice_id, no_faktur_pajak, tanggal_faktur, status, created_at) VALUES "
      "('F1', 'I1', 'FP-002', '2025-03-01', 'draft', '2025-03-01T01:00:00Z'), "
      "('F2', 'I2', 'FP-001', '2025-03-02', 'sent', '2025-03-02T01:00:00Z'), "
      "('F3', 'I9', 'FP-003', '2025-03-03', 'draft', '2025-03-03T01:00:00Z'), "
      "('F4', NULL, 'FP-004', '2025-03-04', 'draft', '2025-03-04T01:00:00Z')");

  auto all = call("get_faktur_pajaks");
  ASSERT_TRUE(all.ok) << all.error;
  // Without filters the newest comes first. The faktur date and created_at rise together in these
  // rows, so this doesn't show which of them is the sort key.
  EXPECT_EQ(ids(all.value), (std::vector<std::string>{"F4", "F3", "F2", "F1"}));
  const Json& f1 = all.value[3];
  EXPECT_EQ(f1["invoice"], (Json{{"id", "I1"}, {"noInvoice", "INV-1"}, {"tanggalInvoice", "2025-03-01"}}));
  EXPECT_EQ(f1["mill"], (Json{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}}));
  EXPECT_EQ(f1["ptNama"], "PT Sawit");
  EXPECT_EQ(f1["tanggalFakturPajak"], "2025-03-01");
  // A faktur pajak whose invoice is not here, and one without any.
  EXPECT_EQ(all.value[1]["invoice"], (Json{{"id", "I9"}, {"noInvoice", ""}, {"tanggalInvoice", ""}}));
  // A missing invoice gives a null id but empty strings for the texts, while F3 above keeps the id
  // it points to.
  EXPECT_EQ(all.value[0]["invoice"]["id"], nullptr);
  EXPECT_EQ(all.value[0]["mill"], (Json{{"id", nullptr}, {"kode", ""}, {"nama", ""}}));
  EXPECT_EQ(all.value[0]["ptId"], nullptr);

  // Three rows are drafts but only F1 leads to PT1. A null filter counts as absent, page 2 with
  // limit 1 skips F4, page 0 is read as the first page, and a page without a limit is ignored.
  // Only lowercase "asc" sorts upwards: "ASC" falls back to descending, FP-004 down to FP-001.
  // Both ends of the date range are included.
  struct Case {
    Json filters;
    std::vector<std::string> ids;
  } cases[] = {
      {{{"status", "draft"}, {"ptId", "PT1"}}, {"F1"}},
      {{{"status", nullptr}}, {"F4", "F3", "F2", "F1"}},
      {{{"limit", 1}, {"page", 2}}, {"F3"}},
      {{{"limit", 1}, {"page", 0}}, {"F4"}},
      {{{"page", 3}}, {"F4", "F3", "F2", "F1"}},
      {{{"sortBy", "noFakturPajak"}, {"sortOrder", "asc"}}, {"F2", "F1", "F3", "F4"}},
      {{{"sortBy", "noFakturPajak"}, {"sortOrder", "ASC"}}, {"F4", "F3", "F1", "F2"}},
      {{{"tanggalFrom", "2025-03-02"}, {"tanggalTo", "2025-03-03"}}, {"F3", "F2"}},
  };
  for (const auto& c : cases) {
    auto r = call("get_faktur_pajaks", {{"filters", c.filters}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ids(r.value), c.ids) << c.filters.dump();
  }
  auto one = call("get_faktur_pajak_by_id", {{"id", "F1"}});
  ASSERT_TRUE(one.ok) << one.error;
  // The single record has a different shape from a list row: it carries no ptId.
  EXPECT_FALSE(one.value.contains("ptId"));
  EXPECT_EQ(one.value["noFakturPajak"], "FP-002");
  EXPECT_EQ(call("get_faktur_pajak_by_id", {{"id", "NONE"}}).error, "Faktur pajak not found");
  // The client is online here, yet both commands answer from the local copy without asking the
  // server.
  EXPECT_TRUE(sent().empty());
}

TEST_F(Pajak, OneEFakturCoversTwoFinishedBaAndTakesTheTaxOfficesData) {
  seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}, {"ptId", "PT1"}}}));
  seed("berita-acaras", Json::array({finished_ba("B1", "2025-03-31", 1'000'000),
                                     finished_ba("B2", "2025-04-30", 2'000'000), finished_ba("B0", "2025-04-30", 0)}));
  // A BA that bills nothing gets no e-Faktur, whatever total the screen sends for it.
  EXPECT_NE(call("create_efaktur_for_multiple_ba", {{"baIds", {"B0"}}, {"totalTagihan", 102'253'500}})
                .error.find("Total DPP harus > 0"),
            std::string::npos);
  // The e-Faktur bills what its BAs bill: a total sent beside them is not taken.
  auto made = call("create_efaktur_for_multiple_ba", {{"baIds", {"B1", "B2"}}, {"totalTagihan", 5}});
  ASSERT_TRUE(made.ok) << made.error;
  // The generated number carries the mill's kode after "FP-"; the first nine characters are the
  // fixed part checked here.
  EXPECT_EQ(made.value["noFakturPajak"].get<std::string>().substr(0, 9), "FP-PKS-A-");
  EXPECT_TRUE(logs_.contains("[CREATE_EFAKTUR_MULTI_BA] e-Faktur created for 2 BA(s)"));
  // B2 was taken by the e-Faktur just made, so a second one is refused. The rfind at position 0
  // below is a prefix test: the refusal arrives wrapped in the command's own prefix.
  auto again = call("create_efaktur_for_multiple_ba", {{"baIds", {"B2"}}, {"totalTagihan", 5}});
  EXPECT_NE(again.error.find("already has an invoice"), std::string::npos) << again.error;
  EXPECT_EQ(again.error.rfind("API buat e-Faktur gagal: ", 0), 0u) << again.error;
  // An empty selection gets a plain message without the API prefix.
  EXPECT_EQ(call("create_efaktur_for_multiple_ba", {{"baIds", Json::array()}}).error, "Pilih minimal satu BA.");
  // B1 is already invoiced as well, so looking for the field name shows that the text given for
  // dpp is what gets refused.
  EXPECT_NE(call("create_efaktur_for_multiple_ba", {{"baIds", {"B1"}}, {"dpp", "100"}}).error.find("dpp"),
            std::string::npos);

  // Two BAs under one e-Faktur make one row, not two.
  auto page = call("get_faktur_pajak_tagihan", {{"millId", "M1"}, {"limit", 10}, {"offset", 0}});
  ASSERT_TRUE(page.ok) << page.error;
  ASSERT_EQ(page.value["total"], 1);
  const Json row = page.value["data"][0];
  // 1,107,500 for B1 plus 2,215,000 for B2 gives 3,322,500, not the 5 that was sent with the
  // request.
  const double ba_total = 1'000'000 + 110'000 - 2'500 + 2'000'000 + 220'000 - 5'000;
  EXPECT_EQ(row["totalTagihanBa"].get<double>(), ba_total);
  // The row's period runs from the earliest start to the latest end of its BAs.
  EXPECT_EQ(row["periodeAwal"], "2025-03-01");
  EXPECT_EQ(row["periodeAkhir"], "2025-04-30");
  const std::string fp = row["id"];
  EXPECT_EQ(call("get_faktur_pajak_tagihan", {{"periodeAwal", "2025-05-01"}}).value["total"], 0);

  (void)sent();
  // Fields that aren't given must be left out of the body rather than sent as null, so an update
  // with only the id sends "{}". The requests are read with their bodies here because sent()
  // returns only the request lines.
  auto empty = call("update_faktur_pajak_efaktur", {{"fakturPajakId", fp}});
  ASSERT_TRUE(empty.ok) << empty.error;
  auto requests = transport_->take_requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().first, "PATCH /berita-acara/faktur-pajak/" + fp);
  EXPECT_EQ(requests.back().second, "{}");
  // The total is given as text and still counts as a number in the difference below. The path
  // holds a backslash, a space and an ampersand to show that it comes back unchanged.
  auto saved = call("update_faktur_pajak_efaktur", {{"fakturPajakId", fp},
                                                    {"noFakturPajakDjp", "010.000-25.00000001"},
                                                    {"eFakturTanggal", "2025-05-03"},
                                                    {"eFakturPath", "C:\\Pajak\\e faktur&1.pdf"},
                                                    {"totalTagihanEfaktur", "3322500"}});
  ASSERT_TRUE(saved.ok) << saved.error;
  auto detail = call("get_faktur_pajak_tagihan_detail", {{"id", fp}});
  ASSERT_TRUE(detail.ok) << detail.error;
  EXPECT_EQ(detail.value["tagihan"]["noFakturPajakDjp"], "010.000-25.00000001");
  EXPECT_EQ(detail.value["tagihan"]["eFakturPath"], "C:\\Pajak\\e faktur&1.pdf");
  // The difference is the BA total minus the e-Faktur total, here 3,322,500 - 3,322,500 = 0.
  EXPECT_EQ(detail.value["tagihan"]["selisih"].get<double>(), ba_total - 3'322'500);
  EXPECT_EQ(detail.value["beritaAcara"]["id"], "B1");
  EXPECT_EQ(call("update_faktur_pajak_efaktur", {{"fakturPajakId", "nope"}}).error,
            "API update e-Faktur gagal: Faktur pajak tidak ditemukan");

  sign_in_as("admin");  // neither reconciles nor keeps the tax invoices
  (void)sent();
  EXPECT_EQ(call("update_faktur_pajak_efaktur", {{"fakturPajakId", fp}}).error,
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: report:faktur-pajak");
  // B1 already has an invoice, but the missing permission is what gets reported, so rights are
  // checked first.
  EXPECT_EQ(call("create_efaktur_for_multiple_ba", {{"baIds", {"B1"}}}).error,
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: ba:reconcile");
  // Reads are tolerated, but no refused command may have sent a write.
  for (const auto& s : sent()) EXPECT_TRUE(s.starts_with("GET")) << s;
}

TEST_F(Pajak, ADepositMovesItsMonthsStatus) {
  seed("berita-acaras", Json::array({finished_ba("B1", "2025-03-31", 1'000'000)}));
  auto before = call("get_laporan_ppn_masa", {{"tahun", 2025}});
  ASSERT_TRUE(before.ok) << before.error;
  // The months are indexed from zero, so 2 is March, the month in which B1's period ends. Its PPN
  // falls due on the last day of April, and January, with no PPN, is "kosong".
  EXPECT_EQ(before.value["masa"][2]["status"], "belum_setor");
  EXPECT_EQ(before.value["masa"][2]["ppnKeluaran"].get<double>(), 110'000);
  EXPECT_EQ(before.value["masa"][2]["jatuhTempo"], "2025-04-30");
  EXPECT_EQ(before.value["masa"][0]["status"], "kosong");

  // The deposit counts for the month in masaPajak, not for April when it was paid. 100,000 against
  // 110,000 owed leaves the month short; the next 10,000 adds up to exactly 110,000 and settles
  // it.
  ASSERT_TRUE(call("create_pembayaran_pajak", {{"tanggalBayar", "2025-04-20"},
                                               {"masaPajak", "2025-03-01"},
                                               {"jumlahBayar", 100000},
                                               {"keterangan", nullptr}})
                  .ok);
  EXPECT_EQ(call("get_laporan_ppn_masa", {{"tahun", 2025}}).value["masa"][2]["status"], "kurang_setor");
  ASSERT_TRUE(call("create_pembayaran_pajak",
                   {{"tanggalBayar", "2025-04-21"}, {"masaPajak", "2025-03-01"}, {"jumlahBayar", 10000}})
                  .ok);
  auto after = call("get_laporan_ppn_masa", {{"tahun", 2025}});
  EXPECT_EQ(after.value["masa"][2]["status"], "lunas");
  EXPECT_EQ(after.value["ringkasan"]["totalPpnDisetor"].get<double>(), 110'000);
  EXPECT_EQ(
      call("create_pembayaran_pajak", {{"tanggalBayar", "2025-04-21"}, {"masaPajak", "2025-03-01"}, {"jumlahBayar", 0}})
          .error,
      "API catat setoran pajak gagal: jumlahBayar harus angka di atas 0");

  (void)sent();
  // A fractional year and a year given as text are both refused before any request goes out, as is
  // the deposit below that lacks its month and amount.
  for (const char* bad : {R"({"tahun":2025.5})", R"({"tahun":"2025"})"})
    EXPECT_FALSE(test::call(dispatcher_, "get_laporan_ppn_masa", bad).ok) << bad;
  EXPECT_FALSE(call("create_pembayaran_pajak", {{"tanggalBayar", "2025-04-21"}}).ok);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Pajak, OfflineEveryServerCommandSaysSoWithoutARequest) {
  go_offline();
  (void)transport_->take_sent();
  // The empty baIds would get its own message online; here the connection message wins, so the
  // connection is checked before the arguments.
  struct Case {
    const char* command;
    Json args;
    const char* error;
  } cases[] = {
      {"get_faktur_pajak_tagihan", Json::object(), "Daftar faktur pajak memerlukan koneksi internet."},
      {"get_faktur_pajak_tagihan_detail", {{"id", "F1"}}, "Detail faktur pajak memerlukan koneksi internet."},
      {"create_efaktur_for_multiple_ba",
       {{"baIds", Json::array()}},
       "Buat e-Faktur memerlukan koneksi internet. Pastikan Anda terhubung ke internet."},
      {"update_faktur_pajak_efaktur", {{"fakturPajakId", "F1"}}, "Update e-Faktur memerlukan koneksi internet."},
      {"create_pembayaran_pajak",
       {{"tanggalBayar", "2025-01-01"}, {"jumlahBayar", 1}},
       "Catat setoran pajak memerlukan koneksi internet."},
      {"get_laporan_ppn_masa", {{"tahun", 2025}}, "Laporan PPN memerlukan koneksi internet."},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args).error, c.error) << c.command;
  EXPECT_TRUE(sent().empty());
}

TEST_F(Pajak, TheOperationalReportSumsTheServersHistoryAndFallsBackToTheLocalCopy) {
  seed("kategori-transaksi", Json::array({{{"id", "K1"}, {"kode", "BIAYA-SEWA"}, {"nama", "Sewa"}}}));
  // H1 and H2 share a category and must be summed, H3 has no category and is grouped under a name
  // for its jenis, and H4 lies just outside May.
  seed("kas/transaksi-history",
       Json::array({{{"id", "H1"},
                     {"tanggal", "2025-05-03"},
                     {"jenis", "pengeluaran_operasional"},
                     {"jumlah", 50000},
                     {"kategoriTransaksiId", "K1"}},
                    {{"id", "H2"},
                     {"tanggal", "2025-05-04"},
                     {"jenis", "pengeluaran_operasional"},
                     {"jumlah", 20000},
                     {"kategoriTransaksiId", "K1"}},
                    {{"id", "H3"},
                     {"tanggal", "2025-05-05"},
                     {"jenis", "pembayaran_nota"},
                     {"jumlah", 90000},
                     {"referensiType", "nota"}},
                    {{"id", "H4"}, {"tanggal", "2025-06-01"}, {"jenis", "pembayaran_nota"}, {"jumlah", 1}}}));
  auto online = call("get_laporan_pajak_operasional", {{"args", {{"bulan", "2025-05"}, {"tahun", "2025"}}}});
  ASSERT_TRUE(online.ok) << online.error;
  EXPECT_EQ(online.value["periode"], (Json{{"bulan", "2025-05"}, {"tahun", "2025"}}));
  EXPECT_EQ(online.value["rekapPerKategori"],
            Json::parse(R"([{"kategoriId":"","kategori":"Pembayaran Nota","jumlahTransaksi":1,"total":90000.0},
                            {"kategoriId":"K1","kategori":"Sewa","jumlahTransaksi":2,"total":70000.0}])"));
  // Nota payments count in this total too: 90,000 + 70,000.
  EXPECT_EQ(online.value["totalPengeluaranOperasional"].get<double>(), 160000);
  auto requests = sent();
  // The index below subtracts from an unsigned size, which would wrap around with fewer than two
  // requests.
  ASSERT_GE(requests.size(), 2u);
  // The month is turned into its first and last day. This request is the one before last, since
  // another follows it.
  EXPECT_EQ(requests[requests.size() - 2],
            "GET /kas/transaksi-history?jenis=pengeluaran_operasional&tanggalFrom=2025-05-01&tanggalTo=2025-05-31");

  // Offline a dated report comes from the fallback statement, by the stored day's own month.
  exec(
      "INSERT INTO kategori_transaksis (id, kode, nama) VALUES ('K2', 'BIAYA-JASA', 'Jasa') "
      "ON CONFLICT(id) DO NOTHING");
  // L1 is half past midnight on 1 July at +07:00, which is still 30 June in UTC, so converting the
  // time would lose it from July. L2 belongs to June either way. The negative amount must come out
  // as 400.
  exec(
      "INSERT INTO transaksi_history (id, tanggal, jenis, jumlah, kategori_transaksi_id) VALUES "
      "('L1', '2025-07-01T00:30:00+07:00', 'pengeluaran_operasional', -400, 'K2'), "
      "('L2', '2025-06-30T23:00:00+07:00', 'pengeluaran_operasional', 1, 'K2')");
  go_offline();
  auto offline = call("get_laporan_pajak_operasional", {{"args", {{"bulan", "2025-07"}}}});
  ASSERT_TRUE(offline.ok) << offline.error;
  EXPECT_EQ(offline.value["rekapPerKategori"],
            Json::parse(R"([{"kategoriId":"K2","kategori":"Jasa","jumlahTransaksi":1,"total":400}])"));
  EXPECT_EQ(offline.value["totalPengeluaranOperasional"].get<double>(), 400);
  EXPECT_EQ(offline.value["periode"], (Json{{"bulan", "2025-07"}, {"tahun", nullptr}}));
  // A month without rows is a valid report with an empty list and a zero total, not an error.
  auto none = call("get_laporan_pajak_operasional", {{"args", {{"bulan", "2030-01"}}}});
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_EQ(none.value["rekapPerKategori"], Json::array());
  EXPECT_EQ(none.value["totalPengeluaranOperasional"].get<double>(), 0);
}

}  // namespace
