// The shared asynchronous runtime: an io_context for timers and sockets, and a pool for blocking
// work (SQLite, libcurl). Commands and background loops are tasks on it.
#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>

// The runtime's users see only the io_context's name: Asio itself is included where sockets and
// timers are made, not in every file that starts a task.
namespace boost::asio {
class io_context;
}

namespace cvv {

class Runtime {
 public:
  explicit Runtime(unsigned io_threads = 1, unsigned workers = default_workers());
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& io();

  // Runs f on the worker pool; the caller does not wait. An exception f lets escape is logged
  // and dropped: escaping a pool thread, it would end the process.
  template <class F>
  void spawn(F&& f) {
    post_to_pool([f = std::forward<F>(f)]() mutable {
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
    post_to_pool([&task] { task(); });
    return fut.get();
  }

  // Stops accepting work and joins every thread (tests; the program itself never stops it).
  void shutdown();

  static unsigned default_workers();

  // Logs that a task ended by an exception: its kind only, as its text may quote outside input.
  static void task_failed(std::exception_ptr e) noexcept;

 private:
  void post_to_pool(std::move_only_function<void()> job);

  struct Threads;
  std::unique_ptr<Threads> threads_;
};

// The process-wide runtime, created on first use.
Runtime& runtime();

}  // namespace cvv
