// A loopback HTTP server for tests: answers every connection with what its handler writes and
// keeps the request heads it saw.
#pragma once

#include <boost/asio.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cvv::test {

namespace asio = boost::asio;

// Answers every connection with what the handler writes, and keeps the request heads.
class RawServer {
 public:
  using Handler = std::function<void(asio::ip::tcp::socket&, const std::string& head)>;

  explicit RawServer(Handler h) : handler_(std::move(h)), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] {
      while (!stop_) {
        asio::ip::tcp::socket s(io_);
        boost::system::error_code ec;
        acceptor_.accept(s, ec);
        if (ec || stop_) break;
        asio::streambuf buf;
        asio::read_until(s, buf, "\r\n\r\n", ec);
        if (ec) continue;
        std::string head{asio::buffers_begin(buf.data()), asio::buffers_end(buf.data())};
        {
          std::lock_guard l(m_);
          heads_.push_back(head);
        }
        handler_(s, head);
        s.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
      }
    });
  }
  ~RawServer() {
    stop_ = true;
    boost::system::error_code ec;
    asio::ip::tcp::socket poke(io_);
    poke.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  std::vector<std::string> heads() const {
    std::lock_guard l(m_);
    return heads_;
  }

 private:
  Handler handler_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stop_{false};
  mutable std::mutex m_;
  std::vector<std::string> heads_;
  std::thread thread_;
};

}  // namespace cvv::test
