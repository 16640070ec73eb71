// Answers requests from a script, and records them.
#pragma once

#include "infrastructure/api/transport.hpp"

#include <deque>
#include <functional>
#include <mutex>

namespace cvv::test {

// Each send() is recorded, then answered by the first source that has something: queued results in
// push order, one per request, then the handler, then a connect failure. One mutex guards all the
// state, so a test may script and inspect it while other threads send.
class FakeTransport final : public api::Transport {
 public:
  using Handler = std::function<api::HttpResult(const api::HttpRequest&)>;

  void push(api::HttpResult r) {
    std::lock_guard l(m_);
    script_.push_back(std::move(r));
  }
  void push(int status, std::string body) { push(api::HttpResponse{status, std::move(body)}); }
  void on(Handler h) {
    std::lock_guard l(m_);
    handler_ = std::move(h);
  }

  api::HttpResult send(const api::HttpRequest& r) override {
    Handler h;
    {
      std::lock_guard l(m_);
      sent_.push_back(r);
      if (!script_.empty()) {
        auto next = std::move(script_.front());
        script_.pop_front();
        return next;
      }
      // Copied out so that it runs without the lock: a handler may then call push() or sent()
      // without deadlocking.
      h = handler_;
    }
    if (h) return h(r);
    return std::unexpected(api::TransportError{api::TransportFailure::Connect, "failed to connect"});
  }

  std::vector<api::HttpRequest> sent() const {
    std::lock_guard l(m_);
    return sent_;
  }

 private:
  mutable std::mutex m_;
  std::deque<api::HttpResult> script_;
  Handler handler_;
  std::vector<api::HttpRequest> sent_;
};

}  // namespace cvv::test
