/*
 * Gives the shell's optional abilities a default, so that a host overrides just those it can
 * provide. Most of them answer with an error built by `unsupported`, `notify` drops its message
 * without a sign, and the two process calls end or replace the running process.
 */
#include "shell/host.hpp"

#include "shell/acl.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>

namespace cvv::shell {

namespace {
std::unexpected<std::string> unsupported(std::string_view what) {
  return std::unexpected(fmt::format("{} is not supported by this shell", what));
}
}  // namespace

bool ShellHost::file_scope_permits(const std::filesystem::path& path) const { return FsScope::process().permits(path); }
std::expected<void, std::string> ShellHost::create_window(const WindowRequest&) {
  return unsupported("window creation");
}
std::expected<void, std::string> ShellHost::close_window(std::string_view) { return unsupported("closing windows"); }
std::expected<json::Json, std::string> ShellHost::show_dialog(const DialogRequest&) { return unsupported("dialogs"); }
std::expected<std::string, std::string> ShellHost::clipboard_read_text() { return unsupported("the clipboard"); }
std::expected<void, std::string> ShellHost::clipboard_write_text(const std::string&) {
  return unsupported("the clipboard");
}
std::expected<ClipboardImage, std::string> ShellHost::clipboard_read_image() { return unsupported("the clipboard"); }
void ShellHost::notify(const std::string&, const std::string&) {}
std::expected<void, std::string> ShellHost::open_external(const std::string&) { return unsupported("the opener"); }

void ShellHost::exit_process(int code) {
  // `_Exit` skips exit handlers and static destructors, so buffered C streams have to be written
  // out first.
  std::fflush(nullptr);
  std::_Exit(code);
}

void ShellHost::restart_process() {
  std::fflush(nullptr);
  char self[4096];
  // `readlink` adds no terminator: reading at most 4095 of the 4096 bytes leaves room for the one
  // set below.
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    char* argv[] = {self, nullptr};
    ::execv(self, argv);
  }
  // Reached when the link cannot be read or `execv` fails, since a successful `execv` does not
  // return.
  std::_Exit(0);
}

}  // namespace cvv::shell
