// The dashboard and the local reports, end to end: through the dispatch on a real SQLite file
// with the tables of the stand-in's manifest, the client offline unless the cash accounts are
// asked. One small fixture per report, cases as tables; soft-deleted rows count nowhere.
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <set>
#include <string>

using namespace cvv;
using json::Json;
using ::testing::HasSubstr;

namespace {

// Marks a row soft-deleted. The row helpers below bind it to deleted_at, and a null pointer there
// becomes NULL, which means the row counts.
constexpr const char* kDeleted = "2025-01-20T00:00:00Z";

// The process's local zone for one test, put back afterwards.
class LocalZone {
 public:
  // The old value is copied into a string before setenv runs, because the pointer getenv returns
  // may be dead once the variable changes. tzset then makes the C library read the new zone.
  explicit LocalZone(const char* tz) {
    if (const char* saved = std::getenv("TZ")) saved_ = saved;
    setenv("TZ", tz, 1);
    tzset();
  }
  // A TZ that was absent is unset, not set to an empty string: an empty TZ is a zone setting of
  // its own, not the machine's default. The second tzset is needed for the restored value to take
  // effect.
  ~LocalZone() {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // A copy would put the zone back twice, the first time while the test still relies on it.
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  // Empty when TZ was not set at all, which the destructor must tell apart from a TZ set to an
  // empty string.
  std::optional<std::string> saved_;
};

// Fixture for the tests that run on local rows. It signs in with the server reachable, then cuts
// the transport, so a test that needs the server must call go_online itself. The row helpers write
// straight into the store's tables and skip the commands that would normally create such rows.
class Laporan : public test::SignedInClient {
 protected:
  // A fatal assertion in the base SetUp only leaves the base function, so the check keeps
  // go_offline from using a half-built client.
  void SetUp() override {
    SignedInClient::SetUp();
    if (HasFatalFailure()) return;
    go_offline();
  }

  // Arguments go in as JSON text, the form the dispatcher takes, so argument reading is part of
  // what is tested.
  test::Answer run(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // The check is non-fatal: after a refusal the test goes on with whatever value the answer holds,
  // and the command's name and error are in the log.
  Json ok(const std::string& name, const Json& args = Json::object()) {
    auto a = run(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
  }
  // The counterpart of ok: the command must fail, and the error text is handed back for a closer
  // look.
  std::string refusal(const std::string& name, const Json& args = Json::object()) {
    auto a = run(name, args);
    EXPECT_FALSE(a.ok) << name << " answered " << a.value.dump();
    return a.error;
  }
  // The flag alone only makes requests fail. The check right after it lets the network service
  // take note of the change before the next command runs.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  void go_online() {
    transport_->down_ = false;
    (void)svc_.network().check_and_update();
  }
  // ASSERT_TRUE leaves this helper only, not the calling test. A bad statement is therefore
  // reported with its SQL, and the test still runs on.
  void exec(const std::string& sql, db::Params params = {}) {
    auto r = db::db_execute_helper(svc_.store(), sql, std::move(params));
    ASSERT_TRUE(r) << sql << ": " << r.error();
  }
  // Amounts, dates and ids are Json so that a case can store text or NULL where a number is
  // expected. The defaults give a reconciled delivery paid by the mill, which is what the profit
  // report counts.
  void reflas(const std::string& id, Json tanggal, Json mill, Json netto, Json harga, Json nilai, bool rekon = true,
              bool paid = true, const char* deleted = nullptr, Json supplier = "s1", Json nota = nullptr) {
    // The status is a literal, so twelve values bind to thirteen columns; the value list must keep
    // the column order. The fixed 'pending' also means that a status filter such as 'draft'
    // matches no row made here.
    exec(
        "INSERT INTO reflas (id, no_reflas, tanggal_reflas, mill_id, supplier_id, netto, harga_kontrak_mill, "
        "nilai_reflas, is_rekonsiliasi, paid_by_mill, status, nota_id, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, 'pending', ?, ?)",
        {id, "R-" + id, tanggal, mill, supplier, netto, harga, nilai, rekon ? 1 : 0, paid ? 1 : 0, nota,
         deleted ? Json(deleted) : Json()});
  }
  // The reports take what a nota owes as nilai minus potongan, and what is left as that minus
  // terbayar. With 1800000, 100000 and 1800000 the nota owes 1700000 and has -100000 left.
  void nota(const std::string& id, Json tanggal, Json status, Json nilai = 0, Json potongan = 0, Json terbayar = 0,
            const char* deleted = nullptr, Json supplier = "s1") {
    exec(
        "INSERT INTO notas (id, no_nota, tanggal_nota, supplier_id, status, total_nilai_reflas, total_potongan, "
        "total_terbayar, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, "N-" + id, tanggal, supplier, status, nilai, potongan, terbayar, deleted ? Json(deleted) : Json()});
  }
  // sisa is passed separately and not worked out from the other two, so a case can store NULL or a
  // figure that does not fit nilai_awal.
  void kredit(const std::string& id, Json supplier, Json status, Json nilai_awal, Json terpotong, Json sisa,
              const char* deleted = nullptr) {
    exec(
        "INSERT INTO kredits (id, supplier_id, tanggal_kredit, jenis_kredit, nilai_awal, total_terpotong, sisa, "
        "status, deleted_at) VALUES (?, ?, '2025-01-02', 'pinjaman', ?, ?, ?, ?, ?)",
        {id, supplier, nilai_awal, terpotong, sisa, status, deleted ? Json(deleted) : Json()});
  }
  // The only known mills and suppliers. Tests use ids outside this set, such as m-gone or s-gone,
  // to see what a report does when the lookup finds no master row.
  void masters() {
    exec("INSERT INTO mills (id, kode, nama) VALUES ('m1', 'PKS-A', 'Mill A'), ('m2', 'PKS-B', 'Mill B')");
    exec("INSERT INTO suppliers (id, nama) VALUES ('s1', 'Pak Budi'), ('s2', 'Bu Sri')");
  }
};

// ---- the dashboard ----

TEST_F(Laporan, TheDashboardOfAnEmptyStoreAndOfAStoreWithoutItsTablesIsZero) {
  // Offline the cash accounts, which only the server holds, are told as unread, never as 0.
  const Json zero{{"stats",
                   {{"reflasHariIni", {{"jumlah", 0}, {"totalNilai", 0.0}}},
                    {"notaPending", {{"jumlahApproval", 0}, {"jumlahBayar", 0}}},
                    {"saldoKasCVVarlo", nullptr},
                    {"kreditAktif", {{"total", 0.0}, {"jumlahSupplier", 0}}}}},
                  {"ringkasanKas",
                   {{"error", "Kas data requires online connection. Please check your internet connection."},
                    {"kind", "transport"}}},
                  {"transaksiMingguan", Json::array()},
                  {"alerts", Json::array()}};
  // The first call has all tables present but empty; it sets the answer the loop below must keep
  // giving.
  EXPECT_EQ(ok("get_dashboard"), zero);
  // The drops add up: the second pass lacks kredits and reflas, and the third lacks all three. A
  // missing table must read like an empty one here, while the other reports fail on it.
  for (const char* table : {"kredits", "reflas", "notas"}) {
    exec(fmt::format("DROP TABLE {}", table));
    EXPECT_EQ(ok("get_dashboard"), zero) << "without " << table;
  }
}

TEST_F(Laporan, TheDashboardCountsTheLocalDayAndTheLastEightDays) {
  // The pointer is kept only to know whether TZ was set. Its text is copied before setenv, since
  // the pointer may not outlive the change.
  const char* saved = std::getenv("TZ");
  const std::string old_tz = saved ? saved : "";
  setenv("TZ", "Asia/Jakarta", 1);
  tzset();
  // 06:00 on 15 January in Jakarta: the UTC date is still the 14th.
  ManualClock fixed(*time::parse_rfc3339("2025-01-14T23:00:00Z"));
  // The clock is a local object that the program now points to, so it has to be detached again
  // before this test returns.
  set_clock(&fixed);

  // Today's rows are a, b and c. The instant of b, 01:00 UTC, is 08:00 on the 15th in Jakarta, and
  // d is deleted. The total is 1500000 + 2500.5 + 0 = 1502500.5 over three deliveries.
  reflas("a", "2025-01-15", "m1", 1000, 2000, 1500000);
  reflas("b", "2025-01-15T01:00:00Z", "m1", 1000, 2000, 2500.5);
  reflas("c", "2025-01-15", "m1", 1000, 2000, "tunai");  // counted, adds no value
  reflas("d", "2025-01-15", "m1", 1000, 2000, 999, true, true, kDeleted);
  reflas("e", "2025-01-14", "m1", 1000, 2000, 7);
  // The window is today and the seven days before it: 15 - 7 = 8, so the 8th is its first day and
  // the 7th is out.
  reflas("f", "2025-01-08", "m1", 1000, 2000, 7);
  reflas("g", "2025-01-07", "m1", 1000, 2000, 7);  // before the window
  // A stamp without a zone is not shifted. In the weekly list it keeps an entry under its full
  // stored text, whereas b, which has a zone, is folded into the plain date 2025-01-15.
  reflas("h", "2025-01-14 08:00:00", "m1", 1000, 2000, 7);
  // Pending notas have no date limit, so n4 from December counts. n1 and n2 wait for approval, n4
  // and n5 for payment. Status is matched by exact case: "Draft" in n3 is in neither count, yet n3
  // still appears in the weekly list.
  nota("n1", "2025-01-15", "draft");
  nota("n2", "2025-01-10", "validasi_2");
  nota("n3", "2025-01-10", "Draft");
  nota("n4", "2024-12-01", "siap_bayar");
  nota("n5", "2025-01-15", "sebagian");
  nota("n6", "2025-01-15", "lunas");
  nota("n7", "2025-01-15", "draft", 0, 0, 0, kDeleted);
  // A NULL sisa falls back to nilai_awal, but a stored 0 stays 0. So k1 gives 500000, k2 gives 0,
  // k3 gives 250 and k6 gives 1, which makes 500251. k6 has no supplier, so it adds money but
  // leaves the supplier count at two, s1 and s2.
  kredit("k1", "s1", "aktif", 500000, 0, nullptr);
  kredit("k2", "s1", "aktif", 400000, 0, 0);
  kredit("k3", "s2", "aktif", 100, 0, 250);
  kredit("k4", "s3", "lunas", 100, 100, 0);
  kredit("k5", "s4", "aktif", 100, 0, 100, kDeleted);
  kredit("k6", nullptr, "aktif", 1, 0, 1);

  Json d = ok("get_dashboard");
  EXPECT_EQ(d["stats"]["reflasHariIni"], (Json{{"jumlah", 3}, {"totalNilai", 1502500.5}}));
  EXPECT_EQ(d["stats"]["notaPending"], (Json{{"jumlahApproval", 2}, {"jumlahBayar", 2}}));
  EXPECT_EQ(d["stats"]["kreditAktif"], (Json{{"total", 500251.0}, {"jumlahSupplier", 2}}));
  auto day = [](const char* t, int r, int n) {
    return Json{{"tanggal", t}, {"reflas", r}, {"nota", n}, {"pembayaran", 0}};
  };
  // Entries come in text order of their key, so the plain 2025-01-14 stands before the same date
  // with a time. The 10th holds two notas because n3 counts here whatever its status.
  EXPECT_EQ(d["transaksiMingguan"],
            (Json::array({day("2025-01-08", 1, 0), day("2025-01-10", 0, 2), day("2025-01-14", 1, 0),
                          day("2025-01-14 08:00:00", 1, 0), day("2025-01-15", 3, 3)})));

  // Detach the clock before it goes out of scope, then put the zone back, unsetting TZ if it had
  // no value before.
  set_clock(nullptr);
  if (saved) setenv("TZ", old_tz.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(Laporan, ADashboardStampWithAZoneCountsOnItsLocalDay) {
  // Rows b and c share one UTC date but fall on different days in this zone, so a count by UTC
  // date would give a different result.
  const LocalZone kiritimati("Pacific/Kiritimati");  // UTC+14
  // 02:00 on 18 December there: the UTC date is still the 17th.
  ManualClock fixed(*time::parse_rfc3339("2026-12-17T12:00:00Z"));
  set_clock(&fixed);
  reflas("a", "2026-12-18T01:00:00+14:00", "m1", 1000, 2000, 100);
  reflas("b", "2026-12-17T11:30:00Z", "m1", 1000, 2000, 20);  // 01:30 on the 18th there
  reflas("c", "2026-12-17T09:00:00Z", "m1", 1000, 2000, 3);   // 23:00 on the 17th there
  reflas("d", "2026-12-18", "m1", 1000, 2000, 4000);          // a date is as written
  nota("n1", "2026-12-11T00:30:00+14:00", "draft");           // the window's first day there
  nota("n2", "2026-12-10T09:00:00Z", "draft");                // 23:00 on the 10th: before it

  Json d = ok("get_dashboard");
  // The amounts differ in magnitude so the sum shows which rows were taken: 100 + 20 + 4000 =
  // 4120, and a wrongly counted c would show as 4123.
  EXPECT_EQ(d["stats"]["reflasHariIni"], (Json{{"jumlah", 3}, {"totalNilai", 4120.0}}));
  auto day = [](const char* t, int r, int n) {
    return Json{{"tanggal", t}, {"reflas", r}, {"nota", n}, {"pembayaran", 0}};
  };
  EXPECT_EQ(d["transaksiMingguan"],
            (Json::array({day("2026-12-11", 0, 1), day("2026-12-17", 1, 0), day("2026-12-18", 3, 0)})));
  // The clock object dies with this test, so the program must stop pointing to it first.
  set_clock(nullptr);
}

// The cases fix four rules. The match ignores letter case and the first hit wins, so 100 and not
// 900. kode stands in only when the nama key is absent; a nama of null blocks it, so account a is
// passed over and the answer is 7. Text in sisa counts 0, hence 5 + 7 + 0 = 12. With no matching
// account the balance is 0, not null.
TEST_F(Laporan, TheMainCashAccountIsTheFirstWhoseNameSaysVarlo) {
  struct Case {
    const char* accounts;
    double saldo;
    Json kategori;
    double total;
  } cases[] = {
      {R"([{"id":"a","nama":"Kas Kecil Varlo","sisa":100},{"id":"b","nama":"KAS VARLO","sisa":900}])", 100,
       Json::array({{{"kasId", "a"}, {"kasNama", "Kas Kecil Varlo"}, {"saldoAkhir", 100.0}},
                    {{"kasId", "b"}, {"kasNama", "KAS VARLO"}, {"saldoAkhir", 900.0}}}),
       1000},
      {R"([{"id":"a","nama":null,"kode":"KAS VARLO","sisa":5},{"kode":"KAS-VARLO","sisa":7},{"id":"c","sisa":"9"}])", 7,
       Json::array({{{"kasId", "a"}, {"kasNama", nullptr}, {"saldoAkhir", 5.0}},
                    {{"kasId", nullptr}, {"kasNama", "KAS-VARLO"}, {"saldoAkhir", 7.0}},
                    {{"kasId", "c"}, {"kasNama", nullptr}, {"saldoAkhir", 0.0}}}),
       12},
      {R"([{"id":"a","nama":"kas utama","sisa":5}])", 0,
       Json::array({{{"kasId", "a"}, {"kasNama", "kas utama"}, {"saldoAkhir", 5.0}}}), 5},
  };
  // The accounts come from the server, so this test undoes the fixture's offline state.
  go_online();
  for (const auto& c : cases) {
    // fail_next is used here with status 200 to plant a successful reply for the next /kas
    // request. The doubled braces are literal ones for fmt, and the single pair takes the account
    // list.
    server_->control({{"action", "fail_next"},
                      {"path", "/kas"},
                      {"status", 200},
                      {"body", fmt::format(R"({{"success":true,"data":{}}})", c.accounts)}});
    Json d = ok("get_dashboard");
    EXPECT_EQ(d["stats"]["saldoKasCVVarlo"], c.saldo) << c.accounts;
    EXPECT_EQ(d["ringkasanKas"], (Json{{"kategori", c.kategori}, {"total", c.total}})) << c.accounts;
  }
  // A failing server is no account of 0 either; an ended session still fails the whole.
  server_->control({{"action", "fail_next"}, {"path", "/kas"}, {"status", 500}});
  // After the planted 500 the command still succeeds. Only the cash parts carry the failure: an
  // error kind in the summary and null for the balance.
  Json d = ok("get_dashboard");
  EXPECT_EQ(d["ringkasanKas"]["kind"], "transport");
  EXPECT_TRUE(d["stats"]["saldoKasCVVarlo"].is_null());
  // An ended session is treated differently from a server error: the whole command is refused, not
  // just its cash parts.
  server_->control({{"action", "expire_tokens"}});
  EXPECT_FALSE(run("get_dashboard").ok);
}

TEST_F(Laporan, EveryReportNeedsASignedInUserAndTheProfitReportItsRight) {
  for (const char* cmd : {"get_dashboard", "get_laporan_reflas_nota", "get_laporan_laba", "get_laporan_kredit",
                          "get_laporan_pembayaran_mill"})
    EXPECT_TRUE(run(cmd).ok) << cmd;
  // Called on its own because its date is required, while the reports in the loop run without
  // arguments.
  EXPECT_TRUE(run("get_laporan_harian", {{"args", {{"tanggal", "2025-01-15"}}}}).ok);

  // Signing in needs the server, so the client goes online for it and back offline for the checks.
  go_online();
  sign_in_as("staff");
  go_offline();
  // The staff role lacks the profit right, yet the credit report must still answer, so the refusal
  // belongs to that one report and not to reports as a whole.
  EXPECT_THAT(refusal("get_laporan_laba"), HasSubstr("report:profit"));
  EXPECT_TRUE(run("get_laporan_kredit").ok);

  // Removing this setting is enough to sign the user out locally. The same commands must then be
  // refused before anything else about them matters.
  exec("DELETE FROM settings WHERE key = 'current_user_id'");
  for (const char* cmd : {"get_dashboard", "get_laporan_reflas_nota", "get_laporan_laba", "get_laporan_kredit",
                          "get_laporan_pembayaran_mill"})
    EXPECT_EQ(refusal(cmd), "User not logged in") << cmd;
  EXPECT_EQ(refusal("get_laporan_harian", {{"args", {{"tanggal", "2025-01-15"}}}}), "User not logged in");
}

TEST_F(Laporan, ArgumentsAreTheStrictReadersRecords) {
  struct Case {
    const char* cmd;
    Json args;
    const char* says;
  } cases[] = {
      {"get_laporan_laba", "2025", "expected struct GetLaporanLabaArgs"},
      {"get_laporan_laba", {{"tanggalFrom", 5}}, "expected a string"},
      {"get_laporan_kredit", Json::array(), "expected struct GetLaporanKreditArgs"},
      {"get_laporan_reflas_nota", 1, "expected struct GetLaporanReflasNotaArgs"},
      {"get_laporan_pembayaran_mill", {{"status", true}}, "expected a string"},
      {"get_laporan_harian", Json::object(), "missing field `tanggal`"},
      {"get_laporan_harian", "2025-01-15", "expected struct GetLaporanHarianArgs"},
  };
  // Each value is placed under the args key as a caller would send it. The message must name both
  // the problem and that key.
  for (const auto& c : cases) {
    const std::string text = refusal(c.cmd, {{"args", c.args}});
    EXPECT_THAT(text, HasSubstr(c.says)) << c.cmd << " " << c.args.dump();
    EXPECT_THAT(text, HasSubstr("args")) << c.cmd;
  }
  // This call passes raw text because a Json object cannot hold the same key twice.
  auto twice = test::call(dispatcher_, "get_laporan_kredit", R"({"args": {"status": "aktif", "status": "lunas"}})");
  EXPECT_THAT(twice.error, HasSubstr("duplicate field `status`"));
  // A null args means no filter, and an unknown field is ignored. The daily report is stricter:
  // leaving args out altogether is an error.
  EXPECT_TRUE(run("get_laporan_laba", {{"args", nullptr}}).ok);
  EXPECT_TRUE(run("get_laporan_kredit", {{"args", {{"other", 1}}}}).ok);
  EXPECT_THAT(refusal("get_laporan_harian"), HasSubstr("missing required key args"));
}

// ---- the profit report ----

TEST_F(Laporan, ProfitPerMillAndPerContractPrice) {
  // Two deliveries of m1 count, a and b. Contract value is 1000 × 2000 + 500 × 2100 = 3050000 and
  // the stored nilai is 1800000 + 950000 = 2750000. The profit is the difference, 300000, or 200
  // per kg over 1500 kg.
  masters();
  reflas("a", "2025-01-05", "m1", 1000, 2000, 1800000);
  reflas("b", "2025-01-06T10:00:00Z", "m1", 500, 2100, 950000);
  // x, y and z copy b's figures but each fails one condition. If any slipped in, the 1500 kg
  // expected for m1 would become 2000.
  reflas("x", "2025-01-06", "m1", 500, 2100, 950000, true, false);           // not paid by the mill
  reflas("y", "2025-01-06", "m1", 500, 2100, 950000, false, true);           // not reconciled
  reflas("z", "2025-01-06", "m1", 500, 2100, 950000, true, true, kDeleted);  // deleted
  reflas("u", "2025-01-07", "m-gone", 100, 3000, 200000);                    // mill not in the master
  reflas("t", "2025-01-07", "m2", 100, "dua ribu", 100000);                  // a price stored as text
  reflas("t2", "2025-01-07", "m2", 100, 1500, 100000);
  reflas("n", "2025-01-08", nullptr, 10, nullptr, 1000);  // no mill, no price

  Json r = ok("get_laporan_laba");
  // The four groups are the delivery without a mill, the unknown mill, PKS-A and PKS-B, in that
  // order. Groups are formed by the stored mill id, so a delivery whose mill is unknown is kept
  // with a null code and name.
  ASSERT_EQ(r["perMill"].size(), 4u) << r.dump();
  const Json& none = r["perMill"][0];
  EXPECT_EQ(none["millId"], nullptr);
  EXPECT_EQ(none["millKode"], nullptr);
  // With no price the contract value is 0, so the full 1000 paid is a loss: -1000, or -100 per kg
  // over 10 kg.
  EXPECT_EQ(none["totalLaba"], -1000.0);
  EXPECT_EQ(none["breakdown"], (Json::array({{{"hargaKontrak", 0.0},
                                              {"totalNetto", 10.0},
                                              {"totalNilaiReflas", 1000.0},
                                              {"marginPerKg", -100.0},
                                              {"totalLaba", -1000.0},
                                              {"jumlahReflas", 1}}})));
  const Json& a = r["perMill"][1];
  EXPECT_EQ(a["millId"], "m-gone");
  EXPECT_EQ(a["millNama"], nullptr);
  // 100 kg at 3000 is 300000; less the stored 200000 this leaves 100000.
  EXPECT_EQ(a["totalLaba"], 100000.0);
  ASSERT_EQ(a["breakdown"].size(), 1u);
  EXPECT_EQ(a["breakdown"][0]["totalLaba"], 100000.0);
  const Json& m1 = r["perMill"][2];
  EXPECT_EQ(m1["millKode"], "PKS-A");
  EXPECT_EQ(m1["totalNetto"], 1500.0);
  EXPECT_DOUBLE_EQ(m1["hargaKontrak"].get<double>(), 3050000.0 / 1500);
  EXPECT_DOUBLE_EQ(m1["marginPerKg"].get<double>(), 200);
  EXPECT_DOUBLE_EQ(m1["totalLaba"].get<double>(), 300000);
  ASSERT_EQ(m1["breakdown"].size(), 2u);
  // Price groups run from the highest price down. The 2100 group earns 1050000 - 950000 = 100000
  // and the 2000 group 2000000 - 1800000 = 200000, which together make the mill's 300000.
  EXPECT_EQ(m1["breakdown"][0]["hargaKontrak"], 2100.0);
  EXPECT_DOUBLE_EQ(m1["breakdown"][0]["totalLaba"].get<double>(), 100000);
  EXPECT_EQ(m1["breakdown"][1]["hargaKontrak"], 2000.0);
  EXPECT_DOUBLE_EQ(m1["breakdown"][1]["totalLaba"].get<double>(), 200000);
  const Json& m2 = r["perMill"][3];
  // The text price counts 0 in the mill's contract value and forms a group of its own that reads 0.
  EXPECT_DOUBLE_EQ(m2["hargaKontrak"].get<double>(), 750);
  // The text price comes before 1500 although it reads 0: SQLite ranks text above numbers, so a
  // descending order puts it first.
  ASSERT_EQ(m2["breakdown"].size(), 2u);
  EXPECT_EQ(m2["breakdown"][0]["hargaKontrak"], 0.0);
  EXPECT_EQ(m2["breakdown"][1]["hargaKontrak"], 1500.0);
  // The grand total must be the sum of the mills shown: -1000 + 100000 + 300000 - 50000 = 349000.
  double sum = 0;
  for (const auto& m : r["perMill"]) sum += m["totalLaba"].get<double>();
  EXPECT_DOUBLE_EQ(r["grandTotalLaba"].get<double>(), sum);
  EXPECT_EQ(r["periode"], (Json{{"dari", ""}, {"sampai", ""}}));

  struct Case {
    Json args;
    std::size_t mills;
  } cases[] = {
      {{{"tanggalTo", ""}}, 0},
      {{{"tanggalFrom", ""}}, 4},
      {{{"millId", ""}}, 0},
      {{{"millId", "m1"}}, 1},
      {{{"tanggalFrom", "2025-01-06"}, {"tanggalTo", "2025-01-06"}}, 1},
      {{{"tanggalTo", "2025-01-05"}}, 1},
  };
  // An empty string is a real filter value, not a missing one. No date is at or before "", so an
  // empty end date finds nothing, while an empty start date lets all four groups through. The
  // single-day case finds b even though its stored value has a time, so the end day is included
  // whole.
  for (const auto& c : cases) {
    Json f = ok("get_laporan_laba", {{"args", c.args}});
    EXPECT_EQ(f["perMill"].size(), c.mills) << c.args.dump();
    // The period echoes the filter, with "" for a date that was not given; the mill payment report
    // uses null for that.
    EXPECT_EQ(f["periode"]["sampai"], c.args.value("tanggalTo", "")) << c.args.dump();
  }
}

// ---- the daily report ----

TEST_F(Laporan, TheDailyReportOfOneDate) {
  // In UTC the hours shown are those written in the stamps, which keeps the expected times
  // readable.
  const LocalZone utc("UTC");
  masters();
  exec("INSERT INTO users (id, nama) VALUES ('u1', 'Admin Satu')");
  exec("INSERT INTO bank_accounts (id, nama_bank) VALUES ('b1', 'BRI')");
  // md2 points to an unknown user and to no bank, so both names must come back null while the row
  // stays listed. md3 is deleted and must not appear.
  exec(
      "INSERT INTO modal (id, tanggal, jumlah, bank_account_id, created_by, created_at, deleted_at) VALUES "
      "('md1', '2025-01-14', 5000000, 'b1', 'u1', '2025-01-14T02:05:00Z', NULL), "
      "('md2', '2025-01-14', 100, NULL, 'u-gone', '2025-01-14T03:00:00Z', NULL), "
      "('md3', '2025-01-14', 100, NULL, NULL, '2025-01-14T04:00:00Z', '2025-01-15')");
  exec("INSERT INTO kategori_alokasi_modal (id, nama) VALUES ('k1', 'KAS NOTA'), ('k2', 'PERON'), ('k3', 'LAMA')");
  // The deleted category k3 must not show up among the closing balances, so only k1 and k2 are
  // expected there.
  exec("UPDATE kategori_alokasi_modal SET deleted_at = '2025-01-01' WHERE id = 'k3'");
  exec("INSERT INTO kategori_transaksis (id, nama) VALUES ('kt1', 'Gaji')");
  // A closing balance adds the sisa of the 'alokasi' rows up to the asked date. For the 14th, k1
  // has 300 from h1 and k2 has 50 from h3; h4 is a day later. The -5 on the spending row h5 does
  // not lower k1, and h2 has no category, so its 200 is in neither balance.
  exec(
      "INSERT INTO transaksi_history (id, tanggal, jenis, jumlah, sisa, kategori_alokasi_modal_id, "
      "kategori_transaksi_id, created_at, deleted_at) VALUES "
      "('h1', '2025-01-14', 'alokasi', 'sejuta', 300, 'k1', NULL, '2025-01-14T01:00:00Z', NULL), "
      "('h2', '2025-01-14', 'alokasi', 2000, 200, NULL, NULL, '2025-01-14T01:30:00Z', NULL), "
      "('h3', '2025-01-13', 'alokasi', 2000, 50, 'k2', NULL, '2025-01-13T01:00:00Z', NULL), "
      "('h4', '2025-01-15', 'alokasi', 2000, 70, 'k2', NULL, '2025-01-15T01:00:00Z', NULL), "
      "('h5', '2025-01-14', 'pengeluaran_operasional', -1500, -5, 'k1', 'kt1', '2025-01-14T05:00:00Z', NULL), "
      "('h6', '2025-01-14', 'pengeluaran_operasional', 700, NULL, 'k2', 'kt-gone', '2025-01-14T06:00:00Z', NULL), "
      "('h7', '2025-01-14', 'pengeluaran_operasional', 900, 900, 'k1', NULL, '2025-01-14T07:00:00Z', '2025-01-14')");
  nota("n1", "2025-01-10", "sebagian");
  // p1 and p2 fall on the day, p3 is deleted and p4 is half an hour into the next day, so the
  // expected sum is 1000 + 500.
  exec(
      "INSERT INTO pembayarans (id, nota_id, tanggal_bayar, jumlah_bayar, deleted_at) VALUES "
      "('p1', 'n1', '2025-01-14T23:30:00Z', 1000, NULL), ('p2', 'n1', '2025-01-14T08:00:00Z', 500, NULL), "
      "('p3', 'n1', '2025-01-14T09:00:00Z', 9999, '2025-01-14'), ('p4', 'n1', '2025-01-15T00:30:00Z', 1, NULL)");

  Json r = ok("get_laporan_harian", {{"args", {{"tanggal", "2025-01-14"}}}});
  EXPECT_EQ(
      r["modalMasuk"],
      (Json::array({{{"id", "md1"}, {"waktu", "02:05"}, {"jumlah", 5000000}, {"bank", "BRI"}, {"admin", "Admin Satu"}},
                    {{"id", "md2"}, {"waktu", "03:00"}, {"jumlah", 100}, {"bank", nullptr}, {"admin", nullptr}}})));
  ASSERT_EQ(r["alokasiModal"].size(), 2u);
  // The row's own amount is passed on as stored, even as text, while the amount in the nested list
  // is turned into a number and reads 0.
  EXPECT_EQ(r["alokasiModal"][0]["totalAlokasi"], "sejuta");
  EXPECT_EQ(r["alokasiModal"][0]["alokasi"],
            (Json::array({{{"kasId", "k1"}, {"kasNama", "KAS NOTA"}, {"jumlah", 0.0}}})));
  // The category is given only inside the nested list, not on the row itself.
  EXPECT_FALSE(r["alokasiModal"][0].contains("kasId"));
  EXPECT_EQ(r["alokasiModal"][1]["alokasi"],
            (Json::array({{{"kasId", nullptr}, {"kasNama", nullptr}, {"jumlah", 2000.0}}})));
  const Json& bayar = r["pembayaranReflas"];
  // This counts notas, not payments: both payments belong to n1, so one nota with two details.
  EXPECT_EQ(bayar["jumlahNota"], 1);
  EXPECT_EQ(bayar["totalNominal"], 1500);
  ASSERT_EQ(bayar["detail"].size(), 2u);
  // Times are compared as a set, so this check does not depend on the order of the details.
  std::set<std::string> times;
  for (const auto& p : bayar["detail"]) times.insert(p["waktu"].get<std::string>());
  EXPECT_EQ(times, (std::set<std::string>{"23:30", "08:00"}));
  EXPECT_EQ(bayar["detail"][0]["noNota"], "N-n1");
  // Spending counts by its size whatever the sign: 1500 from the stored -1500 plus 700 makes 2200.
  EXPECT_EQ(r["pengeluaranOperasional"]["total"], 2200.0);
  ASSERT_EQ(r["pengeluaranOperasional"]["detail"].size(), 2u);
  EXPECT_EQ(r["pengeluaranOperasional"]["detail"][0]["kategori"], "Gaji");
  // The category of h6 is not in the master table, so a fixed word stands in for its name.
  EXPECT_EQ(r["pengeluaranOperasional"]["detail"][1]["kategori"], "Operasional");
  EXPECT_EQ(r["saldoAkhirPerKas"], (Json::array({{{"kasId", "k1"}, {"kasNama", "KAS NOTA"}, {"saldoAkhir", 300}},
                                                 {{"kasId", "k2"}, {"kasNama", "PERON"}, {"saldoAkhir", 50}}})));
  EXPECT_EQ(r["totalSaldoAkhir"], 350.0);

  // A day without movements still has balances, carried over from earlier days: 300 for k1 and 50
  // + 70 for k2, 420 in all.
  Json empty = ok("get_laporan_harian", {{"args", {{"tanggal", "2025-02-01"}}}});
  EXPECT_EQ(empty["pembayaranReflas"], (Json{{"jumlahNota", 0}, {"totalNominal", 0}, {"detail", Json::array()}}));
  EXPECT_EQ(empty["saldoAkhirPerKas"].size(), 2u);
  EXPECT_EQ(empty["totalSaldoAkhir"], 420.0);
  // The asked date must be a plain date; a full stamp is accepted but finds no rows of that day.
  EXPECT_EQ(ok("get_laporan_harian", {{"args", {{"tanggal", "2025-01-14T00:00:00Z"}}}})["modalMasuk"], Json::array());

  // A missing table is an error here, unlike on the dashboard, where it reads as zero.
  exec("DROP TABLE modal");
  EXPECT_THAT(refusal("get_laporan_harian", {{"args", {{"tanggal", "2025-01-14"}}}}), HasSubstr("no such table"));
}

TEST_F(Laporan, TheDailyReportReadsStampsOnTheLocalDayAndLeavesOutPaymentsOnDeletedNotas) {
  // At seven hours ahead, UTC stamps from 17:00 on belong to the next local day, which most rows
  // below make use of.
  const LocalZone jakarta("Asia/Jakarta");  // UTC+7
  masters();
  nota("n1", "2025-01-10", "sebagian");
  nota("n2", "2025-01-10", "sebagian", 0, 0, 0, kDeleted);
  // On the local 15th, p1 is at 06:30, p4 at 09:15 and p5, which has no zone, at 10:00 as written:
  // 1000 + 20 + 300 = 1320. p2 belongs to a deleted nota, and p3 is at 01:00 on the 16th.
  exec(
      "INSERT INTO pembayarans (id, nota_id, tanggal_bayar, jumlah_bayar, deleted_at) VALUES "
      "('p1', 'n1', '2025-01-14T23:30:00Z', 1000, NULL), ('p2', 'n2', '2025-01-15T02:00:00Z', 500, NULL), "
      "('p3', 'n1', '2025-01-15T18:00:00Z', 7, NULL), ('p4', 'n1', '2025-01-15T09:15:00+07:00', 20, NULL), "
      "('p5', 'n1', '2025-01-15 10:00:00', 300, NULL)");
  // The day comes from tanggal and the time shown from created_at: md1 has a plain date yet shows
  // 05:05. md2 is dated the 14th in UTC but the 15th locally.
  exec(
      "INSERT INTO modal (id, tanggal, jumlah, created_at) VALUES ('md1', '2025-01-15', 100, '2025-01-14T22:05:00Z'), "
      "('md2', '2025-01-14T20:00:00Z', 200, '2025-01-14T20:00:00Z')");
  exec("INSERT INTO kategori_alokasi_modal (id, nama) VALUES ('k1', 'KAS NOTA')");
  exec(
      "INSERT INTO transaksi_history (id, tanggal, jenis, jumlah, sisa, kategori_alokasi_modal_id, created_at) VALUES "
      "('h1', '2025-01-14T18:00:00Z', 'alokasi', 50, 50, 'k1', '2025-01-14T18:00:00Z')");

  Json r = ok("get_laporan_harian", {{"args", {{"tanggal", "2025-01-15"}}}});
  const Json& bayar = r["pembayaranReflas"];
  EXPECT_EQ(bayar["jumlahNota"], 1);
  EXPECT_EQ(bayar["totalNominal"], 1320);
  std::set<std::string> times;
  for (const auto& p : bayar["detail"]) times.insert(p["waktu"].get<std::string>());
  EXPECT_EQ(times, (std::set<std::string>{"06:30", "09:15", "10:00"}));
  ASSERT_EQ(r["modalMasuk"].size(), 2u);
  // The entries are in order of time, so md2 at 03:00 stands before md1, which was inserted first.
  EXPECT_EQ(r["modalMasuk"][0]["waktu"], "03:00");
  EXPECT_EQ(r["modalMasuk"][1]["waktu"], "05:05");
  ASSERT_EQ(r["alokasiModal"].size(), 1u);
  EXPECT_EQ(r["alokasiModal"][0]["waktu"], "01:00");
  EXPECT_EQ(r["totalSaldoAkhir"], 50.0);

  // The UTC dates of p1, md2 and h1 are all the 14th. An empty report for that day shows that none
  // of them is counted twice or by its UTC date.
  Json before = ok("get_laporan_harian", {{"args", {{"tanggal", "2025-01-14"}}}});
  EXPECT_EQ(before["pembayaranReflas"], (Json{{"jumlahNota", 0}, {"totalNominal", 0}, {"detail", Json::array()}}));
  EXPECT_EQ(before["modalMasuk"], Json::array());
  EXPECT_EQ(before["totalSaldoAkhir"], 0.0);
  // p3 was left out of the 15th and has to turn up here, on its local day.
  EXPECT_EQ(ok("get_laporan_harian", {{"args", {{"tanggal", "2025-01-16"}}}})["pembayaranReflas"]["totalNominal"], 7);
}

// ---- the reflas-and-nota report ----

TEST_F(Laporan, ReflasAndNotasOfAPeriod) {
  masters();
  // Within the period a, b and c count; d is deleted and e is a day late. The text in b's netto
  // counts 0, so the weight is 1000 + 0 + 10 = 1010 and the value 1800000 + 500 + 20 = 1800520.
  reflas("a", "2025-01-05", "m1", 1000, 2000, 1800000, true, true, nullptr, "s1", "n1");
  reflas("b", "2025-01-06", "m2", "berat", 2000, 500, true, true, nullptr, "s-gone", "n2");
  reflas("c", "2025-01-06", nullptr, 10, 2000, 20);
  reflas("d", "2025-01-06", "m1", 10, 2000, 20, true, true, kDeleted, "s1", "n2");
  reflas("e", "2025-01-07", "m1", 10, 2000, 20);
  nota("n1", "2025-01-05", "lunas", 1800000, 100000, 1800000);  // paid beyond what it owes
  nota("n2", "2025-01-06", "draft", 500, nullptr, 0, nullptr, "s-gone");
  nota("n3", "2025-01-06", "draft", 100, 0, 0, kDeleted);

  Json r = ok("get_laporan_reflas_nota", {{"args", {{"tanggalFrom", "2025-01-05"}, {"tanggalTo", "2025-01-06"}}}});
  // An overpaid nota is not cut off at 0: n1 has 1700000 - 1800000 = -100000 left and n2 has 500,
  // together -99500.
  EXPECT_EQ(r["summary"], (Json{{"totalReflas", 3},
                                {"totalNota", 2},
                                {"totalNetto", 1010.0},
                                {"totalNilaiReflas", 1800520.0},
                                {"totalNilaiNota", 1700500.0},
                                {"totalPembayaran", 1800000.0},
                                {"totalSisaBelumBayar", -99500.0}}));
  const Json& rows = r["detail"]["reflas"];
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) {
    // Fixes the number of fields per row, so adding or dropping one in the report shows up here.
    EXPECT_EQ(row.size(), 11u);
    // Rows are found by id because their order is not part of this check. An unknown supplier
    // reads "N/A", and noNota is null even though b carries a nota id.
    if (row["id"] == "b") {
      EXPECT_EQ(row["netto"], 0.0);
      EXPECT_EQ(row["millKode"], "PKS-B");
      EXPECT_EQ(row["supplierNama"], "N/A");
      EXPECT_EQ(row["noNota"], nullptr);
    }
    // Without a mill the code is an empty string and the name "N/A", where the profit report gives
    // null for both.
    if (row["id"] == "c") {
      EXPECT_EQ(row["millKode"], "");
      EXPECT_EQ(row["millNama"], "N/A");
    }
  }
  for (const auto& n : r["detail"]["notas"])
    if (n["id"] == "n2") {
      // n2 has a NULL deduction, which counts as 0, so it owes the full 500.
      EXPECT_EQ(n["totalHarusBayar"], 500.0);
      EXPECT_EQ(n["supplier"], (Json{{"id", "s-gone"}, {"nama", "N/A"}}));
    }

  struct Case {
    Json args;
    std::size_t reflas, notas;
  } cases[] = {
      {Json::object(), 4, 2},
      {nullptr, 4, 2},
      {{{"millId", "m2"}}, 1, 1},  // the notas holding one of that mill's deliveries
      {{{"millId", "m1"}, {"tanggalTo", "2025-01-06"}}, 1, 1},
      {{{"status", "draft"}}, 0, 1},
      {{{"tanggalTo", "2025-01-07"}, {"tanggalFrom", "2025-01-07"}}, 1, 0},
      {{{"tanggalTo", ""}}, 0, 0},
  };
  // The status filter applies to both tables: 'draft' matches n2 but no delivery, as the helper
  // stores them as 'pending'. In the m1 case the deleted delivery d, which links n2 to that mill,
  // must not bring n2 in, so only n1 is found.
  for (const auto& c : cases) {
    Json f = ok("get_laporan_reflas_nota", {{"args", c.args}});
    EXPECT_EQ(f["detail"]["reflas"].size(), c.reflas) << c.args.dump();
    EXPECT_EQ(f["detail"]["notas"].size(), c.notas) << c.args.dump();
  }
  exec("DROP TABLE reflas");
  EXPECT_THAT(refusal("get_laporan_reflas_nota"), HasSubstr("no such table"));
}

// ---- the credit report ----

TEST_F(Laporan, CreditPerSupplier) {
  masters();
  // s3 is a deleted supplier that still has a credit, and s4 is a known one without credits.
  // Neither may form a group.
  exec("INSERT INTO suppliers (id, nama, deleted_at) VALUES ('s3', 'Dihapus', '2025-01-01'), ('s4', 'Tanpa', NULL)");
  // s1 sums all three of its credits, paid ones included: 1000 + 500 + 300 = 1800 at the start and
  // 800 + 500 + 0 = 1300 left.
  kredit("k1", "s1", "aktif", 1000, 200, 800);
  kredit("k2", "s1", "aktif", 500, 0, 500);
  kredit("k3", "s1", "lunas", 300, 300, 0);
  kredit("k4", "s2", "aktif", "banyak", 0, 150.5);
  kredit("k5", "s2", "aktif", 900, 0, 900, kDeleted);
  kredit("k6", "s3", "aktif", 900, 0, 900);
  kredit("k7", "s-gone", "aktif", 900, 0, 900);

  Json r = ok("get_laporan_kredit");
  ASSERT_EQ(r["perSupplier"].size(), 2u) << r.dump();
  const Json& s1 = r["perSupplier"][0];
  EXPECT_EQ(s1["supplierId"], "s1");
  EXPECT_EQ(s1["kredits"].size(), 3u);
  EXPECT_EQ(s1["totalNilaiAwal"], 1800);
  EXPECT_EQ(s1["sisaHutang"], 1300);
  const Json& s2 = r["perSupplier"][1];
  ASSERT_EQ(s2["kredits"].size(), 1u);
  // The credit itself shows its stored text, while the supplier's total counts that text as 0.
  EXPECT_EQ(s2["kredits"][0]["nilaiAwal"], "banyak");
  EXPECT_EQ(s2["totalNilaiAwal"], 0.0);
  EXPECT_EQ(s2["sisaHutang"], 150.5);
  // 1300 + 150.5. The 900 each of the deleted and the unknown supplier are left out here as well,
  // so the total agrees with the groups listed.
  EXPECT_EQ(r["grandTotalPiutang"], 1450.5);

  // The filter works on the credits before they are summed, so s1 is left with k3 alone and its
  // totals shrink to 300 and 0.
  Json lunas = ok("get_laporan_kredit", {{"args", {{"status", "lunas"}}}});
  ASSERT_EQ(lunas["perSupplier"].size(), 1u);
  EXPECT_EQ(lunas["perSupplier"][0]["kredits"].size(), 1u);
  EXPECT_EQ(lunas["perSupplier"][0]["totalNilaiAwal"], 300);
  EXPECT_EQ(lunas["grandTotalPiutang"], 0.0);
  EXPECT_EQ(ok("get_laporan_kredit", {{"args", {{"supplierId", "s4"}}}})["perSupplier"], Json::array());
  // Status is compared by exact case, so "Aktif" finds nothing.
  EXPECT_EQ(ok("get_laporan_kredit", {{"args", {{"status", "Aktif"}}}})["perSupplier"], Json::array());
}

// ---- the mill payment report ----

TEST_F(Laporan, MillPaymentsFromTheBeritaAcaraRows) {
  masters();
  // Rows are listed by tanggal_terima from the newest: ba2, ba1, then ba3. ba4 is deleted. The
  // text 'lima' adds 0, so the billed total is 1000000 + 500000.
  exec(
      "INSERT INTO berita_acaras (id, mill_id, periode_awal, periode_akhir, tanggal_terima, total_tagihan, "
      "status_pembayaran, pembayaran_diterima, tanggal_pembayaran, deleted_at) VALUES "
      "('ba1', 'm1', '2025-01-01', '2025-01-15', '2025-01-16', 1000000, 'lunas', 990000, '2025-01-20', NULL), "
      "('ba2', 'm2', '2025-01-01', '2025-01-15', '2025-01-17', 500000, 'belum', NULL, NULL, NULL), "
      "('ba3', 'm-gone', '2024-12-01', '2024-12-15', '2024-12-16', 'lima', 'belum', NULL, NULL, NULL), "
      "('ba4', 'm1', '2025-01-01', '2025-01-15', '2025-01-18', 700, 'belum', NULL, NULL, '2025-01-19')");
  Json r = ok("get_laporan_pembayaran_mill");
  ASSERT_EQ(r["perBA"].size(), 3u);
  EXPECT_EQ(r["perBA"][0]["beritaAcaraId"], "ba2");
  // With nothing received the difference is null, not minus the whole bill; for ba1 it is 990000 -
  // 1000000 = -10000.
  EXPECT_EQ(r["perBA"][0]["selisih"], nullptr);
  EXPECT_EQ(r["perBA"][1]["jumlahDiterima"], 990000);
  EXPECT_EQ(r["perBA"][1]["selisih"], -10000);
  EXPECT_EQ(r["perBA"][2]["millKode"], nullptr);
  EXPECT_EQ(r["totalTagihan"], 1500000.0);
  EXPECT_EQ(r["totalDiterima"], 990000.0);
  // Only rows still 'belum' count, with their billed amount: 500000 from ba2 and 0 from ba3's
  // text.
  EXPECT_EQ(r["totalBelumLunas"], 500000.0);
  EXPECT_EQ(r["periode"], (Json{{"dari", nullptr}, {"sampai", nullptr}}));

  struct Case {
    Json args;
    std::size_t rows;
    double belum;
  } cases[] = {
      {{{"status", "lunas"}}, 1, 0},
      {{{"tanggalFrom", "2025-01-16"}, {"tanggalTo", "2025-01-16"}}, 1, 0},
      {{{"millId", "m2"}}, 1, 500000},
      {{{"tanggalTo", ""}}, 0, 0},
  };
  // The date filter looks at the day of receipt: the range of the 16th alone finds ba1, though
  // none of its period dates is the 16th. The unpaid total follows the filter too.
  for (const auto& c : cases) {
    Json f = ok("get_laporan_pembayaran_mill", {{"args", c.args}});
    EXPECT_EQ(f["perBA"].size(), c.rows) << c.args.dump();
    EXPECT_EQ(f["totalBelumLunas"], c.belum) << c.args.dump();
  }
  exec("DROP TABLE berita_acaras");
  EXPECT_THAT(refusal("get_laporan_pembayaran_mill"), HasSubstr("no such table"));
}

}  // namespace

// ---- every figure against a plain row-by-row reading of the rules ----

namespace {

// An amount as the generator stores it: a number, numeric text, other text or nothing.
Json random_amount(std::mt19937& rng) {
  // Six equally likely kinds. Dividing by 4.0 gives quarters, which a double holds exactly, and
  // the negative numbers can push a total weight to 0 or below.
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: return std::uniform_int_distribution<int>(0, 5000)(rng);
    case 1: return std::uniform_int_distribution<int>(0, 400000)(rng) / 4.0;
    case 2: return std::to_string(std::uniform_int_distribution<int>(1, 900)(rng));
    case 3: return "rp";
    case 4: return nullptr;
    default: return -std::uniform_int_distribution<int>(0, 50)(rng);
  }
}

template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
  // The vector must not be empty, since size() - 1 would wrap around. The reference returned
  // points into it.
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// The number the store's SUM() adds for a value: text counts as its number or 0, NULL not at all.
std::optional<double> sum_value(const Json& v) {
  // An empty result stands for NULL, so a caller can skip the row or choose its own default.
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    char* end = nullptr;
    // strtod reads the leading number, as SQLite does for text in a sum. If it moved nowhere, as
    // with "rp", the text counts 0.
    const double d = std::strtod(s.c_str(), &end);
    return end != s.c_str() ? d : 0.0;
  }
  return std::nullopt;
}

// Stricter than sum_value: any text counts 0, even "900". It mirrors the reports that add up the
// values they read row by row, while sum_value mirrors those that sum inside the store.
double number(const Json& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_number() ? it->get<double>() : 0;
}

// A missing key and a null both mean that the row is live.
bool deleted(const Json& row) { return !row.value("deletedAt", Json()).is_null(); }

// The tolerance grows with the figure: 1e-6 up to 1, and 2 for an expected 2000000. It absorbs the
// differences that come from adding doubles in another order.
void expect_near(const Json& got, double want, const std::string& what) {
  ASSERT_TRUE(got.is_number()) << what << ": " << got.dump();
  EXPECT_NEAR(got.get<double>(), want, 1e-6 * std::max(1.0, std::abs(want))) << what;
}

}  // namespace

TEST_F(Laporan, EveryFigureIsTheRowByRowRule) {
  masters();
  // The fixed seed gives the same rows on every run of one build. Another compiler may evaluate
  // the arguments below in another order and so store other rows; the rules have to hold for those
  // too.
  std::mt19937 rng(20250115);
  // This test sets no clock or zone, so the expected day is taken from the system time in the
  // process's own zone, as the dashboard is expected to do.
  const std::string today = [] {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return std::string(buf);
  }();
  // Today is in the list so the dashboard has rows to count; the rest mix plain dates, both stamp
  // forms and NULL.
  const std::vector<Json> days{today,        "2025-01-14", "2025-01-15", "2025-01-15T20:00:00Z", "2025-01-15 08:00:00",
                               "2025-01-16", nullptr};
  const std::vector<Json> mills{"m1", "m2", "m-gone", nullptr};
  const std::vector<Json> suppliers{"s1", "s2", "s-gone"};
  // "Draft" and "aktif" belong to no pending group and must fall through both counts.
  const std::vector<Json> statuses{"draft", "validasi_1", "siap_bayar", "sebagian", "lunas", "Draft", "aktif"};
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // Only the rows drawn at random are cleared. The masters stay, and the ids r0, n0 and so on
    // can be used again.
    for (const char* t : {"reflas", "notas", "kredits", "berita_acaras"}) exec(fmt::format("DELETE FROM {}", t));
    for (int i = 0; i < 60; ++i) {
      // About one row in seven is deleted, and rows made in the same pass share the outcome.
      const char* del = std::uniform_int_distribution<int>(0, 6)(rng) == 0 ? kDeleted : nullptr;
      // i % 20 links three deliveries to each of the twenty notas. Both flags are set for about
      // three in four rows, so roughly half of all rows qualify for the profit report.
      reflas(fmt::format("r{}", i), pick(rng, days), pick(rng, mills), random_amount(rng), random_amount(rng),
             random_amount(rng), rng() % 4 != 0, rng() % 4 != 0, del, pick(rng, suppliers), fmt::format("n{}", i % 20));
      if (i < 20)
        nota(fmt::format("n{}", i), pick(rng, days), pick(rng, statuses), random_amount(rng), random_amount(rng),
             random_amount(rng), del, pick(rng, suppliers));
      if (i < 30)
        kredit(fmt::format("k{}", i), pick(rng, suppliers), rng() % 3 ? Json("aktif") : Json("lunas"),
               random_amount(rng), random_amount(rng), random_amount(rng), del);
      if (i < 15)
        exec(
            "INSERT INTO berita_acaras (id, mill_id, tanggal_terima, total_tagihan, status_pembayaran, "
            "pembayaran_diterima, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {fmt::format("ba{}", i), pick(rng, mills), pick(rng, days), random_amount(rng),
             rng() % 2 ? Json("belum") : Json("lunas"), random_amount(rng), del ? Json(del) : Json()});
    }
    // With a table name the rows come back under camelCase keys and with flags decoded for that
    // table. Without one, the query has to name its keys itself, as the mill payment check below
    // does.
    auto raw = [&](const char* sql, std::optional<std::string_view> table) {
      auto rows = db::db_select_helper(svc_.store(), sql, {}, table);
      EXPECT_TRUE(rows) << rows.error();
      return rows ? *rows : db::Rows{};
    };
    const auto reflas_rows = raw("SELECT *, DATE(tanggal_reflas) AS d FROM reflas", "reflas");
    const auto nota_rows = raw("SELECT *, DATE(tanggal_nota) AS d FROM notas", "notas");
    const auto kredit_rows = raw("SELECT * FROM kredits", "kredits");

    // The profit report: per stored mill id, the counted deliveries' sums and their price groups.
    Json laba = ok("get_laporan_laba");
    double grand = 0;
    std::size_t counted = 0;
    // The loop follows the groups in the report, so a group missing from it would go unseen here;
    // the count after the loop covers that.
    for (const auto& m : laba["perMill"]) {
      double n = 0, t = 0, v = 0;
      std::int64_t c = 0;
      for (const auto& r : reflas_rows) {
        // One flag is compared with true and the other with 1 because they arrive in these forms,
        // and a JSON true does not equal 1. Two null mill ids do compare equal, so deliveries
        // without a mill match their group.
        if (deleted(r) || r["millId"] != m["millId"] || r["isRekonsiliasi"] != true || r["paidByMill"] != 1) continue;
        ++c;
        auto netto = sum_value(r["netto"]);
        n += netto.value_or(0);
        // A delivery without a weight is still counted but adds nothing to the contract value.
        if (netto) t += *netto * sum_value(r["hargaKontrakMill"]).value_or(0);
        v += sum_value(r["nilaiReflas"]).value_or(0);
      }
      counted += static_cast<std::size_t>(c);
      // Negative amounts can make the weight 0 or less. Both averages are then 0 and so is the
      // profit; otherwise n × (k - s) comes down to t - v.
      const double k = n > 0 ? t / n : 0, s = n > 0 ? v / n : 0;
      expect_near(m["totalNetto"], n, "totalNetto " + m["millId"].dump());
      expect_near(m["totalLaba"], n * (k - s), "totalLaba " + m["millId"].dump());
      double bn = 0;
      std::int64_t bc = 0;
      // The price groups must split the mill's deliveries without loss or overlap, so their
      // weights and counts have to add up to the mill's.
      for (const auto& b : m["breakdown"]) {
        bn += b["totalNetto"].get<double>();
        bc += b["jumlahReflas"].get<std::int64_t>();
      }
      expect_near(Json(bn), n, "breakdown netto " + m["millId"].dump());
      EXPECT_EQ(bc, c) << m["millId"];
      grand += m["totalLaba"].get<double>();
    }
    // Each qualifying row must have landed in some group, whatever its mill id.
    std::size_t all_counted = 0;
    for (const auto& r : reflas_rows) all_counted += !deleted(r) && r["isRekonsiliasi"] == true && r["paidByMill"] == 1;
    EXPECT_EQ(counted, all_counted);
    expect_near(laba["grandTotalLaba"], grand, "grandTotalLaba");

    // The reflas-and-nota report over the whole store.
    Json rn = ok("get_laporan_reflas_nota");
    double netto = 0, nilai = 0, harus = 0, bayar = 0, sisa = 0;
    std::size_t nr = 0, nn = 0;
    // This report ignores numeric text in its sums, hence number and not sum_value.
    for (const auto& r : reflas_rows)
      if (!deleted(r)) {
        ++nr;
        netto += number(r, "netto");
        nilai += number(r, "nilaiReflas");
      }
    for (const auto& n : nota_rows)
      if (!deleted(n)) {
        ++nn;
        const double h = number(n, "totalNilaiReflas") - number(n, "totalPotongan");
        harus += h;
        bayar += number(n, "totalTerbayar");
        sisa += h - number(n, "totalTerbayar");
      }
    EXPECT_EQ(rn["summary"]["totalReflas"], nr);
    EXPECT_EQ(rn["summary"]["totalNota"], nn);
    expect_near(rn["summary"]["totalNetto"], netto, "totalNetto");
    expect_near(rn["summary"]["totalNilaiReflas"], nilai, "totalNilaiReflas");
    expect_near(rn["summary"]["totalNilaiNota"], harus, "totalNilaiNota");
    expect_near(rn["summary"]["totalPembayaran"], bayar, "totalPembayaran");
    expect_near(rn["summary"]["totalSisaBelumBayar"], sisa, "totalSisaBelumBayar");

    // The credit report: per known supplier the store's sums of its credits.
    Json kr = ok("get_laporan_kredit");
    double piutang = 0;
    // Credits of s-gone belong to no listed supplier, so they are missing from the groups and from
    // the grand total alike.
    for (const auto& s : kr["perSupplier"]) {
      double awal = 0, left = 0;
      std::size_t credits = 0;
      for (const auto& k : kredit_rows)
        if (!deleted(k) && k["supplierId"] == s["supplierId"]) {
          ++credits;
          awal += sum_value(k["nilaiAwal"]).value_or(0);
          left += sum_value(k["sisa"]).value_or(0);
        }
      EXPECT_EQ(s["kredits"].size(), credits);
      expect_near(s["totalNilaiAwal"], awal, "totalNilaiAwal");
      expect_near(s["sisaHutang"], left, "sisaHutang");
      piutang += left;
    }
    expect_near(kr["grandTotalPiutang"], piutang, "grandTotalPiutang");

    // The mill payment report: the billed, received and unpaid sums of the listed rows.
    Json pm = ok("get_laporan_pembayaran_mill");
    // Deleted rows are dropped in the query, so the loop needs no check. Rows with an unknown or
    // missing mill stay, and the report has to list them as well.
    const auto ba_rows =
        raw("SELECT total_tagihan AS totalTagihan, pembayaran_diterima AS pembayaranDiterima, status_pembayaran AS "
            "statusPembayaran FROM berita_acaras WHERE deleted_at IS NULL",
            std::nullopt);
    EXPECT_EQ(pm["perBA"].size(), ba_rows.size());
    double tagihan = 0, diterima = 0, belum = 0;
    for (const auto& b : ba_rows) {
      tagihan += number(b, "totalTagihan");
      diterima += number(b, "pembayaranDiterima");
      if (b["statusPembayaran"] == "belum") belum += number(b, "totalTagihan");
    }
    expect_near(pm["totalTagihan"], tagihan, "totalTagihan");
    expect_near(pm["totalDiterima"], diterima, "totalDiterima");
    expect_near(pm["totalBelumLunas"], belum, "totalBelumLunas");

    // The dashboard's figures of the local day of now.
    Json d = ok("get_dashboard");
    std::size_t hari_ini = 0;
    double nilai_hari_ini = 0;
    // Today's rows are stored as a plain date, for which DATE() gives the same text back, so
    // comparing with the local day is enough.
    for (const auto& r : reflas_rows)
      if (!deleted(r) && r["d"] == today) {
        ++hari_ini;
        nilai_hari_ini += number(r, "nilaiReflas");
      }
    EXPECT_EQ(d["stats"]["reflasHariIni"]["jumlah"], hari_ini);
    expect_near(d["stats"]["reflasHariIni"]["totalNilai"], nilai_hari_ini, "totalNilai");
    std::int64_t approval = 0, tagih = 0;
    for (const auto& n : nota_rows) {
      if (deleted(n)) continue;
      const Json st = n["status"];
      approval += st == "draft" || st == "validasi_1" || st == "validasi_2";
      tagih += st == "siap_bayar" || st == "sebagian";
    }
    EXPECT_EQ(d["stats"]["notaPending"], (Json{{"jumlahApproval", approval}, {"jumlahBayar", tagih}}));
    double aktif = 0;
    std::set<std::string> pemasok;
    for (const auto& k : kredit_rows) {
      if (deleted(k) || k["status"] != "aktif") continue;
      // Anything but a number in sisa, text included, falls back to nilai_awal, and if that is no
      // number either the credit adds 0.
      aktif += k["sisa"].is_number() ? k["sisa"].get<double>() : number(k, "nilaiAwal");
      // The ids are taken as stored, so s-gone counts as a supplier here although the credit
      // report leaves it out.
      if (k["supplierId"].is_string()) pemasok.insert(k["supplierId"].get<std::string>());
    }
    expect_near(d["stats"]["kreditAktif"]["total"], aktif, "kreditAktif");
    EXPECT_EQ(d["stats"]["kreditAktif"]["jumlahSupplier"], pemasok.size());
  }
}

// ---- the server's report and the local one ----

namespace {

// Fixture that stays online and asks for the same report twice, once from the local store and once
// from the server. The rows seeded on the server have to be synced before the two can agree.
class LaporanServerAndLocal : public test::SignedInClient {
 protected:
  Json local(const Json& args) {
    auto a = test::call(dispatcher_, "get_laporan_reflas_nota", Json{{"args", args}}.dump());
    EXPECT_TRUE(a.ok) << a.error;
    return a.value;
  }
  // The server's report as the purchase report screen asks for it, with the session's token.
  Json server(const std::string& query) {
    // The request bypasses the dispatcher and uses a transport of its own, so the session's token
    // has to be fetched and attached by hand.
    auto token = test::call(dispatcher_, "get_stored_access_token", "{}");
    EXPECT_TRUE(token.ok && token.value.is_string()) << token.error;
    api::HttpRequest r;
    r.url = server_->url() + "/reports/reflas-nota?" + query;
    r.headers = {{"Authorization", "Bearer " + token.value.get<std::string>()}};
    auto res = api::make_curl_transport()->send(r);
    EXPECT_TRUE(res && res->status == 200) << (res ? res->body : res.error().message);
    // A failed request gives a null value, which the test's is_object check then catches.
    return res ? Json::parse(res->body, nullptr, false)["data"] : Json();
  }
};

}  // namespace

TEST_F(LaporanServerAndLocal, AfterASyncTheServersSummaryIsTheLocalReportsForTheSameFilters) {
  seed("mills", Json::array({{{"id", "m1"}, {"kode", "PKS-A"}, {"nama", "Mill A"}, {"isActive", true}},
                             {{"id", "m2"}, {"kode", "PKS-B"}, {"nama", "Mill B"}, {"isActive", true}}}));
  seed("suppliers", Json::array({{{"id", "s1"}, {"nama", "Pak Budi"}, {"isActive", true}},
                                 {{"id", "s2"}, {"nama", "Bu Sri"}, {"isActive", true}}}));
  // Builds a delivery under the server's camelCase field names; nota may be null for one that is
  // on no receipt yet.
  auto delivery = [](const char* id, const char* day, const char* mill, const char* supplier, double netto,
                     double nilai, const char* status, Json nota) {
    return Json{{"id", id},
                {"noReflas", std::string("RF-") + id},
                {"tanggalReflas", day},
                {"millId", mill},
                {"supplierId", supplier},
                {"netto", netto},
                {"nilaiReflas", nilai},
                {"status", status},
                {"notaId", std::move(nota)}};
  };
  // r4 lies in the period but on no nota, and r5 lies outside the period. The period alone
  // therefore gives four deliveries weighing 1000 + 1500.5 + 800 + 700 = 4000.5.
  seed("reflas", Json::array({delivery("r1", "2025-03-02", "m1", "s1", 1000, 2'000'000, "dalam_nota", "n1"),
                              delivery("r2", "2025-03-05", "m2", "s1", 1500.5, 3'100'000, "dalam_nota", "n1"),
                              delivery("r3", "2025-03-09", "m2", "s2", 800, 1'640'000, "dalam_nota", "n2"),
                              delivery("r4", "2025-03-20", "m1", "s2", 700, 1'400'000, "belum_dinota", nullptr),
                              delivery("r5", "2025-04-01", "m1", "s1", 900, 1'800'000, "belum_dinota", nullptr)}));
  auto receipt = [](const char* id, const char* day, const char* supplier, double nilai, double potongan,
                    double terbayar, const char* status) {
    return Json{{"id", id},
                {"noNota", std::string("N-") + id},
                {"tanggalNota", day},
                {"supplierId", supplier},
                {"totalNilaiReflas", nilai},
                {"totalPotongan", potongan},
                {"totalTerbayar", terbayar},
                {"status", status}};
  };
  // n1 matches its two deliveries, 2000000 + 3100000 = 5100000; after the deduction and the
  // payment 3000000 is left. n2 is paid in full and leaves 0.
  seed("notas", Json::array({receipt("n1", "2025-03-06", "s1", 5'100'000, 100'000, 2'000'000, "sebagian"),
                             receipt("n2", "2025-03-10", "s2", 1'640'000, 40'000, 1'600'000, "lunas")}));
  // Until this sync the seeded rows are on the server only, and the local report would have
  // nothing to compare.
  ASSERT_TRUE(test::call(dispatcher_, "trigger_sync", "{}").ok);

  const Json period{{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}};
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), ""},
      {{{"millId", "m1"}}, "&millId=m1"},
      {{{"millId", "m2"}}, "&millId=m2"},
      {{{"supplierId", "s2"}}, "&supplierId=s2"},
      {{{"status", "dalam_nota"}}, "&status=dalam_nota"},
  };
  // Each filter is given twice, as JSON for the local command and as query text for the server,
  // and the two have to say the same. Status 'dalam_nota' matches deliveries but none of the
  // notas.
  for (const auto& [filter, query] : cases) {
    SCOPED_TRACE(query.empty() ? "the period alone" : query);
    Json args = period;
    args.update(filter);
    const Json mine = local(args);
    const Json theirs = server("tanggalFrom=2025-03-01&tanggalTo=2025-03-31" + query);
    // Fatal on purpose: without a report from the server the lookups below would have nothing to
    // read.
    ASSERT_TRUE(theirs.is_object());
    for (const char* k :
         {"totalReflas", "totalNota", "totalNetto", "totalNilaiReflas", "totalNilaiNota", "totalSisaBelumBayar"})
      EXPECT_EQ(mine["summary"][k].get<double>(), theirs["summary"][k].get<double>()) << k;
    // The server calls the paid amount totalTerbayar, so this figure is compared outside the loop
    // over shared names.
    EXPECT_EQ(mine["summary"]["totalPembayaran"].get<double>(), theirs["summary"]["totalTerbayar"].get<double>());
  }
  // The mill narrows the notas to those holding one of its deliveries.
  EXPECT_EQ(local(Json{{"millId", "m1"}})["summary"]["totalNota"], 1);
}
