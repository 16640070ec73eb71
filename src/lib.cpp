#include "lib.hpp"

#include "commands/dispatcher.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "shell/console_host.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"

#include <pthread.h>

#include <cstring>
#include <iostream>

namespace cvv {

namespace {

struct AppContext {
  std::string product_name = "cv-varlo";
  std::string version = CVV_VERSION;
  std::string identifier = "com.user.cv-varlo";
};

// The context is built on a thread of its own with a large stack, as the shell expects.
AppContext build_context_on_big_stack() {
  AppContext ctx;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024 * 1024);
  pthread_t thread;
  auto body = [](void* p) -> void* {
    *static_cast<AppContext*>(p) = AppContext{};
    return nullptr;
  };
  int rc = pthread_create(&thread, &attr, body, &ctx);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    log::err("unable to create thread with 8MiB stack: {}", std::strerror(rc));
    std::exit(101);
  }
  pthread_join(thread, nullptr);
  return ctx;
}

}  // namespace

int run() {
  build_context_on_big_stack();
  commands::Dispatcher dispatcher(runtime());
  shell::ConsoleHost host(std::cin, std::cout);
  // setup hook, local schema: runs to its end before anything else; a failure is only logged
  if (auto r = runtime().block_on([&] { return db::run_bootstrap(shell::AppHandle(&host)); }); !r)
    log::err("[INIT] ❌ Database init failed: {}", r.error());
  return host.run(dispatcher);
}

}  // namespace cvv
