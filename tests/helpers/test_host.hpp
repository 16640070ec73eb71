// A shell host for tests: a temporary data directory and a record of emitted events.
#pragma once

#include "shell/acl.hpp"
#include "shell/host.hpp"

#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace cvv::test {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("cvv-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TestHost : public shell::ShellHost {
 public:
  explicit TestHost(std::filesystem::path dir) : dir_(std::move(dir)) {}

  std::expected<std::filesystem::path, std::string> app_data_dir() const override {
    if (fail_dir_) return std::unexpected(std::string("unknown path"));
    return dir_;
  }
  void emit(std::string_view event, const json::Json& payload) override {
    std::lock_guard l(m_);
    events_.emplace_back(std::string(event), payload);
  }
  // The text of an ordered payload as the pages would get it, and the event as a plain one.
  void emit_ordered(std::string_view event, const json::OrderedJson& payload) override {
    std::lock_guard l(m_);
    ordered_.emplace_back(std::string(event), json::to_text(payload));
    events_.emplace_back(std::string(event), json::parse_or_discarded(json::to_text(payload)));
  }
  std::vector<std::pair<std::string, std::string>> ordered_events() const {
    std::lock_guard l(m_);
    return ordered_;
  }
  std::vector<std::pair<std::string, json::Json>> events() const {
    std::lock_guard l(m_);
    return events_;
  }
  void clear_events() {
    std::lock_guard l(m_);
    events_.clear();
    ordered_.clear();
  }
  void fail_app_data_dir(bool fail) { fail_dir_ = fail; }
  shell::AppHandle handle() { return shell::AppHandle(this); }

  // The pages' file-system scope: no home, the data directory excluded; a test allows what a
  // user would pick in a dialog.
  bool file_scope_permits(const std::filesystem::path& path) const override { return scope_.permits(path); }
  shell::FsScope& file_scope() { return scope_; }

 private:
  std::filesystem::path dir_;
  shell::FsScope scope_{std::filesystem::path(), {dir_}};
  bool fail_dir_ = false;
  mutable std::mutex m_;
  std::vector<std::pair<std::string, json::Json>> events_;
  std::vector<std::pair<std::string, std::string>> ordered_;
};

}  // namespace cvv::test
