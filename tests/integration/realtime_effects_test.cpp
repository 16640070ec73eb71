// What a message from the realtime channel changes in the local store.
#include "application/realtime/effects.hpp"
#include "helpers/fake_transport.hpp"
#include "helpers/local_db.hpp"
#include "helpers/log_capture.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/realtime/messages.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace cvv::test {
namespace {

using realtime::decode_message;

class RealtimeEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on services that
    // did not start.
    ASSERT_TRUE(svc_.error.empty()) << svc_.error;
    // The business tables as the stand-in's manifest declares them: a message that names a
    // column the server's tables lack fails here as it would on a device.
    TestServices server{{.url = Standin::shared().url()}};
    // This second set of services exists just to read the schema and ends with SetUp. The tests
    // themselves run on svc_, whose transport is the fake one.
    ASSERT_TRUE(server.sign_in_with_server_schema("owner", Standin::kPassword));
    auto schema = server.s.api->get("/sync/schema");
    ASSERT_TRUE(schema && schema->data);
    // Must come before the inserts below, which need the notas and reflas tables to exist.
    db::apply_manifest_tables(svc_.store(), (*schema->data)["tables"].get<std::vector<json::Json>>());
    // The stamp 'old' and the status 'draft' are starting marks: a test sees that a record was
    // left alone when they are still there.
    for (const char* id : {"n1", "n2"})
      exec_ok(svc_.store(), "INSERT INTO notas (id, status, total_terbayar, updated_at) VALUES (?, 'draft', 0, 'old')",
              {json::Json(id)});
    exec_ok(svc_.store(), "INSERT INTO reflas (id, status, updated_at) VALUES ('r1', 'belum_dinota', 'old')");
  }

  // The assertion here ends this helper, not the calling test. A frame that does not decode is
  // reported with its own error, and the row checks after the call still run.
  void apply(const std::string& frame) {
    auto m = decode_message(frame);
    ASSERT_TRUE(m) << m.error();
    application::realtime::process_message(svc_.s, *m);
  }

  // Answers a null value when the id is not found, which lets a test check that a record is
  // absent. The table name is joined into the text because SQL cannot bind an identifier; the id
  // is bound.
  json::Json row(const char* table, const char* id) {
    auto rows = select_ok(svc_.store(), std::string("SELECT * FROM ") + table + " WHERE id = ?", {json::Json(id)});
    return rows.empty() ? json::Json() : rows[0];
  }

  // Declared before svc_ because members are built in declaration order and svc_ takes this
  // pointer in its initializer. The fixture keeps its own share so that a test can set the answers
  // later.
  std::shared_ptr<FakeTransport> transport_ = std::make_shared<FakeTransport>();
  TestServices svc_{{.transport = transport_, .online = true}};
  LogCapture logs_;
};

TEST_F(RealtimeEffects, StatusMessagesWriteTheServersValues) {
  // This frame spells its keys in camelCase (notaId, newStatus), while the other status frames for
  // notas use snake_case. Both spellings have to decode to the same change.
  apply(
      R"({"type":"nota:status_changed","data":{"notaId":"n1","noNota":"N","oldStatus":"draft","newStatus":"validasi_1","changedBy":"u","changedAt":"T1"}})");
  EXPECT_EQ(row("notas", "n1")["status"], "validasi_1");
  EXPECT_EQ(row("notas", "n1")["updated_at"], "T1");

  apply(
      R"({"type":"nota:approved","data":{"nota_id":"n1","no_nota":"N","approval_urutan":1,"approved_by":"u","approved_at":"T2","new_status":"validasi_2"}})");
  EXPECT_EQ(row("notas", "n1")["status"], "validasi_2");
  EXPECT_EQ(row("notas", "n1")["updated_at"], "T2");

  // A rejection carries no new status, so 'ditolak' has to come from the code that applies it.
  apply(R"({"type":"nota:rejected","data":{"nota_id":"n1","no_nota":"N","rejected_by":"u","rejected_at":"T3"}})");
  EXPECT_EQ(row("notas", "n1")["status"], "ditolak");
  EXPECT_EQ(row("notas", "n1")["updated_at"], "T3");

  // The total is taken from the message and not added up here: the stored 0 plus jumlah_bayar 500
  // would give 500, but the row must hold 1500.5.
  apply(
      R"({"type":"nota:payment_added","data":{"nota_id":"n1","no_nota":"N","jumlah_bayar":500,"user_id":"u","username":"x","total_terbayar":1500.5,"new_status":"sebagian","paid_at":"T4"}})");
  EXPECT_EQ(row("notas", "n1")["total_terbayar"], 1500.5);
  EXPECT_EQ(row("notas", "n1")["status"], "sebagian");
  EXPECT_EQ(row("notas", "n1")["updated_at"], "T4");
  EXPECT_TRUE(logs_.contains("[WebSocket] Nota payment updated successfully in SQLite"));

  apply(
      R"({"type":"reflas:status_changed","data":{"reflas_id":"r1","no_reflas":"R","old_status":"a","new_status":"dalam_nota","changed_at":"T5"}})");
  EXPECT_EQ(row("reflas", "r1")["status"], "dalam_nota");
  EXPECT_EQ(row("reflas", "r1")["updated_at"], "T5");

  // One stamp fills two columns: T6 becomes both locked_at and updated_at.
  apply(
      R"({"type":"reflas:locked","data":{"reflas_id":"r1","no_reflas":"R","nota_id":"n1","locked_by":"u9","locked_at":"T6"}})");
  EXPECT_EQ(row("reflas", "r1")["locked_at"], "T6");
  EXPECT_EQ(row("reflas", "r1")["locked_by"], "u9");
  EXPECT_EQ(row("reflas", "r1")["updated_at"], "T6");

  // An id that is not here changes nothing and is no failure.
  apply(
      R"({"type":"nota:rejected","data":{"nota_id":"nope' OR 1=1 --","no_nota":"N","rejected_by":"u","rejected_at":"T7"}})");
  // The id above contains a quote and OR 1=1. Joined into the SQL text it would match all notas
  // and turn n2 into 'ditolak'; n1 could not show this, as it is already rejected.
  EXPECT_EQ(row("notas", "n2")["status"], "draft");
  EXPECT_TRUE(logs_.contains("[WebSocket] Nota rejected successfully in SQLite"));
  // Changes that come from the server must not enter the queue, or the device would send them back
  // as its own.
  EXPECT_TRUE(select_ok(svc_.store(), "SELECT * FROM sync_queue").empty());
}

TEST_F(RealtimeEffects, IncompletePaymentAndQueuedChangesAreLeftAlone) {
  // Unlike the payment frame in the previous test, this one has no paid_at. It still decodes; the
  // refusal comes when it is applied, and the status 'lunas' is not written.
  apply(
      R"({"type":"nota:payment_added","data":{"nota_id":"n1","no_nota":"N","jumlah_bayar":500,"user_id":"u","username":"x","total_terbayar":1500,"new_status":"lunas"}})");
  EXPECT_EQ(row("notas", "n1")["status"], "draft");
  EXPECT_TRUE(logs_.contains("Incomplete payment data received"));

  // A pending row for n2 stands for an edit made on this device and not yet sent. It must be there
  // before the message arrives, because it is what holds the record.
  exec_ok(svc_.store(),
          "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at, status) "
          "VALUES ('d', 'u', 'notas', 'UPDATE', 'n2', '{\"id\":\"n2\"}', 'now', 'pending')");
  apply(
      R"({"type":"nota:status_changed","data":{"nota_id":"n2","no_nota":"N","old_status":"draft","new_status":"validasi_1","changed_by":"u","changed_at":"T1"}})");
  EXPECT_EQ(row("notas", "n2")["status"], "draft");
  // The stamp has to stay as well. A new updated_at beside the old status would make the row look
  // newer than its content.
  EXPECT_EQ(row("notas", "n2")["updated_at"], "old");
}

// Messages that arrived together: applied in arrival order in one go, each changed record noting
// the server's stamp as the version this device has seen; a held record, a missing one and a
// failed statement note nothing.
TEST_F(RealtimeEffects, ABatchAppliesInOrderAndNotesTheServersVersionOfEachChangedRecord) {
  exec_ok(svc_.store(),
          "INSERT INTO sync_queue (device_id, user_id, table_name, operation, record_id, data, created_at, status) "
          "VALUES ('d', 'u', 'notas', 'UPDATE', 'n2', '{\"id\":\"n2\"}', 'now', 'pending')");
  std::vector<realtime::WebSocketMessage> batch;
  // Two frames for n1 test the order, and n2 is held by the queue row above. The fourth names a
  // record that does not exist, and the last touches another table.
  for (
      const char* frame : {
          R"({"type":"nota:status_changed","data":{"nota_id":"n1","no_nota":"N","old_status":"draft","new_status":"validasi_1","changed_by":"u","changed_at":"T1"}})",
          R"({"type":"nota:approved","data":{"nota_id":"n1","no_nota":"N","approval_urutan":2,"approved_by":"u","approved_at":"T2","new_status":"siap_bayar"}})",
          R"({"type":"nota:rejected","data":{"nota_id":"n2","no_nota":"N","rejected_by":"u","rejected_at":"T3"}})",
          R"({"type":"nota:rejected","data":{"nota_id":"n-missing","no_nota":"N","rejected_by":"u","rejected_at":"T4"}})",
          R"({"type":"reflas:locked","data":{"reflas_id":"r1","no_reflas":"R","nota_id":"n1","locked_by":"u9","locked_at":"T5"}})",
      }) {
    auto m = decode_message(frame);
    ASSERT_TRUE(m) << m.error();
    batch.push_back(std::move(*m));
  }
  application::realtime::process_messages(svc_.s, batch);

  // The later of the two n1 frames decides. Applied the other way round, the row would end with
  // 'validasi_1' and T1.
  EXPECT_EQ(row("notas", "n1")["status"], "siap_bayar");
  EXPECT_EQ(row("notas", "n1")["updated_at"], "T2");
  EXPECT_EQ(row("notas", "n2")["status"], "draft");
  EXPECT_EQ(row("reflas", "r1")["locked_at"], "T5");
  // The sort fixes the positions used below: notas comes before reflas, and n1 before n2.
  auto seen = select_ok(svc_.store(),
                        "SELECT table_name, record_id, server_updated_at, refetch FROM sync_records ORDER BY "
                        "table_name, record_id");
  // Five messages leave three rows: n1 shares one for its two changes, n2 and r1 have one each,
  // and n-missing has none.
  ASSERT_EQ(seen.size(), 3u) << json::Json(seen).dump();
  EXPECT_EQ(seen[0]["record_id"], "n1");
  EXPECT_EQ(seen[0]["server_updated_at"], "T2");
  // The held record is fetched again once its own change is sent.
  EXPECT_EQ(seen[1]["record_id"], "n2");
  // T3 is not noted, since the device never took over that version of n2.
  EXPECT_TRUE(seen[1]["server_updated_at"].is_null());
  EXPECT_EQ(seen[1]["refetch"], 1);
  EXPECT_EQ(seen[2]["record_id"], "r1");
  EXPECT_EQ(seen[2]["server_updated_at"], "T5");
  EXPECT_TRUE(logs_.contains("notas n2 has a local change waiting to be sent"));
  // The waiting change survives the batch, and the batch adds no queue row of its own.
  EXPECT_EQ(select_ok(svc_.store(), "SELECT * FROM sync_queue").size(), 1u);
}

TEST_F(RealtimeEffects, ReconciledBeritaAcaraIsCachedWithoutAQueueRow) {
  transport_->on([](const api::HttpRequest& r) -> api::HttpResult {
    // The slash in the id has to be sent as %2F. A plain "ba/1" in the path would get the 404 and
    // nothing would be cached.
    if (r.url.find("/berita-acara/ba%2F1") == std::string::npos) return api::HttpResponse{404, "{}"};
    return api::HttpResponse{200,
                             R"({"success":true,"data":{"id":"ba/1","status_rekonsiliasi":"selesai","mill_id":"old",
      "mill":{"id":"m7","nama":"Mill"},
      "items":[{"id":"i1","berat":10.5,"reflas":{"id":"r1"}},42,{"id":"i2","berat":3,"reflas":null}]}})"};
  });
  apply(
      R"({"type":"ba:reconciled","data":{"berita_acara_id":"ba/1","mill_id":"m7","mill_name":"M","matched_count":1,"unmatched_count":1,"total_items":2,"user_id":"u","username":"x"}})");
  // The answer's flat mill_id says "old", while its nested mill and the message both say m7. The
  // flat value must not win.
  EXPECT_EQ(row("berita_acaras", "ba/1")["mill_id"], "m7");
  EXPECT_EQ(row("berita_acaras", "ba/1")["status_rekonsiliasi"], "selesai");
  // The items carry no flat reflas_id or berita_acara_id. The first is drawn from the nested
  // reflas object, the second from the berita acara that holds the item.
  EXPECT_EQ(row("berita_acara_items", "i1")["reflas_id"], "r1");
  EXPECT_EQ(row("berita_acara_items", "i1")["berita_acara_id"], "ba/1");
  EXPECT_EQ(row("berita_acara_items", "i2")["berita_acara_id"], "ba/1");
  // The bare 42 between the two items is skipped without losing i2, which follows it.
  EXPECT_EQ(select_ok(svc_.store(), "SELECT id FROM berita_acara_items").size(), 2u);
  EXPECT_TRUE(select_ok(svc_.store(), "SELECT * FROM sync_queue").empty());
  EXPECT_TRUE(logs_.contains("[WebSocket] BA reconciliation result cached to local DB"));

  // An answer that is no object caches nothing.
  transport_->on([](const api::HttpRequest&) -> api::HttpResult {
    return api::HttpResponse{200, R"({"success":true,"data":[{"id":"ba2"}]})"};
  });
  apply(
      R"({"type":"ba:reconciled","data":{"berita_acara_id":"ba2","mill_id":"m","mill_name":"M","matched_count":0,"unmatched_count":0,"total_items":0,"user_id":"u","username":"x"}})");
  // The array does contain a record with the id ba2, yet it must not be unpacked and stored.
  EXPECT_TRUE(row("berita_acaras", "ba2").is_null());
}

// A burst that names the same berita acara thousands of times reads it once.
TEST_F(RealtimeEffects, ABurstOfReconciliationsReadsEachBeritaAcaraOnce) {
  // Atomic so that the count stays right even if the handler runs on a thread other than the
  // test's.
  std::atomic<int> reads{0};
  transport_->on([&reads](const api::HttpRequest& r) -> api::HttpResult {
    if (r.url.find("/berita-acara/") != std::string::npos) ++reads;
    return api::HttpResponse{200, R"({"success":true,"data":{"id":"ba1","nomor":"BA-1"}})"};
  });
  std::vector<realtime::WebSocketMessage> batch;
  for (int i = 0; i < 5000; ++i) {
    // In a fmt pattern the doubled braces print as single ones, so the lone {} is the place for
    // the id. Odd turns name ba1 and even ones ba2, 2500 times each. As the ids alternate,
    // comparing a message with just its neighbour would not find the repeats.
    auto m = decode_message(fmt::format(
        R"({{"type":"ba:reconciled","data":{{"berita_acara_id":"{}","mill_id":"m","mill_name":"M","matched_count":0,"unmatched_count":0,"total_items":0,"user_id":"u","username":"x"}}}})",
        i % 2 ? "ba1" : "ba2"));
    ASSERT_TRUE(m) << m.error();
    batch.push_back(std::move(*m));
  }
  application::realtime::process_messages(svc_.s, batch);
  // One read for each distinct id, not one for each of the 5000 messages.
  EXPECT_EQ(reads.load(), 2);
}

}  // namespace
}  // namespace cvv::test
