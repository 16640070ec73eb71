/*
 * Checks the REST client, the token and password helpers, the endpoint builders and the network
 * monitor without a real server. Most tests script a fake transport: each pushed answer serves one
 * request, in order, and the requests can be read back afterwards. Pushes must therefore match the
 * requests made, including the repeat after a 401 and the monitor's second probe. The client gets
 * its token renewal as a callback, so a test decides whether renewing works. Tests of time install
 * a manual clock for the whole process and have to remove it before they end.
 */
#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "helpers/fake_transport.hpp"
#include "helpers/log_capture.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/token_manager/bcrypt.hpp"
#include "infrastructure/token_manager/data_protector.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/percent.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <fstream>

using namespace cvv;
using api::HttpResponse;
using api::TransportError;
using api::TransportFailure;

namespace {

// The error text, or a marker when the call unexpectedly succeeded.
template <class T>
std::string result_error(const std::expected<T, std::string>& r) {
  // Reading the error of an expected that holds a value is undefined behaviour. The marker avoids
  // that and makes the failed comparison readable.
  return r ? std::string("(succeeded)") : r.error();
}
// The application's own Result carries an Error object instead of a string, so this overload picks
// out its text.
template <class T>
std::string result_error(const Result<T>& r) {
  return r ? std::string("(succeeded)") : r.error().text;
}

// The pointer is shared with the client or monitor under test, so a test can push further answers
// and read the sent requests after handing it over.
std::shared_ptr<test::FakeTransport> fake() { return std::make_shared<test::FakeTransport>(); }

// The envelope outranks the status: a 400 with success true is a success, and a 200 with success
// false is an error. The status text serves only when the body offers no message.
TEST(RestClient, AnAnswerIsItsEnvelopeOrTheServersMessageOrItsStatusText) {
  struct Case {
    int status;
    std::string body;
    std::string expected;  // "" = success
  };
  // An error object without a code shows two degrees of strictness. With status 422 its message is
  // still used, but with 200 the body has to be a complete envelope, so the same text counts as
  // invalid JSON.
  const Case cases[] = {
      {200, R"({"success":true})", ""},
      {400, R"({"success":true,"data":1})", ""},
      {200, R"({"success":false})", "Unknown error"},
      {404, R"({"success":false,"error":{"code":"X","message":"Tidak ada"}})", "Tidak ada"},
      {200, R"({"success":false,"error":{"code":"X","message":"Tidak ada"}})", "Tidak ada"},
      {500, "<html>oops</html>", "API error (500): Internal Server Error"},
      {403, R"({"nope":1})", "API error (403): Forbidden"},
      {599, "x", "API error (599): Unknown"},
      {502, R"({"error":{"message":"Gateway mati"}})", "Gateway mati"},
      {200, "not json", "Failed to parse response (200 OK): Invalid JSON format"},
      {204, "", "Failed to parse response (204 No Content): Invalid JSON format"},
      {422, R"({"success":false,"error":{"message":"m"}})", "m"},
      {200, R"({"success":false,"error":{"message":"m"}})", "Failed to parse response (200 OK): Invalid JSON format"},
      {299, "x", "Failed to parse response (299 <unknown status code>): Invalid JSON format"},
  };
  for (const auto& c : cases) {
    // A new transport and client per row keep an answer left over from one row out of the next.
    auto t = fake();
    t->push(c.status, c.body);
    api::ApiClient client("http://srv", t, [] { return Result<std::string>("n"); });
    auto r = client.get("/x");
    if (c.expected.empty()) {
      EXPECT_TRUE(r.has_value()) << c.status << " " << c.body;
    } else {
      ASSERT_FALSE(r.has_value()) << c.status << " " << c.body;
      EXPECT_EQ(r.error().text, c.expected);
    }
  }
}

TEST(RestClient, TransportFailuresHaveTheirOwnTextsAndASetTokenIsSentAsBearer) {
  auto t = fake();
  api::ApiClient client("http://srv/", t);
  t->push(std::unexpected(TransportError{TransportFailure::Timeout, "operation timeout"}));
  // Timeouts and refused connections get a fixed text and lose the transport's detail. Other
  // failures, such as the third one below, keep it after a prefix.
  EXPECT_EQ(client.get("/a").error().text, "Request timeout");
  t->push(std::unexpected(TransportError{TransportFailure::Connect, "failed to connect"}));
  EXPECT_EQ(client.get("/a").error().text, "Connection failed - server unreachable");
  t->push(std::unexpected(TransportError{TransportFailure::Other, "error sending request: tls"}));
  EXPECT_EQ(client.get("/a").error().text, "Network error: error sending request: tls");
  t->push(200, R"({"success":true})");
  // An empty token still counts as set: the header goes out with nothing after "Bearer ". Before
  // this call there was no token, and the first request carried no headers.
  client.set_token("");
  ASSERT_TRUE(client.post("/b", json::Json{{"z", 1}, {"a", 2}}));
  auto sent = t->sent();
  // Base address and path are joined as they are, so the trailing slash of the base leads to a
  // double one.
  EXPECT_EQ(sent[0].url, "http://srv//a");
  EXPECT_TRUE(sent[0].headers.empty());
  // The body was built with z before a, but this JSON type sorts its keys, so the text sent does
  // not depend on the order of insertion.
  EXPECT_EQ(sent[3].body, R"({"a":2,"z":1})");
  EXPECT_EQ(sent[3].headers[0], (std::pair<std::string, std::string>{"Authorization", "Bearer "}));
  EXPECT_EQ(sent[3].timeout, std::chrono::seconds(30));
}

TEST(RestClient, RenewsOnceAfter401AndSendsAgain) {
  auto t = fake();
  int renewals = 0;
  // The client calls this when an answer is 401. The counter is captured by reference so that the
  // test can tell one renewal per call from repeated ones.
  api::ApiClient client("http://srv", t, [&] {
    ++renewals;
    return Result<std::string>("fresh");
  });
  client.set_token("old");
  t->push(401, "ignored");
  t->push(200, R"({"success":true,"data":{"ok":1}})");
  auto r = client.post("/nota", json::Json{{"a", 1}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r->data)["ok"], 1);
  auto sent = t->sent();
  // One call by the user led to two requests: the refused one and its repeat, which has the same
  // body but the new token.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].headers[0].second, "Bearer fresh");
  EXPECT_EQ(sent[1].body, sent[0].body);
  // The renewed token is kept for later calls and not just used for the repeat.
  EXPECT_EQ(client.get_token(), "fresh");

  // Here the repeat is refused too. The client does not renew a second time within one call, or a
  // server that keeps answering 401 would hold it in a loop.
  t->push(401, "");
  t->push(401, "");
  EXPECT_EQ(client.get("/x").error().text, "Token expired (refreshed - please retry)");
  // Two calls, one renewal each, although the second call met two 401 answers.
  EXPECT_EQ(renewals, 2);

  // The transport can be shared with the first client because its pushed answers are used up by
  // now. With a failed renewal nothing is sent again, so one 401 is enough.
  api::ApiClient refused("http://srv", t, [] { return Result<std::string>(fail(Error::session_expired())); });
  t->push(401, "");
  EXPECT_EQ(refused.get("/x").error().text, "Token refresh failed: SESSION_EXPIRED");
}

TEST(RestClient, AFileDownloadSaysWhyItFailed) {
  struct Case {
    // The answers the transport gives in turn. Two entries mean that the first is a 401 and the
    // download is tried again after a renewal.
    std::vector<int> statuses;
    std::string expected;
  };
  const Case cases[] = {
      {{200}, "=bytes"},
      {{401, 200}, "=bytes"},
      {{401, 401}, "Tidak punya izin / sesi berakhir"},
      {{403}, "Tidak punya izin / sesi berakhir"},
      {{404}, "Berkas tidak ada di server (perlu di-upload ulang)"},
      {{503}, "Server bermasalah (HTTP 503)"},
      {{410}, "Gagal diunduh (HTTP 410)"},
  };
  for (const auto& c : cases) {
    auto t = fake();
    for (int s : c.statuses) t->push(s, "bytes");
    api::ApiClient client("http://srv", t, [] { return Result<std::string>("n"); });
    auto r = client.get_bytes("/f");
    // The equals sign marks a downloaded body, so a body can never pass for an error text, nor an
    // error for a body.
    EXPECT_EQ(r ? "=" + *r : r.error().text, c.expected);
  }
  auto t = fake();
  t->push(std::unexpected(TransportError{TransportFailure::Timeout, "t"}));
  t->push(401, "");
  // This renewal fails because there is no connection. A download then hands on the renewal's text
  // unchanged, without the "Token refresh failed" prefix that get puts in front.
  api::ApiClient client("http://srv", t, [] { return Result<std::string>(fail(Error::transport("OFFLINE_MODE: x"))); });
  EXPECT_EQ(client.get_bytes("/f").error().text, "Timeout - server lama merespons");
  EXPECT_EQ(client.get_bytes("/f").error().text, "OFFLINE_MODE: x");
}

TEST(RestClient, UnreadableBodiesAndLongServerTexts) {
  // The third member of an answer holds a reading error like this one. When it is set, the body is
  // reported as unreadable, and the status is shown with it.
  const std::string cut = "error decoding response body: answer body larger than 64 MiB";
  const std::string long_text(4000, 'x');
  // The single byte in front shifts the two-byte letters to odd positions, so a cut after 500
  // bytes would split one of them. The client has to step back to 499 bytes: 1 for the a and 2 for
  // each of 249 whole letters.
  std::string accents = "a";
  for (int i = 0; i < 400; ++i) accents += "\xC3\xA9";  // é: byte 500 is the second byte of one
  struct Case {
    HttpResponse answer;
    std::string expected;
  };
  const Case cases[] = {
      {{200, "", cut}, "Failed to read response body (200 OK): " + cut},
      {{500, "", "error decoding response body: Failure when receiving data from the peer"},
       "Failed to read response body (500 Internal Server Error): error decoding response body: Failure when "
       "receiving data from the peer"},
      {{599, "", cut}, "Failed to read response body (599 <unknown status code>): " + cut},
      {{404, json::Json{{"success", false}, {"error", {{"code", "E"}, {"message", long_text}}}}.dump(), std::nullopt},
       std::string(500, 'x') + "…"},
      {{502, json::Json{{"error", {{"message", accents}}}}.dump(), std::nullopt}, accents.substr(0, 499) + "…"},
  };
  for (const auto& c : cases) {
    auto t = fake();
    t->push(c.answer);
    api::ApiClient client("http://srv", t, [] { return Result<std::string>("n"); });
    auto r = client.get("/x");
    ASSERT_FALSE(r) << c.answer.status;
    EXPECT_EQ(r.error().text, c.expected);
  }
  // A 401 is judged by its status alone; a download's unreadable body has its own text.
  auto t = fake();
  // The first get uses up this answer and the next one: the unreadable body does not keep the 401
  // from starting a renewal.
  t->push(HttpResponse{401, "", cut});
  t->push(200, R"({"success":true,"data":1})");
  t->push(HttpResponse{200, "", cut});
  t->push(HttpResponse{404, "", cut});
  api::ApiClient client("http://srv", t, [] { return Result<std::string>("n"); });
  EXPECT_TRUE(client.get("/x"));
  EXPECT_EQ(result_error(client.get_bytes("/f")), "Isi berkas gagal dibaca: " + cut);
  // The status is looked at before the body here, so a 404 keeps its own text even though its body
  // could not be read.
  EXPECT_EQ(result_error(client.get_bytes("/f")), "Berkas tidak ada di server (perlu di-upload ulang)");
}

TEST(RestClient, LogsTheRefreshedTokenLineOncePerRenewal) {
  test::LogCapture logs;
  auto t = fake();
  api::ApiClient client("http://srv", t, [] { return Result<std::string>("fresh"); });
  t->push(401, "");
  t->push(200, R"({"success":true})");
  EXPECT_TRUE(client.get("/a"));
  t->push(401, "");
  t->push(401, "");
  EXPECT_EQ(result_error(client.get("/a")), "Token expired (refreshed - please retry)");
  const auto lines = logs.take();
  // Both calls renewed once, the first with success and the second in vain, so two lines are
  // right. A third would mean that the second 401 was logged as another renewal.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[API-CLIENT] 💡 Next API call will use refreshed token"), 2);
}

TEST(RestClient, TokensThatCouldForgeAHeaderAreRefused) {
  auto t = fake();
  // The callback captures this by reference, so the test can later change what a renewal yields
  // without building a new client.
  std::string renewed = "n";
  api::ApiClient client("http://srv", t, [&] { return Result<std::string>(renewed); });
  ASSERT_TRUE(client.set_token("good"));
  // The length is given for the text with a NUL inside, since a string made from the literal alone
  // would end before it.
  for (std::string bad : {std::string("a\r\nX-Injected: 1"), std::string("a\nb"), std::string("a\0b", 3),
                          std::string("a\x7f"), std::string("\x1b[2J")}) {
    EXPECT_FALSE(client.set_token(bad));
    // A refused token leaves the former one in place and does not clear it.
    EXPECT_EQ(client.get_token(), "good");
  }
  // A renewal that yields such a token is a failed renewal: nothing is sent again.
  renewed = "fresh\r\nX-Injected: 1";
  t->push(401, "");
  EXPECT_EQ(result_error(client.get("/a")), "Token refresh failed: Invalid response: invalid accessToken");
  // Just the request that got the 401 went out; the new token was turned down before a repeat
  // could carry it.
  EXPECT_EQ(t->sent().size(), 1u);
  t->push(401, "");
  // The same bad renewal reaches the user of a download as the general permission text, unlike the
  // offline case, whose own text is passed on.
  EXPECT_EQ(result_error(client.get_bytes("/f")), "Tidak punya izin / sesi berakhir");
  EXPECT_EQ(t->sent().size(), 2u);
  EXPECT_EQ(client.get_token(), "good");

  // The libcurl transport refuses such a header before it connects (port 1 would refuse anyway).
  api::HttpRequest r;
  r.url = "http://127.0.0.1:1/x";
  r.headers.emplace_back("Authorization", "Bearer a\r\nX-Injected: 1");
  auto sent = api::make_curl_transport()->send(r);
  ASSERT_FALSE(sent);
  // The text matters more than the failure itself: a connection error would also make send fail,
  // but with another message.
  EXPECT_EQ(sent.error().message, "error sending request: control character in a header");
}

// The paths the use cases build: an id is one encoded segment, a query value is encoded.
TEST(Endpoints, EncodeValuesIntoOneSegment) {
  using application::Accept;
  using application::list_endpoint;
  using application::online::record_path;
  // record_path encodes the id but takes the tail as given, so an id inside the tail has to be
  // encoded by the caller, as p2 is here.
  EXPECT_EQ(record_path("/notas", "n1", "/pembayaran/" + percent::encode("p2") + "/verify"),
            "/notas/n1/pembayaran/p2/verify");
  // Left raw, the slash would add a path segment and the question mark would begin a query. As %2F
  // and %3F both stay part of the id.
  EXPECT_EQ(record_path("/notas", "a/b?c", "/approve"), "/notas/a%2Fb%3Fc/approve");
  // An empty id leaves an empty segment and does not shorten the path, so the request cannot turn
  // into one for a different route.
  EXPECT_EQ(record_path("/notas", "", "/approve"), "/notas//approve");
  EXPECT_EQ(record_path("/kas/settings", "modal.reset_time"), "/kas/settings/modal.reset_time");
  // The key table lists the fields that are looked up in the filter object, together with the kind
  // of value each accepts.
  constexpr application::FilterKey kDay[]{{"tanggal", Accept::Text}};
  EXPECT_EQ(list_endpoint("/kas/tutup-buku/status", kDay, json::Json{{"tanggal", "2024-01-31"}}),
            "/kas/tutup-buku/status?tanggal=2024-01-31");
  constexpr application::FilterKey kPair[]{{"a", Accept::Text}, {"b", Accept::Text}};
  // Without a filter object the path stays bare, with no question mark at its end.
  EXPECT_EQ(list_endpoint("/berita-acara/faktur-pajak-tagihan", kPair, std::nullopt),
            "/berita-acara/faktur-pajak-tagihan");
  EXPECT_EQ(list_endpoint("/berita-acara/faktur-pajak-tagihan", kPair, json::Json{{"a", "1"}, {"b", "2"}}),
            "/berita-acara/faktur-pajak-tagihan?a=1&b=2");
  constexpr application::FilterKey kYear[]{{"tahun", Accept::Text}};
  EXPECT_EQ(list_endpoint("/berita-acara/laporan-ppn-masa", kYear, json::Json{{"tahun", "-5"}}),
            "/berita-acara/laporan-ppn-masa?tahun=-5");
}

// Builds a token of three parts around the given payload. The last part is no real signature,
// which is enough here because the expiry check reads the payload and does not verify the token.
std::string jwt(const std::string& payload) {
  return "eyJhbGciOiJIUzI1NiJ9." + cvv::base64::encode_url(payload) + ".sig";
}

TEST(Jwt, UnreadableTokensCountAsExpiredAndTheLastFiveMinutesAreLogged) {
  // Time stands still at a known second, so the remaining seconds below can be compared exactly.
  ManualClock clk(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)));
  set_clock(&clk);
  test::LogCapture logs;
  const long now = 1'800'000'000;
  // The doubled braces are fmt's way of writing single ones; just the last pair takes the number.
  auto claims = [](long exp) { return fmt::format(R"({{"sub":"u","iat":1,"exp":{}}})", exp); };
  struct Case {
    std::string token;
    bool expired;
    long seconds;
    std::string line;
  };
  // An unreadable token gives 0 seconds, the same as one that expires at this very second, so only
  // the log line tells them apart. The warning starts below 300 seconds: 299 is logged, 300 is
  // silent. Both a fractional exp and a missing iat make the claims unreadable.
  const Case cases[] = {
      {"a.b", true, 0, "[TOKEN-MANAGER] Invalid JWT format"},
      {"", true, 0, "[TOKEN-MANAGER] Invalid JWT format"},
      {"h." + cvv::base64::encode_url(claims(now + 900)) + "=.s", true, 0,
       "[TOKEN-MANAGER] Failed to decode JWT payload"},
      {jwt(R"({"sub":"u","iat":1,"exp":1800000900.5})"), true, 0, "[TOKEN-MANAGER] Failed to parse JWT claims"},
      {jwt(R"({"sub":"u","exp":1800000900})"), true, 0, "[TOKEN-MANAGER] Failed to parse JWT claims"},
      {jwt(claims(now + 299)), false, 299, "[TOKEN-MANAGER] Token expires in 299 seconds"},
      {jwt(claims(now + 300)), false, 300, ""},
      {jwt(claims(now)), true, 0, "[TOKEN-MANAGER] Token expired 0 seconds ago"},
      {jwt(claims(now - 10)), true, -10, "[TOKEN-MANAGER] Token expired 10 seconds ago"},
  };
  for (const auto& c : cases) {
    logs.clear();
    auto [expired, seconds] = token_manager::TokenManager::check_token_expiry(c.token);
    const auto lines = logs.lines();
    EXPECT_EQ(expired, c.expired) << c.token;
    EXPECT_EQ(seconds, c.seconds) << c.token;
    // An empty line means that nothing at all may be logged. Otherwise the whole list is compared,
    // so an extra line fails as well.
    if (c.line.empty()) EXPECT_TRUE(lines.empty()) << c.token;
    else EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.token;
  }
  // The clock is a local object, so the global pointer has to be taken back before it goes out of
  // scope.
  set_clock(nullptr);
}

TEST(Base64Url, RefusesPaddingStrayTrailingBitsAndTheStandardAlphabet) {
  // Three characters carry 18 bits, of which two bytes use 16. The last two must be zero: k is 36,
  // binary 100100, and fits, while the l used below is 37, binary 100101, and leaves a stray one.
  EXPECT_EQ(cvv::base64::decode_url("aGk"), "hi");
  EXPECT_FALSE(cvv::base64::decode_url("aGk="));
  EXPECT_FALSE(cvv::base64::decode_url("aGl"));  // non-zero trailing bits
  // Plus and slash belong to the standard alphabet; the URL form has hyphen and underscore in
  // their place.
  EXPECT_FALSE(cvv::base64::decode_url("a+b/"));
}

TEST(DataProtector, SealsWithAnOwnerOnlyKey) {
  test::TempDir dir;
  // The folder k does not exist yet, so opening has to create it as well as the key file.
  auto key = dir.path() / "k" / "session.key";
  auto p = token_manager::AesGcmProtector::open(key);
  ASSERT_TRUE(p) << p.error();
  struct stat st {};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  // The mask strips the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  auto sealed = (*p)->protect("eyJ.secret.token");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->find("secret"), std::string::npos);
  EXPECT_TRUE(sealed->starts_with(token_manager::kProtectedPrefix));
  // A second protector on the same path has to read the stored key and not make a new one, or text
  // sealed earlier could no longer be opened.
  auto again = token_manager::AesGcmProtector::open(key);
  EXPECT_EQ((*again)->unprotect(*sealed), "eyJ.secret.token");
  // Text without the protected prefix is handed back unchanged, so values stored in the clear
  // remain readable.
  EXPECT_EQ((*again)->unprotect("plain-old"), "plain-old");
  std::string tampered = *sealed;
  // The replacement always differs from the character there: an A becomes B, anything else becomes
  // A. AES-GCM authenticates what it seals, so a single changed character must make opening fail.
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE((*again)->unprotect(tampered));
  EXPECT_EQ(stat(key.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700);
  // A key an older version left readable by others is narrowed to its owner again.
  chmod(key.c_str(), 0644);
  chmod(key.parent_path().c_str(), 0755);
  auto narrowed = token_manager::AesGcmProtector::open(key);
  ASSERT_TRUE(narrowed) << narrowed.error();
  // Narrowing the permissions must keep the key itself, which shows in the earlier sealed text
  // still opening.
  EXPECT_EQ((*narrowed)->unprotect(*sealed), "eyJ.secret.token");
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  ASSERT_EQ(stat(key.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700);
}

TEST(Bcrypt, HashesAndVerifies) {
  // The spaces around the password count: the check without them further down must not match, so
  // nothing trims the input before hashing.
  auto h = token_manager::bcrypt_hash(" sandi ");
  ASSERT_TRUE(h);
  // The prefix names the bcrypt variant and the cost, here 10, which means 2^10 rounds of key
  // setup.
  EXPECT_TRUE(h->starts_with("$2b$10$"));
  EXPECT_EQ(token_manager::bcrypt_verify(" sandi ", *h), true);
  EXPECT_EQ(token_manager::bcrypt_verify("sandi", *h), false);
  // A text that is no hash gives an empty result, which differs from the false of a wrong password
  // above.
  EXPECT_FALSE(token_manager::bcrypt_verify("x", "not-a-hash"));
}

TEST(SessionErrors, OnlyRealExpirySignsOut) {
  // The renewal's failures as the token manager gives them, seen through a feature's request.
  struct Case {
    // The failure the renewal callback returns. Its kind decides the outcome: session-expired
    // errors collapse into the bare marker whatever detail they carry, while HTTP and transport
    // errors keep their text behind the prefix.
    Error renewal;
    std::string answered;
  };
  const Case cases[] = {
      {Error::session_expired(), "SESSION_EXPIRED"},
      {Error::session_expired(Says::BothTokensExpired), "SESSION_EXPIRED"},
      {Error::session_expired(Says::NoRefreshToken), "SESSION_EXPIRED"},
      {Error::http(503, "Refresh failed: 503 Service Unavailable"),
       "Token refresh failed: Refresh failed: 503 Service Unavailable"},
      {Error::transport("Refresh request failed: failed to connect"),
       "Token refresh failed: Refresh request failed: failed to connect"},
      {Error::transport("OFFLINE_MODE: refresh token ditunda (tidak ada koneksi)"),
       "Token refresh failed: OFFLINE_MODE: refresh token ditunda (tidak ada koneksi)"},
      // A server sentence that merely mentions the marker is not an ended session.
      {Error::http(500, "SESSION_EXPIRED? no: Both tokens expired"),
       "Token refresh failed: SESSION_EXPIRED? no: Both tokens expired"},
  };
  for (const auto& c : cases) {
    auto t = fake();
    t->push(401, "");
    api::ApiClient client("http://srv", t, [&] { return Result<std::string>(fail(c.renewal)); });
    auto r = client.get("/nota");
    ASSERT_FALSE(r);
    // command_text gives the text a command's caller would see. For an ended session it drops the
    // "Token refresh failed" prefix that the client's own error text has.
    EXPECT_EQ(command_text(r.error()), c.answered) << c.renewal.text;
  }
}

TEST(NetworkMonitor, NeverProbedAsksInsteadOfAnsweringOffline) {
  // A command that comes before the start-up probe, a few seconds after the monitor was made.
  ManualClock clk;
  set_clock(&clk);
  auto t = fake();
  network_service::NetworkService ns("http://srv", t);
  // Two seconds is within the time an answer may be reused. A monitor that took its creation for a
  // probe would therefore reply from its initial state and send nothing.
  clk.advance(std::chrono::seconds(2));
  t->push(200, "{}");
  EXPECT_TRUE(ns.is_online());
  EXPECT_EQ(t->sent().size(), 1u);
  set_clock(nullptr);
}

TEST(NetworkMonitor, CachesByAgeAndProbesHealthThenBase) {
  ManualClock clk;
  set_clock(&clk);
  auto t = fake();
  network_service::NetworkService ns("http://srv", t);
  test::TempDir dir;
  test::TestHost host(dir.path());
  std::atomic<int> reconnects{0};
  // The count is atomic and awaited at the end because the hook does not have to have run by the
  // time the call that triggers it returns.
  ns.set_reconnect_hook([&] { ++reconnects; });

  t->push(200, "{}");
  // The first probe runs inside init and sends the first status event. Finding the server there
  // also counts as coming online, which is the first of the two reconnects expected at the end.
  ns.init(&host);
  ASSERT_EQ(host.events().size(), 1u);
  EXPECT_EQ(host.events()[0].first, "network:status-changed");
  EXPECT_EQ(host.events()[0].second["isOnline"], true);
  // Four seconds after the probe its answer is still reused, so the request count stays at one.
  // One second more makes it five, and the next question goes to the server.
  clk.advance(std::chrono::seconds(4));
  EXPECT_TRUE(ns.is_online());
  EXPECT_EQ(t->sent().size(), 1u);
  clk.advance(std::chrono::seconds(1));
  t->push(404, "");  // /health refused: offline, the base is not tried
  EXPECT_FALSE(ns.is_online());
  EXPECT_EQ(t->sent().size(), 2u);
  EXPECT_EQ(host.events().back().second["isOnline"], false);
  clk.advance(std::chrono::milliseconds(500));
  t->push(503, "");
  EXPECT_FALSE(ns.is_online());  // offline answer under a second old: probe again
  EXPECT_EQ(t->sent().size(), 3u);
  // At two seconds the offline answer is past the first second, in which it is asked again, and
  // still under five, so it is reused without a request.
  clk.advance(std::chrono::seconds(2));
  EXPECT_FALSE(ns.is_online());
  EXPECT_EQ(t->sent().size(), 3u);
  // Now the offline answer is five seconds old. A timeout on the health address, unlike a refusal,
  // leads to a second try at the base address, so two answers are needed.
  clk.advance(std::chrono::seconds(3));
  t->push(std::unexpected(TransportError{TransportFailure::Timeout, "timeout"}));
  t->push(200, "");
  EXPECT_TRUE(ns.is_online());
  auto sent = t->sent();
  // One probe at the start, one at five seconds, one repeat after half a second, and the last
  // question with its two requests.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[3].url, "http://srv/health");
  EXPECT_EQ(sent[4].url, "http://srv");
  EXPECT_EQ(sent[4].timeout, std::chrono::seconds(3));
  EXPECT_EQ(ns.status_json()["isOnline"], true);
  // Waits up to one second, 100 rounds of 10 ms in real time, since the manual clock has no
  // influence on sleeping threads.
  for (int i = 0; i < 100 && reconnects < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(reconnects, 2);
  // The hook refers to a local counter, so it is removed before that counter is gone.
  ns.set_reconnect_hook(nullptr);
  set_clock(nullptr);
}

// The monitor's server, switched on and off by the test; counts the probes.
class SwitchedHealth final : public api::Transport {
 public:
  // Returns at once with an answer that depends on the switch alone, so it does not run out of
  // scripted answers however often the monitor asks.
  api::HttpResult send(const api::HttpRequest&) override {
    ++probes;
    if (up) return api::HttpResponse{200, "{}"};
    return std::unexpected(api::TransportError{api::TransportFailure::Connect, "failed to connect"});
  }
  // Both members are atomic because the monitor probes in the background while the test flips the
  // switch and reads the count.
  std::atomic<bool> up{true};
  std::atomic<int> probes{0};
};

template <class F>
bool eventually(F ready) {
  // Gives up after 3000 rounds of 10 ms, about 30 seconds. The condition is evaluated once more
  // for the result, so it has to stay true once it has become true.
  for (int i = 0; i < 3000 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ready();
}

TEST(NetworkMonitor, ACallWithoutAnswerMarksTheServerAwayAndProbesUntilItIsBack) {
  auto t = fake();
  api::ApiClient client("http://srv", t);
  std::atomic<int> told{0};
  // The hook reports calls that got no answer. In the app's terms it is the signal that
  // report_transport_failure takes further down, but the two halves are tested apart here.
  client.set_unreachable_hook([&] { ++told; });
  t->push(std::unexpected(api::TransportError{api::TransportFailure::Connect, "failed to connect"}));
  EXPECT_FALSE(client.get("/suppliers"));
  t->push(404, R"({"success":false,"error":{"message":"Data tidak ditemukan"}})");
  EXPECT_FALSE(client.get("/suppliers/x"));  // an answer, even a refusal, is no outage
  EXPECT_EQ(told, 1);

  auto health = std::make_shared<SwitchedHealth>();
  auto ns = std::make_shared<network_service::NetworkService>("http://srv", health);
  test::TempDir dir;
  test::TestHost host(dir.path());
  ns->init(&host);
  ASSERT_TRUE(ns->status_json()["isOnline"].get<bool>());
  std::atomic<int> reconnects{0};
  ns->set_reconnect_hook([&] { ++reconnects; });  // after the first probe's own coming online

  health->up = false;
  // The status and the event are checked right after this returns, so the change to offline has to
  // happen within the call and not wait for a later probe.
  ns->report_transport_failure();
  EXPECT_FALSE(ns->status_json()["isOnline"].get<bool>());
  EXPECT_EQ(host.events().back().second["isOnline"], false);
  // Read after the report, so that a further probe is needed to pass the next check; those made
  // earlier do not count.
  const int before = health->probes;
  ASSERT_TRUE(eventually([&] { return health->probes > before; }));  // it keeps asking
  EXPECT_EQ(reconnects, 0);
  health->up = true;
  // Waits for exactly one call of the hook: the failed probes must not have triggered it, and the
  // return must do so once.
  ASSERT_TRUE(eventually([&] { return reconnects == 1; }));  // back: the push starts without a button
  EXPECT_TRUE(ns->status_json()["isOnline"].get<bool>());
  ns->set_reconnect_hook(nullptr);
}

}  // namespace
