// The shared asynchronous runtime: an io_context for timers and sockets, and a pool for blocking
// work (SQLite, libcurl). Commands and background loops are tasks on it.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <exception>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace cvv {

class Runtime {
 public:
  explicit Runtime(unsigned io_threads = 1, unsigned workers = default_workers());
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& io() { return io_; }

  // Runs f on the worker pool; the caller does not wait. An exception f lets escape is logged
  // and dropped: escaping a pool thread, it would end the process.
  template <class F>
  void spawn(F&& f) {
    boost::asio::post(pool_, [f = std::forward<F>(f)]() mutable {
      try {
        f();
      } catch (...) {
        task_failed(std::current_exception());
      }
    });
  }

  // Runs f on the worker pool and blocks until it has finished (the setup hook's waits).
  template <class F>
  auto block_on(F&& f) -> decltype(f()) {
    std::packaged_task<decltype(f())()> task(std::forward<F>(f));
    auto fut = task.get_future();
    boost::asio::post(pool_, [&task] { task(); });
    return fut.get();
  }

  // Stops accepting work and joins every thread (tests; the program itself never stops it).
  void shutdown();

  static unsigned default_workers();

  // Logs that a task ended by an exception: its kind only, as its text may quote outside input.
  static void task_failed(std::exception_ptr e) noexcept;

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  std::vector<std::thread> io_threads_;
  boost::asio::thread_pool pool_;
  bool stopped_ = false;
};

// The process-wide runtime, created on first use.
Runtime& runtime();

}  // namespace cvv
