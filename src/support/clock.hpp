// The one source of time, injectable so that caches, ticks and time-outs are tested without
// waiting.
#pragma once

#include "support/time.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace cvv {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  virtual std::chrono::steady_clock::time_point steady_now() const = 0;
  // Blocks the calling thread for the duration (a manual clock advances instead).
  virtual void sleep_for(std::chrono::milliseconds d) = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point steady_now() const override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds d) override;
};

// Time that moves only when told to; sleeping advances it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point start = std::chrono::system_clock::time_point{} +
                                                                     std::chrono::hours(24 * 20000));
  std::chrono::system_clock::time_point now() const override;
  std::chrono::steady_clock::time_point steady_now() const override;
  void sleep_for(std::chrono::milliseconds d) override { advance(d); }
  void advance(std::chrono::nanoseconds d);

 private:
  mutable std::mutex m_;
  std::chrono::system_clock::time_point wall_;
  std::chrono::steady_clock::time_point steady_;
};

// The process's clock: the system clock unless a test installed another.
Clock& clock();
void set_clock(Clock* c);
// The process clock's now as the system stamps it (RFC 3339, UTC).
std::string now_rfc3339();
// Today by the process clock, on the user's own calendar.
time::Date today();

}  // namespace cvv
