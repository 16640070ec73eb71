// The stand-in's report check marks over loopback HTTP: the owner marks a day's report checked
// once, everyone reads who did it, a user without "report:approve" can neither set nor take
// back a mark, and each kind, day and reference has a mark of its own.
#include "helpers/standin.hpp"
#include "infrastructure/api/transport.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

// The status is -1 when no HTTP answer came at all; the body then holds the transport's message as
// a JSON string.
struct ApprovalReply {
  int status = 0;
  Json body;
};

// One server and two tokens serve the whole suite, and nothing resets the server between tests, so
// marks outlive the test that set them. The tests stay apart by using days of their own. A new
// test must do the same or take its marks back.
class ReportApproval : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new test::Standin();
    ASSERT_FALSE(server_->url().empty()) << "stand-in did not start";
    owner_ = sign_in("owner");
    admin_ = sign_in("admin");
  }
  static void TearDownTestSuite() { delete server_; }

  static std::string sign_in(const std::string& user) {
    auto r = send("POST", "/auth/login", Json{{"username", user}, {"password", test::Standin::kPassword}}, "");
    EXPECT_EQ(r.status, 200) << r.body.dump();
    // A failed sign-in may leave an empty token, and send() then leaves out the Authorization
    // header, so later calls fail as unauthenticated.
    return r.body["data"].value("accessToken", std::string());
  }
  // A null body sends neither content nor a Content-Type, which is what the GET calls pass. An
  // empty token sends the request without a session.
  static ApprovalReply send(const std::string& method, const std::string& path, const Json& body,
                            const std::string& token) {
    api::HttpRequest r;
    r.method = method;
    r.url = server_->url() + path;
    if (!token.empty()) r.headers.emplace_back("Authorization", "Bearer " + token);
    if (!body.is_null()) {
      r.headers.emplace_back("Content-Type", "application/json");
      r.body = body.dump();
    }
    static auto transport = api::make_curl_transport();
    auto res = transport->send(r);
    if (!res) return {-1, Json(res.error().message)};
    // Parsing without exceptions turns an answer that is not JSON into a discarded value, so the
    // test fails on its checks instead of being ended by a throw.
    return {res->status, Json::parse(res->body, nullptr, false)};
  }
  // A null result means that no mark exists; the status is 200 either way.
  static Json status_of(const std::string& query, const std::string& token) {
    const ApprovalReply r = send("GET", "/reports/approval-status?" + query, nullptr, token);
    EXPECT_EQ(r.status, 200) << query << " " << r.body.dump();
    return r.body["data"];
  }

  static inline test::Standin* server_ = nullptr;
  static inline std::string owner_, admin_;
};

// The null reference here and the missing referensiId in the queries below mean the same mark.
const Json kHarian{{"jenisLaporan", "harian"}, {"tanggalLaporan", "2025-01-30"}, {"referensiId", nullptr}};

TEST_F(ReportApproval, TheOwnersMarkIsSetOnceReadByAllAndTakenBackByHimOnly) {
  Json approve = kHarian;
  approve["catatan"] = "Sudah cocok dengan kas fisik";
  // The refused attempt comes first on purpose. Had it set the mark after all, the owner's attempt
  // would get 409 instead of 201.
  EXPECT_EQ(send("POST", "/reports/approve", approve, admin_).status, 403) << "admin holds no report:approve";
  ASSERT_EQ(send("POST", "/reports/approve", approve, owner_).status, 201);

  const Json seen = status_of("jenisLaporan=harian&tanggalLaporan=2025-01-30", admin_);
  ASSERT_TRUE(seen.is_object()) << seen.dump();
  EXPECT_FALSE(seen.value("approvedByNama", std::string()).empty());
  EXPECT_EQ(seen.value("catatan", std::string()), "Sudah cocok dengan kas fisik");
  EXPECT_TRUE(seen["approvedAt"].is_string());

  const ApprovalReply again = send("POST", "/reports/approve", approve, owner_);
  EXPECT_EQ(again.status, 409) << again.body.dump();
  EXPECT_EQ(again.body["error"].value("message", std::string()), "Laporan sudah ditandai dicek");

  // Tried while the mark exists, so the 403 is about the permission and not about a missing mark,
  // which gives 404 as the last unapprove shows.
  EXPECT_EQ(send("POST", "/reports/unapprove", kHarian, admin_).status, 403);
  EXPECT_EQ(send("POST", "/reports/unapprove", kHarian, owner_).status, 200);
  EXPECT_TRUE(status_of("jenisLaporan=harian&tanggalLaporan=2025-01-30", owner_).is_null());
  EXPECT_EQ(send("POST", "/reports/unapprove", kHarian, owner_).status, 404);
  EXPECT_EQ(send("POST", "/reports/approve", kHarian, owner_).status, 201) << "a withdrawn mark can be set again";
}

TEST_F(ReportApproval, EachKindDayAndReferenceHasAMarkOfItsOwn) {
  // Only this one mark is set. The reads below each change the reference, leave it out, or also
  // change the kind, and must find nothing.
  const Json produksi{{"jenisLaporan", "produksi"}, {"tanggalLaporan", "2025-02-01"}, {"referensiId", "mill-1"}};
  ASSERT_EQ(send("POST", "/reports/approve", produksi, owner_).status, 201);
  EXPECT_TRUE(status_of("jenisLaporan=produksi&tanggalLaporan=2025-02-01&referensiId=mill-1", owner_).is_object());
  EXPECT_TRUE(status_of("jenisLaporan=produksi&tanggalLaporan=2025-02-01&referensiId=mill-2", owner_).is_null());
  EXPECT_TRUE(status_of("jenisLaporan=produksi&tanggalLaporan=2025-02-01", owner_).is_null());
  EXPECT_TRUE(status_of("jenisLaporan=harian&tanggalLaporan=2025-02-01", owner_).is_null());
}

TEST_F(ReportApproval, AReportThatNamesNoKindOrDayIsRefused) {
  // Each body breaks one rule: an unknown kind, a day in the wrong order, a reference that is a
  // number, and a note of 501 characters, one over the limit.
  const struct {
    Json body;
    const char* message;
  } cases[] = {
      {{{"jenisLaporan", "bulanan"}, {"tanggalLaporan", "2025-01-30"}}, "jenisLaporan harus harian atau produksi"},
      {{{"jenisLaporan", "harian"}, {"tanggalLaporan", "30-01-2025"}}, "tanggalLaporan harus berformat yyyy-MM-dd"},
      {{{"jenisLaporan", "harian"}, {"tanggalLaporan", "2025-01-30"}, {"referensiId", 7}}, "referensiId tidak valid"},
      {{{"jenisLaporan", "harian"}, {"tanggalLaporan", "2025-01-31"}, {"catatan", std::string(501, 'a')}},
       "Catatan maksimal 500 karakter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    const ApprovalReply r = send("POST", "/reports/approve", c.body, owner_);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body["error"].value("message", std::string()), c.message);
  }
  // Reading needs the day as well as the kind, and a complete query still needs a token.
  EXPECT_EQ(send("GET", "/reports/approval-status?jenisLaporan=harian", nullptr, owner_).status, 400);
  EXPECT_EQ(send("GET", "/reports/approval-status?jenisLaporan=harian&tanggalLaporan=2025-01-30", nullptr, "").status,
            401);
}

}  // namespace
