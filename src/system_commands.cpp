// The system commands: money text, machine facts, the data directory, checksum, device id and
// the database copy.
#include "infrastructure/database/database_file.hpp"
#include "lib.hpp"
#include "support/clock.hpp"
#include "support/siphash.hpp"
#include "support/text.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

#include "domain/value_objects/money.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace cvv {

namespace fs = std::filesystem;

std::string format_money(double amount) {
  // printf rounds the exact binary value, ties to even, and writes every digit ("-0" kept).
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.0f", amount);
  return "Rp " + domain::group_thousands(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
}

json::Json get_system_info() {
  json::Json info = {{"os", "linux"}, {"arch", "x86_64"}, {"family", "unix"}};
#if defined(__aarch64__)
  info["arch"] = "aarch64";
#endif
  for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
    const char* v = std::getenv(name);
    if (v && text::is_valid_utf8(v)) {
      info["hostname"] = v;
      break;
    }
  }
  return info;
}

std::expected<std::string, std::string> get_app_data_dir(shell::AppHandle app) {
  auto dir = app.host().app_data_dir();
  if (!dir) return std::unexpected("Failed to get app data dir: " + dir.error());
  return text::utf8_lossy(dir->string());
}

std::string calculate_checksum(std::string data) {
  data.push_back(static_cast<char>(0xff));
  return fmt::format("{:x}", siphash13(0, 0, data));
}

std::string generate_device_id() { return "device-" + uuid_v4(); }

namespace {

std::string os_error(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

bool is_sqlite_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char header[16] = {};
  in.read(header, sizeof header);
  return in.gcount() == 16 && std::memcmp(header, "SQLite format 3", 16) == 0;
}

// A consistent copy through SQLite's online backup, written beside the target and renamed over
// it, so a reader never sees half a file and a failed copy leaves the target as it was.
std::optional<std::string> copy_database(const fs::path& source, const fs::path& target) {
  fs::path tmp = target;
  tmp += ".tmp-" + uuid_v4();
  // The copy holds the sealed session too: created 0600 (SQLite's journal takes the same mode).
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return os_error(errno);
  ::close(fd);
  sqlite3* src = nullptr;
  sqlite3* dst = nullptr;
  std::optional<std::string> error;
  auto fail = [&](sqlite3* db) { error = db ? sqlite3_errmsg(db) : "out of memory"; };
  if (sqlite3_open_v2(source.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    fail(src);
  } else if (sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    fail(dst);
  } else {
    sqlite3_busy_timeout(src, 5000);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
      fail(dst);
    } else {
      int rc;
      while ((rc = sqlite3_backup_step(b, 256)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        if (rc != SQLITE_OK) sqlite3_sleep(20);
      sqlite3_backup_finish(b);
      if (rc != SQLITE_DONE) error = sqlite3_errstr(rc);
    }
  }
  if (dst) sqlite3_close(dst);
  if (src) sqlite3_close(src);
  std::error_code ec;
  if (!error) {
    fs::rename(tmp, target, ec);
    if (ec) error = os_error(ec.value());
  }
  if (error) fs::remove(tmp, ec);
  return error;
}

// The same file by canonical path or, when both exist, by device and inode (a hard link).
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  auto ca = fs::weakly_canonical(a, ec1);
  auto cb = fs::weakly_canonical(b, ec2);
  if (!ec1 && !ec2 && ca == cb) return true;
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::expected<std::string, std::string> backup_database(std::optional<std::string> backup_path, shell::AppHandle app) {
  auto dir = app.host().app_data_dir();
  if (!dir) return std::unexpected("Failed to get app data dir: " + dir.error());
  const fs::path db = db::database_path(*dir);
  std::error_code ec;
  if (!fs::is_regular_file(db, ec)) return std::unexpected(std::string("Database file not found"));

  fs::path target;
  if (backup_path) {
    if (backup_path->empty()) return std::unexpected("Failed to backup database: " + os_error(ENOENT));
    // A page chooses this path: it may name a new database file or replace an older copy inside
    // the pages' file-system scope, but never overwrite any other file of the user's or the
    // live database (every later write would fail until a restart).
    if (backup_path->find('\0') != std::string::npos)
      return std::unexpected(std::string("Failed to backup database: the backup path must not contain a NUL byte"));
    target = *backup_path;
    if (!target.is_absolute())
      return std::unexpected(std::string("Failed to backup database: the backup path must be absolute"));
    if (target.extension() != ".db")
      return std::unexpected(std::string("Failed to backup database: the backup file name must end in .db"));
    if (same_file(target, db))
      return std::unexpected(std::string("Failed to backup database: the backup cannot replace the live database"));
    if (!app.host().file_scope_permits(target))
      return std::unexpected("Failed to backup database: forbidden path: " + target.string());
    if (fs::exists(target, ec) && (!fs::is_regular_file(target, ec) || !is_sqlite_file(target)))
      return std::unexpected("Failed to backup database: " + target.string() + " exists and is not a database file");
    auto parent = target.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) return std::unexpected("Failed to backup database: " + os_error(ENOENT));
  } else {
    auto again = app.host().app_data_dir();
    if (!again) return std::unexpected("Failed to get app data dir: " + again.error());
    target = *again / fmt::format("cv_varlo_backup_{}.db", time::format_utc(clock().now(), "%Y%m%d_%H%M%S"));
  }
  if (auto err = copy_database(db, target)) return std::unexpected("Failed to backup database: " + *err);
  return text::utf8_lossy(target.string());
}

std::expected<std::uint64_t, std::string> get_database_size(shell::AppHandle app) {
  auto dir = app.host().app_data_dir();
  if (!dir) return std::unexpected("Failed to get app data dir: " + dir.error());
  const fs::path db = db::database_path(*dir);
  std::error_code ec;
  if (!fs::exists(db, ec) || ec) return std::uint64_t{0};
  auto size = fs::file_size(db, ec);
  if (ec) return std::unexpected("Failed to get file metadata: " + os_error(ec.value()));
  return static_cast<std::uint64_t>(size);
}

}  // namespace cvv
