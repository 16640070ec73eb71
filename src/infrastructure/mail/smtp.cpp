/*
 * Sends one plain-text email through libcurl. send_smtp checks the fields, compose turns them into
 * the complete message, and curl pulls that text piece by piece through read_upload. compose
 * checks nothing itself, so header values must have passed header_safe and addresses plain_address
 * before they reach it. Bad input is reported as an invalid argument before any connection is
 * made; a failed transfer becomes a transport error with a readable reason.
 */
#include "infrastructure/mail/smtp.hpp"

#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace cvv::mail {

namespace {

bool ascii_only(std::string_view s) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass as
  // ASCII.
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A header value in RFC 2047 form when it is not plain ASCII.
std::string header_text(std::string_view s) {
  if (ascii_only(s)) return std::string(s);
  // One non-ASCII byte is enough to encode the whole value, not just the part that needs it.
  return "=?UTF-8?B?" + base64::encode(s) + "?=";
}

// The host is pasted into a URL, so ':', '/' and '@' must not occur, as they would change its
// meaning. This also excludes IPv6 literals and names not in ASCII form.
bool host_safe(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

std::string crlf_lines(std::string_view body) {
  std::string out;
  out.reserve(body.size() + body.size() / 40);
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // CR, LF and CRLF each become one CRLF: "a\r\nb\nc\r" turns into three lines. The LF of a pair
    // is skipped so that it does not add an empty line.
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

struct Upload {
  std::string data;
  std::size_t at = 0;
};

// Called by curl repeatedly until it returns 0, which marks the end of the message; `at` remembers
// the position between calls.
std::size_t read_upload(char* buf, std::size_t size, std::size_t n, void* user) {
  auto* u = static_cast<Upload*>(user);
  const std::size_t room = size * n;
  const std::size_t left = u->data.size() - u->at;
  const std::size_t k = std::min(room, left);
  std::memcpy(buf, u->data.data() + u->at, k);
  u->at += k;
  return k;
}

}  // namespace

// A CR or LF would end the header and let the rest of the text begin a new one. Tabs and other
// control characters are refused too, while UTF-8 bytes pass.
bool header_safe(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool plain_address(std::string_view a) {
  if (a.empty() || a.size() > 254 || !header_safe(a)) return false;
  const auto at = a.find('@');
  // Exactly one '@' with something on both sides; `a@b` passes, as no dot is required.
  if (at == 0 || at == std::string_view::npos || at + 1 >= a.size() || a.find('@', at + 1) != std::string_view::npos)
    return false;
  return std::none_of(a.begin(), a.end(),
                      [](char c) { return c == ' ' || c == '<' || c == '>' || c == ',' || c == ';'; });
}

std::string compose(const SmtpMessage& m, std::string_view date, std::string_view message_id) {
  std::string from =
      m.from_name.empty() ? fmt::format("<{}>", m.from) : fmt::format("{} <{}>", header_text(m.from_name), m.from);
  // The empty line after the headers starts the body. The body goes out as raw UTF-8, hence 8bit,
  // and always ends with a line break.
  return fmt::format(
      "Date: {}\r\nFrom: {}\r\nTo: <{}>\r\nSubject: {}\r\nMessage-ID: <{}>\r\nMIME-Version: 1.0\r\n"
      "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n{}\r\n",
      date, from, m.to, header_text(m.subject), message_id, crlf_lines(m.body));
}

Result<void> send_smtp(const SmtpMessage& m) {
  if (!host_safe(m.server)) return fail(Error::invalid_argument("SMTP server tidak valid"));
  if (m.port < 1 || m.port > 65535) return fail(Error::invalid_argument("Port SMTP harus antara 1 dan 65535"));
  if (!plain_address(m.from) || !plain_address(m.to))
    return fail(Error::invalid_argument("Alamat email pengirim atau penerima tidak valid"));
  if (!header_safe(m.subject) || !header_safe(m.from_name) || !header_safe(m.username))
    return fail(Error::invalid_argument("Subject, nama pengirim dan username tidak boleh berisi baris baru"));

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail(Error::internal("Gagal menyiapkan pengiriman email"));
  // Port 465 speaks TLS from the first byte. Other ports start in plain text, and CURLOPT_USE_SSL
  // below decides about the upgrade.
  const bool smtps = m.port == 465;
  const std::string url = fmt::format("{}://{}:{}", smtps ? "smtps" : "smtp", m.server, m.port);
  const std::string date = time::format_utc(clock().now(), "%a, %d %b %Y %H:%M:%S +0000");
  Upload up{compose(m, date, uuid_v4() + "@cv-varlo"), 0};
  const std::string from = "<" + m.from + ">";
  // curl_slist_append copies the text, so the temporary string may go; the list itself must last
  // until the transfer ends.
  curl_slist* rcpt = curl_slist_append(nullptr, ("<" + m.to + ">").c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt_guard(rcpt, curl_slist_free_all);
  // Starts empty so that an empty buffer after the transfer means curl left no detail, and the
  // general text for the code is used.
  char errbuf[CURL_ERROR_SIZE] = {0};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Keeps curl from using signals for timeouts, which matters in a program with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
  // Either encrypted before the login, or (the user's choice) upgraded when the server offers it.
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   m.require_tls ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_TRY));
  // Without a username no login data is set, and a password given alone is ignored.
  if (!m.username.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, m.username.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m.password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, read_upload);
  // curl keeps only the pointer here, as it does for the recipient list and the error buffer, so
  // all three live until curl_easy_perform returns.
  curl_easy_setopt(c, CURLOPT_READDATA, &up);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) return {};
  std::string why = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
  // These codes replace curl's own wording with a fixed reason; only the connection failures keep
  // its detail, after a prefix.
  if (rc == CURLE_USE_SSL_FAILED) why = "server tidak mendukung TLS (STARTTLS)";
  else if (rc == CURLE_LOGIN_DENIED) why = "login ditolak server";
  else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST) why = "failed to connect: " + why;
  else if (rc == CURLE_OPERATION_TIMEDOUT) why = "timeout";
  return fail(Error::transport("Gagal mengirim email: " + why));
}

}  // namespace cvv::mail
