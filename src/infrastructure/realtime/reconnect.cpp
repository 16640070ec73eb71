/*
 * Doubles the wait with each failed attempt up to a ceiling, until a reset starts the count over.
 */
#include "infrastructure/realtime/reconnect.hpp"

#include "support/log.hpp"

#include <algorithm>

namespace cvv::realtime {

namespace {
constexpr log::Logger kLog{"WebSocket"};
}

std::chrono::milliseconds ReconnectStrategy::next_delay() {
  ++attempts;
  if (attempts >= max_attempts) {
    kLog.err("Max reconnection attempts reached");
    return std::chrono::milliseconds(max_delay);
  }
  // The count is already raised, so the first wait is 1000 << 1 = 2000 ms; the sixth, 64000, is
  // cut to 60000.
  const std::uint64_t ms = std::min(max_delay, base_delay << std::min<std::uint32_t>(attempts, 6));
  kLog.err("Reconnection attempt {} / {} - Delay: {}ms", attempts, max_attempts, ms);
  return std::chrono::milliseconds(ms);
}

void ReconnectStrategy::reset() {
  attempts = 0;
  kLog.err("Reconnection strategy reset");
}

}  // namespace cvv::realtime
