// One IPC call as the shell hands it over, and its answer.
#pragma once

#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace cvv::ipc {

// The argument object of a call, or the raw bytes some plugin calls carry.
using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<json::Document, Bytes>;

// A command's answer: JSON text of the value, or the failure (its sentence and kind).
using Result = std::expected<std::string, IpcFailure>;

// Answers a call exactly once. A responder dropped unanswered still answers, so no page waits
// for ever.
class Responder {
 public:
  using Fn = std::function<void(Result)>;
  Responder() = default;
  explicit Responder(Fn fn) : fn_(std::move(fn)) {}
  Responder(Responder&& o) noexcept : fn_(std::move(o.fn_)) { o.fn_ = nullptr; }
  Responder& operator=(Responder&& o) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void operator()(Result r);
  bool answered() const { return !fn_; }

 private:
  Fn fn_;
};

struct Call {
  std::string name;
  Payload payload;
  std::string window;  // the label of the calling window
  Responder reply;
};

}  // namespace cvv::ipc
