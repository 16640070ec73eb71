// The e-mail configuration of this installation and its test message. The secrets (mail
// passwords, the OAuth client secret) are sealed at rest and never go back to a page: a read
// answers each as empty text with a flag saying whether one is stored, and a save that leaves
// one empty keeps the stored one only while server, port, user and TLS stay as they were.
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "application/settings/local_rows.hpp"
#include "application/settings/settings.hpp"
#include "infrastructure/mail/smtp.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

#include <array>

namespace cvv::application::settings {

namespace {

constexpr std::string_view kEmailKey = "email_configuration";
constexpr log::Logger kLog{"EMAIL"};

// One secret field: the section it sits in, its name there and the flag that tells a page whether
// it is set. Both without_secrets and sealed walk kSecrets, so a new entry is hidden on read and
// sealed on save without further code.
struct Secret {
  const char* section;
  const char* field;
  const char* flag;
  // Where the secret goes: a kept secret is only sent where it was typed for.
  std::array<const char*, 4> bound_to;
};
// Unused places in bound_to are null and must come last, because same_destination stops at the
// first null.
constexpr std::array<Secret, 3> kSecrets{{
    {"smtp", "password", "passwordSet", {"server", "port", "username", "useTls"}},
    {"imap", "password", "passwordSet", {"server", "port", "username", "useTls"}},
    {"gmailApi", "clientSecret", "clientSecretSet", {"clientId", nullptr, nullptr, nullptr}},
}};
// Written by a successful test only; any save clears them.
constexpr std::array<const char*, 3> kTestMarks{"isConfigured", "lastTestEmailAt", "lastTestEmailTo"};

// The gate that each public function here passes first; even reading the configuration needs this
// right.
std::optional<Error> refused(Services& services) {
  return online::missing_right(services, services.server(), permissions::kUserManage);
}

// Has three outcomes: an error when the store fails or the text does not parse, nothing when there
// is no row or no text value, else the parsed JSON. Reading and testing pass the error on, while
// saving treats it as nothing stored.
Result<std::optional<json::Json>> stored_configuration(Services& services) {
  auto row = read_local_row(services, kEmailKey);
  if (!row) return fail(row.error().prefixed("Failed to query email configuration: "));
  if (!*row || !(*row)->value) return std::optional<json::Json>{};
  auto parsed = json::parse(*(*row)->value);
  if (!parsed) return fail(Error::invalid_argument("Failed to parse email configuration: " + parsed.error()));
  return std::optional<json::Json>{std::move(parsed->value)};
}

// Points into the given object, so it is valid only while that object lives unchanged. A value
// that is not an object gives null, which lets callers pass any JSON.
const json::Json* member(const json::Json& o, const char* k) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(k);
  return it == o.end() ? nullptr : &*it;
}

// Missing, null and non-text values all come back as empty text, so the caller cannot tell them
// apart.
std::string text_at(const json::Json& o, const char* k) {
  const json::Json* v = member(o, k);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// These texts end up in mail headers or the mail dialogue, where a line break would end the line
// early. Missing and null values pass.
std::optional<Error> header_fault(const json::Json& o, const char* k, const char* label) {
  const json::Json* v = member(o, k);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) return Error::invalid_argument(fmt::format("{} harus berupa teks", label));
  if (!mail::header_safe(v->get_ref<const std::string&>()))
    return Error::invalid_argument(fmt::format("{} tidak boleh berisi baris baru", label));
  return std::nullopt;
}

std::optional<Error> port_fault(const json::Json& section, const char* label) {
  const json::Json* p = member(section, "port");
  if (!p || p->is_null()) return std::nullopt;
  const bool whole = p->is_number_integer() || p->is_number_unsigned();
  // The type is tested first because reading a number out of text would throw. Reading 64 bits
  // keeps 65537 from wrapping round to 1 and passing.
  if (!whole || p->get<std::int64_t>() < 1 || p->get<std::int64_t>() > 65535)
    return Error::invalid_argument(fmt::format("Port {} harus antara 1 dan 65535", label));
  return std::nullopt;
}

// Returns the first fault found. Sections and fields that are absent pass, so a partly filled
// configuration can be saved.
std::optional<Error> configuration_fault(const json::Json& data) {
  if (!data.is_object()) return Error::invalid_argument("Data must be an object");
  const std::string provider = text_at(data, "provider");
  if (provider != "manual" && provider != "gmail_api" && provider != "smtp_imap")
    return Error::invalid_argument("Provider email tidak valid");
  if (auto e = header_fault(data, "senderEmail", "Email pengirim")) return e;
  if (auto e = header_fault(data, "senderName", "Nama pengirim")) return e;
  if (const json::Json* t = member(data, "templates")) {
    if (auto e = header_fault(*t, "invoiceSubject", "Subject template")) return e;
    if (auto e = header_fault(*t, "replySubject", "Subject template reply")) return e;
  }
  for (const char* s : {"smtp", "imap"}) {
    const json::Json* section = member(data, s);
    if (!section) continue;
    const char* label = s[0] == 's' ? "SMTP" : "IMAP";
    if (auto e = port_fault(*section, label)) return e;
    if (auto e = header_fault(*section, "server", label)) return e;
    if (auto e = header_fault(*section, "username", "Username")) return e;
  }
  return std::nullopt;
}

// The configuration as a page may see it: each secret as empty text with its flag.
json::Json without_secrets(json::Json config) {
  for (const auto& s : kSecrets) {
    if (!config.is_object()) break;
    auto it = config.find(s.section);
    if (it == config.end() || !it->is_object()) continue;
    // Taken before the field is blanked below, or the flag would always be false.
    const bool set = !text_at(*it, s.field).empty();
    (*it)[s.field] = "";
    (*it)[s.flag] = set;
  }
  return config;
}

// Whether a section still names the destination the stored secret was typed for (an absent
// field and null are the same).
bool same_destination(const Secret& s, const json::Json& before, const json::Json& now) {
  for (const char* f : s.bound_to) {
    if (!f) break;
    const json::Json* a = member(before, f);
    const json::Json* b = member(now, f);
    const bool a_none = !a || a->is_null(), b_none = !b || b->is_null();
    // A value on one side and none on the other counts as a change, as does a different type: port
    // 587 is not the text "587".
    if (a_none != b_none || (!a_none && *a != *b)) return false;
  }
  return true;
}

// Seals every secret the page typed, and keeps the stored one where it left the field empty
// and the section still sends it to the same place.
Result<json::Json> sealed(Services& services, json::Json data, const std::optional<json::Json>& before) {
  // Erasing by name needs an object, which configuration_fault has made sure of before this runs.
  for (const char* k : kTestMarks) data.erase(k);
  for (const auto& s : kSecrets) {
    auto it = data.find(s.section);
    // A section missing from the new data is not filled in from the stored one, so its secret goes
    // when the row is replaced.
    if (it == data.end() || !it->is_object()) continue;
    // The flag is worked out afresh on each read, so it is not stored.
    it->erase(s.flag);
    const std::string typed = text_at(*it, s.field);
    if (!typed.empty()) {
      auto seal = services.tokens->seal_secret(typed);
      if (!seal) return fail(std::move(seal.error()));
      (*it)[s.field] = *seal;
      continue;
    }
    const json::Json* old = before ? member(*before, s.section) : nullptr;
    // This text is sealed already and is put back as it is; sealing it again would leave a
    // password that opens to sealed text.
    const std::string kept = old ? text_at(*old, s.field) : std::string();
    // A kept text that is not empty implies that old is set, so it can be dereferenced. With port
    // 587 stored, a save with port 465 and an empty password is refused; with no secret stored,
    // the destination may change freely.
    if (!kept.empty() && !same_destination(s, *old, *it))
      return fail(Error::invalid_argument("Password wajib diisi ulang saat server diubah"));
    (*it)[s.field] = kept;
  }
  return data;
}

}  // namespace

Result<json::Json> get_email_configuration(Services& services) {
  if (auto no = refused(services)) return fail(std::move(*no));
  auto stored = stored_configuration(services);
  if (!stored) return fail(std::move(stored.error()));
  // Nothing saved yet reads as manual mode, the same default test_email uses.
  if (!*stored) return json::Json{{"provider", "manual"}, {"isConfigured", false}};
  return without_secrets(std::move(**stored));
}

Result<Done> update_email_configuration(Services& services, const json::Json& data) {
  if (auto no = refused(services)) return fail(std::move(*no));
  // Must run before sealed, which relies on data being an object.
  if (auto bad = configuration_fault(data)) return fail(std::move(*bad));
  // Checked here because sealed uses tokens without asking.
  if (!services.tokens) return fail(Error::internal("service not set up: tokens"));
  auto user = session_user(services);
  if (!user) return fail(std::move(user.error()));
  // A stored value that no longer parses is replaced; its secrets cannot be kept.
  auto before = stored_configuration(services);
  auto config = sealed(services, data, before ? *before : std::optional<json::Json>{});
  if (!config) return fail(std::move(config.error()));
  // The limit applies to the sealed form, whose length can differ from what the page sent.
  auto text = bounded_text(*config);
  if (!text) return fail(std::move(text.error()));
  auto written = write_local_row(services, kEmailKey, *text, *user);
  if (!written) return fail(std::move(written.error()));
  // Logs the provider only, so that no secret or address reaches the log.
  kLog.err("✅ Email configuration saved: provider={}", text_at(data, "provider"));
  return Done{"Email configuration updated successfully"};
}

// Sends one message with the stored configuration; the page supplies only recipient, subject and
// body. Settings typed but not yet saved are therefore not tested. The stored row is marked once
// the message has been sent.
Result<Done> test_email(Services& services, const json::Json& data) {
  if (auto no = refused(services)) return fail(std::move(*no));
  const std::string to = text_at(data, "toEmail");
  if (to.empty()) return fail(Error::invalid_argument("toEmail wajib diisi"));
  if (!mail::plain_address(to)) return fail(Error::invalid_argument("Alamat email tujuan tidak valid"));
  if (!mail::header_safe(text_at(data, "subject")))
    return fail(Error::invalid_argument("Subject tidak boleh berisi baris baru"));
  auto stored = stored_configuration(services);
  if (!stored) return fail(std::move(stored.error()));
  // With nothing stored the provider is manual and the function returns a few lines below, so
  // stored holds a value from there on. The marking at the end depends on this.
  const json::Json config = *stored ? **stored : json::Json{{"provider", "manual"}};
  const std::string provider = text_at(config, "provider");
  if (provider == "gmail_api")
    return fail(Error::refused("Pengiriman lewat Gmail API belum tersedia; gunakan SMTP atau kirim manual."));
  if (provider != "smtp_imap") return fail(Error::refused("Mode Manual tidak mengirim email otomatis."));

  const json::Json* smtp = member(config, "smtp");
  if (!smtp || !smtp->is_object()) return fail(Error::invalid_argument("Konfigurasi SMTP belum diisi"));
  if (!services.tokens) return fail(Error::internal("service not set up: tokens"));
  mail::SmtpMessage m;
  m.server = text_at(*smtp, "server");
  const json::Json* port = member(*smtp, "port");
  // Falls back to 587, the usual mail submission port, when none is stored; the range was checked
  // at saving.
  m.port = port && (port->is_number_integer() || port->is_number_unsigned()) ? port->get<int>() : 587;
  m.username = text_at(*smtp, "username");
  const std::string sealed_password = text_at(*smtp, "password");
  // With no stored password the message goes to send_smtp with an empty one.
  if (!sealed_password.empty()) {
    auto open = services.tokens->open_secret(sealed_password);
    if (!open) return fail(Error::refused("Password SMTP tersimpan tidak bisa dibuka; simpan ulang konfigurasi"));
    m.password = std::move(*open);
  }
  const json::Json* tls = member(*smtp, "useTls");
  // Only an explicit boolean false turns TLS off; a missing, null or non-boolean value leaves it
  // required.
  m.require_tls = !(tls && tls->is_boolean() && !tls->get<bool>());
  // Without TLS the login would cross the network readable.
  if (!m.require_tls && !m.password.empty())
    return fail(Error::refused("Password SMTP hanya dikirim lewat TLS; aktifkan TLS untuk mengirim"));
  m.from = text_at(config, "senderEmail");
  m.from_name = text_at(config, "senderName");
  m.to = to;
  m.subject = text_at(data, "subject");
  m.body = text_at(data, "body");
  auto sent = mail::send_smtp(m);
  if (!sent) {
    kLog.err("❌ Test email failed: {}", sent.error());
    return fail(std::move(sent.error()));
  }
  // Copies the stored configuration, in which the password is still sealed; the opened one exists
  // only in the message.
  json::Json marked = **stored;
  marked["isConfigured"] = true;
  marked["lastTestEmailAt"] = time::rfc3339(clock().now());
  marked["lastTestEmailTo"] = to;
  // The message has already gone out, so a missing user, an oversized text or a failed write only
  // loses the marks and does not turn the result into an error.
  if (auto user = session_user(services); user)
    if (auto text = bounded_text(marked); text) (void)write_local_row(services, kEmailKey, *text, *user);
  kLog.err("✅ Test email sent");
  return Done{"Test email sent to " + to};
}

}  // namespace cvv::application::settings
