/*
 * Assembles the program and runs it. The context is built first, then a shell host with its
 * router; setup_hook then fills the services, prepares the schema and starts the background tasks,
 * and the host's loop runs last. One static Services object is shared by reference between setup
 * and the tasks, so a field must be set before the task that reads it is spawned. An exception or
 * a main window that fails to open ends the run with code 101, while a schema error is only
 * logged.
 */
#include "lib.hpp"

#include "application/realtime/effects.hpp"
#include "application/session/session.hpp"
#include "application/sync/run.hpp"
#include "commands/dispatcher.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/env/env.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/realtime/client.hpp"
#include "infrastructure/services.hpp"
#include "infrastructure/sync/smart_sync_manager.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "shell/acl.hpp"
#include "shell/assets.hpp"
#include "shell/bridge/bridge_host.hpp"
#include "shell/config.hpp"
#include "shell/router.hpp"
#include "shell/updater.hpp"
#include "shell/webkit/webkit_host.hpp"
#include "support/error.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"

#include <pthread.h>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace cvv {

namespace {

// assets and capabilities only refer to data that lives as long as the program, so the struct can
// be copied out of the builder thread's slot without leaving anything dangling.
struct AppContext {
  shell::AppConfig config;
  std::span<const shell::Asset> assets;
  const shell::CapabilityTable* capabilities = nullptr;
};

// The context is built on a thread of its own with a large stack, as the shell expects.
AppContext build_context_on_big_stack() {
  // The slot is on the caller's stack and the thread writes to it through a pointer, so
  // pthread_join has to come before it is read or goes out of scope.
  struct Slot {
    AppContext ctx;
    bool failed = false;
  } slot;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024 * 1024);
  pthread_t thread;
  auto body = [](void* p) -> void* {
    auto* s = static_cast<Slot*>(p);
    // An exception leaving a thread body would terminate the process, so the failure is carried to
    // the joining thread as a flag.
    try {
      s->ctx.config = shell::app_config();
      s->ctx.assets = shell::embedded_assets();
      s->ctx.capabilities = &shell::CapabilityTable::builtin();
    } catch (...) {
      s->failed = true;
    }
    return nullptr;
  };
  int rc = pthread_create(&thread, &attr, body, &slot);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error code instead of setting errno, which is why strerror is given
  // rc.
  if (rc != 0) {
    log::err("unable to create thread with 8MiB stack: {}", std::strerror(rc));
    std::exit(101);
  }
  pthread_join(thread, nullptr);
  if (slot.failed) {
    log::err("the generated application context panicked during creation");
    // _Exit does not flush the stdio buffers, so without this line a buffered message could be
    // lost.
    std::fflush(nullptr);
    std::_Exit(101);
  }
  return slot.ctx;
}

const log::Logger kInit{"INIT"};

// Loads the stored token first, so that the sync five seconds later can use it. The wait occupies
// no task: the timer's handler spawns the sync work when it fires, and that work ends early when
// the network is offline.
void startup_task(Services& services) {
  session::load_stored_token_into_api_client(services);
  auto timer = std::make_shared<boost::asio::steady_timer>(runtime().io(), std::chrono::seconds(5));
  // The handler holds a shared pointer to its own timer. Without it the timer would be destroyed
  // when this function returns, and the wait would be cancelled, which the ec test turns into no
  // sync at all.
  timer->async_wait([timer, &services](const boost::system::error_code& ec) {
    if (ec) return;
    runtime().spawn([&services] {
      kInit.out("Checking for pending sync items...");
      if (!services.network->is_online()) {
        kInit.out("Offline - skipping startup sync");
        return;
      }
      kInit.out("Online detected - checking sync queue...");
      (void)application::sync::sync(services);
      kInit.out("✅ Startup sync completed");
    });
  });
}

// The realtime channel's task: created with the token stored now, then its start loop for the
// rest of the process.
void start_realtime(Services& services, const std::string& url) {
  const log::Logger ws{"WebSocket"};
  realtime::ClientDeps deps{services.tokens, services.smart_sync, services.events, nullptr,
                            [&services](std::span<const realtime::WebSocketMessage> batch) {
                              application::realtime::process_messages(services, batch);
                            }};
  std::optional<std::string> token;
  if (services.tokens) {
    // There are two layers here: the outer result says whether the read worked, the inner optional
    // whether a token is stored. In either failing case token stays empty and the client is still
    // created, without auth.
    if (auto stored = services.tokens->read_access_token(); stored && *stored) token = **stored;
  }
  if (!token) {
    ws.err("No access_token found - WebSocket will connect without auth");
    ws.err("Please login first, then restart app or reconnect WebSocket");
  }
  services.realtime = std::make_shared<realtime::WebSocketClient>(url, token, std::move(deps));
  // The lambda owns a reference of its own, so the client stays alive for as long as its start
  // loop runs.
  runtime().spawn([client = services.realtime] { client->start(); });
}

// Runs once, on the main thread, after the main window exists and before any event is handled.
void setup_hook(shell::IpcRouter& router, Services& services, shell::ShellHost& host, const AppContext& ctx) {
  router.register_process_plugin();
  router.register_updater_plugin(std::make_shared<shell::Updater>(ctx.config.updater, ctx.config.version));

  // This assignment replaces the whole object, so file_scope_permits and anything else set on
  // services has to come after it.
  services = build_services(
      {&host, &host, env::EnvConfig{env::get_api_base_url_safe(), env::get_websocket_url_safe()}, nullptr, nullptr});
  services.file_scope_permits = [&host](const std::filesystem::path& p) { return host.file_scope_permits(p); };

  kInit.err("Initializing database schema...");
  // Holds the main thread until the bootstrap has ended, so the tasks spawned further down do not
  // run beside it. A missing store becomes an ordinary error, and setup goes on after logging it.
  auto schema = runtime().block_on([&services]() -> Result<std::string> {
    if (!services.store) return fail(Error::store_unavailable(services.store_error));
    EventSink* events = services.events;
    return db::run_bootstrap(*services.store,
                             [events](const json::Json& event) { events->emit("sync-progress", event); });
  });
  if (schema) kInit.err("✅ Database schema initialized");
  else if (schema.error().text.find("already exists") != std::string::npos)
    kInit.err("✅ Database schema already exists");
  else kInit.err("⚠️  Database initialization error: {}", schema.error());

  runtime().block_on([&services, &host] { services.tokens->init(host); });
  kInit.err("✅ API Client AppHandle initialized (auto-refresh enabled)");
  sync::start_smart_sync_manager(services.smart_sync, services.network);
  // Before the network task: its first probe that finds the server counts as coming back online.
  if (services.env.websocket_url) {
    // Waiting here ensures that services.realtime is set before the reconnect hook below copies
    // it. The hook tests its copy for null because this branch may not have run.
    runtime().block_on([&services] { start_realtime(services, *services.env.websocket_url); });
  } else {
    log::err("[WebSocket] No WebSocket URL configured - skipping WebSocket client initialization");
  }
  // A channel that gave up during an outage starts over when the server is back.
  services.network->set_reconnect_hook(
      [sync_hook = application::sync::reconnect_hook(services), client = services.realtime] {
        if (client) client->network_online();
        if (sync_hook) sync_hook();
      });
  runtime().spawn([network = services.network, &host] { network_service::run_network_task(*network, &host); });
  runtime().spawn([&services] { startup_task(services); });

  kInit.out("Hybrid Approach: Smart Sync Manager & Network Service initialized");
  kInit.out("Old sync_service interval removed (redundant with SmartSyncManager)");
  kInit.out("WebSocket Client initialized (auto-reconnect enabled)");
  kInit.out("Startup sync check scheduled (5s delay)");
}

// An unset variable counts as no match, even when the value asked for is empty.
bool env_is(const char* name, std::string_view value) {
  const char* v = std::getenv(name);
  return v && value == v;
}

}  // namespace

int run() { return run(shell::BridgeSettings{}); }

// Both branches keep one order: host, router, built-in plugins, set_router, setup, run. The WebKit
// branch also opens its window before setup. Host and router refer to each other, so both must
// stay in scope until host.run() returns.
int run(const shell::BridgeSettings& bridge) {
  AppContext ctx = build_context_on_big_stack();
  // Filled by the setup hook before the first call arrives; lives as long as the program.
  static Services services;
  commands::Dispatcher dispatcher(runtime(), services);
  try {
    if (env_is("CV_VARLO_SHELL", "bridge")) {
      const char* addr = std::getenv("CV_VARLO_BRIDGE_ADDR");
      // An unset or empty address falls back to the loopback interface with port 0, which lets the
      // system choose a free port.
      shell::BridgeHost host(addr && *addr ? addr : "127.0.0.1:0", bridge);
      shell::IpcRouter router(host, dispatcher, runtime());
      router.register_builtin_plugins();
      host.set_router(&router);
      setup_hook(router, services, host, ctx);
      return host.run();
    }
    shell::WebKitHost host(ctx.config.main_window);
    shell::IpcRouter router(host, dispatcher, runtime());
    router.register_builtin_plugins();
    host.set_router(&router);
    if (auto opened = host.open_main_window(); !opened) {
      log::err("error while running the application: the application's setup failed: {}", opened.error());
      return 101;
    }
    setup_hook(router, services, host, ctx);
    return host.run();
  } catch (const std::exception& e) {
    log::err("error while running the application: {}", e.what());
    return 101;
  }
}

}  // namespace cvv
