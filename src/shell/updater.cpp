/*
 * Finds a newer release through a manifest, authenticates its package and stores it on disk. The
 * calls go in the order check, download, install: check records the offered release in found_,
 * download fetches its package and keeps the bytes in verified_ once signature and signed version
 * both hold, and install writes those bytes out. Both fields are shared under m_, which is
 * released during network transfers and held while install writes. Expected failures travel back
 * as text in std::expected, so a caller must test the result before going on to the next step.
 */
#include "shell/updater.hpp"

#include "support/base64.hpp"
#include "support/log.hpp"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>

namespace cvv::shell {

namespace {
const log::Logger kLog{"UPDATER"};
}

// Takes the text apart from the outside in: "v1.2.3-rc.1+abc" loses the "v", then "+abc", gives
// "rc.1" to pre and leaves "1.2.3" for the loop. Anything that does not fit answers nullopt.
std::optional<SemVer> parse_semver(std::string_view t) {
  if (t.starts_with('v')) t.remove_prefix(1);
  // Build metadata goes before the dash is looked for; otherwise the dash in "1.2.3+a-b" would be
  // read as the start of a pre-release.
  if (auto plus = t.find('+'); plus != std::string_view::npos) t = t.substr(0, plus);
  SemVer v;
  if (auto dash = t.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(t.substr(dash + 1));
    if (v.pre.empty()) return std::nullopt;
    t = t.substr(0, dash);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    auto dot = t.find('.');
    std::string_view part = (i < 2) ? t.substr(0, dot) : t;
    if (part.empty() || (i < 2 && dot == std::string_view::npos)) return std::nullopt;
    // For an unsigned target from_chars takes no sign and skips no spaces, and it reports a number
    // too large for the type through ec. Comparing p with the end refuses trailing characters such
    // as the "x" in "2x".
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v.core[i]);
    if (ec != std::errc() || p != part.data() + part.size()) return std::nullopt;
    if (i < 2) t = t.substr(dot + 1);
  }
  return v;
}

// The numbers are compared as integers from left to right, so 1.10.0 is newer than 1.9.0; the
// pre-release parts matter only when all three are equal.
int compare_semver(const SemVer& a, const SemVer& b) {
  for (std::size_t i = 0; i < 3; ++i)
    if (a.core[i] != b.core[i]) return a.core[i] < b.core[i] ? -1 : 1;
  if (a.pre == b.pre) return 0;
  if (a.pre.empty()) return 1;  // a release is newer than its pre-releases
  if (b.pre.empty()) return -1;
  return a.pre < b.pre ? -1 : 1;
}

// ---- minisign ------------------------------------------------------------------------------

namespace {

// The second line of a minisign file (the first is the untrusted comment).
std::optional<std::string> line_at(std::string_view text, std::size_t index) {
  std::size_t start = 0;
  // Steps over index line breaks, so index 0 is the first line. Text with fewer breaks than that
  // answers nullopt, while text that ends in a break still has one last, empty line.
  for (std::size_t i = 0; i < index; ++i) {
    auto nl = text.find('\n', start);
    if (nl == std::string_view::npos) return std::nullopt;
    start = nl + 1;
  }
  auto end = text.find('\n', start);
  std::string line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  // Files with CRLF line ends would otherwise leave a carriage return at the end of the Base64
  // text or of the trusted comment, whose bytes are signed.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Reads exactly 32 bytes at pk and 64 at sig without being told their lengths, so the caller must
// have checked the sizes first, as verify_minisign does.
bool ed25519_verify(const unsigned char* pk, std::string_view msg, const unsigned char* sig) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pk, 32), &EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest argument is null because Ed25519 does its own hashing; OpenSSL accepts no separate
  // digest for this key type.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // OpenSSL answers 1 for a match, 0 for a mismatch and may answer a negative value for an error,
  // so only the comparison with 1 counts as verified.
  return EVP_DigestVerify(ctx.get(), sig, 64, reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) == 1;
}

std::optional<std::string> blake2b512(std::string_view data) {
  unsigned char out[64];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, EVP_blake2b512(), nullptr) != 1 || len != 64) return std::nullopt;
  // The digest is raw bytes and may contain zeros, so the string is built with an explicit length.
  return std::string(reinterpret_cast<char*>(out), 64);
}

}  // namespace

// Works in a fixed order: decode and measure the key and the signature, match their key ids,
// verify the data, then verify the trusted comment. The size checks come first because the later
// offsets and the raw pointers handed to ed25519_verify rely on them.
std::expected<std::string, std::string> verify_minisign(std::string_view data, std::string_view signature_b64,
                                                        std::string_view pubkey_b64) {
  auto fail = [](std::string_view why) {
    return std::unexpected(fmt::format("signature verification failed: {}", why));
  };
  auto key_file = base64::decode(pubkey_b64);
  if (!key_file) return fail("the public key is not Base64");
  auto key_line = line_at(*key_file, 1);
  auto key = key_line ? base64::decode(*key_line) : std::nullopt;
  // The 42 bytes are a 2-byte algorithm tag, an 8-byte key id and the 32-byte public key, which is
  // why the key is read from offset 10 below.
  if (!key || key->size() != 42 || key->substr(0, 2) != "Ed") return fail("the public key is not a minisign key");

  auto sig_file = base64::decode(signature_b64);
  if (!sig_file) return fail("the signature is not Base64");
  auto sig_line = line_at(*sig_file, 1);
  auto trusted = line_at(*sig_file, 2);
  auto global_line = line_at(*sig_file, 3);
  auto sig = sig_line ? base64::decode(*sig_line) : std::nullopt;
  auto global = global_line ? base64::decode(*global_line) : std::nullopt;
  // The 74 bytes are a 2-byte tag, an 8-byte key id and the 64-byte signature. The global
  // signature is the bare 64 bytes, with no tag or id before it.
  if (!sig || sig->size() != 74 || !trusted || !trusted->starts_with("trusted comment: ") || !global ||
      global->size() != 64)
    return fail("malformed signature");
  // Comparing the ids proves nothing about the data; it gives a clearer error than a plain
  // mismatch when another key was used.
  if (sig->substr(2, 8) != key->substr(2, 8)) return fail("the package was signed with another key");

  const auto* pk = reinterpret_cast<const unsigned char*>(key->data() + 10);
  std::string alg = sig->substr(0, 2);
  std::string message;
  // The tag says what was signed: "ED" means the 64-byte BLAKE2b digest of the data, "Ed" the data
  // itself. Verifying against the wrong one of the two would fail for a valid package.
  if (alg == "ED") {
    auto h = blake2b512(data);
    if (!h) return fail("hash unavailable");
    message = *h;
  } else if (alg == "Ed") {
    message = std::string(data);
  } else {
    return fail("unknown algorithm");
  }
  const auto* sig_bytes = reinterpret_cast<const unsigned char*>(sig->data() + 10);
  if (!ed25519_verify(pk, message, sig_bytes)) return fail("the package does not match its signature");
  // The second signature covers the first signature's 64 bytes followed by the comment text, which
  // binds the comment to this package. The 17 skipped characters are the length of "trusted
  // comment: ".
  std::string global_msg = sig->substr(10, 64) + trusted->substr(17);
  if (!ed25519_verify(pk, global_msg, reinterpret_cast<const unsigned char*>(global->data())))
    return fail("the trusted comment does not match its signature");
  return trusted->substr(17);
}

// ---- HTTP ----------------------------------------------------------------------------------

namespace {
bool loopback_http(std::string_view url) {
  for (std::string_view prefix :
       {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/", "http://[::1]"})
    if (url.starts_with(prefix)) return true;
  return false;
}

// Handed to curl as the user pointer of on_write. It borrows on_chunk, which stays valid because
// http_get runs the whole transfer before it returns.
struct Sink {
  std::string body;
  const std::function<void(std::size_t, std::size_t)>* on_chunk;
  curl_off_t total = -1;
};

size_t on_write(char* ptr, size_t size, size_t n, void* user) {
  auto* s = static_cast<Sink*>(user);
  s->body.append(ptr, size * n);
  // The second test is for an empty std::function, which is what http_get's default argument
  // gives; calling one would throw.
  if (s->on_chunk && *s->on_chunk) (*s->on_chunk)(s->total < 0 ? 0 : std::size_t(s->total), size * n);
  // Curl takes any count other than the one it passed as a write error and aborts the transfer.
  return size * n;
}
}  // namespace

std::expected<void, std::string> http_get_allowed(const std::string& url) {
  if (!url.starts_with("https://") && !loopback_http(url))
    return std::unexpected(fmt::format("refusing to fetch {}: only https addresses are allowed", url));
  return {};
}

std::expected<std::string, std::string> http_get(const std::string& url,
                                                 const std::function<void(std::size_t, std::size_t)>& on_chunk) {
  if (auto allowed = http_get_allowed(url); !allowed) return std::unexpected(allowed.error());
  // A static local is initialised once even when several threads arrive together, so curl's global
  // setup runs a single time.
  static const bool init = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)init;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(std::string("failed to start the HTTP client"));
  Sink sink{{}, &on_chunk};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // Only the address given was checked by http_get_allowed, so redirects are not followed; a 302
  // ends as an error at the status test below.
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
  // This limit covers the whole transfer, body included, so a large package on a slow line can end
  // in "timeout" even while data is still arriving.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 300L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
  // Keeps curl from using signals for its timeouts, which do not mix well with several threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &on_write);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  CURLcode rc = curl_easy_perform(curl.get());
  if (rc == CURLE_OPERATION_TIMEDOUT) return std::unexpected(std::string("timeout"));
  if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST)
    return std::unexpected(fmt::format("failed to connect to {}", url));
  if (rc != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(rc)));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // Curl counts an error page as a successful transfer, so the status has to be tested before the
  // body is handed on.
  if (status != 200) return std::unexpected(fmt::format("{} answered with status {}", url, status));
  return std::move(sink.body);
}

// ---- the plugin's state ----------------------------------------------------------------------

bool release_version_text(std::string_view t) {
  // Three numbers, then at most a pre-release of letters, digits, dots and dashes: a folder name
  // that cannot leave the updates folder.
  if (t.empty() || t.size() > 64) return false;
  // The numbers end at the first dash; later dashes belong to the pre-release. No "v" or "+" gets
  // through, so this is stricter than parse_semver.
  std::string_view core = t.substr(0, t.find('-'));
  std::size_t dots = 0;
  bool digit_before = false;
  for (char c : core) {
    if (c == '.') {
      // A dot must follow a digit, which refuses ".1.2" and "1..2"; the test after the loop
      // catches "1.2.", where the last number is absent.
      if (!digit_before) return false;
      ++dots;
      digit_before = false;
    } else if (c >= '0' && c <= '9') {
      digit_before = true;
    } else {
      return false;
    }
  }
  if (dots != 2 || !digit_before) return false;
  if (core.size() == t.size()) return true;
  // For "1.2.3-" the core has 5 characters of 6, so pre is empty and the text is refused.
  std::string_view pre = t.substr(core.size() + 1);
  if (pre.empty() || pre.front() == '.' || pre.back() == '.' || pre.find("..") != std::string_view::npos) return false;
  return std::all_of(pre.begin(), pre.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
  });
}

bool trusted_comment_names(std::string_view trusted, std::string_view version) {
  // Tab-separated fields; one of them is "version:<the manifest's version>".
  const std::string want = "version:" + std::string(version);
  // Compares whole fields rather than searching the text: "version:1.2.30" does not pass for
  // version 1.2.3. The last field has no tab after it and is still compared before the loop gives
  // up.
  while (true) {
    auto tab = trusted.find('\t');
    if (trusted.substr(0, tab) == want) return true;
    if (tab == std::string_view::npos) return false;
    trusted.remove_prefix(tab + 1);
  }
}

bool updater_configured(const UpdaterConfig& c) {
  // The built-in placeholder lives under the reserved ".invalid" domain: no real address.
  if (c.endpoint.empty()) return false;
  const auto scheme = c.endpoint.find("://");
  std::string_view host = std::string_view(c.endpoint).substr(scheme == std::string::npos ? 0 : scheme + 3);
  host = host.substr(0, host.find_first_of(":/?#"));
  return !host.empty() && !host.ends_with(".invalid");
}

Updater::Updater(UpdaterConfig config, std::string current_version, std::string platform)
    : config_(std::move(config)), current_(std::move(current_version)), platform_(std::move(platform)) {}

std::expected<json::Json, std::string> Updater::check() {
  if (!updater_configured(config_)) {
    kLog.err("⚠️ no update address configured: nothing checked");
    return std::unexpected(std::string(kNotConfigured));
  }
  // http_get makes the same test, but asking here returns the precise refusal instead of the
  // general connection message that covers a failed fetch.
  if (auto refused = http_get_allowed(config_.endpoint); !refused) return std::unexpected(refused.error());
  if (config_.pubkey.empty()) {
    // No key to check packages against: nothing is fetched.
    kLog.err("⚠️ no update key configured: nothing checked");
    return std::unexpected(std::string(kNotConfigured));
  }
  auto body = http_get(config_.endpoint);
  if (!body) {
    kLog.err("⚠️ update check failed: {}", body.error());
    return std::unexpected(std::string("Gagal mengecek update. Periksa koneksi internet."));
  }
  json::Json m = json::parse_or_discarded(*body);
  if (!m.is_object() || !m.contains("version") || !m["version"].is_string())
    return std::unexpected(std::string("the release manifest is not valid"));
  // This text becomes a folder name in install, so it must pass the strict form before parsing.
  // parse_semver is still needed after it: a 30-digit number passes here but overflows there.
  if (!release_version_text(m["version"].get_ref<const std::string&>()))
    return std::unexpected(std::string("the release manifest's version is not valid"));
  auto latest = parse_semver(m["version"].get<std::string>());
  auto current = parse_semver(current_);
  if (!latest || !current) return std::unexpected(std::string("the release manifest's version is not valid"));
  // Taken only after the fetch, so a slow server does not block the other methods.
  std::lock_guard l(m_);
  if (compare_semver(*latest, *current) <= 0) {
    // Forgetting the earlier find makes a later download answer that there is no update.
    found_.reset();
    return json::Json(nullptr);
  }
  const json::Json* platform = nullptr;
  if (m.contains("platforms") && m["platforms"].is_object() && m["platforms"].contains(platform_))
    platform = &m["platforms"][platform_];
  if (!platform || !platform->is_object() || !platform->contains("url") || !(*platform)["url"].is_string() ||
      !platform->contains("signature") || !(*platform)["signature"].is_string())
    return std::unexpected(fmt::format("the release has no package for {}", platform_));
  found_ = Release{m["version"].get<std::string>(), (*platform)["url"].get<std::string>(),
                   (*platform)["signature"].get<std::string>()};
  // Bytes verified for an earlier find must not be installed under the new release's version and
  // name.
  verified_.reset();
  json::Json out{{"version", found_->version}, {"currentVersion", current_}};
  if (m.contains("pub_date") && m["pub_date"].is_string()) out["date"] = m["pub_date"];
  if (m.contains("notes") && m["notes"].is_string()) out["body"] = m["notes"];
  kLog.err("update {} available (running {})", found_->version, current_);
  return out;
}

std::expected<void, std::string> Updater::download(ShellHost& host, std::string_view label) {
  std::optional<Release> release;
  {
    std::lock_guard l(m_);
    // Works on a copy so that the lock is free during a transfer that may last minutes.
    release = found_;
  }
  if (!release) return std::unexpected(std::string("no update available: check first"));
  bool started = false;
  // "Started" goes out with the first piece, so an empty body reports neither it nor "Progress".
  // The lambda may capture locals by reference because http_get calls it only before returning.
  auto bytes = http_get(release->url, [&](std::size_t total, std::size_t chunk) {
    if (!started) {
      started = true;
      json::Json data = json::Json::object();
      if (total) data["contentLength"] = total;
      host.emit_to(label, "updater:progress", {{"event", "Started"}, {"data", data}});
    }
    host.emit_to(label, "updater:progress", {{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
  });
  if (!bytes) return std::unexpected(bytes.error());
  auto trusted = verify_minisign(*bytes, release->signature, config_.pubkey);
  if (!trusted) {
    kLog.err("❌ package of {} refused: {}", release->version, trusted.error());
    return std::unexpected(trusted.error());
  }
  // The manifest itself is not signed: its version counts only when the signed comment names it.
  if (!trusted_comment_names(*trusted, release->version)) {
    kLog.err("❌ package of {} refused: its signature does not name that version", release->version);
    return std::unexpected(std::string("signature verification failed: the signature does not name the version"));
  }
  // Sent after both checks have passed; a refused package shows as the returned error with no
  // "Finished" event.
  host.emit_to(label, "updater:progress", {{"event", "Finished"}});
  std::lock_guard l(m_);
  verified_ = std::move(*bytes);
  return {};
}

std::expected<std::filesystem::path, std::string> Updater::install(ShellHost& host) {
  std::lock_guard l(m_);
  // Both are needed: found_ gives the version and file name, verified_ the bytes. Neither is
  // cleared here, so a second call writes the package again.
  if (!found_ || !verified_) return std::unexpected(std::string("no verified update to install"));
  auto dir = host.app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  // Only the last path segment, restricted to a plain file name.
  std::string name = found_->url.substr(found_->url.find_last_of('/') + 1);
  // A last segment "app 1.deb?x=1" loses its query here, and the loop below turns the space into
  // "_", giving "app_1.deb".
  name = name.substr(0, name.find_first_of("?#"));
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  // Dots are permitted characters, so "." and ".." come through the loop unchanged and would name
  // a folder instead of a file.
  if (name.empty() || name == "." || name == "..") name = "package";
  // Checked when it was read; checked again here, as it becomes a folder name.
  if (!release_version_text(found_->version)) return std::unexpected(std::string("the release's version is not valid"));
  std::error_code ec;
  auto target_dir = *dir / "updates" / found_->version;
  // A folder that already exists is no error, so installing the same version again works.
  std::filesystem::create_directories(target_dir, ec);
  if (ec) return std::unexpected(ec.message());
  auto target = target_dir / name;
  auto part = target_dir / (name + ".part");
  {
    // The bytes go to a ".part" file first, so an interrupted write leaves nothing under the final
    // name. The block closes the stream before the rename.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(verified_->data(), std::streamsize(verified_->size()));
    if (!out) return std::unexpected(fmt::format("failed to write {}", part.string()));
  }
  // Both names are in one folder, so this is a rename within a file system, and it replaces a file
  // left by an earlier install.
  std::filesystem::rename(part, target, ec);
  if (ec) return std::unexpected(ec.message());
  kLog.err("✅ update {} staged", found_->version);
  return target;
}

}  // namespace cvv::shell
