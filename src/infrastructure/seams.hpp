// What infrastructure sees of the shell: where events go and where the per-user files live.
// The shell implements both; tests give their own.
#pragma once

#include "support/json.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace cvv {

// Events to every page.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const json::Json& payload) = 0;
  // The same for a payload whose members keep their declared order; a sink that cannot keep it
  // sends the members sorted.
  virtual void emit_ordered(std::string_view event, const json::OrderedJson& payload) {
    emit(event, json::parse_or_discarded(json::to_text(payload)));
  }
};

// The per-user application data directory (the local store, the session key).
class DataDirectory {
 public:
  virtual ~DataDirectory() = default;
  virtual std::expected<std::filesystem::path, std::string> app_data_dir() const = 0;
};

}  // namespace cvv
