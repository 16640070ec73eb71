// The environment configuration: the server's base address and the WebSocket address, read once
// at start-up from the process environment and `.env` files.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::env {

struct EnvConfig {
  std::string api_base_url;
  std::optional<std::string> websocket_url;
};

// `EnvConfig { api_base_url: "…", websocket_url: Some("…") }`
std::string debug_string(const EnvConfig& c);

// Where variables are read and set. Setting never overrides a variable that is already set.
class Environment {
 public:
  virtual ~Environment() = default;
  // The raw bytes of a variable, when it is set.
  virtual std::optional<std::string> get(const std::string& name) const = 0;
  virtual void set_if_unset(const std::string& name, const std::string& value) = 0;
};

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override;
  void set_if_unset(const std::string& name, const std::string& value) override;
};

class MapEnvironment final : public Environment {
 public:
  std::map<std::string, std::string> vars;
  std::optional<std::string> get(const std::string& name) const override;
  void set_if_unset(const std::string& name, const std::string& value) override;
};

// Loads one `.env` file. Lines before a line that cannot be parsed stay applied.
// The error says why the file could not be read or which line failed.
std::optional<std::string> load_env_file(const std::filesystem::path& file, Environment& env);

// Steps 1 to 4 of start-up: the file found from `cwd` upwards, then the one beside the
// executable, else the one in `resources` beside it. Writes its log lines.
void load_env_files(Environment& env, const std::filesystem::path& cwd,
                    const std::optional<std::filesystem::path>& exe_dir);

// The WebSocket address derived from the base address: trailing "/" removed, http(s):// made
// ws(s)://, "/ws" appended.
std::string derive_websocket_url(std::string_view api_base_url);

// Reads the two variables. The error is the full message of a start that cannot go on.
std::optional<EnvConfig> read_config(const Environment& env, std::string* fatal_message);

// Loads the files, reads the variables and sets the process-wide configuration; stops the
// process with exit code 101 when the base address is missing or the configuration was set.
void init_env();
// Sets the configuration from given values (tests and tools); false when already set.
bool init_env_with(EnvConfig config);

std::string get_api_base_url();
std::optional<std::string> get_websocket_url();
std::string get_api_base_url_safe();
std::optional<std::string> get_websocket_url_safe();
bool is_initialized();

}  // namespace cvv::env
