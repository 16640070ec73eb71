/*
 * Carries out whole synchronisations and the shorter one that follows a sign-in. A full run takes
 * the run lock, checks that there is an HTTP client, calls the phases in order and gathers the
 * push and pull results in a summary, which run_verdict turns into a message for the user. After a
 * sign-in, the schema patch and full pull run at once, and the rest moves to a background task
 * that takes the lock for itself. Phases run inside guarded, so one that throws is logged and the
 * next still starts.
 */
#include "application/sync/run.hpp"

#include "application/sync/context.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <mutex>

namespace cvv::application::sync {

namespace {

using cvv::sync::SyncContext;

constexpr log::Logger kLog{"SYNC-SERVICE"};
constexpr log::Logger kLogin{"Login"};
constexpr const char* kSeparator = "========================================";

void progress(SyncContext& ctx, std::string_view phase, std::string_view message) {
  // The callback holds a copy of the pointer, not the context, and the pointer may be null:
  // progress is then simply not reported.
  EventSink* events = ctx.events;
  db::emit_sync_progress(
      [events](const json::Json& e) {
        if (events) events->emit("sync-progress", e);
      },
      phase, 0, 0, message);
}

// A phase that throws despite its promise must not cost the phases after it, nor the lock.
template <class F>
void guarded(const log::Logger& tag, std::string_view step, F&& f) {
  try {
    f();
  } catch (...) {
    tag.err("⚠ {} ended by an exception", step);
  }
}

void run_phases(SyncContext& ctx, const RunPhases& phases, RunSummary& sum) {
  // The push comes before the pulls, so local changes are offered to the server before its data is
  // fetched. If a phase throws, its part of the summary keeps the default values.
  guarded(kLog, "push", [&] { sum.push = phases.push(ctx); });
  guarded(kLog, "schema patch", [&] {
    if (auto r = phases.schema(ctx); !r) kLog.err("⚠ Schema patch gagal (lanjut pakai skema lokal): {}", r.error());
  });
  guarded(kLog, "pull", [&] { sum.pull = phases.pull(ctx, std::nullopt); });
  guarded(kLog, "warm pull", [&] { phases.warm(ctx); });
  guarded(kLog, "master pre-warm", [&] {
    if (auto r = phases.master(ctx); !r) kLog.err("⚠ Master pre-warm gagal (non-fatal): {}", r.error());
  });
}

// The sign-in's second half, after the answer: nobody waits for it, but the services it uses
// stay alive (their shared handles are copied) and their owner can wait for it to end. The copy
// is dropped before the end is announced, so the last handle never goes away after the owner.
void login_warm_up(Services& s) {
  auto ctx = sync_context(s);
  if (!ctx) return;
  // sync_after_login has released the lock by now, so another run may get in first; this task then
  // waits for it to end.
  std::lock_guard run(ctx->service.run_lock());
  guarded(kLogin, "warm pull", [&] { cvv::sync::warm_cache_phase(*ctx); });
  guarded(kLogin, "master pre-warm", [&] {
    if (auto r = cvv::sync::sync_master_data_now(*ctx); !r)
      kLogin.err("⚠ Master pre-warm gagal (non-fatal): {}", r.error());
  });
  kLogin.err("✅ Background warm cache (transaksional 90 hari + master) selesai");
}

void spawn_login_warm_up(Services& s) {
  auto keep = std::make_shared<Services>(s);
  auto service = s.sync;
  // Announced before the task is started, so an owner who waits cannot miss it. Each begin needs
  // exactly one end: the task gives it, or the outer catch does when spawning fails.
  service->begin_background();
  try {
    runtime().spawn([keep, service]() mutable {
      try {
        login_warm_up(*keep);
      } catch (...) {
        Runtime::task_failed(std::current_exception());
      }
      keep.reset();
      service->end_background();
    });
  } catch (...) {
    service->end_background();
    kLogin.err("⚠ Background warm cache could not be started");
  }
}

}  // namespace

RunVerdict run_verdict(const RunSummary& run) {
  using cvv::sync::PushStop;
  const auto& push = run.push;
  if (!run.ran) return {false, "Sync tidak dapat dijalankan di perangkat ini."};
  // Once at least one change went through, the reason the push stopped is ignored and the pull
  // decides. With 3 completed, a stop of Offline and an answered pull, the verdict is success.
  if (push.completed == 0) {
    switch (push.stop) {
      case PushStop::None: break;
      case PushStop::Offline:
        return {false, "Server tidak dapat dijangkau. Perubahan tetap tersimpan di perangkat dan dikirim saat online."};
      case PushStop::Unreachable:
        return {false, "Server tidak menjawab. Perubahan yang belum terkirim dikirim lagi pada sync berikutnya."};
      case PushStop::Session:
      case PushStop::NoToken:
      case PushStop::NoUser: return {false, "Sesi berakhir. Silakan login kembali agar perubahan terkirim."};
      case PushStop::OfflineToken: return {false, "Login offline: perubahan dikirim setelah login online."};
      case PushStop::Store: return {false, "Antrian sync tidak dapat dibaca di perangkat ini."};
    }
    // Applies even when the pull was answered: with nothing selected and 2 changes of other users
    // waiting, the user reads that 2 are waiting.
    if (push.selected == 0 && push.waiting_other_users > 0)
      return {false, fmt::format("{} perubahan milik pengguna lain menunggu; dikirim saat pengguna itu login.",
                                 push.waiting_other_users)};
  }
  if (!run.pull.answered) return {false, "Data dari server tidak dapat diambil. Coba lagi nanti."};
  return {true, "Sync triggered successfully"};
}

RunSummary sync(SyncContext& ctx, const RunPhases& phases) {
  RunSummary sum;
  try {
    std::lock_guard run(ctx.service.run_lock());
    kLog.err("{}", kSeparator);
    kLog.err("Manual sync started at {}", time::rfc3339(clock().now()));
    kLog.err("{}", kSeparator);
    // Checked before `ran` is set, so without a client run_verdict says that the sync cannot run
    // on this device. No phase starts and no "done" event is sent.
    if (auto http = ctx.service.http_client(); !http) {
      kLog.err("❌ {}", http.error().text);
      return sum;
    }
    sum.ran = true;
    run_phases(ctx, phases, sum);
    progress(ctx, "done", "Sinkronisasi selesai");
    kLog.err("Manual sync completed");
    kLog.err("{}", kSeparator);
  } catch (...) {
    // What was gathered before the exception is still returned.
    Runtime::task_failed(std::current_exception());
  }
  return sum;
}

RunSummary sync(Services& services) {
  auto ctx = sync_context(services);
  if (!ctx) {
    kLog.err("❌ Sync not started: {}", ctx.error().text);
    return {};
  }
  return sync(*ctx);
}

void sync_after_login(Services& services) {
  try {
    auto ctx = sync_context(services);
    if (!ctx) {
      kLogin.err("⚠ Sync after login skipped: {}", ctx.error().text);
      return;
    }
    kLogin.err("📥 Pulling data from server after login...");
    {
      // The inner block ends the lock before the warm-up is spawned, since that task needs the
      // same lock.
      std::lock_guard run(ctx->service.run_lock());
      guarded(kLogin, "schema patch", [&] {
        if (auto r = cvv::sync::patch_schema_from_manifest(*ctx); !r)
          kLogin.err("⚠ Schema patch gagal (lanjut pakai skema lokal): {}", r.error());
      });
      progress(*ctx, "pull", "Menarik data dari server...");
      // The pull's summary is dropped, so "done" follows whether or not the server answered.
      guarded(kLogin, "pull", [&] { (void)cvv::sync::pull_phase_inner(*ctx); });
      progress(*ctx, "done", "Sinkronisasi selesai");
    }
    spawn_login_warm_up(services);
  } catch (...) {
    Runtime::task_failed(std::current_exception());
  }
}

network_service::ReconnectHook reconnect_hook(Services& services) {
  // The run takes place inside the hook's own call, which returns only when the run is over.
  return [&services] { (void)sync(services); };
}

}  // namespace cvv::application::sync
