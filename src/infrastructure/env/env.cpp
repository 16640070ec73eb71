/*
 * Builds the process-wide configuration at start-up: `.env` files are parsed into an Environment,
 * two variables are read back from it, and the result goes into one shared cell that the getters
 * read. Files only fill in variables that are still unset, so precedence follows load order: the
 * process environment, then the working directory's file, then the one beside the executable or in
 * its resources directory. init_env runs these steps and ends the process when no usable base
 * address results. The plain getters need that to have happened, while the `_safe` ones run
 * init_env themselves when nothing is set yet.
 */
#include "infrastructure/env/env.hpp"

#include "support/log.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace cvv::env {

namespace fs = std::filesystem;

namespace {

const log::Logger logger{"ENV"};

std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool key_char(char c, bool first) {
  // Digits and dots are accepted only after the first character: `A1.b` is a key, `1A` is not.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (!first && ((c >= '0' && c <= '9') || c == '.'));
}

// Parses the text of a .env file, applying each entry as it is read.
std::optional<std::string> apply_env_text(const std::string& text, Environment& env) {
  std::size_t pos = 0, line_no = 0;
  const std::size_t n = text.size();
  auto at_end_of_line = [&](std::size_t p) { return p >= n || text[p] == '\n'; };
  while (pos < n) {
    ++line_no;
    std::size_t line_start = pos;
    while (pos < n && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r')) ++pos;
    // The '\r' skipped above lets a blank line with a CRLF ending count as empty instead of as a
    // bad key.
    if (at_end_of_line(pos) || text[pos] == '#') {
      while (pos < n && text[pos] != '\n') ++pos;
      ++pos;
      continue;
    }
    if (text.compare(pos, 7, "export ") == 0) {
      pos += 7;
      while (pos < n && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    }
    std::size_t ks = pos;
    if (pos >= n || !key_char(text[pos], true)) return fmt::format("error parsing line {}", line_no);
    while (pos < n && key_char(text[pos], false)) ++pos;
    std::string key = text.substr(ks, pos - ks);
    while (pos < n && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    // The message quotes only what was read so far: for `FOO BAR` it shows 'FOO ', because parsing
    // stopped at the B where '=' was expected.
    if (pos >= n || text[pos] != '=')
      return fmt::format("error parsing line {}: '{}'", line_no, text.substr(line_start, pos - line_start));
    ++pos;
    while (pos < n && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::string value;
    if (pos < n && (text[pos] == '\'' || text[pos] == '"')) {
      const char q = text[pos++];
      bool closed = false;
      while (pos < n) {
        char c = text[pos++];
        if (c == q) {
          closed = true;
          break;
        }
        // Escapes exist only inside double quotes. An unknown one just loses its backslash, so
        // `\"` gives a quote and `\\` one backslash; in single quotes a backslash is ordinary
        // text.
        if (q == '"' && c == '\\' && pos < n) {
          char e = text[pos++];
          switch (e) {
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            default: value += e;
          }
          continue;
        }
        // A quoted value may run over several lines; counting its newlines keeps the line number
        // in later errors in step with the file.
        if (c == '\n') ++line_no;
        value += c;
      }
      if (!closed) return fmt::format("error parsing line {}: unterminated quote", line_no);
      while (pos < n && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r')) ++pos;
      // After the closing quote only blanks and a comment may follow, so `"a"b` is an error rather
      // than a joined value.
      if (pos < n && text[pos] == '#') {
        while (pos < n && text[pos] != '\n') ++pos;
      }
      if (!at_end_of_line(pos)) return fmt::format("error parsing line {}", line_no);
    } else {
      std::size_t vs = pos;
      while (pos < n && text[pos] != '\n') {
        // In an unquoted value '#' starts a comment only after a blank: `a #b` gives `a`, while
        // `a#b` is kept whole. A '#' that is the value's first character is kept too.
        if (text[pos] == '#' && pos > vs && (text[pos - 1] == ' ' || text[pos - 1] == '\t')) break;
        ++pos;
      }
      value = text.substr(vs, pos - vs);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
      while (pos < n && text[pos] != '\n') ++pos;
    }
    // Steps over the newline. On a last line without one, pos ends at n + 1, which the loop
    // condition still handles.
    ++pos;
    // For a key given twice in one file the first value stays, since the second finds it already
    // set.
    env.set_if_unset(key, value);
  }
  return std::nullopt;
}

// The mutex orders writers only. Readers check `set` and then read `config` without a lock, which
// holds because `config` is written once, before the flag, and never changed afterwards.
struct Cell {
  std::mutex m;
  std::atomic<bool> set{false};
  EnvConfig config;
};
Cell& cell() {
  // Never freed, so the getters still work while static objects are being destroyed at exit.
  static Cell* c = new Cell();
  return *c;
}

[[noreturn]] void stop(const std::string& message) {
  log::line(log::Stream::Err, message);
  std::exit(101);
}

// The link resolves to the real binary: when the program is started through a symlink, "beside the
// executable" means the target's folder. Without a result, load_env_files skips both places that
// depend on it.
std::optional<fs::path> executable_dir() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.parent_path();
}

}  // namespace

std::string debug_string(const EnvConfig& c) {
  return fmt::format("EnvConfig {{ api_base_url: {}, websocket_url: {} }}", debug_quoted(c.api_base_url),
                     c.websocket_url ? "Some(" + debug_quoted(*c.websocket_url) + ")" : std::string("None"));
}

std::optional<std::string> ProcessEnvironment::get(const std::string& name) const {
  // A variable set to nothing yields an empty string, not nullopt. It counts as set, so a file
  // cannot replace it.
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void ProcessEnvironment::set_if_unset(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 0);
}

std::optional<std::string> MapEnvironment::get(const std::string& name) const {
  auto it = vars.find(name);
  if (it == vars.end()) return std::nullopt;
  return it->second;
}

void MapEnvironment::set_if_unset(const std::string& name, const std::string& value) { vars.emplace(name, value); }

std::optional<std::string> load_env_file(const fs::path& file, Environment& env) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::string("not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::string("cannot open file");
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file sets the fail bit on `ss`, not on `in`, so it counts as loaded with no entries.
  if (in.bad()) return std::string("cannot read file");
  return apply_env_text(ss.str(), env);
}

void load_env_files(Environment& env, const fs::path& cwd, const std::optional<fs::path>& exe_dir) {
  // Decides only whether the closing message is written. A file that fails part-way does not count
  // as loaded, though its earlier entries remain in force.
  bool loaded = false;
  // 1. The working directory only: a file in a folder above belongs to someone else and could
  // point the program at another server. A failure is dropped silently.
  std::error_code ec;
  if (fs::path candidate = cwd / ".env"; fs::is_regular_file(candidate, ec))
    loaded = !load_env_file(candidate, env).has_value();
  // 2-3. Beside the executable, else in its resources directory.
  if (exe_dir) {
    fs::path beside = *exe_dir / ".env";
    bool beside_loaded = false;
    if (fs::exists(beside, ec) && !load_env_file(beside, env)) {
      logger.err("✅ Loaded .env from executable directory: {}", debug_quoted(beside.string()));
      beside_loaded = true;
    }
    // Also reached when the file beside the executable exists but fails to parse; entries it set
    // before the bad line then win over those in resources.
    if (!beside_loaded) {
      fs::path res = *exe_dir / "resources" / ".env";
      if (fs::exists(res, ec) && !load_env_file(res, env)) {
        logger.err("✅ Loaded .env from resources directory: {}", debug_quoted(res.string()));
        beside_loaded = true;
      }
    }
    loaded = loaded || beside_loaded;
  }
  if (!loaded) logger.err("⚠️  No .env file found - using environment variables or defaults");
}

std::string derive_websocket_url(std::string_view base) {
  std::string s(base);
  while (!s.empty() && s.back() == '/') s.pop_back();
  auto replace_all = [&s](std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
      s.replace(p, from.size(), to);
  };
  replace_all("http://", "ws://");
  replace_all("https://", "wss://");
  return s + "/ws";
}

std::optional<EnvConfig> read_config(const Environment& env, std::string* fatal) {
  auto base = env.get("VITE_API_BASE_URL");
  if (!base || !text::is_valid_utf8(*base)) {
    std::string why =
        !base ? "environment variable not found" : "environment variable was not valid unicode: " + debug_quoted(*base);
    if (fatal)
      *fatal =
          "[ENV] VITE_API_BASE_URL tidak ditemukan. Buat file .env dengan VITE_API_BASE_URL=https://api.contoh.co.id"
          " (atau set env var). Error: " +
          why;
    return std::nullopt;
  }
  EnvConfig c{*base, std::nullopt};
  auto ws = env.get("WEBSOCKET_URL");
  // An unset or non-UTF-8 WEBSOCKET_URL falls back to the derived address without a message, so a
  // configuration read here has a WebSocket address.
  c.websocket_url = (ws && text::is_valid_utf8(*ws)) ? *ws : derive_websocket_url(*base);
  return c;
}

bool init_env_with(EnvConfig config) {
  auto& c = cell();
  std::lock_guard l(c.m);
  if (c.set.load()) return false;
  c.config = std::move(config);
  // The release store comes after `config` is filled and pairs with the acquire load in
  // is_initialized: a thread that sees true also sees the complete strings.
  c.set.store(true, std::memory_order_release);
  return true;
}

void init_env() {
  ProcessEnvironment env;
  std::error_code ec;
  load_env_files(env, fs::current_path(ec), executable_dir());
  std::string fatal;
  auto config = read_config(env, &fatal);
  if (!config) stop(fatal);
  // The original is moved away in the next call, so the messages below need their own copy.
  const EnvConfig copy = *config;
  if (!init_env_with(std::move(*config))) stop("[ENV] Environment config already initialized: " + debug_string(copy));
  logger.err("✅ Environment config initialized");
  logger.err("  API Base URL: {}", copy.api_base_url);
  logger.err("  WebSocket URL: {}", copy.websocket_url.value_or(""));
}

bool is_initialized() { return cell().set.load(std::memory_order_acquire); }

std::string get_api_base_url() {
  if (!is_initialized()) stop("[ENV] Environment config not initialized - call init_env() first");
  return cell().config.api_base_url;
}

std::optional<std::string> get_websocket_url() {
  if (!is_initialized()) stop("[ENV] Environment config not initialized - call init_env() first");
  return cell().config.websocket_url;
}

std::string get_api_base_url_safe() {
  if (!is_initialized()) init_env();
  return get_api_base_url();
}

std::optional<std::string> get_websocket_url_safe() {
  if (!is_initialized()) init_env();
  return get_websocket_url();
}

}  // namespace cvv::env
