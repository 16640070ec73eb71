// The libcurl transport against a hostile server on loopback: answers too large to keep, bodies
// cut off, and headers a caller could be tricked into sending.
#include "infrastructure/api/transport.hpp"
#include "helpers/raw_server.hpp"
#include "infrastructure/api/client.hpp"

#include <gtest/gtest.h>
#include <boost/asio.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using namespace cvv;
namespace asio = boost::asio;

namespace {

// The error text, or a marker when the call unexpectedly succeeded.
template <class T>
std::string error_of(const std::expected<T, std::string>& r) {
  return r ? std::string("(succeeded)") : r.error();
}
// Failures of this result type are a struct, so the overload unwraps its text; both overloads give
// the tests one plain string to compare.
template <class T>
std::string error_of(const cvv::Result<T>& r) {
  return r ? std::string("(succeeded)") : r.error().text;
}

using test::RawServer;

// Write errors are swallowed on purpose: the client hangs up as soon as an answer grows past its
// cap, and the throwing form of asio::write would turn that expected disconnect into an exception
// inside the server.
void write(asio::ip::tcp::socket& s, const std::string& bytes) {
  boost::system::error_code ec;
  asio::write(s, asio::buffer(bytes), ec);
}

// `total` bytes of a JSON text in 1 MiB chunks, with no length announced; stops when the reader goes.
void stream_chunked(asio::ip::tcp::socket& s, std::size_t total) {
  write(s,
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
  // Chunk sizes are hexadecimal: 100000 is 1,048,576, exactly the 1 MiB of spaces that follows.
  // The two numbers must change together or the framing breaks.
  const std::string chunk = "100000\r\n" + std::string(1u << 20, ' ') + "\r\n";
  boost::system::error_code ec;
  // A total of 300 MiB means up to 300 writes. The loop ends early once a write fails, which is
  // how the client's hang-up shows here.
  for (std::size_t sent = 0; sent < total && !ec; sent += 1u << 20) asio::write(s, asio::buffer(chunk), ec);
  // The zero-length chunk ends the body properly, so a client that read this far would see a
  // complete answer and not a cut one.
  if (!ec) asio::write(s, asio::buffer(std::string("0\r\n\r\n")), ec);
}

const std::string kTooLarge =
    "Failed to read response body (200 OK): error decoding response body: answer body larger than 64 MiB";

TEST(Transport, AnswersLargerThanTheCapAreNotKept) {
  // The space after each path is part of the match, so a route answers to its whole path and not
  // to a longer one that begins the same way.
  RawServer server([](asio::ip::tcp::socket& s, const std::string& head) {
    if (head.starts_with("GET /stream ")) stream_chunked(s, 300u << 20);
    // Announces 300 MiB (300 * 1,048,576) but sends 11 bytes. The too-large error must therefore
    // come from the announced length, since the body itself never reaches the cap.
    if (head.starts_with("GET /announced "))
      write(s, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 314572800\r\n\r\n{\"success\":");
    // Promises 100 bytes, sends 11 and closes, so 89 are missing and the client has to report a
    // broken body instead of parsing the fragment.
    if (head.starts_with("GET /cut "))
      write(s, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 100\r\n\r\n{\"success\":");
    if (head.starts_with("GET /fits ")) {
      const std::string body = R"({"success":true,"data":")" + std::string(1u << 20, 'x') + "\"}";
      write(s, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                   body);
    }
    if (head.starts_with("GET /file ")) {
      const std::string file(5u << 20, '\x7f');  // the largest proof file a user may attach
      write(s, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(file.size()) + "\r\n\r\n" +
                   file);
    }
  });
  api::ApiClient client(server.url(), api::make_curl_transport());
  EXPECT_EQ(error_of(client.get("/stream")), kTooLarge);
  EXPECT_EQ(error_of(client.get("/announced")), kTooLarge);
  EXPECT_TRUE(error_of(client.get("/cut"))
                  .starts_with("Failed to read response body (200 OK): error decoding response body: "));
  auto fits = client.get("/fits");
  // Stops the test here on failure, because the next line dereferences the result.
  ASSERT_TRUE(fits) << fits.error();
  EXPECT_EQ(fits->data->get_ref<const std::string&>().size(), 1u << 20);
  // Raw bytes take another path than JSON answers and have their own cap of 100 MiB. The 300 MiB
  // stream exceeds both caps, so one route serves both checks.
  auto file = client.get_bytes("/file");
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->size(), 5u << 20);
  // A file the server names may be larger than an answer, up to 100 MB.
  EXPECT_EQ(error_of(client.get_bytes("/stream")),
            "Isi berkas gagal dibaca: error decoding response body: answer body larger than 100 MiB");
}

TEST(Transport, HeadersWithControlCharactersAreNeverSent) {
  // The server answers whatever reaches it with success, so a failed send below can only be the
  // transport's own refusal.
  RawServer server([](asio::ip::tcp::socket& s, const std::string&) {
    write(s, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 16\r\n\r\n{\"success\":true}");
  });
  auto transport = api::make_curl_transport();
  // The last value needs its explicit length of 10. Without it the string would end at the NUL and
  // become "Bearer a", a valid header that tests nothing.
  for (std::string value : {std::string("Bearer a\r\nX-Injected: 1"), std::string("Bearer a\nX-Injected: 1"),
                            std::string("Bearer a\rb"), std::string("Bearer a\0b", 10)}) {
    api::HttpRequest r;
    r.url = server.url() + "/x";
    r.headers.emplace_back("Authorization", value);
    auto res = transport->send(r);
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().message, "error sending request: control character in a header");
  }
  api::HttpRequest form;
  form.method = "POST";
  form.url = server.url() + "/upload";
  // A part's content type is written into that part's own header lines, so a line break there is
  // as harmful as one in a request header.
  form.multipart = std::vector<api::MultipartPart>{{"file", "bytes", "a.png", "image/png\r\nX-Injected: 1"}};
  EXPECT_FALSE(transport->send(form));
  // Checked after the five refused sends and before the good one: the server has seen no request
  // head so far.
  EXPECT_TRUE(server.heads().empty());

  api::HttpRequest fine;
  fine.url = server.url() + "/x";
  fine.headers.emplace_back("Authorization", "Bearer a.b.c");
  // The counterpart to the refusals: an ordinary token passes and arrives unchanged. Matching up
  // to the line break proves that nothing was appended to it.
  ASSERT_TRUE(transport->send(fine));
  ASSERT_EQ(server.heads().size(), 1u);
  EXPECT_NE(server.heads()[0].find("Authorization: Bearer a.b.c\r\n"), std::string::npos);
}

}  // namespace
