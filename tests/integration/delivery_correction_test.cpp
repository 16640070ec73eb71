// A delivery corrected and deleted through the command dispatch, against the stand-in over
// loopback with the local copy in a real SQLite file: the body the server gets, what it works out
// again and refuses, the queued change and the local row offline, and the correction made offline
// reaching the server and a second device once.
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

class DeliveryCorrection : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    seed("reflas", Json::array({delivery("R1", "RF-1", "belum_dinota"), delivery("R2", "RF-2", "dalam_nota")}));
    ASSERT_TRUE(call("get_reflas").ok);  // the local copy holds both
    (void)transport_->take_sent();
  }

  // The figures agree with each other: 2.5 % of 1000 is 25, 1000 − 25 = 975 and 975 × 2000 =
  // 1,950,000. A test can tell from them whether a record was worked out again.
  static Json delivery(const std::string& id, const std::string& no, const std::string& status) {
    return {{"id", id},
            {"noReflas", no},
            {"millId", "M1"},
            {"supplierId", "S1"},
            {"supir", "Joko"},
            {"bruto", 1000},
            {"gradingPersen", 2.5},
            {"gradingKg", 25},
            {"netto", 975},
            {"hargaTbs", 2000},
            {"insentifHarga", 0},
            {"nilaiReflas", 1'950'000},
            {"status", status},
            {"tanggalReflas", "2025-03-01"},
            {"createdAt", "2025-03-01T00:00:00.000Z"},
            {"updatedAt", "2025-03-01T00:00:00.000Z"}};
  }
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // Cutting the transport is not enough, as the client goes by its last probe; checking at once
  // makes it see the loss before the next command.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  void go_online() {
    transport_->down_ = false;
    (void)svc_.network().check_and_update();
  }
  // Hands out the requests since the last call and empties the list. Health and session probes are
  // left out, because their number and timing do not belong to the command under test.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (auto& s : transport_->take_sent())
      if (!s.starts_with("GET /health") && !s.starts_with("GET /auth/me")) out.push_back(std::move(s));
    return out;
  }
  db::Rows rows(const std::string& sql, db::Params params = {}) {
    auto r = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(r) << r.error();
    return r ? *r : db::Rows{};
  }
  Json local(const std::string& id) {
    auto r = rows("SELECT * FROM reflas WHERE id = ?", {id});
    return r.empty() ? Json() : r.front();
  }
  Json server_record(const std::string& id) {
    const Json state = server_->control({{"action", "sync_state"}});
    for (const auto& r : state["data"]["tables"]["reflas"])
      if (r["id"] == id) return r;
    return Json();
  }
};

TEST_F(DeliveryCorrection, OnlineTheBodyGoesAsSentAndTheServerWorksOutTheFigures) {
  // netto 1 contradicts the other figures, and the fraction in bruto needs rounding: an answer of
  // 1941 shows that the server ignored the sent netto.
  const Json changes{{"supir", "Budi"}, {"bruto", 2000.2}, {"gradingPersen", 3}, {"netto", 1}};
  auto r = call("update_reflas", {{"reflasId", "R1"}, {"data", changes}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(sent(), (std::vector<std::string>{"PUT /reflas/R1"}));
  // ceil(2000.2) = 2001, grading round(0.03 × 2001) = 60, netto 1941, value 2000 × 1941.
  EXPECT_EQ(r.value["netto"], 1941);
  EXPECT_EQ(r.value["gradingKg"], 60);
  EXPECT_EQ(r.value["nilaiReflas"], 3'882'000);
  EXPECT_EQ(r.value["supir"], "Budi");
  // The cached row holds 1941 and not the 1 that was sent, so it was filled from the answer.
  const Json cached = local("R1");
  EXPECT_EQ(cached["supir"], "Budi");
  EXPECT_EQ(cached["netto"], 1941);
  EXPECT_TRUE(rows("SELECT id FROM sync_queue").empty());

  // The number in small letters with blanks around it still collides with RF-2, so it is compared
  // trimmed and without regard to case. Refusals that come back from the PUT carry a prefix; the
  // percentage check, made before it, has none.
  struct Refusal {
    Json data;
    std::string error;
  } refusals[] = {
      {{{"noReflas", " rf-2 "}}, "API PUT failed: No reflas sudah terdaftar"},
      // Refused at the door now, before the PUT: no percentage above 100 is sent.
      {{{"gradingPersen", 101}}, "Kolom gradingPersen harus berupa persen antara 0 dan 100"},
      {Json::array({1}), "API PUT failed: Data harus berupa objek"},
  };
  for (const auto& f : refusals) {
    auto refused = call("update_reflas", {{"reflasId", "R1"}, {"data", f.data}});
    EXPECT_FALSE(refused.ok) << f.data;
    EXPECT_EQ(refused.error, f.error) << f.data;
  }
  EXPECT_EQ(local("R1")["no_reflas"], "RF-1");
  // The slash in the id must be sent as %2F, or the path would have one segment more.
  auto unknown = call("update_reflas", {{"reflasId", "a/b"}, {"data", changes}});
  EXPECT_EQ(unknown.error, "API PUT failed: Reflas tidak ditemukan");
  EXPECT_EQ(sent().back(), "PUT /reflas/a%2Fb");

  ASSERT_FALSE(server_->control({{"action", "expire_tokens"}}).is_null());
  EXPECT_EQ(call("update_reflas", {{"reflasId", "R1"}, {"data", changes}}).error, "SESSION_EXPIRED");
}

// The planned answer is a success whose id is the number 7. The command passes it on unchanged,
// but R1 keeps its old driver in the local copy.
TEST_F(DeliveryCorrection, AnAnswerWithoutATextIdIsAnsweredAndNotCached) {
  ASSERT_FALSE(server_
                   ->control({{"action", "fail_next"},
                              {"path", "/reflas/R1"},
                              {"status", 200},
                              {"body", R"({"success":true,"data":{"id":7,"supir":"X"}})"}})
                   .is_null());
  auto r = call("update_reflas", {{"reflasId", "R1"}, {"data", {{"supir", "X"}}}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, (Json{{"id", 7}, {"supir", "X"}}));
  EXPECT_EQ(local("R1")["supir"], "Joko");
}

TEST_F(DeliveryCorrection, OfflineOneQueuedChangeAndTheLocalRowInOneStep) {
  go_offline();
  // The id inside data disagrees with reflasId, and reflasId must win, or the change would be
  // queued for a record ZZ. catatanLain shows that further fields are queued as given.
  auto r =
      call("update_reflas",
           {{"reflasId", "R1"},
            {"data", {{"supir", "Budi"}, {"noReflas", "RF-1B"}, {"bruto", 1500}, {"catatanLain", "x"}, {"id", "ZZ"}}}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, (Json{{"success", true}, {"message", "Reflas update queued for sync"}, {"id", "R1"}}));
  EXPECT_TRUE(sent().empty());
  auto queue = rows("SELECT table_name, operation, record_id, data FROM sync_queue");
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0]["table_name"], "reflas");
  EXPECT_EQ(queue[0]["operation"], "UPDATE");
  EXPECT_EQ(queue[0]["record_id"], "R1");
  // Parsed before comparing, so the order of keys in the stored text does not matter.
  EXPECT_EQ(Json::parse(queue[0]["data"].get<std::string>()),
            (Json{{"id", "R1"}, {"supir", "Budi"}, {"noReflas", "RF-1B"}, {"bruto", 1500}, {"catatanLain", "x"}}));
  const Json row = local("R1");
  EXPECT_EQ(row["supir"], "Budi");
  EXPECT_EQ(row["no_reflas"], "RF-1B");
  // The row takes what was sent and works nothing out: the server's figures come with the pull.
  EXPECT_EQ(row["bruto"], 1500);
  EXPECT_EQ(row["grading_kg"], 25);
  EXPECT_EQ(row["netto"], 975);
  EXPECT_EQ(row["nilai_reflas"], 1'950'000);
  EXPECT_NE(row["updated_at"], "2025-03-01T00:00:00.000Z");

  // Back online the change reaches the server once, which works the figures out itself.
  go_online();
  ASSERT_TRUE(call("trigger_sync").ok);
  const Json on_server = server_record("R1");
  EXPECT_EQ(on_server["supir"], "Budi");
  // Grading is 2.5 % of 1500 = 37.5, rounded to 38; 1500 − 38 = 1462 and 1462 × 2000 = 2,924,000.
  EXPECT_EQ(on_server["netto"], 1462);
  EXPECT_EQ(on_server["nilaiReflas"], 2'924'000);
  // Kept for the check after the second sync: a change sent again would have given the record a
  // new updatedAt.
  const Json version = on_server["updatedAt"];
  EXPECT_TRUE(rows("SELECT id FROM sync_queue WHERE status != 'completed'").empty());
  ASSERT_TRUE(call("trigger_sync").ok);
  EXPECT_EQ(server_record("R1")["updatedAt"], version);  // sent once

  // A second device signed in later reads the corrected delivery into its own copy.
  test::TestServices other{{.url = server_->url()}};
  ASSERT_TRUE(other.sign_in_with_server_schema("owner", test::Standin::kPassword));
  other.s.sync->wait_background();
  commands::Dispatcher second{runtime(), other.s};
  ASSERT_TRUE(test::call(second, "get_reflas", "{}").ok);
  auto there = db::db_select_helper(other.store(), "SELECT supir, netto FROM reflas WHERE id = 'R1'", {});
  ASSERT_TRUE(there && there->size() == 1u);
  EXPECT_EQ((*there)[0]["supir"], "Budi");
  EXPECT_EQ((*there)[0]["netto"], 1462);
}

// Even a change that holds nothing usable is queued, once per call: the empty object becomes
// {"id":"R2"}, while the text is stored as it is. With no field to write, the row must keep its
// updated_at.
TEST_F(DeliveryCorrection, OfflineAnEmptyOrNonObjectChangeIsQueuedAndChangesNoRow) {
  const Json before = local("R2")["updated_at"];
  go_offline();
  ASSERT_TRUE(call("update_reflas", {{"reflasId", "R2"}, {"data", Json::object()}}).ok);
  ASSERT_TRUE(call("update_reflas", {{"reflasId", "R2"}, {"data", "teks"}}).ok);
  auto r2 = rows("SELECT data FROM sync_queue WHERE record_id = 'R2' ORDER BY id");
  ASSERT_EQ(r2.size(), 2u);
  EXPECT_EQ(r2[0]["data"], R"({"id":"R2"})");
  EXPECT_EQ(r2[1]["data"], R"("teks")");
  EXPECT_EQ(local("R2")["updated_at"], before);
}

TEST_F(DeliveryCorrection, DeleteOnlyWhileNoNotaHoldsItAndOnlyOnline) {
  // reflasId and reflas_id are two spellings of one field: either alone is accepted, both together
  // count as a duplicate, even with equal values.
  struct Case {
    Json args;
    bool ok;
    std::string error;
  } cases[] = {
      {{{"args", {{"reflasId", "R2"}}}},
       false,
       "Gagal menghapus reflas: Reflas sudah masuk nota dan tidak dapat dihapus"},
      {{{"args", {{"reflasId", "R1"}, {"reflas_id", "R1"}}}},
       false,
       "invalid args `args` for command `delete_reflas`: duplicate field `reflas_id`"},
      {{{"args", Json::object()}}, false, "invalid args `args` for command `delete_reflas`: missing field `reflas_id`"},
      {{{"args", {{"reflas_id", "R1"}}}}, true, ""},
      {{{"args", {{"reflasId", "R1"}}}}, false, "Gagal menghapus reflas: Reflas tidak ditemukan"},
  };
  // The order of the cases matters: R1 must still exist for the fourth to delete it, and the fifth
  // asks for the same record and finds it gone.
  for (const auto& c : cases) {
    auto r = call("delete_reflas", c.args);
    EXPECT_EQ(r.ok, c.ok) << c.args << r.error;
    if (c.ok) EXPECT_EQ(r.value, (Json{{"success", true}, {"message", "Reflas deleted successfully"}}));
    else EXPECT_EQ(r.error, c.error) << c.args;
  }
  // A delete marks the row on both sides and removes neither.
  EXPECT_FALSE(local("R1")["deleted_at"].is_null());
  EXPECT_TRUE(local("R2")["deleted_at"].is_null());
  EXPECT_FALSE(server_record("R1")["deletedAt"].is_null());

  seed("reflas", Json::array({delivery("R3", "RF-3", "belum_dinota")}));
  ASSERT_TRUE(call("get_reflas", {{"id", "R3"}}).ok);
  // Unlike an update, an offline delete fails and leaves no queue row, so it cannot take effect
  // later.
  go_offline();
  auto offline = call("delete_reflas", {{"args", {{"reflasId", "R3"}}}});
  EXPECT_TRUE(offline.error.starts_with("Gagal menghapus reflas: ")) << offline.error;
  EXPECT_TRUE(local("R3")["deleted_at"].is_null());
  EXPECT_TRUE(rows("SELECT id FROM sync_queue").empty());
}

TEST_F(DeliveryCorrection, AFailedDeleteIsToldInItsOwnWordsAlsoForAnEndedSession) {
  // An answer of 200 that says no is a refusal, told with the client's words behind the prefix.
  const Json says_no{
      {"action", "fail_next"}, {"path", "/reflas/R1"}, {"status", 200}, {"body", R"({"success":false})"}};
  ASSERT_FALSE(server_->control(says_no).is_null());
  auto not_updated = call("update_reflas", {{"reflasId", "R1"}, {"data", {{"supir", "X"}}}});
  EXPECT_EQ(not_updated.error, "API PUT failed: Unknown error");
  EXPECT_EQ(local("R1")["supir"], "Joko");
  // The update used up the planned answer, so it is set again for the delete, which goes to the
  // same path.
  ASSERT_FALSE(server_->control(says_no).is_null());
  auto refused = call("delete_reflas", {{"args", {{"reflasId", "R1"}}}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Gagal menghapus reflas: Unknown error");
  EXPECT_TRUE(server_record("R1")["deletedAt"].is_null());
  EXPECT_TRUE(local("R1")["deleted_at"].is_null());

  // An update reports an ended session as the bare code SESSION_EXPIRED, but a delete keeps its
  // prefix, so the caller has to recognise the case by the kind and not by the text.
  ASSERT_FALSE(server_->control({{"action", "expire_tokens"}}).is_null());
  auto ended = call("delete_reflas", {{"args", {{"reflasId", "R1"}}}});
  EXPECT_FALSE(ended.ok);
  EXPECT_EQ(ended.kind, "session_expired");
  EXPECT_TRUE(ended.error.starts_with("Gagal menghapus reflas: ")) << ended.error;
  EXPECT_GT(ended.error.size(), std::string("Gagal menghapus reflas: ").size()) << ended.error;
  EXPECT_TRUE(local("R1")["deleted_at"].is_null());
  EXPECT_TRUE(server_record("R1")["deletedAt"].is_null());
}

TEST_F(DeliveryCorrection, TheRightsComeFirst) {
  sign_in_as("staff");
  const std::string lacks = "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: ";
  EXPECT_EQ(call("update_reflas", {{"reflasId", "R1"}, {"data", {{"supir", "X"}}}}).error, lacks + "reflas:update");
  EXPECT_EQ(call("delete_reflas", {{"args", {{"reflasId", "R1"}}}}).error, lacks + "reflas:delete");
  // The update gets the same refusal offline as online, so the permission is checked before the
  // choice between server and queue, and neither a queue row nor a changed local row is left
  // behind.
  go_offline();
  EXPECT_EQ(call("update_reflas", {{"reflasId", "R1"}, {"data", {{"supir", "X"}}}}).error, lacks + "reflas:update");
  EXPECT_TRUE(rows("SELECT id FROM sync_queue").empty());
  EXPECT_TRUE(rows("SELECT id FROM reflas WHERE supir = 'X'").empty());
}

}  // namespace
