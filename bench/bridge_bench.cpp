// The loopback bridge's time-outs side by side: 32 peers that send half a request at once, each
// closed by the bridge when its read time-out (200 ms here) passes, beside one such peer alone in
// the same run; were the time-outs served one after another, the 32 would take 32 times as long.
#include "commands/dispatcher.hpp"
#include "shell/bridge/bridge_host.hpp"
#include "shell/router.hpp"
#include "support/runtime.hpp"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace cvv;
using namespace std::chrono_literals;

namespace {

class BenchBridge {
 public:
  BenchBridge()
      : host_("127.0.0.1:0", settings()), dispatcher_(runtime(), services_), router_(host_, dispatcher_, runtime()) {
    router_.register_builtin_plugins();
    host_.set_router(&router_);
    thread_ = std::thread([this] { host_.run(); });
  }
  ~BenchBridge() {
    host_.exit_process(0);
    thread_.join();
  }
  unsigned short port() const { return host_.port(); }

 private:
  static shell::BridgeSettings settings() {
    shell::BridgeSettings s;
    s.io_timeout = 200ms;
    return s;
  }
  shell::BridgeHost host_;
  Services services_;
  commands::Dispatcher dispatcher_;
  shell::IpcRouter router_;
  std::thread thread_;
};

// A peer that sends the start of a request and never the rest; true once the bridge closed it.
int half_request(unsigned short port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  (void)::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
  return fd;
}

bool closed_by_bridge(int fd) {
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10'000) <= 0) return false;
    if (::recv(fd, buf, sizeof buf, 0) <= 0) return true;
  }
}

void BM_BridgeHalfRequestsClosed(benchmark::State& state) {
  BenchBridge bridge;
  const int peers = static_cast<int>(state.range(0));
  long open = 0;
  for (auto _ : state) {
    std::vector<int> fds;
    for (int i = 0; i < peers; ++i) fds.push_back(half_request(bridge.port()));
    for (int fd : fds) {
      if (fd < 0 || !closed_by_bridge(fd)) ++open;
      if (fd >= 0) ::close(fd);
    }
  }
  if (open > 0) state.SkipWithError("a peer was not closed by its time-out");
}
// One peer: the baseline of the same run.
BENCHMARK(BM_BridgeHalfRequestsClosed)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
