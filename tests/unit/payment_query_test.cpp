// How the payment, credit and ledger reads address the server, and how a proof of payment is
// read from what a page sends.
#include "application/credit/credit.hpp"
#include "application/payment/payment.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace cvv;
using json::Json;

namespace {

template <class T>
std::string fault(const Result<T>& r) {
  return r ? std::string("(succeeded)") : r.error().text;
}

std::optional<Json> pay_filters(const char* text) {
  if (!text) return std::nullopt;
  return Json::parse(text);
}

TEST(PaymentQuery, ListEndpointsTakeTheirKeysInTheServersOrder) {
  struct Case {
    std::string (*endpoint)(const std::optional<Json>&);
    const char* filters;
    const char* expected;
  } cases[] = {
      {application::credit::kredits_endpoint,
       R"({"search": "pupuk urea", "supplierId": "S1", "status": "aktif", "jenisKredit": "BBM", "page": 1, "limit": 10})",
       "kredits?page=1&limit=10&search=pupuk%20urea&supplierId=S1&status=aktif"},
      {application::credit::kredits_endpoint, R"({"page": 1.5, "limit": -1, "search": "", "status": ""})",
       "kredits?status="},
      {application::credit::kredits_endpoint, R"({"page": "2", "sortBy": "a/b"})", "kredits?sortBy=a%2Fb"},
      {application::credit::kredits_endpoint, R"([1])", "kredits"},
      {application::credit::kredits_endpoint, nullptr, "kredits"},
      {application::payment::pembayarans_endpoint,
       R"({"notaId": "N1", "metodeBayar": "transfer", "page": 2, "limit": 20, "search": "x"})",
       "pembayarans?page=2&limit=20&notaId=N1&metodeBayar=transfer"},
      {application::payment::pembayarans_endpoint, R"({"limit": 1e1})", "pembayarans"},
      {application::credit::utang_piutang_path, R"({"status": "aktif", "limit": 100})",
       "/buku-kas/utang-piutang?status=aktif&limit=100"},
      {application::credit::utang_piutang_path,
       R"({"limit": 100, "search": "  pak ahmad ", "jenis": "piutang", "pihakType": "", "status": null})",
       "/buku-kas/utang-piutang?jenis=piutang&search=pak%20ahmad&limit=100"},
      {application::credit::utang_piutang_path, R"({"search": "   "})", "/buku-kas/utang-piutang"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.endpoint(pay_filters(c.filters)), c.expected) << (c.filters ? c.filters : "none");
}

TEST(PaymentQuery, AProofIsReadFromADataUrlOrBareBase64) {
  const std::string bytes = base64::encode("proof");
  struct Case {
    std::string text;
    const char* media;
    const char* file;
  } cases[] = {
      {"data:image/png;base64," + bytes, "image/png", "bukti-pembayaran.png"},
      {"data:application/pdf;base64," + bytes, "application/pdf", "bukti-pembayaran.pdf"},
      {"data:image/webp;base64," + bytes + ",ignored", "image/jpeg", "bukti-pembayaran.jpg"},
      {bytes, "image/jpeg", "bukti-pembayaran.jpg"},
  };
  for (const auto& c : cases) {
    auto proof = application::payment::read_proof(c.text);
    ASSERT_TRUE(proof) << c.text << ": " << fault(proof);
    EXPECT_EQ(proof->bytes, "proof");
    EXPECT_EQ(proof->media_type, c.media);
    EXPECT_EQ(proof->file_name, c.file);
  }
  // Without a comma the whole text is the content, and "data:" is no Base64.
  EXPECT_EQ(fault(application::payment::read_proof("data:image/png;base64")),
            "Failed to decode bukti foto base64: invalid Base64 text");
}

// A time zone and a fixed process clock for one test; both are put back after it.
class FixedLocalTime {
 public:
  FixedLocalTime(const char* zone, const char* at) : clock_(*time::parse_rfc3339(at)) {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", zone, 1);
    tzset();
    set_clock(&clock_);
  }
  ~FixedLocalTime() {
    set_clock(nullptr);
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  ManualClock clock_;
  std::optional<std::string> saved_;
};

// 06:00 on 15 January in Jakarta, while the UTC date is still the 14th: the local day counts,
// and it comes from the process clock.
TEST(PaymentQuery, TodayIsTheProcessClocksDayOnTheLocalCalendar) {
  const FixedLocalTime at("Asia/Jakarta", "2025-01-14T23:00:00Z");
  EXPECT_EQ(time::format_date(cvv::today()), "2025-01-15");
  EXPECT_EQ(application::payment::proof_date(std::nullopt), "2025-01-15");
}

TEST(PaymentQuery, TheUploadDateIsThePaymentsDayElseTheLocalDay) {
  using application::payment::proof_date;
  EXPECT_EQ(proof_date("2025-03-06T10:00:00+07:00"), "2025-03-06");
  EXPECT_EQ(proof_date("2025-03-06"), "2025-03-06");
  const std::string today = time::format_date(cvv::today());
  EXPECT_EQ(proof_date(std::nullopt), today);
  EXPECT_EQ(proof_date("2025-03"), today);
  EXPECT_EQ(proof_date("2025-03-0\xC3\xA9"), today);  // the tenth byte does not end a character
}

}  // namespace
