#include "support/error.hpp"

#include <ostream>

namespace cvv {

std::string command_text(const Error& e) {
  if (e.kind == ErrorKind::SessionExpired) return std::string(Error::kSessionExpired);
  return e.text;
}

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Transport: return "transport";
    case ErrorKind::Unanswered: return "unanswered";
    case ErrorKind::HttpStatus: return "http_status";
    case ErrorKind::Refused: return "refused";
    case ErrorKind::SessionExpired: return "session_expired";
    case ErrorKind::NotFound: return "not_found";
    case ErrorKind::InvalidArgument: return "invalid_argument";
    case ErrorKind::LocalStore: return "local_store";
    case ErrorKind::Internal: return "internal";
  }
  return "internal";
}

std::ostream& operator<<(std::ostream& out, const Error& e) {
  return out << e.text << " (" << kind_name(e.kind) << ")";
}

}  // namespace cvv
