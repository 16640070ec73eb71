// The process transport, which can make the server unreachable (a closed local port).
#pragma once

#include "infrastructure/api/transport.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cvv::test {

class SwitchableTransport final : public api::Transport {
 public:
  explicit SwitchableTransport(std::string base) : base_(std::move(base)), real_(api::make_curl_transport()) {}
  api::HttpResult send(const api::HttpRequest& r) override {
    if (r.url.starts_with(base_)) {
      std::lock_guard l(m_);
      sent_.push_back(r.method + " " + r.url.substr(base_.size()));
      bodies_.push_back(r.body.value_or(std::string()));
    }
    if (down_ && r.url.starts_with(base_)) {
      api::HttpRequest copy = r;
      copy.url = "http://127.0.0.1:1" + r.url.substr(base_.size());
      return real_->send(copy);
    }
    return real_->send(r);
  }
  std::atomic<bool> down_{false};

  // "GET /path?query" of every request to the server since the last call, oldest first.
  std::vector<std::string> take_sent() {
    std::lock_guard l(m_);
    bodies_.clear();
    return std::exchange(sent_, {});
  }

  // "METHOD /path?query" and the body of every request to the server since the last call.
  std::vector<std::pair<std::string, std::string>> take_requests() {
    std::lock_guard l(m_);
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < sent_.size(); ++i) out.emplace_back(sent_[i], bodies_[i]);
    sent_.clear();
    bodies_.clear();
    return out;
  }

 private:
  std::mutex m_;
  std::vector<std::string> sent_;
  std::vector<std::string> bodies_;
  std::string base_;
  std::shared_ptr<api::Transport> real_;
};

// The network monitor's probe of a switchable server: up unless the switch is down, answered
// without a request, so that a slow machine cannot make the monitor see the server as gone.
class SwitchedHealth final : public api::Transport {
 public:
  explicit SwitchedHealth(std::shared_ptr<SwitchableTransport> server) : server_(std::move(server)) {}
  api::HttpResult send(const api::HttpRequest&) override {
    if (!server_->down_) return api::HttpResponse{200, "{}"};
    return std::unexpected(api::TransportError{api::TransportFailure::Connect, "failed to connect"});
  }

 private:
  std::shared_ptr<SwitchableTransport> server_;
};

}  // namespace cvv::test
