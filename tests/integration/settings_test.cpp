// The settings by key, the installation's own settings (approval rule, company profile, e-mail
// configuration) and the user's own profile, through the commands against the stand-in.
#include "application/settings/settings.hpp"
#include "helpers/signed_in_client.hpp"
#include "helpers/smtp_sink.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <gtest/gtest.h>

namespace cvv {
namespace {

using json::Json;

// The two ids differ only in the last digit. seed_categories gives the server this one as active
// and kKasLama as inactive, so a test can pick a well-formed id that is accepted or one that is
// refused.
constexpr const char* kKasTimbangan = "7d1c2b9e-4a60-4c1f-9f3e-2a8b6c5d4e01";
constexpr const char* kKasLama = "7d1c2b9e-4a60-4c1f-9f3e-2a8b6c5d4e03";

// Commands go through dispatcher_ while local and exec work directly on the store, so a test can
// compare what a command answers with what was really written.
class Settings : public test::SignedInClient {
 protected:
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // EXPECT_TRUE does not stop the test: a refused call is recorded as a failure with its
  // arguments, and a.value is returned all the same.
  Json ok(const std::string& name, const Json& args = Json::object()) {
    auto a = call(name, args);
    EXPECT_TRUE(a.ok) << name << " " << args.dump() << ": " << a.error;
    return a.value;
  }
  // Returns the error text so that callers can compare it word for word; a call that unexpectedly
  // succeeds is recorded with the value it answered.
  std::string refusal(const std::string& name, const Json& args = Json::object()) {
    auto a = call(name, args);
    EXPECT_FALSE(a.ok) << name << " " << args.dump() << " answered " << a.value.dump();
    return a.error;
  }
  void go_offline() {
    // The flag only cuts the transport. The check that follows lets the network service notice it
    // before the next command runs; coming back online takes the same two steps with false.
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  // A gtest ASSERT needs a function returning void, so a failed query is recorded with EXPECT and
  // answered with no rows.
  db::Rows local(const std::string& sql, db::Params params = {}) {
    auto rows = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *rows : db::Rows{};
  }
  // ASSERT_TRUE leaves only this helper on failure; the calling test carries on with its next
  // line.
  void exec(const std::string& sql, db::Params params = {}) {
    auto r = db::db_execute_helper(svc_.store(), sql, std::move(params));
    ASSERT_TRUE(r) << r.error();
  }
  std::string setting_row(const std::string& key) {
    auto rows = local("SELECT value FROM settings WHERE key = ?", {key});
    return rows.empty() ? "<none>" : rows[0]["value"].get<std::string>();
  }
  std::string user_id() { return setting_row("current_user_id"); }
  void seed_categories() {
    seed("kas/kategori-alokasi-modal",
         Json::array({{{"id", kKasTimbangan}, {"nama", "Kas Timbangan"}, {"isActive", true}},
                      {{"id", kKasLama}, {"nama", "Kas Lama"}, {"isActive", false}}}));
  }
  // The server's reset time, as a fresh office's settings hold it.
  void seed_reset_time() {
    // The id is the same text as the key. The first test relies on this to recognise a local row
    // that was copied from the server.
    seed("kas/settings", Json::array({{{"id", "modal.reset_time"}, {"key", "modal.reset_time"}, {"value", "17:00"}}}));
  }
  // update_setting expects its fields one level down, under "args", whereas get_settings and
  // save_setting take the key at the top level.
  Json update(const std::string& key, const std::string& value) {
    return Json{{"args", {{"key", key}, {"value", value}}}};
  }
};

TEST_F(Settings, OneKeyIsReadServerFirstThenLocallyAndAnAbsentOneIsNull) {
  seed_reset_time();
  // This row is written to the local store only, so a correct answer for 'approval' can come only
  // from the fallback after the server does not know the key.
  exec("INSERT INTO settings (key, value, created_by) VALUES ('approval', '{\"requiredApprovals\":3}', 'u')");
  // Online: the server's record, cached under its key.
  EXPECT_EQ(ok("get_settings", {{"key", "modal.reset_time"}})["value"], "17:00");
  // Nothing in this test inserts modal.reset_time locally, so a row carrying the server's id shows
  // that the online read itself filled the cache.
  EXPECT_EQ(local("SELECT id FROM settings WHERE key = 'modal.reset_time'")[0]["id"], "modal.reset_time");
  // The server does not know these: the local row, else null.
  EXPECT_EQ(ok("get_settings", {{"key", "approval"}})["value"], "{\"requiredApprovals\":3}");
  // An unknown key is a successful call with a null value, not an error.
  EXPECT_TRUE(ok("get_settings", {{"key", "tidak.ada"}}).is_null());
  // A reply without data is not an absent setting.
  server_->control({{"action", "fail_next"},
                    {"path", "/kas/settings/modal.reset_time"},
                    {"status", 200},
                    {"body", R"({"success":true,"data":null})"}});
  // The reply is a 200 with success true but null data. It must be refused even though the earlier
  // read left 17:00 in the local row: neither null nor the cached value may stand in for it.
  EXPECT_EQ(refusal("get_settings", {{"key", "modal.reset_time"}}), "Setting 'modal.reset_time' not found");

  go_offline();
  // The value now comes from the row cached by the first online read; without that read there
  // would be nothing to answer with.
  EXPECT_EQ(ok("get_settings", {{"key", "modal.reset_time"}})["value"], "17:00");
  EXPECT_TRUE(ok("get_settings", {{"key", "tidak.ada"}}).is_null());
  EXPECT_TRUE(logs_.contains("Setting 'tidak.ada' not found in local cache, returning null"));
}

TEST_F(Settings, SecretAndSessionKeysAreNeverReadAndAnEndedSessionPassesUp) {
  seed_reset_time();
  exec("INSERT INTO settings (key, value, created_by) VALUES ('email_configuration', '{}', 'u')");
  // Two groups with different messages: reserved names that are well formed but must not be read,
  // and malformed keys. The key becomes part of a path such as /kas/settings/modal.reset_time,
  // where "../" or "?" would change which resource is addressed.
  const std::pair<const char*, const char*> cases[] = {
      {"access_token", "Setting 'access_token' tidak bisa dibaca"},
      {"refresh_token", "Setting 'refresh_token' tidak bisa dibaca"},
      {"offline_password_hash", "Setting 'offline_password_hash' tidak bisa dibaca"},
      {"email_configuration", "Setting 'email_configuration' tidak bisa dibaca"},
      {"../users", "Setting key tidak valid"},
      {"x?y=1", "Setting key tidak valid"},
      {"", "Setting key tidak valid"},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(refusal("get_settings", {{"key", key}}), want) << key;

  // The list hides them too, online and offline, and never deletes the local-only rows.
  for (bool offline : {false, true}) {
    // The online pass has to come first: the reset time is seeded on the server only, so the
    // offline list can contain it only because the online list stored it.
    if (offline) go_offline();
    // A null key asks for the whole list instead of one setting.
    Json list = ok("get_settings", {{"key", nullptr}});
    ASSERT_TRUE(list.is_array());
    std::set<std::string> keys;
    for (const auto& s : list) keys.insert(s["key"].get<std::string>());
    EXPECT_TRUE(keys.contains("modal.reset_time")) << offline;
    // current_user_id and offline_user_json are not among the single-key cases above, but the list
    // has to leave them out as well.
    for (const char* hidden : {"access_token", "current_user_id", "offline_user_json", "email_configuration"})
      EXPECT_FALSE(keys.contains(hidden)) << hidden << " offline=" << offline;
  }
  // Both rows exist only locally. Refreshing the local copy from the server's list must not treat
  // them as deleted, although the list hides them.
  EXPECT_NE(setting_row("current_user_id"), "<none>");
  EXPECT_NE(setting_row("email_configuration"), "<none>");

  // Undoes go_offline. Expired tokens are noticed only when the server answers; with the transport
  // down the cached value would be returned instead.
  transport_->down_ = false;
  (void)svc_.network().check_and_update();
  server_->control({{"action", "expire_tokens"}});
  // 17:00 is still in the local row, but an ended session must reach the caller as an error and
  // not be covered up by the cache.
  EXPECT_EQ(refusal("get_settings", {{"key", "modal.reset_time"}}), "SESSION_EXPIRED");
}

TEST_F(Settings, APageSavesOnlyTheSignatoryWithTheRightAndAsItsUser) {
  EXPECT_TRUE(ok("save_setting", {{"key", "nota.nama_penanda_tangan"}, {"value", "Budi Santoso"}}).is_null());
  auto row = local("SELECT value, created_by, updated_by FROM settings WHERE key = 'nota.nama_penanda_tangan'");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0]["value"], "Budi Santoso");
  // The command is given no user, so the name in the row has to come from the session.
  EXPECT_EQ(row[0]["created_by"], user_id());
  EXPECT_EQ(ok("get_settings", {{"key", "nota.nama_penanda_tangan"}})["value"], "Budi Santoso");

  const std::string token_before = setting_row("access_token");
  // The list mixes session values, settings that have a command of their own (approval,
  // company_profile, email_configuration) and modal.reset_time, which goes through update_setting.
  // Writing them here would skip those commands' checks.
  for (const char* key : {"access_token", "current_user_id", "offline_user_json", "approval", "company_profile",
                          "email_configuration", "modal.reset_time", "last_sync_at"})
    EXPECT_EQ(refusal("save_setting", {{"key", key}, {"value", "x"}}),
              fmt::format("Setting '{}' tidak boleh diubah lewat save_setting", key));
  // The error text alone would not show that the write was skipped; the unchanged token does.
  EXPECT_EQ(setting_row("access_token"), token_before);
  // 64 * 1024 + 1 is 65537 bytes, one more than the limit, so this is the shortest value that must
  // be refused.
  EXPECT_EQ(refusal("save_setting", {{"key", "nota.nama_penanda_tangan"}, {"value", std::string(64 * 1024 + 1, 'a')}}),
            "Nilai setting terlalu panjang (maksimal 64 KiB)");

  sign_in_as("staff");
  EXPECT_EQ(refusal("save_setting", {{"key", "nota.nama_penanda_tangan"}, {"value", "Orang Lain"}}),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: user:manage");
  EXPECT_EQ(setting_row("nota.nama_penanda_tangan"), "Budi Santoso");
}

TEST_F(Settings, TimesAndCategoryIdsAreCheckedAsTheCashBookReadsThem) {
  // One table shape serves both the time and the UUID checks below.
  struct Case {
    const char* text;
    bool valid;
  };
  // Exactly two numbers around one colon, hour 0 to 23 and minute 0 to 59, with an optional plus
  // and any leading zeros, but no space or minus. 4294967296 is 2^32: held in 32 bits it would
  // wrap to 0 and pass as 00:00, so overflow has to be rejected while parsing.
  for (auto [t, v] : {Case{"09:00", true},
                      {"9:5", true},
                      {"+9:05", true},
                      {"23:59", true},
                      {"0009:05", true},
                      {"24:00", false},
                      {"9:60", false},
                      {"12:60", false},
                      {"09:00:00", false},
                      {"9", false},
                      {":", false},
                      {" 9:00", false},
                      {"-1:00", false},
                      {"+:00", false},
                      {"4294967296:00", false}})
    EXPECT_EQ(application::settings::is_valid_time_format(t), v) << t;
  // Both parts are parsed and written back with two digits: "9:5" gives 9 and 5, hence "09:05",
  // and "+0009:05" loses its sign and extra zeros to give the same text.
  EXPECT_EQ(application::settings::normalized_time("9:5"), "09:05");
  EXPECT_EQ(application::settings::normalized_time("+0009:05"), "09:05");
  // Accepted are 32 plain hex digits, the hyphenated form in either case, that form in braces, and
  // the lower-case urn:uuid: prefix. The refused ones each break one point: upper-case prefix, one
  // digit short, a 'g' among the hex digits, an underscore for a hyphen, and empty text.
  for (auto [t, v] : {Case{"7d1c2b9e4a604c1f9f3e2a8b6c5d4e01", true},
                      {"7D1C2B9E-4A60-4C1F-9F3E-2A8B6C5D4E01", true},
                      {"{7d1c2b9e-4a60-4c1f-9f3e-2a8b6c5d4e01}", true},
                      {"urn:uuid:7d1c2b9e-4a60-4c1f-9f3e-2a8b6c5d4e01", true},
                      {"URN:UUID:7d1c2b9e-4a60-4c1f-9f3e-2a8b6c5d4e01", false},
                      {"7d1c2b9e-4a60-4c1f-9f3e-2a8b6c5d4e0", false},
                      {"7d1c2b9e-4a60-4c1f-9f3e-2a8b6c5d4eg1", false},
                      {"7d1c2b9e_4a60-4c1f-9f3e-2a8b6c5d4e01", false},
                      {"", false}})
    EXPECT_EQ(application::settings::is_valid_uuid(t), v) << t;
}

TEST_F(Settings, ACapitalSettingIsCheckedThenWrittenToTheServer) {
  // Saving a default category looks the id up, so the categories must exist before the first
  // update that names one.
  seed_categories();
  // The time goes out in the form its readers parse.
  Json saved = ok("update_setting", update("modal.reset_time", "9:5"));
  EXPECT_EQ(saved["message"], "Setting berhasil di-update");
  // The answer carries the normalised time, not the typed "9:5", so the caller sees what was
  // saved.
  EXPECT_EQ(saved["data"], (Json{{"key", "modal.reset_time"}, {"value", "09:05"}}));
  EXPECT_EQ(ok("get_settings", {{"key", "modal.reset_time"}})["value"], "09:05");
  EXPECT_EQ(ok("update_setting", update("modal.default_kategori_nota", kKasTimbangan))["data"]["value"], kKasTimbangan);
  EXPECT_EQ(ok("update_setting", update("laporan_harian.debitur", "PT Sawit, CV Maju"))["data"]["value"],
            "PT Sawit, CV Maju");

  // The category cases fail at successive steps: "kas-1" is no UUID, kKasLama exists but is
  // inactive, and the all-zero id is well formed but has no record. The 501 characters are one
  // over the limit. An empty expected text, as for the missing value, means only that the call
  // must fail.
  const std::pair<Json, std::string> refused[] = {
      {update("modal.reset_time", "24:00"), "Format waktu tidak valid. Gunakan format HH:mm (e.g., 09:00)"},
      {update("modal.default_kategori_nota", "kas-1"), "Kategori ID harus berupa UUID yang valid"},
      {update("modal.default_kategori_operasional", kKasLama), "Kategori yang dipilih tidak aktif"},
      {update("modal.default_kategori_nota", "00000000-0000-0000-0000-000000000000"),
       "Gagal memvalidasi kategori: Record not found: kategori_alokasi_modal with id=00000000-0000-0000-0000-000000000000"},
      {update("laporan_harian.debitur", std::string(501, 'a')), "Debitur maksimal 500 karakter"},
      {update("laporan_harian.debitur", "a\nb"), "Debitur tidak boleh berisi karakter kontrol"},
      {update("approval", "{}"), "Setting key tidak valid"},
      {Json{{"args", {{"key", "modal.reset_time"}}}}, ""},
  };
  for (const auto& [args, want] : refused) {
    const std::string got = refusal("update_setting", args);
    if (!want.empty()) {
      EXPECT_EQ(got, want) << args.dump();
    }
  }
  // "24:00" was refused after 09:05 had been saved, so the earlier value must still be there.
  EXPECT_EQ(ok("get_settings", {{"key", "modal.reset_time"}})["value"], "09:05");

  // Offline nothing is stored: the server would replace it at the next read.
  go_offline();
  EXPECT_EQ(refusal("update_setting", update("modal.reset_time", "10:00")), "Setting hanya dapat diubah saat online.");
  // The local row still holds the cached 09:05, which shows that the refusal came before any local
  // write.
  EXPECT_EQ(setting_row("modal.reset_time"), "09:05");
}

TEST_F(Settings, TheRightIsAskedBeforeTheKeyIsLookedAt) {
  sign_in_as("staff");
  const std::string no_modal =
      "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: kas:settings-modal";
  // The owner gets "Setting key tidak valid" for a key outside the permitted set. A user without
  // the right gets the permission message instead, so the right is checked first and the reply
  // does not reveal which keys exist.
  EXPECT_EQ(refusal("update_setting", update("tidak.ada", "x")), no_modal);
  EXPECT_EQ(refusal("update_setting", update("modal.reset_time", "10:00")), no_modal);
  // The key still decides which right is asked for: this one needs the daily report right, while
  // the unknown key above falls under kas:settings-modal.
  EXPECT_EQ(refusal("update_setting", update("laporan_harian.debitur", "x")),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: "
            "kas:laporan-harian-pembukuan");
}

TEST_F(Settings, TheApprovalRuleRecordsTheSignedInUserAndStaysWithinItsBounds) {
  // With no row stored the rule defaults to 2 approvals, and the two update fields are empty
  // strings rather than null.
  EXPECT_EQ(ok("get_approval_settings"), (Json{{"requiredApprovals", 2}, {"updatedAt", ""}, {"updatedBy", ""}}));
  EXPECT_EQ(
      ok("update_approval_settings", {{"data", {{"requiredApprovals", 3}, {"updatedBy", "penyusup"}}}})["message"],
      "Approval settings updated successfully");
  Json read = ok("get_approval_settings");
  EXPECT_EQ(read["requiredApprovals"], 3);
  // The request named 'penyusup' as updatedBy; the session's user must win over what the caller
  // sends.
  EXPECT_EQ(read["updatedBy"], user_id());
  // Kept to show that the second save changes the existing row; a delete and insert could give it
  // a new id.
  const std::string id = local("SELECT id FROM settings WHERE key = 'approval'")[0]["id"];
  ok("update_approval_settings", {{"data", {{"requiredApprovals", 4}}}});
  EXPECT_EQ(local("SELECT id FROM settings WHERE key = 'approval'")[0]["id"], id);

  // 0 and 11 lie just outside the range 1 to 10 and get the range message. 3.0 and -1 do not count
  // as unsigned integers, so they are reported as if the field were missing, as is null data.
  const std::pair<std::string, std::string> refused[] = {
      {R"({"data":{"requiredApprovals":0}})", "requiredApprovals must be between 1 and 10"},
      {R"({"data":{"requiredApprovals":11}})", "requiredApprovals must be between 1 and 10"},
      {R"({"data":{"requiredApprovals":3.0}})", "requiredApprovals is required"},
      {R"({"data":{"requiredApprovals":-1}})", "requiredApprovals is required"},
      {R"({"data":null})", "requiredApprovals is required"},
  };
  for (const auto& [args, want] : refused) {
    auto a = test::call(dispatcher_, "update_approval_settings", args);
    EXPECT_EQ(a.error, want) << args;
  }
  // The last accepted save was 4; none of the refused requests may have changed it.
  EXPECT_EQ(ok("get_approval_settings")["requiredApprovals"], 4);

  // A stored value that is not the rule reads as the default.
  exec("UPDATE settings SET value = 'rusak' WHERE key = 'approval'");
  // 'rusak' is not JSON. Reading it must fall back to 2 approvals instead of failing.
  EXPECT_EQ(ok("get_approval_settings")["requiredApprovals"], 2);

  sign_in_as("staff");
  EXPECT_EQ(refusal("update_approval_settings", {{"data", {{"requiredApprovals", 1}}}}),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: user:manage");

  // The server keeps the rule it applies to new notas; offline it cannot change.
  sign_in_as("owner");
  // Asks the server directly, past the commands. exec damaged only the local row and the staff
  // request was refused, so the server must still hold 4.
  auto kept = svc_.api().get("/kas/settings/approval");
  // Two things can be missing here, the reply itself or its data, and the message tells them
  // apart.
  ASSERT_TRUE(kept && kept->data) << (kept ? "no data" : kept.error().text);
  EXPECT_EQ((*kept->data)["value"], "{\"requiredApprovals\":4}");
  go_offline();
  EXPECT_EQ(refusal("update_approval_settings", {{"data", {{"requiredApprovals", 1}}}}),
            "Pengaturan approval memerlukan koneksi internet.");
}

TEST_F(Settings, TheCompanyProfileRoundTripsWholeUnderTheSignedInUser) {
  Json empty = ok("get_company_profile");
  for (const char* k :
       {"id", "nama", "alamat", "noTelepon", "email", "npwp", "website", "keterangan", "updatedAt", "updatedBy"})
    EXPECT_EQ(empty[k], "") << k;
  // "cabang" is not one of the ten fields checked above and must survive the round trip; updatedBy
  // is a false name that must be replaced by the signed-in user.
  Json data{{"nama", "CV. ORVI VARLO"}, {"alamat", "Jl. Sawit 1"}, {"noTelepon", "0812"}, {"email", ""},
            {"npwp", "01.234"},         {"website", ""},           {"keterangan", "-"},   {"cabang", "Riau"},
            {"updatedBy", "penyusup"}};
  ok("update_company_profile", {{"data", data}});
  Json read = ok("get_company_profile");
  EXPECT_EQ(read["nama"], "CV. ORVI VARLO");
  EXPECT_EQ(read["cabang"], "Riau");
  EXPECT_EQ(read["updatedBy"], user_id());
  // The id stays empty even after saving, as the profile sent none and the row's own id is not
  // filled in.
  EXPECT_EQ(read["id"], "");
  auto row = local("SELECT created_by FROM settings WHERE key = 'company_profile'");
  EXPECT_EQ(row[0]["created_by"], user_id());

  EXPECT_EQ(refusal("update_company_profile", {{"data", "teks"}}), "updatedBy is required");
  // 70 * 1024 is 71680 bytes for the name alone, over the limit of 65536.
  EXPECT_EQ(refusal("update_company_profile", {{"data", {{"nama", std::string(70 * 1024, 'a')}}}}),
            "Data terlalu besar (maksimal 64 KiB)");
  sign_in_as("staff");
  EXPECT_EQ(refusal("update_company_profile", {{"data", data}}),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: user:manage");
  // Staff may read the profile but not change it; the address is still the one the owner saved.
  EXPECT_EQ(ok("get_company_profile")["alamat"], "Jl. Sawit 1");
}

class Mail : public Settings {
 protected:
  // Everything but TLS and the password is fixed, so two configurations built here differ only in
  // those two points unless a test edits the result. The SMTP port is the sink's own.
  Json smtp_config(bool tls, const std::string& password) {
    return {
        {"provider", "smtp_imap"},
        {"senderEmail", "kantor@cv-orvi-varlo.example"},
        {"senderName", "CV. ORVI VARLO"},
        {"smtp",
         {{"server", "127.0.0.1"},
          {"port", sink_.port()},
          {"username", "kantor@cv-orvi-varlo.example"},
          {"password", password},
          {"useTls", tls}}},
        {"imap",
         {{"server", "127.0.0.1"}, {"port", 993}, {"username", "kantor"}, {"password", password}, {"useSsl", true}}},
        {"templates", {{"invoiceSubject", "Invoice [No Invoice]"}, {"invoiceBody", "Yth."}, {"replySubject", "Re:"}}}};
  }
  Json test_mail(const std::string& to = "mill@example.com") {
    return {{"data", {{"toEmail", to}, {"subject", "Test Email - CV. ORVI VARLO"}, {"body", "Baris satu\nBaris dua"}}}};
  }
  // gtest builds a new fixture object for each test, so the mail count and the transcript start
  // empty every time.
  test::SmtpSink sink_;
};

TEST_F(Mail, ATestMailArrivesAndNoSecretIsStoredOrShown) {
  // Without a stored row the provider reads as "manual", and in that mode test_email refuses to
  // send.
  EXPECT_EQ(ok("get_email_configuration"), (Json{{"provider", "manual"}, {"isConfigured", false}}));
  EXPECT_EQ(refusal("test_email", test_mail()), "Mode Manual tidak mengirim email otomatis.");
  // A server that takes mail without a login, over plain SMTP.
  Json open_relay = smtp_config(false, "");
  // With user name and password both empty there is no login and so nothing to protect, which is
  // why sending without TLS is allowed here.
  open_relay["smtp"]["username"] = "";
  ok("update_email_configuration", {{"data", open_relay}});
  EXPECT_EQ(ok("test_email", test_mail())["message"], "Test email sent to mill@example.com");
  auto mails = sink_.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].to, std::vector<std::string>{"<mill@example.com>"});
  EXPECT_NE(mails[0].data.find("Subject: Test Email - CV. ORVI VARLO"), std::string::npos) << mails[0].data;
  EXPECT_NE(mails[0].data.find("Baris satu\nBaris dua"), std::string::npos) << mails[0].data;
  Json read = ok("get_email_configuration");
  EXPECT_EQ(read["isConfigured"], true);
  // A successful test mail is written back into the configuration: it sets isConfigured and
  // records the recipient.
  EXPECT_EQ(read["lastTestEmailTo"], "mill@example.com");

  ok("update_email_configuration", {{"data", smtp_config(true, "sandi-aplikasi-9")}});
  // Searches the entire stored row, so the password may not appear in clear text in any field, the
  // IMAP part included.
  EXPECT_EQ(setting_row("email_configuration").find("sandi-aplikasi-9"), std::string::npos);
  read = ok("get_email_configuration");
  EXPECT_EQ(read["smtp"]["password"], "");
  // The password itself always reads back empty here; this flag is how a caller learns that one is
  // stored.
  EXPECT_EQ(read["smtp"]["passwordSet"], true);
  EXPECT_EQ(read["smtp"]["port"], sink_.port());
  // Saving a new configuration drops the flag earned by the previous test mail, so the changed
  // settings count as untested.
  EXPECT_FALSE(read.contains("isConfigured"));

  // Saved again without typing the password, for the same server: the stored one stays.
  ok("update_email_configuration", {{"data", smtp_config(true, "")}});
  EXPECT_EQ(ok("get_email_configuration")["smtp"]["passwordSet"], true);

  // TLS demanded from a server without STARTTLS: no login, no mail.
  std::string before = sink_.transcript();
  // Uses call instead of refusal because the wording of this failure is not fixed; only the
  // failure matters.
  EXPECT_FALSE(call("test_email", test_mail()).ok);
  // The one mail is still the one sent earlier through the open relay.
  EXPECT_EQ(sink_.mails().size(), 1u);
  // Only the part of the transcript added since the copy was taken is searched, so earlier
  // sessions cannot affect the result.
  EXPECT_EQ(sink_.transcript().substr(before.size()).find("AUTH"), std::string::npos) << sink_.transcript();

  // With TLS off the stored password is not sent at all, typed again or not.
  EXPECT_EQ(refusal("update_email_configuration", {{"data", smtp_config(false, "")}}),
            "Password wajib diisi ulang saat server diubah");
  // Typing the password again lets the configuration be saved with TLS off, but sending is still
  // refused below: saving and sending are checked separately.
  ok("update_email_configuration", {{"data", smtp_config(false, "sandi-aplikasi-9")}});
  before = sink_.transcript();
  EXPECT_EQ(refusal("test_email", test_mail()), "Password SMTP hanya dikirim lewat TLS; aktifkan TLS untuk mengirim");
  // An unchanged transcript means the refusal came before a single SMTP command reached the sink.
  EXPECT_EQ(sink_.transcript(), before);
  EXPECT_FALSE(logs_.contains("sandi-aplikasi-9"));
}

// Whoever may edit the configuration but never saw the password cannot send it to a server of
// their own: a changed server, port or user name needs the password typed again.
TEST_F(Mail, AStoredPasswordIsNeverSentToAChangedServer) {
  ok("update_email_configuration", {{"data", smtp_config(true, "sandi-aplikasi-9")}});
  test::SmtpSink elsewhere;
  Json moved = smtp_config(false, "");
  // Turning TLS off would itself demand the password again. Setting it back to true leaves the
  // port as the only difference from the stored configuration.
  moved["smtp"]["useTls"] = true;
  moved["smtp"]["port"] = elsewhere.port();
  Json renamed = smtp_config(true, "");
  renamed["smtp"]["username"] = "penyadap@example.com";
  Json rehosted = smtp_config(true, "");
  // Only the text of the server name changes. Another name for the same machine still counts as a
  // changed server.
  rehosted["smtp"]["server"] = "localhost";
  for (const Json& change : {moved, renamed, rehosted}) {
    EXPECT_EQ(refusal("update_email_configuration", {{"data", change}}),
              "Password wajib diisi ulang saat server diubah")
        << change["smtp"].dump();
    // The refused change must not have been stored. The test therefore runs against the old
    // configuration, which demands TLS from a sink that does not offer it, and fails.
    EXPECT_FALSE(call("test_email", test_mail()).ok);
  }
  EXPECT_EQ(ok("get_email_configuration")["smtp"]["port"], sink_.port());
  // The second sink must not have seen a single command, not even a greeting without a login.
  EXPECT_TRUE(elsewhere.transcript().empty()) << elsewhere.transcript();
  EXPECT_EQ(sink_.transcript().find("AUTH"), std::string::npos) << sink_.transcript();
}

TEST_F(Mail, HeaderInjectionAndBadPortsAreRefusedBeforeAnythingIsSent) {
  Json bad_name = smtp_config(false, "x");
  // The line break would end the From header and let the rest of the name become a Bcc header of
  // its own.
  bad_name["senderName"] = "CV\r\nBcc: semua@example.com";
  EXPECT_EQ(refusal("update_email_configuration", {{"data", bad_name}}), "Nama pengirim tidak boleh berisi baris baru");
  Json bad_port = smtp_config(false, "x");
  // 65535 is the highest port. Cut to 16 bits, 70000 would turn into 4464 and look valid, so the
  // range has to be checked on the full number.
  bad_port["smtp"]["port"] = 70000;
  EXPECT_EQ(refusal("update_email_configuration", {{"data", bad_port}}), "Port SMTP harus antara 1 dan 65535");
  EXPECT_EQ(refusal("update_email_configuration", {{"data", "x"}}), "Data must be an object");
  // No configuration was stored before, so a missing row shows that none of the refused saves
  // wrote anything.
  EXPECT_EQ(setting_row("email_configuration"), "<none>");

  // With a password and TLS off, even a proper test mail would be refused here. The messages below
  // therefore also show that subject and recipient are checked before the TLS rule.
  ok("update_email_configuration", {{"data", smtp_config(false, "x")}});
  Json subject = test_mail();
  subject["data"]["subject"] = "Hai\r\nBcc: semua@example.com";
  EXPECT_EQ(refusal("test_email", subject), "Subject tidak boleh berisi baris baru");
  // The line break would end the RCPT command and add a second recipient.
  EXPECT_EQ(refusal("test_email", test_mail("a@b.c\r\nRCPT TO:<x@y.z>")), "Alamat email tujuan tidak valid");
  EXPECT_EQ(refusal("test_email", {{"data", Json::object()}}), "toEmail wajib diisi");
  EXPECT_TRUE(sink_.mails().empty());

  sign_in_as("staff");
  // Even reading the mail configuration needs user:manage, unlike the company profile, which staff
  // can read.
  EXPECT_EQ(refusal("get_email_configuration"),
            "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: user:manage");
}

TEST_F(Settings, TheProfileComesFromTheServerElseTheLocalRowElseTheOfflineLogin) {
  // The online answer is the server's; no local user row is needed for it.
  Json online = ok("get_current_user_profile");
  EXPECT_EQ(online["username"], "owner");
  EXPECT_EQ(online["email"], "owner@cv-orvi-varlo.example");
  EXPECT_EQ(online["id"], user_id());
  EXPECT_FALSE(online["permissions"].empty());

  go_offline();
  // No local user row: the record of the last online sign-in.
  Json from_login = ok("get_current_user_profile");
  // With neither server nor user row available, the name and roles come from the record kept at
  // sign-in.
  EXPECT_EQ(from_login["username"], "owner");
  EXPECT_EQ(from_login["roles"], Json::array({"owner"}));

  // IF NOT EXISTS lets the test run whether or not the store already has a users table.
  exec(
      "CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, username TEXT, nama TEXT, email TEXT, roles TEXT, "
      "permissions TEXT, deleted_at TEXT)");
  // The roles text holds a stray number, 7, next to the real role, to see how a damaged list is
  // read.
  exec(
      "INSERT OR REPLACE INTO users (id, username, nama, email, roles, permissions) VALUES (?, 'owner', 'Pemilik', "
      "'', '[\"owner\",7]', '[\"user:manage\",\"kas:read\"]')",
      {user_id()});
  Json from_row = ok("get_current_user_profile");
  // 'Pemilik' stands only in the inserted row, so this shows that the row takes precedence over
  // the sign-in record once it exists.
  EXPECT_EQ(from_row["nama"], "Pemilik");
  // The 7 is dropped because it is not a string; the valid role beside it is kept and the list as
  // a whole is not rejected.
  EXPECT_EQ(from_row["roles"], Json::array({"owner"}));
  EXPECT_EQ(from_row["permissions"], Json::array({"user:manage", "kas:read"}));
}

}  // namespace
}  // namespace cvv
