/*
 * Creates directories and files for their owner alone and narrows the modes of existing ones. Each
 * function opens the path, then checks and changes the mode through that one descriptor, so both
 * steps concern the same object even if the path is renamed meanwhile.
 */
#include "support/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvv::files {

namespace {

// Only the owner's own files, and only when some group or other bit is set.
void narrow(int fd, mode_t wanted) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return;
  // A file at 0640 becomes 0600, while one at 0400 has no such bit and keeps its mode.
  if (st.st_mode & 077) (void)::fchmod(fd, wanted);
}

}  // namespace

std::error_code make_private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return ec;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The directory exists by now; failing to open it for narrowing is not reported as an error.
  if (fd < 0) return {};
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !(st.st_mode & S_ISVTX)) narrow(fd, 0700);
  ::close(fd);
  return {};
}

void make_private_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;  // the opener that follows reports why
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) narrow(fd, 0600);
  ::close(fd);
}

void restrict_existing_file(const std::filesystem::path& file) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; O_NOFOLLOW makes a symbolic
  // link fail here.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) narrow(fd, 0600);
  ::close(fd);
}

}  // namespace cvv::files
