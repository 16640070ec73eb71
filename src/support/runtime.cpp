#include "support/runtime.hpp"

#include "support/log.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/core/demangle.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>
#include <typeinfo>
#include <vector>

namespace cvv {

namespace {
constexpr log::Logger kLog{"RUNTIME"};
}

unsigned Runtime::default_workers() {
  // Workers block on the disk and on the network (a request may take 30 s), so there are more
  // of them than cores.
  return std::max(8u, 4 * std::max(1u, std::thread::hardware_concurrency()));
}

struct Runtime::Threads {
  explicit Threads(unsigned workers) : guard(boost::asio::make_work_guard(io)), pool(std::max(1u, workers)) {}

  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard;
  std::vector<std::thread> io_threads;
  boost::asio::thread_pool pool;
  bool stopped = false;
};

Runtime::Runtime(unsigned io_threads, unsigned workers) : threads_(std::make_unique<Threads>(workers)) {
  for (unsigned i = 0; i < std::max(1u, io_threads); ++i)
    threads_->io_threads.emplace_back([t = threads_.get()] {
      // A handler's exception leaves run(); the loop goes on with the next handler.
      for (;;) {
        try {
          t->io.run();
          return;
        } catch (...) {
          task_failed(std::current_exception());
        }
      }
    });
}

boost::asio::io_context& Runtime::io() { return threads_->io; }

void Runtime::post_to_pool(std::move_only_function<void()> job) {
  // Asio's handlers must be copyable or movable; the job is moved in and run once.
  boost::asio::post(threads_->pool, [job = std::move(job)]() mutable { job(); });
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
  auto& t = *threads_;
  if (t.stopped) return;
  t.stopped = true;
  t.pool.join();
  t.guard.reset();
  t.io.stop();
  for (auto& th : t.io_threads)
    if (th.joinable()) th.join();
}

Runtime& runtime() {
  // Never destroyed: background tasks may still run while the process ends.
  static Runtime* instance = new Runtime();
  return *instance;
}

}  // namespace cvv
