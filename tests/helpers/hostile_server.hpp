// A server that misbehaves on purpose, on 127.0.0.1, in front of the stand-in: requests whose
// path starts with a prefix it was given a mode for go to it, every other request goes on to the
// stand-in. A mode answers a fixed body (a huge list, a wrong shape, hostile names) or holds the
// connection without answering until the test releases it.
#pragma once

#include "infrastructure/api/transport.hpp"

#include <boost/asio.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cvv::test {

namespace asio = boost::asio;

class HostileServer {
 public:
  HostileServer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~HostileServer() {
    asio::post(io_, [this] {
      boost::system::error_code ec;
      acceptor_.close(ec);
      held_.clear();
      io_.stop();
    });
    thread_.join();
  }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }

  // A 200 answer with `body` for paths that start with `prefix`.
  void answer(const std::string& prefix, std::string body) { set(prefix, Mode{false, std::move(body)}); }
  // No answer at all for paths that start with `prefix`, until release().
  void hang(const std::string& prefix) { set(prefix, Mode{true, {}}); }
  // Whether requests for `path` come here.
  bool takes(std::string_view path) const {
    std::lock_guard l(m_);
    return find(path) != nullptr;
  }
  // Closes every held connection; modes stay.
  void release() {
    asio::post(io_, [this] { held_.clear(); });
  }
  // Connections held unanswered right now.
  std::size_t held() const {
    std::lock_guard l(m_);
    return held_count_;
  }

 private:
  struct Mode {
    bool hang = false;
    std::string body;
  };
  struct Held {
    std::shared_ptr<asio::ip::tcp::socket> socket;
    HostileServer* server;
    Held(std::shared_ptr<asio::ip::tcp::socket> s, HostileServer* srv) : socket(std::move(s)), server(srv) {
      std::lock_guard l(server->m_);
      ++server->held_count_;
    }
    ~Held() {
      if (!socket) return;
      boost::system::error_code ec;
      socket->close(ec);
      std::lock_guard l(server->m_);
      --server->held_count_;
    }
    Held(Held&& o) noexcept : socket(std::move(o.socket)), server(o.server) {}
    Held& operator=(Held&&) = delete;
  };

  void set(const std::string& prefix, Mode m) {
    std::lock_guard l(m_);
    modes_[prefix] = std::move(m);
  }
  const Mode* find(std::string_view path) const {
    const Mode* best = nullptr;
    std::size_t best_len = 0;
    for (const auto& [prefix, mode] : modes_)
      if (path.starts_with(prefix) && prefix.size() >= best_len) {
        best = &mode;
        best_len = prefix.size();
      }
    return best;
  }

  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, asio::ip::tcp::socket s) {
      if (ec) return;
      serve(std::make_shared<asio::ip::tcp::socket>(std::move(s)));
      accept();
    });
  }

  void serve(std::shared_ptr<asio::ip::tcp::socket> s) {
    auto buf = std::make_shared<asio::streambuf>();
    asio::async_read_until(*s, *buf, "\r\n\r\n", [this, s, buf](boost::system::error_code ec, std::size_t) {
      if (ec) return;
      std::string head{asio::buffers_begin(buf->data()), asio::buffers_end(buf->data())};
      auto sp = head.find(' ');
      std::string path = sp == std::string::npos ? "" : head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
      std::optional<Mode> mode;
      {
        std::lock_guard l(m_);
        if (const Mode* m = find(path)) mode = *m;
      }
      if (mode && mode->hang) {
        held_.emplace_back(s, this);
        return;
      }
      std::string body =
          mode ? mode->body : std::string(R"({"success":false,"error":{"code":"X","message":"no mode"}})");
      auto res = std::make_shared<std::string>(
          std::string(mode ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
          "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\n\r\n" + body);
      asio::async_write(*s, asio::buffer(*res), [s, res](boost::system::error_code, std::size_t) {
        boost::system::error_code ignored;
        s->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        s->close(ignored);
      });
    });
  }

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  mutable std::mutex m_;
  std::map<std::string, Mode> modes_;
  std::vector<Held> held_;  // io thread only
  std::size_t held_count_ = 0;
};

// The client's transport with the hostile server in front: a request to `base` whose path the
// hostile server has a mode for goes there, every other one to `inner`.
class DivertingTransport final : public api::Transport {
 public:
  DivertingTransport(std::shared_ptr<api::Transport> inner, std::string base, HostileServer& hostile)
      : inner_(std::move(inner)), base_(std::move(base)), hostile_(hostile) {}
  api::HttpResult send(const api::HttpRequest& r) override {
    if (r.url.starts_with(base_)) {
      std::string path = r.url.substr(base_.size());
      if (hostile_.takes(path)) {
        api::HttpRequest copy = r;
        copy.url = hostile_.url() + path;
        return inner_->send(copy);
      }
    }
    return inner_->send(r);
  }

 private:
  std::shared_ptr<api::Transport> inner_;
  std::string base_;
  HostileServer& hostile_;
};

}  // namespace cvv::test
