#include "support/runtime.hpp"

#include <algorithm>

namespace cvv {

unsigned Runtime::default_workers() {
  // Workers block on the disk and on the network (a request may take 30 s), so there are more
  // of them than cores.
  return std::max(8u, 4 * std::max(1u, std::thread::hardware_concurrency()));
}

Runtime::Runtime(unsigned io_threads, unsigned workers)
    : guard_(boost::asio::make_work_guard(io_)), pool_(std::max(1u, workers)) {
  for (unsigned i = 0; i < std::max(1u, io_threads); ++i) io_threads_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  pool_.join();
  guard_.reset();
  io_.stop();
  for (auto& t : io_threads_)
    if (t.joinable()) t.join();
}

Runtime& runtime() {
  // Never destroyed: background tasks may still run while the process ends.
  static Runtime* instance = new Runtime();
  return *instance;
}

}  // namespace cvv
