/*
 * Runs SQL over a bounded set of pooled SQLite connections, binding JSON parameters and answering
 * rows as JSON objects. A caller acquires a lease and runs statements through it; when the lease
 * ends, its connection goes back to the idle queue or is closed. Internal statements come from a
 * per-connection cache, while a guarded one is prepared afresh with an access mode, a length limit
 * and a deadline that are undone when it returns. One mutex guards the pool's counters and queues.
 * Connections are opened without SQLite's own mutex, so one must not be used by two threads at
 * once.
 */
#include "infrastructure/database/pool.hpp"

#include "infrastructure/database/database_file.hpp"
#include "infrastructure/database/statement.hpp"
#include "infrastructure/database/tables.hpp"
#include "support/clock.hpp"
#include "support/private_files.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <system_error>

namespace cvv::db {

namespace fs = std::filesystem;

namespace {

// Counted per connection. Reaching it empties the whole cache rather than evicting one entry, so
// the 129th distinct text leaves a cache of one.
constexpr std::size_t kStatementCacheLimit = 128;
// How many virtual-machine steps a guarded statement runs between two looks at the clock.
constexpr int kProgressSteps = 1000;

// The SQL functions a statement from outside may call: SQLite's core scalar, aggregate, window,
// date, math and JSON functions. Everything else (fts3_tokenizer, load_extension, the FTS,
// R-tree and introspection helpers, functions added later) is refused.
constexpr std::string_view kGuardedFunctions[] = {
    // scalar
    "abs",
    "changes",
    "char",
    "coalesce",
    "format",
    "glob",
    "hex",
    "ifnull",
    "iif",
    "instr",
    "last_insert_rowid",
    "length",
    "like",
    "likelihood",
    "likely",
    "lower",
    "ltrim",
    "max",
    "min",
    "nullif",
    "printf",
    "quote",
    "random",
    "randomblob",
    "replace",
    "round",
    "rtrim",
    "sign",
    "soundex",
    "sqlite_version",
    "substr",
    "substring",
    "total_changes",
    "trim",
    "typeof",
    "unicode",
    "unlikely",
    "upper",
    "zeroblob",
    // aggregate
    "avg",
    "count",
    "group_concat",
    "sum",
    "total",
    // window
    "row_number",
    "rank",
    "dense_rank",
    "percent_rank",
    "cume_dist",
    "ntile",
    "lag",
    "lead",
    "first_value",
    "last_value",
    "nth_value",
    // date and time
    "date",
    "time",
    "datetime",
    "julianday",
    "unixepoch",
    "strftime",
    "current_date",
    "current_time",
    "current_timestamp",
    // math
    "acos",
    "acosh",
    "asin",
    "asinh",
    "atan",
    "atan2",
    "atanh",
    "ceil",
    "ceiling",
    "cos",
    "cosh",
    "degrees",
    "exp",
    "floor",
    "ln",
    "log",
    "log10",
    "log2",
    "mod",
    "pi",
    "pow",
    "power",
    "radians",
    "sin",
    "sinh",
    "sqrt",
    "tan",
    "tanh",
    "trunc",
    // JSON
    "json",
    "json_array",
    "json_array_length",
    "json_extract",
    "json_insert",
    "json_object",
    "json_patch",
    "json_remove",
    "json_replace",
    "json_set",
    "json_type",
    "json_valid",
    "json_quote",
    "json_group_array",
    "json_group_object",
    "->",
    "->>",
};

// SQLite keeps the message of the latest call on the connection, so read it before making another
// call. In a return statement it is read before Reset's destructor runs.
Error failed(sqlite3* db) { return Error::query_failed(sqlite3_errmsg(db)); }

// Pragmas that only report. The first group takes an object name as its argument.
bool pragma_reads(const char* name, const char* arg) {
  static constexpr std::array<std::string_view, 9> kWithObject{
      "table_info",       "table_xinfo",       "index_list",      "index_info", "index_xinfo",
      "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check"};
  static constexpr std::array<std::string_view, 11> kPlain{
      "user_version", "schema_version", "page_count",  "page_size",      "freelist_count", "encoding",
      "table_list",   "function_list",  "pragma_list", "collation_list", "compile_options"};
  std::string_view n = name ? name : "";
  for (auto p : kWithObject)
    if (text::ascii_iequals(p, n)) return true;
  // For the plain group an argument means assignment: "user_version" may be read, but
  // "user_version = 5" arrives with the argument "5" and is refused.
  if (arg) return false;
  for (auto p : kPlain)
    if (text::ascii_iequals(p, n)) return true;
  return false;
}

// Skips blanks and comments; answers the rest.
std::string_view skip_space(std::string_view s) {
  while (!s.empty()) {
    // The cast matters for bytes above 127: where char is signed they are negative, which
    // std::isspace does not accept.
    if (std::isspace(static_cast<unsigned char>(s.front()))) {
      s.remove_prefix(1);
    } else if (s.starts_with("--")) {
      auto nl = s.find('\n');
      s = nl == std::string_view::npos ? std::string_view{} : s.substr(nl + 1);
    } else if (s.starts_with("/*")) {
      auto end = s.find("*/", 2);
      s = end == std::string_view::npos ? std::string_view{} : s.substr(end + 2);
    } else {
      break;
    }
  }
  return s;
}

std::string_view first_word(std::string_view s) {
  s = skip_space(s);
  std::size_t n = 0;
  while (n < s.size() && std::isalpha(static_cast<unsigned char>(s[n]))) ++n;
  return s.substr(0, n);
}

}  // namespace

// Binds one JSON value to parameter i, counted from 1, and answers SQLite's result code.
// SQLITE_TRANSIENT makes SQLite copy the text, so the value need not outlive the call.
int bind_value(sqlite3_stmt* stmt, int i, const json::Json& v) {
  switch (v.type()) {
    case json::Json::value_t::null:
    case json::Json::value_t::discarded: return sqlite3_bind_null(stmt, i);
    case json::Json::value_t::boolean: return sqlite3_bind_int64(stmt, i, v.get<bool>() ? 1 : 0);
    case json::Json::value_t::number_integer: return sqlite3_bind_int64(stmt, i, v.get<std::int64_t>());
    case json::Json::value_t::number_unsigned: {
      auto u = v.get<std::uint64_t>();
      // SQLite integers are signed 64-bit. 9223372036854775807 still binds as an integer; one more
      // binds as a double, which is exact for few numbers of that size.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return sqlite3_bind_int64(stmt, i, static_cast<std::int64_t>(u));
      return sqlite3_bind_double(stmt, i, static_cast<double>(u));
    }
    case json::Json::value_t::number_float: return sqlite3_bind_double(stmt, i, v.get<double>());
    case json::Json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      return sqlite3_bind_text64(stmt, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    // Arrays and objects are stored as their JSON text. The local string dies on return, so the
    // copy made by SQLITE_TRANSIENT is essential here.
    default: {
      std::string text = v.dump();
      return sqlite3_bind_text64(stmt, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
}

namespace {

// Stops at the first value that fails to bind; more values than placeholders ends in a range
// error. With fewer, the remaining placeholders read as NULL.
int bind_all(sqlite3_stmt* stmt, const Params& params) {
  int i = 0;
  for (const auto& v : params)
    if (int rc = bind_value(stmt, ++i, v); rc != SQLITE_OK) return rc;
  return SQLITE_OK;
}

json::Json column_value(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(stmt, i);
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(stmt, i);
      // JSON has no infinity, which SQLite can yield (9e999, for example), so such a number is
      // answered as null.
      return std::isfinite(d) ? json::Json(d) : json::Json();
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      // The length is taken after the text pointer, because fetching the text may convert the
      // value and change its size. An explicit length also keeps text with embedded zero bytes
      // whole.
      std::string_view s(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
      // JSON strings must be UTF-8; other bytes answer null instead of a string that could not be
      // serialized.
      if (!text::is_valid_utf8(s)) return nullptr;
      return std::string(s);
    }
    // NULL and blobs both end here, so a caller cannot tell a blob from a missing value.
    default: return nullptr;
  }
}

}  // namespace

// Settles the key of each column before any row is read. A row is a JSON object with one value per
// key, so when two columns end up with the same name, one of them is marked as not shown.
std::vector<Column> columns_of(sqlite3_stmt* stmt, const ColumnNaming* naming) {
  const int n = sqlite3_column_count(stmt);
  std::vector<std::string> source(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // SQLite answers a null name when it runs out of memory.
    const char* name = sqlite3_column_name(stmt, i);
    source[static_cast<std::size_t>(i)] = name ? name : "";
  }
  std::vector<Column> out(source.size());
  std::map<std::string, std::size_t, std::less<>> winner;  // name -> column that holds it
  for (std::size_t i = 0; i < source.size(); ++i) {
    out[i] = naming ? Column{naming->name(source[i]), naming->flag(source[i])} : Column{source[i]};
    auto [it, fresh] = winner.emplace(out[i].name, i);
    if (fresh) continue;
    // The greater source name wins, whatever the column order: if "userId" and "user_id" were both
    // named "userId", "user_id" would win, as '_' sorts after 'I'. Equal names let the later
    // column win, so "SELECT 1 AS a, 2 AS a" answers 2.
    if (source[i] >= source[it->second]) {
      out[it->second].shown = false;
      it->second = i;
    } else {
      out[i].shown = false;
    }
  }
  return out;
}

namespace {

// Steps to the end, collecting rows; max_bytes (0: no limit) bounds what the rows hold.
Result<Rows> collect(sqlite3* db, sqlite3_stmt* stmt, std::size_t max_bytes = 0, const ColumnNaming* naming = nullptr) {
  Rows rows;
  const auto columns = columns_of(stmt, naming);
  const int n = static_cast<int>(columns.size());
  std::size_t bytes = 0;
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return fail(failed(db));
    json::Json row = json::Json::object();
    for (int i = 0; i < n; ++i) {
      const auto& column = columns[static_cast<std::size_t>(i)];
      if (!column.shown) continue;
      json::Json value = column_value(stmt, i);
      // A flat 16 bytes per value makes NULLs and small values count too: the integer 12345 adds
      // 16 + 5 = 21. The length is asked for after the value was read, since SQLite turns a number
      // into text to measure it.
      bytes += 16 + static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
      // Any nonzero number becomes true, so 2 and 0.5 do as well as 1. NULL and text in a flag
      // column stay as they are.
      if (column.flag && value.is_number())
        value = value.is_number_float() ? value.get<double>() != 0.0 : value.get<std::int64_t>() != 0;
      row[column.name] = std::move(value);
    }
    // Checked after each whole row, so the total can pass the limit by one row before the result
    // is dropped. The shift turns bytes into MB: 32 << 20 is reported as 32.
    if (max_bytes && bytes > max_bytes)
      return fail(Error::query_failed(fmt::format("the result is larger than {} MB", max_bytes >> 20)));
    rows.push_back(std::move(row));
  }
  return rows;
}

bool allowed_function(std::string_view name) {
  return std::any_of(std::begin(kGuardedFunctions), std::end(kGuardedFunctions),
                     [&](std::string_view f) { return text::ascii_iequals(f, name); });
}

// Makes a cached statement reusable on each way out. Without the reset, a half-read statement
// would keep its read transaction open; sqlite3_reset keeps bound values, so they are cleared
// separately, or the next user of the same text could inherit them.
struct Reset {
  sqlite3_stmt* stmt;
  ~Reset() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

}  // namespace

// ---- Connection ------------------------------------------------------------------------------

Connection::Connection(sqlite3* db) : db_(db), opened_(std::chrono::steady_clock::now()) {}

Connection::~Connection() {
  // Statements go first: sqlite3_close_v2 keeps a connection alive until its last statement is
  // finalized.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

Result<std::unique_ptr<Connection>> Connection::open(const fs::path& path) {
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // A failed open usually still yields a handle, which carries the message and must be closed. It
  // is null when SQLite could not allocate one, and closing null does nothing.
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return fail(Error::local_store(msg));
  }
  // From here on the unique_ptr closes the handle on an early return. The constructor is private,
  // so make_unique cannot be used.
  std::unique_ptr<Connection> conn(new Connection(db));
  // Waits up to five seconds for a lock held by another connection instead of failing at once with
  // a busy error.
  sqlite3_busy_timeout(db, 5000);
  // No statement can make the schema writable or reach the file's raw pages.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  char* err = nullptr;
  // SQLite keeps this setting per connection, not in the file, so each newly opened connection has
  // to turn it on.
  if (sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    return fail(Error::local_store(msg));
  }
  // SQLite keeps the bare pointer. It stays valid when the unique_ptr moves between the pool and a
  // lease, because the Connection itself never changes its address.
  sqlite3_set_authorizer(db, &Connection::authorize, conn.get());
  return conn;
}

// Autocommit is off between BEGIN and its COMMIT or ROLLBACK. The pool closes such a connection,
// and closing rolls the unfinished transaction back.
bool Connection::healthy() const { return sqlite3_get_autocommit(db_) != 0; }

// The cache owns the statement it answers: callers reset it but never finalize it. The key is the
// exact text, so a different blank makes another entry.
Result<sqlite3_stmt*> Connection::prepare_cached(std::string_view sql) {
  std::string key(sql);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(failed(db_));
  }
  // Text holding just blanks or comments compiles without an error but yields no statement.
  if (!stmt) return fail(Error::query_failed("empty statement"));
  // The cache is emptied before the new statement goes in, so the one about to be returned
  // survives. The others are idle by now, as each earlier call reset its own.
  if (cache_.size() >= kStatementCacheLimit) {
    for (auto& [s, st] : cache_) sqlite3_finalize(st);
    cache_.clear();
  }
  cache_.emplace(std::move(key), stmt);
  return stmt;
}

Result<Rows> Connection::select(std::string_view sql, const Params& params) {
  auto stmt = prepare_cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  // Set up before binding, so that a failed bind also leaves the cached statement without leftover
  // values.
  Reset reset{*stmt};
  if (bind_all(*stmt, params) != SQLITE_OK) return fail(failed(db_));
  return collect(db_, *stmt);
}

Result<Rows> Connection::select(std::string_view sql, const Params& params, const ColumnNaming& naming) {
  auto stmt = prepare_cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  Reset reset{*stmt};
  if (bind_all(*stmt, params) != SQLITE_OK) return fail(failed(db_));
  return collect(db_, *stmt, 0, &naming);
}

Result<std::uint64_t> Connection::execute(std::string_view sql, const Params& params) {
  auto stmt = prepare_cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  Reset reset{*stmt};
  if (bind_all(*stmt, params) != SQLITE_OK) return fail(failed(db_));
  // Rows, such as those of a RETURNING clause, are stepped over and dropped so that the statement
  // runs to its end.
  for (;;) {
    int rc = sqlite3_step(*stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return fail(failed(db_));
  }
  // The count belongs to the latest INSERT, UPDATE or DELETE on this connection; after another
  // kind of statement it says nothing about that statement.
  return static_cast<std::uint64_t>(sqlite3_changes64(db_));
}

Result<std::int64_t> Connection::execute_insert(std::string_view sql, const Params& params) {
  auto n = execute(sql, params);
  if (!n) return std::unexpected(n.error());
  // The row id is kept per connection, so it is read while the same lease is held. An insert that
  // adds no row, as with OR IGNORE, leaves the previous id in place.
  return sqlite3_last_insert_rowid(db_);
}

Result<Rows> Connection::run_guarded(std::string_view sql, const Params& params, Access access,
                                     std::uint64_t* changes) {
  auto refuse = [](std::string_view why) { return fail(Error::query_failed(why)); };
  if (text::ascii_iequals(first_word(sql), "VACUUM")) return refuse("not authorized");

  // Read afresh on each call, while access is still Internal, so newly created tables are known.
  // If the query fails the list stays empty, and may_read then refuses the file's business tables.
  main_tables_.clear();
  if (auto names = select("SELECT name FROM main.sqlite_schema WHERE type IN ('table', 'view')", {}))
    for (const auto& row : *names)
      if (row["name"].is_string()) main_tables_.push_back(row["name"].get<std::string>());
  // Undoes the guarded settings on each return path. It is declared before the statement and so
  // destroyed after it; a connection left in guarded mode would refuse internal work on its next
  // lease.
  struct Restore {
    Connection* c;
    int length;
    ~Restore() {
      sqlite3_progress_handler(c->db_, 0, nullptr, nullptr);
      sqlite3_limit(c->db_, SQLITE_LIMIT_LENGTH, length);
      c->access_ = Access::Internal;
    }
  } restore{this, sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, static_cast<int>(kGuardedMaxBytes))};

  // Must be set before the prepare, because SQLite consults the authorizer while compiling. That
  // is also why the cache is bypassed: its statements were compiled with full access.
  access_ = access;
  timed_out_ = false;
  deadline_ = clock().steady_now() + kGuardedTimeBudget;
  sqlite3_progress_handler(db_, kProgressSteps, &Connection::on_progress, this);
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
  if (rc != SQLITE_OK) return fail(failed(db_));
  if (!stmt) return refuse("empty statement");
  // The tail begins behind the first statement. "SELECT 1; -- done" leaves just a comment and
  // passes, while "SELECT 1; SELECT 2" is refused before either has run.
  std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  if (!skip_space(rest).empty()) return refuse("only one statement is allowed");
  // A second check beside the authorizer: it asks the compiled statement itself whether it would
  // write to the database file.
  if (access == Access::ReadOnly && !sqlite3_stmt_readonly(stmt.get())) return refuse("not authorized");
  if (bind_all(stmt.get(), params) != SQLITE_OK) return fail(failed(db_));
  auto rows = collect(db_, stmt.get(), kGuardedMaxBytes);
  // A time-out reaches collect as an interrupted step; the flag set by on_progress tells it from
  // other failures and gives the clearer message.
  if (!rows && timed_out_)
    return refuse(fmt::format("stopped after the time limit of {} seconds", kGuardedTimeBudget.count()));
  // On failure the caller's counter is left untouched.
  if (rows && changes) *changes = static_cast<std::uint64_t>(sqlite3_changes64(db_));
  return rows;
}

// Called by SQLite during a guarded run; a nonzero answer interrupts the statement. As it looks at
// the clock just once per kProgressSteps steps, the stop can come slightly after the deadline.
int Connection::on_progress(void* self) {
  auto* c = static_cast<Connection*>(self);
  if (clock().steady_now() < c->deadline_) return 0;
  c->timed_out_ = true;
  return 1;
}

namespace {
bool is_schema_table(std::string_view t) {
  return text::ascii_iequals(t, "sqlite_master") || text::ascii_iequals(t, "sqlite_schema") ||
         text::ascii_iequals(t, "sqlite_temp_master") || text::ascii_iequals(t, "sqlite_temp_schema");
}
}  // namespace

// Judges the real table a read touches: SQLite reports it (and its database) for every column
// read however the statement reaches it (a view, a CTE, a subquery, a CTE named like a table).
// The device's own tables (the queue, the sync notes, settings, the error log) are never read:
// the screens have their commands for them.
bool Connection::may_read(std::string_view table, std::string_view column, const char* db_name) const {
  std::string_view db = db_name ? db_name : "";
  if (column.empty()) {
    // A FROM term nothing is taken from (a count): reported by the name as written, perhaps a
    // CTE's, without its database; a CTE named like a device table is refused with it.
    return !is_infrastructure_table(table) || is_schema_table(table);
  }
  if (text::ascii_iequals(db, "temp")) return is_schema_table(table);
  // A column read reported without a database name arrives as an empty string and is refused here
  // too.
  if (!text::ascii_iequals(db, "main")) return false;
  // Comes before the infrastructure check so that a schema table stays readable even if that check
  // would also match its name.
  if (is_schema_table(table)) return true;
  if (is_infrastructure_table(table)) return false;
  // table-valued functions that read nothing stored
  if (table == "json_each" || table == "json_tree" || table.starts_with("pragma_")) return true;
  // and the tables and views of the file, never a virtual table over its pages or statements
  return std::any_of(main_tables_.begin(), main_tables_.end(),
                     [&](const std::string& t) { return text::ascii_iequals(t, table); });
}

int Connection::authorize(void* self, int action, const char* a, const char* b, const char* db_name, const char*) {
  auto* c = static_cast<Connection*>(self);
  auto access = c->access_;
  if (access == Access::Internal) return SQLITE_OK;
  std::string_view table = a ? a : "";
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_FUNCTION: return b && allowed_function(b) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_PRAGMA: return pragma_reads(a, b) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_READ: return c->may_read(table, b ? b : "", db_name) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      // The first use of a table-valued function on a connection reports an update of the
      // schema table; SQLite itself (in defensive mode) refuses every real write to it.
      if (action == SQLITE_UPDATE && table == "sqlite_master" && db_name && std::strcmp(db_name, "main") == 0)
        return SQLITE_OK;
      // ReadOnly ends here. BusinessWrite goes on to the table checks, and both must agree before
      // a write is allowed.
      if (access != Access::BusinessWrite) return SQLITE_DENY;
      if (db_name && std::strcmp(db_name, "main") != 0) return SQLITE_DENY;
      return !is_infrastructure_table(table) && is_raw_writable(table) ? SQLITE_OK : SQLITE_DENY;
    default:
      // ATTACH, DETACH, transactions, savepoints and every schema change
      return SQLITE_DENY;
  }
}

// ---- Pool ------------------------------------------------------------------------------------

Result<std::shared_ptr<Pool>> Pool::open(const fs::path& file, PoolOptions options) {
  auto pool = std::make_shared<Pool>(file, options);
  // The file holds the sealed session: its owner's alone, also when an older one was wider.
  files::make_private_file(file);
  // The suffix is appended to the file name itself, with no separator: "x.db" gives "x.db-wal".
  for (const char* side : {"-wal", "-shm", "-journal"}) files::restrict_existing_file(fs::path(file) += side);
  auto first = Connection::open(file);
  if (!first) return std::unexpected(first.error());
  // Counts idle, leased and currently opening connections alike. No lock is needed yet, as no one
  // else has the pool.
  pool->open_count_ = 1;
  pool->idle_.push_back({std::move(*first), std::chrono::steady_clock::now()});
  return pool;
}

Pool::Lease::~Lease() {
  // A moved-from lease holds null pointers and gives nothing back.
  if (pool_ && conn_) pool_->give_back(std::move(conn_));
}

void Pool::give_back(std::unique_ptr<Connection> conn) {
  {
    std::lock_guard l(m_);
    auto now = std::chrono::steady_clock::now();
    if (!conn->healthy() || now - conn->opened_at() > options_.max_lifetime) {
      --open_count_;
      conn.reset();
    } else {
      // Returned connections join at the back, so the front has been idle longest and the sweep
      // below can stop at the first one still fresh.
      idle_.push_back({std::move(conn), now});
    }
    // idle too long: closed
    while (!idle_.empty() && now - idle_.front().since > options_.idle_timeout) {
      idle_.pop_front();
      --open_count_;
    }
  }
  // Wakes all waiters, since just the oldest may proceed: a single wake-up could reach another one
  // and be lost.
  cv_.notify_all();
}

Result<Pool::Lease> Pool::acquire() {
  std::unique_lock l(m_);
  const std::uint64_t me = next_ticket_++;
  const auto deadline = std::chrono::steady_clock::now() + options_.acquire_timeout;
  // Waiters are served in arrival order: only the oldest waiter may take a connection.
  waiting_.push_back(me);
  // Must run with the lock held on each way out. A ticket left at the front would block everyone
  // behind it.
  auto leave = [&] {
    std::erase(waiting_, me);
    cv_.notify_all();
  };
  for (;;) {
    if (waiting_.front() == me) {
      auto now = std::chrono::steady_clock::now();
      while (!idle_.empty()) {
        // Takes the most recently used connection, so surplus ones age at the front until they
        // time out.
        Idle idle = std::move(idle_.back());
        idle_.pop_back();
        // Checked again because time has passed since the return. A dropped connection frees its
        // slot, so the code below can open a new one.
        if (now - idle.since > options_.idle_timeout || now - idle.conn->opened_at() > options_.max_lifetime ||
            !idle.conn->healthy()) {
          --open_count_;
          continue;
        }
        leave();
        return Lease(shared_from_this(), std::move(idle.conn));
      }
      if (open_count_ < options_.max_connections) {
        // The slot is reserved before the lock is released; otherwise several threads opening at
        // once could exceed max_connections. Opening touches the disk, so it happens unlocked and
        // others can still return connections.
        ++open_count_;
        leave();
        l.unlock();
        auto conn = Connection::open(file_);
        if (!conn) {
          // A failed open gives the slot back under the lock and wakes the waiters, as the oldest
          // may be waiting for just that slot.
          l.lock();
          --open_count_;
          cv_.notify_all();
          return fail(Error::query_failed(conn.error().text));
        }
        return Lease(shared_from_this(), std::move(*conn));
      }
    }
    // The deadline is fixed on entry, so early or spurious wake-ups lead to another round without
    // extending the total wait.
    if (cv_.wait_until(l, deadline) == std::cv_status::timeout) {
      leave();
      return fail(Error::query_failed("pool timed out while waiting for an open connection"));
    }
  }
}

Result<std::shared_ptr<Pool>> open_store(const DataDirectory& data) {
  auto dir = data.app_data_dir();
  if (!dir) return fail(Error::no_data_dir(dir.error()));
  // The directory has to exist before the pool opens, since SQLite creates a missing file but not
  // a missing folder.
  if (auto ec = files::make_private_dir(*dir))
    return fail(Error::local_store("Failed to create app data directory: " + ec.message()));
  auto pool = Pool::open(database_path(*dir));
  if (!pool) return fail(pool.error().prefixed("Failed to connect to database: "));
  return *pool;
}

}  // namespace cvv::db
