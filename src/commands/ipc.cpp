/*
 * Delivers at most one answer; a destructor that still holds the function sends a failure.
 */
#include "commands/ipc.hpp"

namespace cvv::ipc {

Responder& Responder::operator=(Responder&& o) noexcept {
  if (this != &o) {
    fn_ = std::move(o.fn_);
    // A moved-from std::function may still hold its target, so it is cleared.
    o.fn_ = nullptr;
  }
  return *this;
}

Responder::~Responder() {
  if (fn_) fn_(std::unexpected(IpcFailure("command ended without an answer")));
}

void Responder::operator()(Result r) {
  if (!fn_) return;
  auto fn = std::move(fn_);
  fn_ = nullptr;
  fn(std::move(r));
}

}  // namespace cvv::ipc
