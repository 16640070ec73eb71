// A process-wide service: made on first use, replaceable (tests install their own).
#pragma once

#include <memory>
#include <mutex>

namespace cvv {

template <class T>
class ServiceSlot {
 public:
  // The service, made by `make` when none is installed.
  template <class Make>
  std::shared_ptr<T> get(Make&& make) {
    std::lock_guard l(m_);
    if (!value_) value_ = make();
    return value_;
  }
  // nullptr makes the next get() make one again.
  void set(std::shared_ptr<T> value) {
    std::lock_guard l(m_);
    value_ = std::move(value);
  }

 private:
  std::mutex m_;
  std::shared_ptr<T> value_;
};

}  // namespace cvv
