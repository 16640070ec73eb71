#include "infrastructure/sync/smart_sync_manager.hpp"

#include "infrastructure/api/client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/save_batch.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"

#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <cstdint>

namespace cvv::sync {

namespace {

constexpr log::Logger kLog{"SmartSync"};
constexpr std::string_view kDone = "Master data sync completed successfully";

std::uint64_t whole_seconds_since(SmartSyncManager::Instant at) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(clock().steady_now() - at).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

// A duration as "3599.25s", or in ms, µs or ns below one second (trailing zeros dropped).
std::string duration_text(std::chrono::nanoseconds d) {
  const std::int64_t n = std::max<std::int64_t>(d.count(), 0);
  auto unit = [](std::int64_t whole, std::int64_t frac, int digits, std::string_view name) {
    std::string text = std::to_string(whole);
    if (frac > 0) {
      std::string f = fmt::format("{:0{}}", frac, digits);
      f.erase(f.find_last_not_of('0') + 1);
      text += "." + f;
    }
    return text + std::string(name);
  };
  if (n >= 1'000'000'000) return unit(n / 1'000'000'000, n % 1'000'000'000, 9, "s");
  if (n >= 1'000'000) return unit(n / 1'000'000, n % 1'000'000, 6, "ms");
  if (n >= 1'000) return unit(n / 1'000, n % 1'000, 3, "µs");
  return unit(n, 0, 0, "ns");
}

void schedule_check(std::shared_ptr<SmartSyncManager> self, std::shared_ptr<network_service::NetworkService> network) {
  auto timer = std::make_shared<boost::asio::steady_timer>(runtime().io(), SmartSyncManager::kPollInterval);
  timer->async_wait([timer, self, network](const boost::system::error_code& ec) {
    if (ec) return;
    // The check may wait on a probe: it runs on the pool, not on the timer's thread.
    runtime().spawn([self, network] {
      try {
        self->poll_once(*network);
      } catch (const std::exception&) {
        kLog.err("⚠️ Fallback polling check failed");
      }
      schedule_check(self, network);
    });
  });
}

}  // namespace

void SmartSyncManager::set_websocket_connected(bool connected) {
  websocket_connected_.exchange(connected);
  if (connected) kLog.out("WebSocket connected - interval sync DISABLED");
  else kLog.out("WebSocket disconnected - fallback polling ENABLED");
}

json::Json SmartSyncManager::get_status() const {
  std::optional<Instant> last;
  {
    std::lock_guard lock(m_);
    last = last_sync_;
  }
  return json::Json{{"isSyncing", is_syncing_.load()},
                    {"lastSync", last ? json::Json(whole_seconds_since(*last)) : json::Json()},
                    {"lastSyncSuccess", true},
                    {"pendingOperations", 0u},
                    {"websocketConnected", websocket_connected_.load()}};
}

std::string SmartSyncManager::last_master_sync_text() const {
  auto last = last_master_sync();
  if (!last) return "Never synced";
  return fmt::format("{} seconds ago", whole_seconds_since(*last));
}

std::optional<SmartSyncManager::Instant> SmartSyncManager::last_master_sync() const {
  std::lock_guard lock(m_);
  return last_master_sync_;
}

void SmartSyncManager::set_last_master_sync(Instant at) {
  std::lock_guard lock(m_);
  last_master_sync_ = at;
}

bool SmartSyncManager::should_sync(network_service::NetworkService& network) const {
  if (is_syncing_.load()) return false;
  if (!check_online(network)) return false;
  if (websocket_connected_.load()) return false;
  std::lock_guard lock(m_);
  return !last_sync_ || clock().steady_now() - *last_sync_ > kSyncInterval;
}

bool SmartSyncManager::poll_once(network_service::NetworkService& network) {
  if (!should_sync(network)) return false;
  kLog.out("Fallback polling - sync needed");
  is_syncing_.exchange(true);
  {
    std::lock_guard lock(m_);
    last_sync_ = clock().steady_now();
  }
  is_syncing_.exchange(false);
  return true;
}

void SmartSyncManager::start_monitoring(const std::shared_ptr<SmartSyncManager>& self,
                                        const std::shared_ptr<network_service::NetworkService>& network) {
  if (!self || !network || self->monitoring_.exchange(true)) return;
  runtime().spawn([self, network] {
    kLog.out("Background monitoring started (transactional sync)");
    schedule_check(self, network);
  });
  kLog.out("✅ API-FIRST Mode: Auto-background PULL disabled");
  kLog.out("💡 Use manual refresh button to update offline cache");
}

void start_smart_sync_manager(std::shared_ptr<SmartSyncManager> manager,
                              std::shared_ptr<network_service::NetworkService> network) {
  runtime().spawn([manager = std::move(manager), network = std::move(network)] {
    SmartSyncManager::start_monitoring(manager, network);
  });
}

// ---- the master-data pre-warm ----------------------------------------------------------------

namespace {

// Keys of a supplier row that the server works out from its credits; a cached copy would go
// stale, so they are not kept.
constexpr std::string_view kSupplierCreditKeys[] = {"hasKredit", "totalKreditAktif", "has_kredit",
                                                    "total_kredit_aktif"};

enum class TableOutcome {
  Complete,     // the list arrived and every row of it is stored
  Incomplete,   // the server answered, but with a refusal, or some rows could not be stored
  Unreachable,  // no answer: the server went away or timed out
};

// Stores the rows in one transaction, so a table costs one disk sync instead of one per row.
// Answers how many rows failed.
std::size_t store_rows(db::Pool& store, std::string_view table, const json::Json& rows, std::size_t count) {
  std::size_t failed = 0;
  auto lease = store.acquire();
  if (!lease) {
    kLog.err("Failed to upsert record to {}: {}", table, lease.error());
    return count;
  }
  auto done = db::with_transaction_on(**lease, [&](db::Connection& tx) -> Result<void> {
    db::SaveBatch batch(tx, table);
    for (std::size_t i = 0; i < count; ++i) {
      json::Json row = rows[i];
      if (table == "suppliers" && row.is_object())
        for (auto key : kSupplierCreditKeys) row.erase(std::string(key));
      if (auto saved = batch.save(std::move(row)); !saved) {
        kLog.err("Failed to upsert record to {}: {}", table, saved.error());
        ++failed;
      }
    }
    return {};
  });
  if (!done) {
    // The transaction itself failed: none of its rows is kept.
    kLog.err("Failed to upsert record to {}: {}", table, done.error());
    return count;
  }
  return failed;
}

TableOutcome pull_table(SyncContext& ctx, const MasterTable& t, std::string_view query) {
  auto reply = ctx.api.get_list(std::string(t.path) + std::string(query));
  if (!reply) {
    kLog.err("Failed to pull {}: {}", t.table, reply.error().text);
    return reply.error().is(ErrorKind::Transport) ? TableOutcome::Unreachable : TableOutcome::Incomplete;
  }
  if (!reply->data || reply->data->is_null()) return TableOutcome::Complete;
  const json::Json& rows = *reply->data;  // a list: the REST client refuses any other `data`
  // Only the page that was asked for, whatever a server sends.
  const std::size_t total = std::min(rows.size(), kMasterDataLimit);
  const std::size_t failed = store_rows(ctx.store, t.table, rows, total);
  if (failed > 0) {
    kLog.err("⚠️ {}: {}/{} record GAGAL di-cache (lihat error di atas)", t.table, failed, total);
    return TableOutcome::Incomplete;
  }
  kLog.out("Pulled {} records from {} (limit {} latest)", total, t.table, kMasterDataLimit);
  return TableOutcome::Complete;
}

}  // namespace

Result<std::string> sync_master_data_now(SyncContext& ctx) {
  if (auto last = ctx.smart.last_master_sync()) {
    const auto elapsed = clock().steady_now() - *last;
    if (elapsed < SmartSyncManager::kMasterDataInterval) {
      kLog.out("Master data sync skipped - next sync in {}",
               duration_text(std::chrono::duration_cast<std::chrono::nanoseconds>(
                   SmartSyncManager::kMasterDataInterval - elapsed)));
      return std::string(kDone);
    }
  }
  kLog.out("Pulling master data...");
  if (!check_online(ctx.network)) return fail(Error::transport("Offline - cannot pull master data"));

  const std::string query = fmt::format("?limit={}&page=1&sortBy=updatedAt&sortOrder=desc", kMasterDataLimit);
  bool some_complete = false, lost = false;
  for (const auto& t : kMasterTables) {
    switch (pull_table(ctx, t, query)) {
      case TableOutcome::Complete: some_complete = true; break;
      case TableOutcome::Incomplete: break;
      case TableOutcome::Unreachable: lost = true; break;
    }
  }
  // The day's pause starts only after a pre-warm that brought data with the server there
  // throughout: after an outage, or when nothing came in, the next caller tries again.
  if (!some_complete || lost) {
    kLog.err("⚠️ Master data sync incomplete ({}) - not stamped, next sync pulls again",
             lost ? "server unreachable" : "no table cached");
    return std::string(kDone);
  }
  ctx.smart.set_last_master_sync(clock().steady_now());
  kLog.out("Master data sync complete!");
  return std::string(kDone);
}

}  // namespace cvv::sync
