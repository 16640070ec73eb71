/*
 * Signs a user in without the server, against the one account kept in three settings rows, and
 * writes those rows after an online login. The offline path loads the account, compares the name,
 * checks the password against the bcrypt hash and parses the stored user; only then does it touch
 * the session rows. The literal "OFFLINE" stands in for the access token, and the start-up check
 * looks for that same word.
 */
#include "application/session/names.hpp"
#include "application/session/steps.hpp"
#include "infrastructure/token_manager/auth_answers.hpp"
#include "infrastructure/token_manager/bcrypt.hpp"
#include "support/log.hpp"

namespace cvv::session::detail {

namespace {

constexpr log::Logger kLogin{"Login"};
namespace tm = token_manager;

struct OfflineAccount {
  std::string name;
  std::string hash;
  std::string user_json;
};

// Each read depends on the one before, so a single absent or empty row means no account at all,
// which the caller reports as NotFound.
std::optional<OfflineAccount> stored_account(const Parts& p) {
  auto name = read_setting(p, "offline_username");
  auto hash = name ? read_setting(p, "offline_password_hash") : std::nullopt;
  auto user = hash ? read_setting(p, "offline_user_json") : std::nullopt;
  if (!user) return std::nullopt;
  return OfflineAccount{*name, *hash, *user};
}

Result<void> check_password(const OfflineAccount& account, const std::string& username, const std::string& password) {
  // Rows stored before names were lower-cased beyond ASCII still match.
  if (lower(trim(username)) != lower(account.name))
    // Not a wrong password: this device keeps the sign-in of its last account only.
    return fail(Error::given(
        ErrorKind::InvalidArgument,
        fmt::format(
            "Mode offline: hanya akun terakhir ({}) yang bisa login di perangkat ini. Akun lain butuh koneksi ke server.",
            account.name)));
  // An error means the comparison could not be carried out; a false value means it ran and the
  // password did not match. The two get different messages.
  auto ok = tm::bcrypt_verify(password, account.hash);
  if (!ok) return fail(ok.error().prefixed("Gagal verifikasi password offline: "));
  // The local check's own words, not the server's verdict: the page shows them as they are.
  if (!*ok) return fail(Error::given(ErrorKind::InvalidArgument, "Password salah"));
  return {};
}

Result<void> open_offline_session(const Parts& p, const std::string& uid, const std::string& uname) {
  auto& store = p.store;
  // The access token row comes last: if the id or the name cannot be stored, the login fails
  // before the offline marker is written.
  for (const auto& [k, v] : {std::pair<const char*, std::string>{"current_user_id", uid},
                             {"current_username", uname},
                             {"access_token", "OFFLINE"}}) {
    if (auto r = store.upsert(k, v, uid); !r) return fail(std::move(r.error()));
  }
  // A refresh token of an earlier session would be tried first on reconnection and, expired,
  // would end this session instead of the automatic re-login.
  if (auto r = store.remove({"refresh_token"}); !r) return fail(std::move(r.error()));
  return {};
}

}  // namespace

Result<json::Json> offline_login(const Parts& p, const std::string& username, const std::string& password) {
  auto account = stored_account(p);
  if (!account) return fail(Error::not_found("NO_OFFLINE_SESSION"));
  if (auto ok = check_password(*account, username, password); !ok) return fail(ok.error());
  auto user = json::parse(account->user_json);
  if (!user) return fail(Error::local_store("Data user offline korup: " + user.error()));
  // A stored user without a text id is recorded as "system", the same fallback writer the online
  // login uses.
  const std::string uid = json::text_member(user->value, "id").value_or("system");
  const std::string uname = json::text_member(user->value, "username").value_or(account->name);
  if (auto opened = open_offline_session(p, uid, uname); !opened) return fail(opened.error());
  // Reached only once the session rows are written. The name is trimmed but keeps its case, as in
  // the online request, and the password is passed as typed; logout clears both.
  p.tokens.set_offline_reauth_creds(trim(username), password);
  kLogin.err("✅ OFFLINE LOGIN sukses untuk {}", uname);
  return json::Json{{"accessToken", "OFFLINE"}, {"refreshToken", ""}, {"user", user->value}, {"offline", true}};
}

// Failures are logged and not returned, so an online login still succeeds when the offline copy
// cannot be saved.
void save_offline_credentials(const Parts& p, const std::string& username, const std::string& password,
                              const json::Json& user, const std::string& writer) {
  // Hashing comes first: when it fails, none of the three rows is touched.
  auto hash = tm::bcrypt_hash(password);
  if (!hash) {
    kLogin.err("⚠️ Gagal hash password offline: {}", hash.error());
    return;
  }
  auto& store = p.store;
  const std::pair<const char*, std::string> rows[] = {
      {"offline_username", lower(username)}, {"offline_password_hash", *hash}, {"offline_user_json", user.dump()}};
  for (const auto& [k, v] : rows)
    if (auto r = store.upsert(k, v, writer); !r) kLogin.err("⚠️ Gagal simpan {}: {}", k, r.error());
  kLogin.err("✅ Kredensial offline tersimpan (login offline siap)");
}

}  // namespace cvv::session::detail
