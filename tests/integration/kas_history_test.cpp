// The cash book's reads and its two offline writes, end to end: through the dispatch against the
// stand-in over loopback, the local copy in a real SQLite file. The history read from the server
// with its paging, else from the local copy (also when the server answers an error); the
// remainder edit's order of checks and its one queued change; the daily return of yesterday's
// remainders, never returning one twice; the transaction categories and the cash book.
#include "application/kas/kas.hpp"
#include "helpers/kas_fixture.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/clock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <future>

using namespace cvv;
using json::Json;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

using test::kas_fixture::kNota;
using test::kas_fixture::kOp;
using test::kas_fixture::kPeron;

// Gives the local date moved by a number of days. mktime brings an out-of-range day back into the
// calendar, so on the 1st an offset of -1 makes tm_mday 0, which becomes the last day of the month
// before. Noon is set, and daylight saving left for mktime to decide, so that an hour's shift
// cannot push the result into a neighbouring day.
std::string local_day(int offset_days) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_mday += offset_days;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  std::mktime(&tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Builds a row in the server's spelling. The amount is also booked as debit, while sisa is given
// separately, so a row can be partly spent. The jenis defaults to alokasi, which the filters below
// select.
Json history_row(const std::string& id, const std::string& day, const char* kategori, double jumlah, double sisa,
                 const char* jenis = "alokasi") {
  return {{"id", id},        {"tanggal", day},   {"kategoriAlokasiModalId", kategori},
          {"jenis", jenis},  {"jumlah", jumlah}, {"sisa", sisa},
          {"debit", jumlah}, {"kredit", 0}};
}

// Checks commands against the server's records and the local SQLite copy, moving between online
// and offline within a test. What a test expects offline depends on what an earlier online read or
// write has cached, so the order of those calls matters. The amounts follow one flow: a history
// row's sisa is lowered or returned, and pool() shows the capital that comes back.
class KasHistory : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal failure in the base only leaves the base's own SetUp; going on would seed through a
    // fixture that is not ready.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    seed("kas/kategori-alokasi-modal",
         Json::array({{{"id", kNota}, {"kode", "KAM-0001"}, {"nama", "KAS UTAMA"}, {"isActive", true}},
                      {{"id", kOp}, {"kode", "KAM-0002"}, {"nama", "OPERASIONAL"}, {"isActive", true}},
                      {{"id", kPeron}, {"kode", "KAM-0003"}, {"nama", "PERON"}, {"isActive", true}}}));
    seed("kas/settings", Json::array({{{"id", "modal.default_kategori_nota"}, {"value", kNota}},
                                      {{"id", "modal.default_kategori_operasional"}, {"value", kOp}}}));
    // The categories are known here, as after the first pull: a history row keeps its own.
    ASSERT_TRUE(call("get_kategori_alokasi_modal", {{"filters", nullptr}}).ok);
    (void)transport_->take_requests();
  }

  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // Records a failure without stopping, since a function returning a value cannot hold a fatal
  // assertion. Callers assert sizes themselves before they index into the result.
  Json ok(const std::string& name, const Json& args = Json::object()) {
    auto a = call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
  }
  std::string refusal(const std::string& name, const Json& args = Json::object()) {
    auto a = call(name, args);
    EXPECT_FALSE(a.ok) << name << " answered " << a.value.dump();
    return a.error;
  }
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
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *rows : db::Rows{};
  }
  // Reading the lines also empties the log, so a test clears it before the step whose requests it
  // wants to compare.
  std::vector<std::string> sent_lines() {
    std::vector<std::string> out;
    for (auto& [l, body] : transport_->take_requests())
      if (l != "GET /auth/me") out.push_back(l);
    return out;
  }
  // The server's record, read as another device would.
  Json server_record(const std::string& resource, const std::string& id) {
    // Goes online as a side effect, so a test that needs to stay offline has to cut the connection
    // again after this call.
    go_online();
    auto a = call(resource == "history" ? "get_transaksi_history" : "get_kas", {{"id", id}});
    EXPECT_TRUE(a.ok) << a.error;
    // A history answer wraps its rows in "data", and the first row is returned; an answer without
    // that key is returned whole.
    return a.ok && a.value.contains("data") ? a.value["data"][0] : a.value;
  }
  // The remaining capital as the command reports it: the server's total online, the sum over the
  // local table offline. get<double> throws if the command answered something that is not a
  // number.
  double pool() { return ok("get_total_sisa_modal").get<double>(); }
  // Runs the sync twice, so the checks that follow also cover a repeated run: a change pushed a
  // second time would show in the server's amounts or lists. The fatal assertions end only this
  // helper, not the test that called it.
  void sync() {
    go_online();
    ASSERT_TRUE(call("trigger_sync").ok);
    ASSERT_TRUE(call("trigger_sync").ok);
  }

  // Both days are read once when the fixture is built and follow the machine's local time zone.
  const std::string yesterday_ = local_day(-1);
  const std::string today_ = local_day(0);
};

TEST_F(KasHistory, TheHistoryComesFromTheServerWithItsPagingElseFromTheLocalCopy) {
  // Only h1 passes the filters below: h2 has nothing left, and h3 is a transfer dated today.
  seed("kas/transaksi-history", Json::array({history_row("h1", yesterday_, kPeron, 20000000, 12500000),
                                             history_row("h2", yesterday_, kPeron, 5000000, 0),
                                             history_row("h3", today_, kNota, 700000, 0, "transfer")}));
  const Json open_filters{
      {"sisaGreaterThan", 0}, {"jenis", "alokasi"}, {"page", 1}, {"limit", 10}, {"tanggalTo", yesterday_}};
  Json page = ok("get_transaksi_history", {{"filters", open_filters}});
  ASSERT_EQ(page["data"].size(), 1u) << page.dump();
  EXPECT_EQ(page["data"][0]["id"], "h1");
  EXPECT_EQ(page["data"][0]["kategoriAlokasiModal"]["nama"], "PERON");
  EXPECT_EQ(page["meta"]["total"], 1);
  // The parameters have a fixed order that differs from the one in open_filters, and the 0 of
  // sisaGreaterThan is sent and not dropped as if it were empty.
  EXPECT_EQ(sent_lines(), std::vector<std::string>{"GET /kas/transaksi-history?tanggalTo=" + yesterday_ +
                                                   "&jenis=alokasi&sisaGreaterThan=0&page=1&limit=10"});
  Json all = ok("get_transaksi_history");
  EXPECT_EQ(all["data"].size(), 3u);
  // Paging information is expected only when a page was asked for.
  EXPECT_FALSE(all.contains("meta"));
  // The unfiltered read has stored all three rows. The fallback and offline answers below are
  // drawn from them.
  EXPECT_EQ(local("SELECT id FROM transaksi_history").size(), 3u);

  // An error answer is no empty history: the local copy answers, as for an unreachable server.
  server_->control({{"action", "fail_next"}, {"path", "/kas/transaksi-history"}, {"status", 500}});
  Json fallback = ok("get_transaksi_history", {{"filters", open_filters}});
  ASSERT_EQ(fallback["data"].size(), 1u) << fallback.dump();
  // The snake_case key shows that this row came from the local table, since the server's rows use
  // kategoriAlokasiModalId.
  EXPECT_EQ(fallback["data"][0]["kategori_alokasi_modal_id"], kPeron);
  EXPECT_FALSE(fallback.contains("meta"));

  // An ended access token is renewed once and the read sent again.
  server_->control({{"action", "reset"}});
  server_->control({{"action", "fail_next"}, {"path", "/kas/transaksi-history"}, {"status", 401}});
  EXPECT_EQ(ok("get_transaksi_history")["data"].size(), 3u);
  // The reset above starts the counts anew, so 2 stands for the read that was turned away with 401
  // and its repeat.
  EXPECT_EQ(server_->count("/kas/transaksi-history"), 2);

  // A 200 whose body is not JSON is reported as an error; unlike the 500 above, it does not fall
  // back to the local copy.
  server_->control(
      {{"action", "fail_next"}, {"path", "/kas/transaksi-history"}, {"status", 200}, {"body", "<html>oops</html>"}});
  EXPECT_THAT(refusal("get_transaksi_history"), StartsWith("Failed to parse API response: "));

  // Offline: every matching local row, whatever the page says, without paging.
  go_offline();
  // Page 7 with a limit of 1 would be empty if paging applied, yet h1 must come back. With
  // tanggalFrom and tanggalTo both set to yesterday, the check also shows that both ends of the
  // range are included.
  Json filters = open_filters;
  filters["tanggalFrom"] = yesterday_;
  filters["page"] = 7;
  filters["limit"] = 1;
  Json offline = ok("get_transaksi_history", {{"filters", filters}});
  ASSERT_EQ(offline["data"].size(), 1u);
  EXPECT_EQ(offline["data"][0]["id"], "h1");
  EXPECT_FALSE(offline.contains("meta"));
  // The comparison is strict: h1 has exactly 12500000 left and so is not greater than it.
  EXPECT_EQ(ok("get_transaksi_history", {{"filters", {{"sisaGreaterThan", 12500000}}}})["data"].size(), 0u);

  // By id, and through the retired name, which drops `kasId`.
  go_online();
  (void)transport_->take_requests();
  Json one = ok("get_transaksi_history", {{"id", "h1"}});
  EXPECT_EQ(one["data"].size(), 1u);
  // The retired name answers the bare list, where the current one wraps it in "data".
  EXPECT_EQ(ok("get_transaksi_kas", {{"id", "h1"}}), one["data"]);
  (void)transport_->take_requests();
  EXPECT_EQ(ok("get_transaksi_kas", {{"filters", {{"kasId", "x"}, {"jenis", "transfer"}}}}).size(), 1u);
  EXPECT_EQ(sent_lines(), std::vector<std::string>{"GET /kas/transaksi-history?jenis=transfer"});
}

TEST_F(KasHistory, CashPositionsAndTotalsAreTheServersOrTheLocalSum) {
  // Amount and remainder differ on purpose: the pool must be 250000, the sum of what remains, and
  // not the 300000 drawn.
  seed("kas/modal", Json::array({{{"id", "m1"}, {"tanggal", today_}, {"jumlah", 300000}, {"sisa", 250000}}}));
  seed("kas/transaksi-history", Json::array({history_row("h1", today_, kPeron, 90000, 40000)}));
  Json kas = ok("get_kas");
  ASSERT_EQ(kas.size(), 3u);
  for (const auto& k : kas) {
    if (k["id"] == kPeron) {
      EXPECT_EQ(k["sisa"], 40000);
    }
  }
  EXPECT_EQ(pool(), 250000);

  server_->control({{"action", "fail_next"},
                    {"path", "/kas/modal/total-sisa"},
                    {"status", 200},
                    {"body", R"({"success":true,"data":{"totalSisa":"1000"}})"}});
  // A total written as text is not converted. It gets the same refusal as a missing field, since a
  // wrong balance would be worse than none.
  EXPECT_EQ(refusal("get_total_sisa_modal"), "API response missing totalSisa field");
  server_->control({{"action", "fail_next"},
                    {"path", "/kas/modal/total-sisa"},
                    {"status", 200},
                    {"body", R"({"success":true,"data":{"totalSisa":0}})"}});
  // A total of 0 is a real answer and must not be mistaken for a missing one.
  EXPECT_EQ(pool(), 0);

  Json rekap = ok("get_rekap_saldo_harian", {{"tanggal", today_}});
  EXPECT_EQ(rekap["tanggal"], today_);
  EXPECT_EQ(rekap["kas"].size(), 3u);

  go_offline();
  // Offline the list is as unreadable as one account: no empty list stands for the balances.
  for (const Json& args : {Json::object(), Json{{"id", kPeron}}})
    EXPECT_EQ(refusal("get_kas", args), "Kas data requires online connection. Please check your internet connection.")
        << args.dump();
  (void)db::db_execute_helper(svc_.store(), "DELETE FROM modal", {});
  // With no rows left the local sum is 0 and not null or an error.
  EXPECT_EQ(pool(), 0);
  // Only a and b may count: 100000 + 50000.5 = 150000.5. Adding the negative c would give
  // 149995.5, and adding the deleted d 150999.5, so either mistake shows.
  for (const auto& [id, sisa, deleted] : std::initializer_list<std::tuple<const char*, double, bool>>{
           {"a", 100000, false}, {"b", 50000.5, false}, {"c", -5, false}, {"d", 999, true}})
    ASSERT_TRUE(db::db_execute_helper(
        svc_.store(), "INSERT INTO modal (id, tanggal, jumlah, sisa, deleted_at) VALUES (?, ?, ?, ?, ?)",
        {id, today_, sisa, sisa, deleted ? Json("2025-01-01") : Json()}));
  EXPECT_EQ(pool(), 150000.5);
  // The daily recap and the daily report have no local form. Only the prefix is compared, because
  // the rest is the connection's own error text.
  EXPECT_THAT(refusal("get_rekap_saldo_harian", {{"tanggal", today_}}),
              StartsWith("Failed to get rekap harian from API: "));
  EXPECT_THAT(refusal("get_laporan_harian_pembukuan", {{"tanggal", today_}}),
              StartsWith("Failed to get laporan harian pembukuan: "));
}

TEST_F(KasHistory, ARemainderIsOnlyLoweredAndOfflineQueuedOnce) {
  // h1 is the editable row, hn lies in a designated category, and hx has no jumlah, which one of
  // the refusals below needs.
  seed("kas/transaksi-history", Json::array({history_row("h1", today_, kPeron, 1000000, 400000),
                                             history_row("hn", today_, kNota, 1000000, 400000),
                                             {{"id", "hx"}, {"kategoriAlokasiModalId", kPeron}, {"sisa", 5}}}));
  auto edit = [&](const char* id, double baru) { return Json{{"args", {{"history_id", id}, {"sisa_baru", baru}}}}; };
  sign_in_as("staff");
  (void)transport_->take_requests();
  EXPECT_EQ(refusal("update_transaksi_history_sisa", edit("h1", 1)),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: kas:edit-history");
  // The right is checked before the row is looked up, so a user without it causes no request about
  // the history.
  for (const auto& l : sent_lines()) EXPECT_THAT(l, Not(HasSubstr("transaksi-history")));
  sign_in_as("owner");

  // Rows are chosen to fail at more than one check, which fixes the order. hn with -1 is refused
  // for its category and hx with -1 for the missing amount, not for the negative value. For h1,
  // 1000000.5 exceeds both limits and names the allocated amount, while 400001 stays under that
  // limit and fails only against the 400000 left.
  const std::tuple<const char*, double, std::string> refused[] = {
      {"nope", 1, "Record not found: transaksi_history with id=nope"},
      {"hn", -1,
       "Edit sisa hanya untuk kategori Peron. Kategori KAS VARLO (default nota) dan default operasional tidak dapat "
       "di-edit sisa di sini."},
      {"hx", -1, "jumlah tidak ditemukan di history"},
      {"h1", -0.5, "Sisa tidak boleh negatif"},
      {"h1", 1000000.5, "Sisa tidak boleh melebihi jumlah yang dialokasikan"},
      {"h1", 400001, "Tidak boleh menambah sisa. Menambah modal adalah tugas owner di alokasi modal"},
  };
  for (const auto& [id, baru, text] : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(refusal("update_transaksi_history_sisa", edit(id, baru)), text);
  }
  // None of the refusals above may have reached the server's row.
  EXPECT_EQ(server_record("history", "h1")["sisa"], 400000);

  // Equality passes, and is still sent.
  (void)transport_->take_requests();
  Json same = ok("update_transaksi_history_sisa", edit("h1", 400000));
  EXPECT_EQ(same, (Json{{"success", true},
                        {"message", "Sisa berhasil di-update"},
                        {"data", {{"historyId", "h1"}, {"sisaBaru", 400000.0}, {"sisaLama", 400000.0}}}}));
  auto lines = sent_lines();
  // Searched for and not compared as a whole list, so that other requests made for the same edit
  // do not matter.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PUT /kas/transaksi-history/h1"), lines.end());
  ok("update_transaksi_history_sisa", edit("h1", 250000));
  EXPECT_EQ(server_record("history", "h1")["sisa"], 250000);
  // After an online edit the local copy carries the new remainder too, without waiting for another
  // read.
  EXPECT_EQ(local("SELECT sisa FROM transaksi_history WHERE id = 'h1'")[0]["sisa"], 250000);
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());

  // Offline: the local row and one queued change; after a sync the server has it.
  go_offline();
  EXPECT_EQ(ok("update_transaksi_history_sisa", edit("h1", 100000))["message"],
            "Sisa berhasil di-update (queued for sync)");
  auto queued = local("SELECT table_name, operation FROM sync_queue");
  // Exactly one change is queued for the edit, although the local row was written as well.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0]["table_name"], "transaksi_history");
  EXPECT_EQ(local("SELECT sisa FROM transaksi_history WHERE id = 'h1'")[0]["sisa"], 100000);
  sync();
  EXPECT_EQ(local("SELECT status FROM sync_queue")[0]["status"], "completed");
  EXPECT_EQ(server_record("history", "h1")["sisa"], 100000);
  // The balance of the category is the sum over its rows: the 100000 left on h1 and the 5 on hx.
  EXPECT_EQ(ok("get_kas", {{"id", kPeron}})[0]["sisa"], 100000 + 5);
}

TEST_F(KasHistory, YesterdaysRemaindersReturnOnceOnlineAndOffline) {
  // Only h1 is due: h2 has nothing left, and h3 is two days old, while a run looks at yesterday
  // alone.
  seed("kas/transaksi-history", Json::array({history_row("h1", yesterday_, kPeron, 20000000, 12500000),
                                             history_row("h2", yesterday_, kPeron, 3000000, 0),
                                             history_row("h3", local_day(-2), kPeron, 1000000, 700000)}));
  // Forcing skips the check of the reset time, so these runs do not depend on the hour at which
  // the test is started.
  const Json forced{{"args", {{"force", true}}}};
  const double before = pool();

  // Not forced, the gate needs the setting.
  EXPECT_EQ(refusal("return_sisa_modal", {{"args", Json::object()}}), "Setting modal.reset_time tidak ditemukan");

  // A lost PUT fails the run; the run again returns nothing twice.
  server_->control({{"action", "fail_next"}, {"path", "/kas/transaksi-history/h1"}, {"status", 500}});
  // The run stops with an error when the history row cannot be lowered, and does not report a
  // partial success.
  EXPECT_THAT(refusal("return_sisa_modal", forced), StartsWith("API PUT failed: "));
  Json again = ok("return_sisa_modal", forced);
  EXPECT_EQ(again["returnedCount"], 0) << again.dump();
  EXPECT_EQ(again["message"], "Tidak ada sisa modal yang perlu dikembalikan");
  EXPECT_EQ(again["tanggal"], yesterday_);
  // Over the failed run and its repeat the pool has grown by h1's remainder once, although the
  // repeat reports that it returned nothing.
  EXPECT_EQ(pool(), before + 12500000);
  // The remainder on the server is 0 after the repeat, so the row that failed in the first run is
  // not left open.
  EXPECT_EQ(server_record("history", "h1")["sisa"], 0);
  // The entry's id is worked out from the history row's id, so a second run for the same row comes
  // to the same entry and not to a new one. at(0) throws if the entry is missing, where a plain
  // index would be undefined.
  Json entry =
      local("SELECT id, tanggal, jumlah, keterangan FROM modal WHERE id = ?", {application::kas::return_entry_id("h1")})
          .at(0);
  // The entry is booked on the day of the run, not on the day the remainder comes from.
  EXPECT_EQ(entry["tanggal"], today_);
  EXPECT_EQ(entry["keterangan"], "Return sisa dari alokasi modal h1");

  // Rows without a number remainder, or none above 0, are skipped.
  server_->control({{"action", "fail_next"},
                    {"path", "/kas/transaksi-history"},
                    {"status", 200},
                    {"body", R"({"success":true,"data":[{"id":"h2","sisa":0},{"id":"h3","sisa":"5"}]})"}});
  Json skipped = ok("return_sisa_modal", forced);
  // The server did list two rows here, so the message says that 0 were returned, unlike the text
  // for an empty list above. h2 has 0 left, and the "5" of h3 is text and not a number.
  EXPECT_EQ(skipped, (Json{{"success", true},
                           {"message", "Berhasil mengembalikan 0 sisa modal"},
                           {"returnedCount", 0},
                           {"totalReturned", 0.0},
                           {"tanggal", yesterday_}}));

  // Offline: per row the entry's write and queued create, then the row's and its queued update.
  seed("kas/transaksi-history", Json::array({history_row("h4", yesterday_, kPeron, 900000, 600000)}));
  // Read while still online, so that h4 is in the local copy; the offline run can only work from
  // what is there.
  ASSERT_TRUE(call("get_transaksi_history").ok);
  go_offline();
  Json offline = ok("return_sisa_modal", forced);
  // Only h4 counts, which also shows that h1 was lowered to 0 in the local copy by the earlier
  // runs.
  EXPECT_EQ(offline["returnedCount"], 1);
  EXPECT_EQ(offline["totalReturned"], 600000.0);
  // Ordered by id, the sequence in which the changes were queued, because the test fixes the
  // entry's create before the row's update.
  auto queued = local("SELECT table_name, operation, record_id FROM sync_queue ORDER BY id");
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(
      queued[0],
      (Json{{"table_name", "modal"}, {"operation", "INSERT"}, {"record_id", application::kas::return_entry_id("h4")}}));
  EXPECT_EQ(queued[1], (Json{{"table_name", "transaksi_history"}, {"operation", "UPDATE"}, {"record_id", "h4"}}));
  // The first offline run has already set h4's local remainder to 0, so a second one finds nothing
  // before any sync has taken place.
  EXPECT_EQ(ok("return_sisa_modal", forced)["returnedCount"], 0);
  sync();
  EXPECT_TRUE(local("SELECT id FROM sync_queue WHERE status != 'completed'").empty());
  EXPECT_EQ(server_record("history", "h4")["sisa"], 0);
  // Both returns are in the server's total once: 12500000 from h1 and 600000 from h4.
  EXPECT_EQ(pool(), before + 12500000 + 600000);
}

TEST_F(KasHistory, TwoRunsAtOnceReturnOnce) {
  // Both rows are due, and h2 lies in a designated category: unlike the edit of a remainder, the
  // return does not leave such categories out.
  seed("kas/transaksi-history", Json::array({history_row("h1", yesterday_, kPeron, 8000000, 8000000),
                                             history_row("h2", yesterday_, kOp, 2000000, 1500000)}));
  const double before = pool();
  auto run = [&] { return call("return_sisa_modal", {{"args", {{"force", true}}}}); };
  // launch::async forces a thread for each run. With the default policy both could be deferred
  // until get() and then run one after the other, which would test nothing about overlap.
  auto a = std::async(std::launch::async, run), b = std::async(std::launch::async, run);
  auto first = a.get(), second = b.get();
  ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
  // Only the sums are fixed, as the runs may share the rows as 2 and 0 or as 1 and 1. The total
  // must be 8000000 + 1500000 = 9500000 in either case.
  EXPECT_EQ(first.value["returnedCount"].get<int>() + second.value["returnedCount"].get<int>(), 2);
  EXPECT_EQ(first.value["totalReturned"].get<double>() + second.value["totalReturned"].get<double>(), 9500000);
  EXPECT_EQ(pool(), before + 9500000);
}

// The business day and the reset minute are the local clock's: at 06:00 in Jakarta, yesterday is
// the day before the local date, not before the UTC one.
TEST_F(KasHistory, TheGateAndTheDaysFollowTheLocalClock) {
  const char* saved = std::getenv("TZ");
  // The value is copied because setenv may make the pointer from getenv invalid. After that, saved
  // serves only to tell whether the variable was set at all.
  const std::string old_tz = saved ? saved : "";
  setenv("TZ", "Asia/Jakarta", 1);
  // Makes the C library take up the new zone before localtime_r is used, since localtime_r is not
  // required to read TZ itself.
  tzset();
  // 23:00 UTC of the day before today's UTC date: 06:00 in Jakarta.
  const auto now = std::chrono::system_clock::now();
  // Rounds down to midnight in UTC, as system_clock counts in UTC. If the UTC date is the 10th,
  // the clock is set to 23:00 UTC on the 9th, which is 06:00 on the 10th in Jakarta. So day is the
  // 10th and before is the 9th, whereas counting in UTC would give the 9th and the 8th.
  const auto midnight = std::chrono::floor<std::chrono::days>(now);
  ManualClock fixed(midnight - std::chrono::hours(1));
  set_clock(&fixed);
  const std::time_t t = std::chrono::system_clock::to_time_t(fixed.now());
  std::tm tm{};
  localtime_r(&t, &tm);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
  // Steps back one day from the local date; mktime corrects a day of 0 at the start of a month.
  tm.tm_mday -= 1;
  tm.tm_isdst = -1;
  std::mktime(&tm);
  char before[16];
  std::strftime(before, sizeof before, "%Y-%m-%d", &tm);

  seed("kas/transaksi-history", Json::array({history_row("hj", before, kPeron, 500000, 200000)}));
  seed("kas/settings", Json::array({{{"id", "modal.reset_time"}, {"value", "06:01"}}}));
  Json closed = ok("return_sisa_modal", {{"args", {{"force", false}}}});
  // A closed gate is an ordinary answer with success false and not a refusal, and it has no
  // tanggal. The setting is one minute ahead of the fixed clock, the smallest distance that keeps
  // the gate shut.
  EXPECT_EQ(closed, (Json{{"success", false},
                          {"message", "Belum waktunya reset. Waktu reset: 06:01, Waktu saat ini: 06:00"},
                          {"returnedCount", 0},
                          {"totalReturned", 0.0}}));
  // Seeding the same id replaces the setting. With the reset time equal to the current minute the
  // gate is already open.
  seed("kas/settings", Json::array({{{"id", "modal.reset_time"}, {"value", "06:00"}}}));
  Json open = ok("return_sisa_modal", {{"args", {{"force", nullptr}}}});
  EXPECT_EQ(open["tanggal"], before);
  EXPECT_EQ(open["returnedCount"], 1);
  auto entry = local("SELECT tanggal FROM modal WHERE id = ?", {application::kas::return_entry_id("hj")});
  ASSERT_EQ(entry.size(), 1u);
  // The entry carries the local date and the run the local yesterday, so both ends of the return
  // follow the same clock.
  EXPECT_EQ(entry[0]["tanggal"], day);

  // The clock was installed as a pointer to a local object, so it has to be taken out before this
  // function ends.
  set_clock(nullptr);
  // A variable that was not set before is removed again, so later tests find the zone as it was.
  if (saved) setenv("TZ", old_tz.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(KasHistory, TransactionCategoriesAreKeptByTheServersRules) {
  // isActive is not given, and the answer must have it as true.
  Json made = ok("save_kategori_transaksi",
                 {{"data", {{"kode", "BIAYA-GAJI"}, {"nama", "Gaji & Upah"}, {"tipe", "biaya_operasional"}}}});
  ASSERT_TRUE(made.contains("id")) << made.dump();
  const std::string id = made["id"];
  EXPECT_EQ(made["isActive"], true);
  ok("save_kategori_transaksi", {{"data", {{"kode", "HPP-TBS"}, {"nama", "Pembelian TBS"}, {"tipe", "hpp"}}}});
  EXPECT_THAT(refusal("save_kategori_transaksi", {{"data", {{"kode", "HPP-TBS"}, {"nama", "Lagi"}, {"tipe", "hpp"}}}}),
              HasSubstr("Kode HPP-TBS sudah dipakai"));
  (void)transport_->take_requests();
  // The ampersand has to go as %26, or it would end the search value and start another parameter.
  // Unlike the read of the capital categories, this one does send isActive.
  Json found = ok("get_kategori_transaksi", {{"filters", {{"search", "gaji & upah"}, {"isActive", true}}}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["id"], id);
  EXPECT_EQ(sent_lines(), std::vector<std::string>{"GET /kategori-transaksi?search=gaji%20%26%20upah&isActive=true"});

  // In use by an expense: the server refuses, its word is the answer, nothing changes here.
  seed("kas/transaksi-history", Json::array({{{"id", "e1"},
                                              {"tanggal", today_},
                                              {"jenis", "pengeluaran_operasional"},
                                              {"jumlah", 1000},
                                              {"kategoriTransaksiId", id}}}));
  EXPECT_EQ(refusal("delete_kategori_transaksi", {{"id", id}}), "Kategori sedang dipakai transaksi");
  // The refused delete must leave the local row live; a row marked as deleted first would fail
  // here.
  EXPECT_EQ(local("SELECT id FROM kategori_transaksis WHERE id = ? AND deleted_at IS NULL", {id}).size(), 1u);
  sign_in_as("staff");
  EXPECT_EQ(refusal("delete_kategori_transaksi", {{"id", id}}),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: "
            "pembukuan:kategori-transaksi");
  sign_in_as("owner");

  // Offline: a delete needs the server; a save is queued and reaches it.
  go_offline();
  EXPECT_EQ(refusal("delete_kategori_transaksi", {{"id", id}}),
            "Hapus kategori membutuhkan koneksi ke server. Coba lagi saat online.");
  // The offline delete was refused outright, so it may not sit in the queue and run at the next
  // sync.
  EXPECT_TRUE(local("SELECT id FROM sync_queue").empty());
  // Starts from the server's own answer and keeps its id, so the save changes that category and
  // does not make a second one.
  Json renamed = made;
  renamed["nama"] = "Gaji Karyawan";
  ASSERT_TRUE(call("save_kategori_transaksi", {{"data", renamed}}).ok);
  EXPECT_EQ(local("SELECT id FROM sync_queue").size(), 1u);
  sync();
  Json listed = ok("get_kategori_transaksi", {{"filters", {{"tipe", "biaya_operasional"}}}});
  // One entry of this type after the sync means the queued save changed the existing category; a
  // duplicate would make two.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["nama"], "Gaji Karyawan");
}

// A new category is sent without an id: online it is kept as the server answered it, at once;
// offline it is given an id, kept and queued, and reaches the server.
TEST_F(KasHistory, ANewTransactionCategoryIsKeptOnlineAndOffline) {
  Json made = ok("save_kategori_transaksi",
                 {{"data", {{"kode", "BIAYA-ATK"}, {"nama", "ATK"}, {"tipe", "biaya_operasional"}}}});
  ASSERT_TRUE(made["id"].is_string()) << made.dump();
  auto kept = local("SELECT kode, is_active FROM kategori_transaksis WHERE id = ?", {made["id"]});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["kode"], "BIAYA-ATK");
  // The flag is stored as a number in SQLite, so true reads back as 1.
  EXPECT_EQ(kept[0]["is_active"], 1);

  go_offline();
  auto queued = call("save_kategori_transaksi",
                     {{"data", {{"kode", "HPP-TBS"}, {"nama", "Pembelian TBS"}, {"tipe", "hpp"}, {"isActive", true}}}});
  ASSERT_TRUE(queued.ok) << queued.error;
  ASSERT_TRUE(queued.value["id"].is_string()) << queued.value.dump();
  // There was no server to give an id, so this one was made locally, and the row just saved must
  // be found under it.
  const std::string id = queued.value["id"];
  EXPECT_EQ(local("SELECT nama FROM kategori_transaksis WHERE id = ?", {id}).at(0)["nama"], "Pembelian TBS");
  EXPECT_EQ(local("SELECT record_id FROM sync_queue WHERE table_name = 'kategori_transaksis'").size(), 1u);
  // The offline list holds both the category saved online and the one still waiting in the queue.
  EXPECT_EQ(ok("get_kategori_transaksi", {{"filters", nullptr}}).size(), 2u);

  sync();
  Json listed = ok("get_kategori_transaksi", {{"filters", {{"tipe", "hpp"}}}});
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["kode"], "HPP-TBS");
  // Whatever id the server lists after the sync, the local copy must have a row under that same
  // id.
  EXPECT_EQ(local("SELECT id FROM kategori_transaksis WHERE id = ?", {listed[0]["id"]}).size(), 1u);
  EXPECT_TRUE(local("SELECT id FROM sync_queue WHERE status <> 'completed'").empty());
}

TEST_F(KasHistory, TheCashBookPagesByTheServersMetaOrAsOnePage) {
  seed("kategori-transaksi",
       Json::array({{{"id", "kt1"}, {"kode", "BIAYA-ATK"}, {"nama", "ATK"}, {"tipe", "biaya_operasional"}}}));
  // a1 brings in 500 and a2 takes out 200, which gives the balance of 300 expected on a2. Only a2
  // has a category.
  seed("kas/transaksi-history",
       Json::array({{{"id", "a1"}, {"tanggal", yesterday_}, {"jenis", "ambil_modal"}, {"jumlah", 500}, {"debit", 500}},
                    {{"id", "a2"},
                     {"tanggal", today_},
                     {"jenis", "pengeluaran_operasional"},
                     {"jumlah", 200},
                     {"kredit", 200},
                     {"kategoriTransaksiId", "kt1"},
                     {"keterangan", "Kertas"}}}));
  Json book = ok("get_buku_kas", {{"filters", {{"page", 1}, {"limit", 1}, {"sortBy", "tanggal"}}}});
  ASSERT_EQ(book["data"].size(), 1u) << book.dump();
  EXPECT_EQ(book["data"][0]["saldo"], 300);
  EXPECT_EQ(book["data"][0]["kategori"]["nama"], "ATK");
  // Two rows at one per page make two pages; these figures come from the server's meta.
  EXPECT_EQ(book["meta"], (Json{{"page", 1}, {"limit", 1}, {"total", 2}, {"totalPages", 2}}));
  EXPECT_EQ(ok("get_buku_kas", {{"filters", {{"kategoriId", "kt1"}}}})["data"].size(), 1u);

  server_->control({{"action", "fail_next"},
                    {"path", "/buku-kas"},
                    {"status", 200},
                    {"body", R"({"success":true,"data":[{"id":"x1"},{"id":"x2"},{"id":"x3"}]})"}});
  // Without meta in the answer the rows are treated as one whole page. Page 2 was asked for, yet
  // the result says page 1 with a limit of 10, and the total is the number of rows received.
  EXPECT_EQ(ok("get_buku_kas", {{"filters", {{"page", 2}}}})["meta"],
            (Json{{"page", 1}, {"limit", 10}, {"total", 3}, {"totalPages", 1}}));
}

}  // namespace
