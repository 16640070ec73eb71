/*
 * Keeps the process-wide clock pointer and implements the clock that is moved by hand. The
 * timestamp and calendar helpers ask clock() on each call, so a clock installed with set_clock
 * takes effect for them at once.
 */
#include "support/clock.hpp"

#include "support/time.hpp"

#include <atomic>
#include <thread>

namespace cvv {

void SystemClock::sleep_for(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

ManualClock::ManualClock(std::chrono::system_clock::time_point start) : wall_(start), steady_() {}

std::chrono::system_clock::time_point ManualClock::now() const {
  std::lock_guard l(m_);
  return wall_;
}
std::chrono::steady_clock::time_point ManualClock::steady_now() const {
  std::lock_guard l(m_);
  return steady_;
}
// Moves both readings under one lock; the casts drop any fraction finer than each clock's own
// tick.
void ManualClock::advance(std::chrono::nanoseconds d) {
  std::lock_guard l(m_);
  wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
  steady_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
}

namespace {
SystemClock system_clock_instance;
std::atomic<Clock*> current{&system_clock_instance};
}  // namespace

Clock& clock() { return *current.load(std::memory_order_acquire); }
// Null puts the system clock back. The pointer is not owned, so an installed clock must outlive
// its use.
void set_clock(Clock* c) { current.store(c ? c : &system_clock_instance, std::memory_order_release); }

std::string now_rfc3339() { return time::rfc3339(clock().now()); }

time::Date today() { return time::local_day(clock().now()); }

}  // namespace cvv
