// One plain-text message to one recipient through an SMTP server (libcurl). With `require_tls`
// the session must be encrypted before the login: port 465 speaks TLS from the start, any other
// port must offer STARTTLS, and a server that does not gets neither the password nor the mail.
#pragma once

#include "support/error.hpp"

#include <string>
#include <string_view>

namespace cvv::mail {

struct SmtpMessage {
  std::string server;  // host name or IPv4 address
  int port = 587;
  std::string username;  // empty: no login
  std::string password;
  bool require_tls = true;
  std::string from;
  std::string from_name;
  std::string to;
  std::string subject;
  std::string body;
};

// Whether the text can stand in a mail header or envelope: no CR, LF or other control character.
bool header_safe(std::string_view text);
// A plausible single address: local@domain, no spaces, no brackets, at most 254 bytes.
bool plain_address(std::string_view text);

// The message as it goes on the wire (headers, blank line, body with CRLF line ends).
std::string compose(const SmtpMessage& m, std::string_view date, std::string_view message_id);

Result<void> send_smtp(const SmtpMessage& m);

}  // namespace cvv::mail
