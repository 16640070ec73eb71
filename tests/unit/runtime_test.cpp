// A task that throws on the pool or on the io threads is logged by its kind and dropped; the
// process and the runtime's threads go on.
#include "support/runtime.hpp"
#include "helpers/log_capture.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

using namespace cvv;

TEST(Runtime, AnExceptionLeavingATaskIsLoggedWithoutItsText) {
  test::LogCapture logs;
  {
    Runtime rt{1, 1};
    rt.spawn([] { throw std::runtime_error("password=hunter2"); });
    rt.spawn([] { (void)json::Json("caf\xe9").dump(); });  // the strict writer's type_error 316
    rt.spawn([] { throw 42; });
    boost::asio::post(rt.io(), [] { throw std::logic_error("token=abc"); });
    // The single worker and the io thread still run what comes next.
    std::promise<void> worker, io;
    rt.spawn([&] { worker.set_value(); });
    boost::asio::post(rt.io(), [&] { io.set_value(); });
    ASSERT_EQ(worker.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(io.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    rt.shutdown();
  }
  auto lines = logs.take();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[RUNTIME] ❌ A task ended with JSON error 316",
                       "[RUNTIME] ❌ A task ended with an unknown exception",
                       "[RUNTIME] ❌ A task ended with std::logic_error",
                       "[RUNTIME] ❌ A task ended with std::runtime_error",
                   }));
}

}  // namespace
