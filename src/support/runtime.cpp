#include "support/runtime.hpp"

#include "support/log.hpp"

#include <boost/core/demangle.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <typeinfo>

namespace cvv {

namespace {
constexpr log::Logger kLog{"RUNTIME"};
}

unsigned Runtime::default_workers() {
  // Workers block on the disk and on the network (a request may take 30 s), so there are more
  // of them than cores.
  return std::max(8u, 4 * std::max(1u, std::thread::hardware_concurrency()));
}

Runtime::Runtime(unsigned io_threads, unsigned workers)
    : guard_(boost::asio::make_work_guard(io_)), pool_(std::max(1u, workers)) {
  for (unsigned i = 0; i < std::max(1u, io_threads); ++i)
    io_threads_.emplace_back([this] {
      // A handler's exception leaves run(); the loop goes on with the next handler.
      for (;;) {
        try {
          io_.run();
          return;
        } catch (...) {
          task_failed(std::current_exception());
        }
      }
    });
}

void Runtime::task_failed(std::exception_ptr e) noexcept {
  try {
    std::string kind;
    try {
      std::rethrow_exception(e);
    } catch (const nlohmann::json::exception& ex) {
      kind = fmt::format("JSON error {}", ex.id);
    } catch (const std::exception& ex) {
      kind = boost::core::demangle(typeid(ex).name());
    } catch (...) {
      kind = "an unknown exception";
    }
    kLog.err("❌ A task ended with {}", kind);
  } catch (...) {
    // Nothing is left to tell it with.
  }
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
