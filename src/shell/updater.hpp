// The updater: reads the release manifest from the configured endpoint, compares its version
// with the running one, downloads the package and verifies its minisign (Ed25519) signature
// against the configured public key before anything is written to disk.
#pragma once

#include "shell/config.hpp"
#include "shell/host.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::shell {

struct SemVer {
  std::array<unsigned long, 3> core{};
  std::string pre;  // pre-release part, empty for a release
};
std::optional<SemVer> parse_semver(std::string_view text);  // a leading "v" is accepted
int compare_semver(const SemVer& a, const SemVer& b);       // <0, 0, >0

// Checks a minisign signature (Base64 of the .minisig file) of data against a public key
// (Base64 of the minisign public-key file). Both the signature and the trusted comment's
// global signature must verify.
// Answers the trusted comment.
std::expected<std::string, std::string> verify_minisign(std::string_view data, std::string_view signature_b64,
                                                        std::string_view pubkey_b64);

// Whether a release's version text is "N.N.N" with an optional "-pre" of letters, digits, dots
// and dashes: it names the folder the package is kept in.
bool release_version_text(std::string_view text);
// Whether a signature's trusted comment has the field "version:<version>".
bool trusted_comment_names(std::string_view trusted, std::string_view version);
// Whether the updater has a real manifest address (not empty, not the built-in placeholder).
bool updater_configured(const UpdaterConfig& config);
// What "check" answers while there is none, or no key to check packages with.
inline constexpr std::string_view kNotConfigured =
    "Alamat update belum diatur pada aplikasi ini, jadi update belum dapat dicek.";

// Whether http_get would fetch the address at all.
std::expected<void, std::string> http_get_allowed(const std::string& url);
// GET over HTTPS; plain HTTP only to a loopback host. on_chunk sees each received piece.
std::expected<std::string, std::string> http_get(
    const std::string& url, const std::function<void(std::size_t total, std::size_t chunk)>& on_chunk = {});

class Updater {
 public:
  Updater(UpdaterConfig config, std::string current_version, std::string platform = "linux-x86_64");

  // null when the running version is the newest, else {version, currentVersion, date, body}.
  std::expected<json::Json, std::string> check();
  // Downloads and verifies the package of the last check; emits "updater:progress" to label.
  std::expected<void, std::string> download(ShellHost& host, std::string_view label);
  // Keeps the verified package under the data directory's "updates/<version>" folder and answers
  // its path; it does not apply it (the README says how a kept package is installed).
  std::expected<std::filesystem::path, std::string> install(ShellHost& host);

 private:
  UpdaterConfig config_;
  std::string current_;
  std::string platform_;
  std::mutex m_;
  struct Release {
    std::string version, url, signature;
  };
  std::optional<Release> found_;
  std::optional<std::string> verified_;  // the package bytes, once the signature verified
};

}  // namespace cvv::shell
