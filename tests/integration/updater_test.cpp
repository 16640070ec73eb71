// The updater against a release manifest served on loopback, with a key pair made by the test.
#include "shell/updater.hpp"
#include "helpers/raw_server.hpp"
#include "helpers/test_host.hpp"
#include "support/base64.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <boost/asio.hpp>

#include <atomic>
#include <map>
#include <thread>

namespace {

using namespace cvv::shell;
namespace asio = boost::asio;

// Makes an Ed25519 key pair and writes the public key and signatures in minisign's text format, so
// the tests can produce packages that verify and ones that do not.
struct KeyPair {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
  // Every pair carries the same eight-byte key id. A package checked with another pair's key
  // therefore fails on the signature itself and not on a differing id.
  std::string id = "\x01\x02\x03\x04\x05\x06\x07\x08";

  KeyPair() {
    EVP_PKEY* k = nullptr;
    auto* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &k);
    EVP_PKEY_CTX_free(ctx);
    // The generated key is handed to the smart pointer, which frees it with EVP_PKEY_free.
    key.reset(k);
  }
  std::string sign(std::string_view msg) const {
    unsigned char sig[64];
    size_t len = sizeof sig;
    auto* md = EVP_MD_CTX_new();
    // Ed25519 hashes internally, so OpenSSL requires a null digest here and a single
    // EVP_DigestSign call over the whole message.
    EVP_DigestSignInit(md, nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(md, sig, &len, reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
    EVP_MD_CTX_free(md);
    return std::string(reinterpret_cast<char*>(sig), len);
  }
  std::string pubkey_b64() const {
    unsigned char pk[32];
    size_t len = sizeof pk;
    EVP_PKEY_get_raw_public_key(key.get(), pk, &len);
    // Two bytes of algorithm, eight of key id and 32 of key make 42 bytes. They are encoded once
    // as a line, and the whole text is encoded again below.
    std::string line = cvv::base64::encode("Ed" + id + std::string(reinterpret_cast<char*>(pk), 32));
    return cvv::base64::encode("untrusted comment: minisign public key\n" + line + "\n");
  }
  // A minisign signature file (legacy "Ed" form), Base64 as the manifest carries it.
  std::string signature_b64(std::string_view data, std::string trusted = "timestamp:1\tfile:pkg") const {
    std::string sig = sign(data);
    // The second signature covers the first one plus the trusted comment, which ties the comment
    // to this package. Changing either breaks it.
    std::string global = sign(sig + trusted);
    return cvv::base64::encode("untrusted comment: signature\n" + cvv::base64::encode("Ed" + id + sig) +
                               "\ntrusted comment: " + trusted + "\n" + cvv::base64::encode(global) + "\n");
  }
};

// Serves fixed bodies by path on 127.0.0.1 until destroyed.
class Server {
 public:
  explicit Server(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  std::string url(const std::string& path) const { return raw_.url() + path; }
  // Declared before raw_ so that the map exists before the handler can read it and outlives the
  // server on destruction. It is public because a manifest contains the server's own address, so
  // the bodies can be added only once the server exists. Nothing locks it: fill it before the
  // first request.
  std::map<std::string, std::string> files_;

 private:
  cvv::test::RawServer raw_{[this](boost::asio::ip::tcp::socket& s, const std::string& head) {
    // Skips the four characters of "GET " and takes the text up to the next space: "GET
    // /latest.json HTTP/1.1" gives 12 characters, "/latest.json".
    std::string path = head.substr(4, head.find(' ', 4) - 4);
    auto it = files_.find(path);
    std::string res = it == files_.end()
                          ? std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                          : "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                                "\r\nConnection: close\r\n\r\n" + it->second;
    boost::system::error_code ec;
    boost::asio::write(s, boost::asio::buffer(res), ec);
  }};
};

// The package address stays the same whatever version is given, so a test can change the version
// or the signature alone.
std::string manifest(const Server& s, const std::string& version, const std::string& signature) {
  return cvv::json::Json{
      {"version", version},
      {"notes", "Perbaikan"},
      {"pub_date", "2026-12-01T00:00:00Z"},
      {"platforms", {{"linux-x86_64", {{"url", s.url("/cv-varlo_2.7.0.deb")}, {"signature", signature}}}}}}
      .dump();
}

TEST(Updater, StagesAPackageOnlyWhenItsSignatureVerifies) {
  KeyPair keys;
  const std::string package = "the new program";
  Server server({});
  server.files_["/cv-varlo_2.7.0.deb"] = package;
  // The trusted comment has to name the version, so this one does; otherwise the good package
  // would be refused as well.
  const std::string names_it = "timestamp:1\tfile:pkg\tversion:2.7.0";
  server.files_["/latest.json"] = manifest(server, "2.7.0", keys.signature_b64(package, names_it));
  // A genuine signature by the right key, but over other bytes, so the mismatch shows only once
  // the package is downloaded.
  server.files_["/tampered.json"] = manifest(server, "2.7.0", keys.signature_b64("another program", names_it));
  server.files_["/same.json"] = manifest(server, "2.6.0", keys.signature_b64(package, names_it));

  cvv::test::TempDir dir;
  cvv::test::TestHost host(dir.path());

  Updater same({server.url("/same.json"), keys.pubkey_b64()}, "2.6.0");
  auto none = same.check();
  ASSERT_TRUE(none) << none.error();
  // An offered version equal to the running one is not an error: the check succeeds with null.
  EXPECT_TRUE(none->is_null());

  Updater good({server.url("/latest.json"), keys.pubkey_b64()}, "2.6.0");
  auto found = good.check();
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ((*found)["version"], "2.7.0");
  EXPECT_EQ((*found)["currentVersion"], "2.6.0");
  EXPECT_EQ((*found)["body"], "Perbaikan");
  // The steps depend on each other: check finds the release, download fetches and verifies the
  // package, and install returns where it was staged.
  ASSERT_TRUE(good.download(host, "main"));
  auto staged = good.install(host);
  ASSERT_TRUE(staged) << staged.error();
  // The folder is named after the manifest's version and the file after the last part of the
  // package address.
  EXPECT_EQ(*staged, dir.path() / "updates" / "2.7.0" / "cv-varlo_2.7.0.deb");
  auto events = host.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().second["event"], "Started");
  EXPECT_EQ(events.back().second["event"], "Finished");

  cvv::test::TempDir dir2;
  cvv::test::TestHost host2(dir2.path());
  Updater tampered({server.url("/tampered.json"), keys.pubkey_b64()}, "2.6.0");
  // The check passes because the manifest itself is well formed; the signature is tested in the
  // download.
  ASSERT_TRUE(tampered.check());
  auto refused = tampered.download(host2, "main");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("signature"), std::string::npos);
  EXPECT_FALSE(tampered.install(host2));
  // A refused package leaves nothing on disk, not even the folder.
  EXPECT_FALSE(std::filesystem::exists(dir2.path() / "updates"));

  KeyPair other;
  Updater wrong_key({server.url("/latest.json"), other.pubkey_b64()}, "2.6.0");
  ASSERT_TRUE(wrong_key.check());
  EXPECT_FALSE(wrong_key.download(host2, "main"));
}

// The manifest is not signed: its version must be a plain version (it names a folder) and the
// package's signed comment must name it, or nothing is kept.
TEST(Updater, TheVersionIsStrictAndCoveredByTheSignature) {
  KeyPair keys;
  const std::string package = "the new program";
  Server server({});
  server.files_["/cv-varlo_2.7.0.deb"] = package;
  // The signed comment names the same odd version, so a missing mention cannot be the reason for
  // the refusal. Used as a folder name, this version would climb out of the updates folder.
  server.files_["/climbs.json"] =
      manifest(server, "9.0.0-a/../../../escaped", keys.signature_b64(package, "version:9.0.0-a/../../../escaped"));
  server.files_["/dots.json"] = manifest(server, "9.0.0-..", keys.signature_b64(package, "version:9.0.0-.."));
  // Here the version is well formed and the signature is genuine, but the comment names no
  // version; in the next manifest it names 2.7.0 while 9.0.0 is offered. That combination would
  // pass off an older signed package as a newer one.
  server.files_["/unsigned.json"] = manifest(server, "9.0.0", keys.signature_b64(package, "timestamp:1\tfile:pkg"));
  server.files_["/other.json"] = manifest(server, "9.0.0", keys.signature_b64(package, "version:2.7.0"));

  for (const char* path : {"/climbs.json", "/dots.json"}) {
    Updater u({server.url(path), keys.pubkey_b64()}, "2.6.0");
    auto r = u.check();
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error(), "the release manifest's version is not valid") << path;
  }
  for (const char* path : {"/unsigned.json", "/other.json"}) {
    cvv::test::TempDir dir;
    cvv::test::TestHost host(dir.path());
    Updater u({server.url(path), keys.pubkey_b64()}, "2.6.0");
    // The version passes the check, so the refusal has to come from the download, where the signed
    // comment is read.
    ASSERT_TRUE(u.check()) << path;
    auto refused = u.download(host, "main");
    ASSERT_FALSE(refused) << path;
    EXPECT_NE(refused.error().find("does not name the version"), std::string::npos) << refused.error();
    EXPECT_FALSE(u.install(host)) << path;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "updates")) << path;
  }
  // Three numbers are required, with an optional suffix after "-". Build metadata with "+", an
  // empty suffix, two dots in a row, slashes and characters outside ASCII are refused.
  const std::pair<const char*, bool> versions[] = {
      {"2.7.0", true},   {"10.0.1-rc.1", true}, {"2.7", false},       {"2.7.0.1", false}, {"2.7.0+b", false},
      {"2.7.0-", false}, {"2.7.0-a..b", false}, {"2.7.0-a/b", false}, {"..", false},      {"2.7.0-\u202e", false},
  };
  for (const auto& [v, ok] : versions) EXPECT_EQ(release_version_text(v), ok) << v;
}

// The built-in placeholder is no address: "Cek Update" sends nothing and says why in Indonesian.
TEST(Updater, DoesNothingUntilARealAddressIsConfigured) {
  // An empty address and hosts under the reserved .invalid domain count as not configured, with or
  // without a port.
  for (const char* endpoint : {"", "https://updates.cv-varlo.invalid/latest.json", "https://x.invalid:8443/m.json"}) {
    Updater u({endpoint, "a-key"}, "2.6.0");
    auto r = u.check();
    ASSERT_FALSE(r) << endpoint;
    EXPECT_EQ(r.error(), kNotConfigured) << endpoint;
  }
  // A real address but no key to check packages with: nothing is fetched either.
  Server server(std::map<std::string, std::string>{{"/latest.json", "{}"}});
  // The server would answer with "{}", which is no manifest. Getting kNotConfigured instead shows
  // that the missing key is noticed first.
  Updater keyless({server.url("/latest.json"), ""}, "2.6.0");
  auto r = keyless.check();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kNotConfigured);
  // A server that cannot be reached is told as such, in the user's words.
  Updater gone({"http://127.0.0.1:1/latest.json", "a-key"}, "2.6.0");
  auto down = gone.check();
  ASSERT_FALSE(down);
  EXPECT_EQ(down.error(), "Gagal mengecek update. Periksa koneksi internet.");
}

TEST(Updater, RefusesPlainHttpToOtherHosts) {
  // The key is empty here too, yet the error is about https, so the address rule is applied before
  // the key is looked at. The other tests use plain http because loopback is exempt.
  Updater u({"http://updates.contoh.co.id/latest.json", ""}, "2.6.0");
  auto r = u.check();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("only https"), std::string::npos);
}

TEST(Minisign, TrustedCommentIsCovered) {
  KeyPair keys;
  std::string sig = *cvv::base64::decode(keys.signature_b64("data"));
  auto pos = sig.find("timestamp:1");
  // Replaces the 11 characters of "timestamp:1" and leaves both signatures as they were. The one
  // over the data still matches, so the refusal must come from the one covering the comment.
  sig.replace(pos, 11, "timestamp:2");
  EXPECT_FALSE(verify_minisign("data", cvv::base64::encode(sig), keys.pubkey_b64()));
  // The untouched file verifies with the same data and key, so the refusal above is due to the
  // edited comment alone.
  EXPECT_TRUE(verify_minisign("data", keys.signature_b64("data"), keys.pubkey_b64()));
}

}  // namespace
