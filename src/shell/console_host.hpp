// A host without a window: IPC calls arrive as JSON lines on standard input and are answered on
// standard output, one line each. Used until a window can be opened, and for quick checks.
#pragma once

#include "commands/dispatcher.hpp"
#include "shell/host.hpp"

#include <iosfwd>
#include <mutex>

namespace cvv::shell {

class ConsoleHost final : public ShellHost {
 public:
  ConsoleHost(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  std::expected<std::filesystem::path, std::string> app_data_dir() const override { return default_app_data_dir(); }
  void emit(std::string_view event, const json::Json& payload) override;

  // Reads calls until the input ends, then waits for the answers still running. Returns 0.
  int run(const commands::Dispatcher& dispatcher);

 private:
  void write_line(const std::string& line);

  std::istream& in_;
  std::ostream& out_;
  std::mutex m_;
};

}  // namespace cvv::shell
