// The back-off of the realtime channel: 2, 4, 8, 16, 32 and then 60 seconds between failed
// connections; after the eleventh in a row the client stops trying until something changes.
#pragma once

#include <chrono>
#include <cstdint>

namespace cvv::realtime {

struct ReconnectStrategy {
  std::uint64_t base_delay = 1000;  // ms
  std::uint64_t max_delay = 60000;  // ms
  std::uint32_t attempts = 0;       // connections that ended since the last handshake
  std::uint32_t max_attempts = 10;

  // Counts one more attempt and gives the wait before the next one.
  std::chrono::milliseconds next_delay();
  void reset();
};

}  // namespace cvv::realtime
