#include "application/system/database_copy.hpp"

#include "infrastructure/database/database_file.hpp"
#include "support/clock.hpp"
#include "support/text.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace cvv::application::system {

namespace fs = std::filesystem;

namespace {

std::string os_error(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

Result<fs::path> resolved(const DataDir& data_dir) {
  if (!data_dir) return fail(Error::no_data_dir(data_dir.error()));
  return *data_dir;
}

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
  auto fail_on = [&](sqlite3* db) { error = db ? sqlite3_errmsg(db) : "out of memory"; };
  if (sqlite3_open_v2(source.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    fail_on(src);
  } else if (sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    fail_on(dst);
  } else {
    sqlite3_busy_timeout(src, 5000);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
      fail_on(dst);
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
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Error refused(std::string why) { return Error::invalid_argument("Failed to backup database: " + why); }

// A page chooses this path: it may name a new database file or replace an older copy inside
// the pages' file-system scope, but never overwrite any other file of the user's or the live
// database (every later write would fail until a restart).
Result<fs::path> chosen_target(const std::string& backup_path, const fs::path& live, const FileScope& permits) {
  if (backup_path.empty()) return fail(refused(os_error(ENOENT)));
  if (backup_path.find('\0') != std::string::npos) return fail(refused("the backup path must not contain a NUL byte"));
  fs::path target = backup_path;
  if (!target.is_absolute()) return fail(refused("the backup path must be absolute"));
  if (target.extension() != ".db") return fail(refused("the backup file name must end in .db"));
  if (same_file(target, live)) return fail(refused("the backup cannot replace the live database"));
  if (!permits || !permits(target)) return fail(refused("forbidden path: " + target.string()));
  std::error_code ec;
  if (fs::exists(target, ec) && (!fs::is_regular_file(target, ec) || !is_sqlite_file(target)))
    return fail(refused(target.string() + " exists and is not a database file"));
  auto parent = target.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) return fail(refused(os_error(ENOENT)));
  return target;
}

}  // namespace

Result<std::string> data_dir_text(const DataDir& data_dir) {
  auto dir = resolved(data_dir);
  if (!dir) return fail(std::move(dir.error()));
  return text::utf8_lossy(dir->string());
}

Result<std::string> backup(const DataDir& data_dir, const std::optional<std::string>& backup_path,
                           const FileScope& permits) {
  auto dir = resolved(data_dir);
  if (!dir) return fail(std::move(dir.error()));
  const fs::path live = db::database_path(*dir);
  std::error_code ec;
  if (!fs::is_regular_file(live, ec)) return fail(Error::not_found("Database file not found"));

  fs::path target;
  if (backup_path) {
    auto chosen = chosen_target(*backup_path, live, permits);
    if (!chosen) return fail(std::move(chosen.error()));
    target = std::move(*chosen);
  } else {
    target = *dir / fmt::format("cv_varlo_backup_{}.db", time::format_utc(clock().now(), "%Y%m%d_%H%M%S"));
  }
  if (auto err = copy_database(live, target)) return fail(Error::local_store("Failed to backup database: " + *err));
  return text::utf8_lossy(target.string());
}

Result<std::uint64_t> database_size(const DataDir& data_dir) {
  auto dir = resolved(data_dir);
  if (!dir) return fail(std::move(dir.error()));
  const fs::path live = db::database_path(*dir);
  std::error_code ec;
  if (!fs::exists(live, ec) || ec) return std::uint64_t{0};
  auto size = fs::file_size(live, ec);
  if (ec) return fail(Error::local_store("Failed to get file metadata: " + os_error(ec.value())));
  return static_cast<std::uint64_t>(size);
}

}  // namespace cvv::application::system
