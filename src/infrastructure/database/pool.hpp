// The local database: one process-wide pool of SQLite connections over cv_varlo_local.db, and
// the connection type every statement runs on. SQLite calls block; callers are pool tasks.
#pragma once

#include "infrastructure/seams.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cvv::db {

using Params = std::vector<json::Json>;
using Rows = std::vector<json::Json>;

// What a statement on a connection may touch. Internal code runs unrestricted; the raw SQL
// commands run under an authorizer.
enum class Access { Internal, ReadOnly, BusinessWrite };

// A statement from outside gets this much wall time and may answer at most this many bytes, so
// that no page can hold a pooled connection or the process's memory.
inline constexpr std::chrono::seconds kGuardedTimeBudget{5};
inline constexpr std::size_t kGuardedMaxBytes = 32u << 20;

// How a read names its columns in the rows it answers: the name of each column and whether its
// numbers read as booleans. Decided once per statement, not per row.
struct ColumnNaming {
  std::string (*name)(std::string_view column);
  bool (*flag)(std::string_view column);
};

class Connection {
 public:
  static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Each answers "Query execution failed: {}" with SQLite's message on failure.
  Result<Rows> select(std::string_view sql, const Params& params);
  // The same rows with their columns named by `naming`.
  Result<Rows> select(std::string_view sql, const Params& params, const ColumnNaming& naming);
  Result<std::uint64_t> execute(std::string_view sql, const Params& params);
  Result<std::int64_t> execute_insert(std::string_view sql, const Params& params);

  // Runs one statement given by an outside caller: exactly one statement, prepared and run
  // under the authorizer of `access`, never cached, within the time and size budget above.
  // ReadOnly refuses statements that write; neither reads the device's own tables.
  Result<Rows> run_guarded(std::string_view sql, const Params& params, Access access, std::uint64_t* changes = nullptr);

  // False when the connection is in a state no statement should inherit (an open transaction).
  bool healthy() const;
  sqlite3* raw() const { return db_; }
  std::chrono::steady_clock::time_point opened_at() const { return opened_; }

 private:
  explicit Connection(sqlite3* db);
  Result<sqlite3_stmt*> prepare_cached(std::string_view sql);
  static int authorize(void* self, int action, const char* a, const char* b, const char* db_name, const char* trigger);
  static int on_progress(void* self);
  bool may_read(std::string_view table, std::string_view column, const char* db_name) const;

  sqlite3* db_ = nullptr;
  Access access_ = Access::Internal;
  std::vector<std::string> main_tables_;  // tables and views of main while a guarded statement runs
  std::chrono::steady_clock::time_point deadline_;
  bool timed_out_ = false;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
  std::chrono::steady_clock::time_point opened_;
};

struct PoolOptions {
  std::size_t max_connections = 5;
  std::chrono::milliseconds acquire_timeout{30'000};
  std::chrono::seconds idle_timeout{600};
  std::chrono::seconds max_lifetime{1800};
};

class Pool : public std::enable_shared_from_this<Pool> {
 public:
  // Opens one connection to prove the file can be used, keeps it idle, answers the pool.
  static Result<std::shared_ptr<Pool>> open(const std::filesystem::path& file, PoolOptions options = {});

  class Lease {
   public:
    Lease(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn)
        : pool_(std::move(pool)), conn_(std::move(conn)) {}
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) noexcept = default;
    ~Lease();
    Connection& operator*() const { return *conn_; }
    Connection* operator->() const { return conn_.get(); }

   private:
    std::shared_ptr<Pool> pool_;
    std::unique_ptr<Connection> conn_;
  };

  // A connection for one statement (or one transaction), in arrival order, waiting at most the
  // acquire time-out.
  Result<Lease> acquire();

  const std::filesystem::path& file() const { return file_; }

  Pool(std::filesystem::path file, PoolOptions options) : file_(std::move(file)), options_(options) {}

 private:
  struct Idle {
    std::unique_ptr<Connection> conn;
    std::chrono::steady_clock::time_point since;
  };
  void give_back(std::unique_ptr<Connection> conn);

  std::filesystem::path file_;
  PoolOptions options_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Idle> idle_;
  std::size_t open_count_ = 0;
  std::uint64_t next_ticket_ = 0;
  std::deque<std::uint64_t> waiting_;  // tickets in arrival order
};

// The store in the data directory (made private when new), in the words a command answers when
// it cannot be opened.
Result<std::shared_ptr<Pool>> open_store(const DataDirectory& dir);

}  // namespace cvv::db
