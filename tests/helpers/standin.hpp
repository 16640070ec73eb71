// Starts the stand-in server on a free loopback port for one test suite and stops it after.
#pragma once

#include "infrastructure/api/transport.hpp"
#include "infrastructure/env/env.hpp"
#include "support/json.hpp"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace cvv::test {

class Standin {
 public:
  static constexpr const char* kPassword = "Sandi-Uji-77";

  explicit Standin(std::vector<std::string> extra = {}) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // A test process that crashes must not leave its server running: it would hold the test
      // runner's output pipe open and the run would never end.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      setenv("STANDIN_DEMO_PASSWORD", kPassword, 1);
      std::vector<std::string> args{CVV_STANDIN_PATH, "--port", "0", "--demo", "--test-controls"};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
    char line[512];
    const std::string marker = "[STANDIN] ✅ http://127.0.0.1:";
    while (out_ && fgets(line, sizeof line, out_)) {
      std::string l(line);
      if (auto p = l.find(marker); p != std::string::npos) {
        url_ = "http://127.0.0.1:" + l.substr(p + marker.size(), l.find_first_of("\r\n", p) - p - marker.size());
        break;
      }
    }
  }
  ~Standin() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
  }
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  // The one server of a test process that the environment configuration names (it is set once
  // per process, so every suite that signs in shares this server and resets it itself).
  static Standin& shared() {
    static Standin server;
    static const bool configured = env::init_env_with(env::EnvConfig{server.url(), std::nullopt});
    (void)configured;
    return server;
  }

  const std::string& url() const { return url_; }

  // The control's answer; null when it was refused.
  json::Json control(const json::Json& body) {
    api::HttpRequest r;
    r.method = "POST";
    r.url = url_ + "/__control";
    r.body = body.dump();
    // A seed of thousands of rows on two loaded cores takes a while: the answer ends the wait.
    r.timeout = std::chrono::minutes(5);
    auto res = api::make_curl_transport()->send(r);
    if (!res || res->status != 200) return json::Json();
    return json::Json::parse(res->body, nullptr, false);
  }

  long count(const std::string& path) {
    api::HttpRequest r;
    r.url = url_ + "/__control/counts";
    auto res = api::make_curl_transport()->send(r);
    if (!res) return -1;
    auto j = json::Json::parse(res->body);
    return j["data"].value(path, 0L);
  }

  // The stand-in's CPU time so far (user + system), in milliseconds; -1 when unknown.
  long cpu_ms() const {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
    if (!f) return -1;
    char buf[1024];
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // Fields after the command name, which may hold spaces: state is the 3rd, utime the 14th.
    const char* p = std::strrchr(buf, ')');
    unsigned long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
    return static_cast<long>((utime + stime) * 1000 / static_cast<unsigned long>(sysconf(_SC_CLK_TCK)));
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  std::string url_;
};

}  // namespace cvv::test
