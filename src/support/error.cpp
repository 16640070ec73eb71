/*
 * Turns error codes into the sentences users see and the short names logs use. An error's text is
 * composed once from its code and details when it is built, and the functions that take a whole
 * error read that stored text, so prefixes added later survive. An ended session is the exception:
 * commands answer it by kind with a fixed marker.
 */
#include "support/error.hpp"

#include <fmt/format.h>

#include <ostream>

namespace cvv {

std::string sentence(Says says, const std::vector<std::string>& details) {
  // A missing detail reads as empty text instead of indexing past the vector: RecordNotFound with
  // only {"orders"} ends in "id=". Surplus details are ignored.
  auto at = [&](std::size_t i) -> std::string_view { return i < details.size() ? details[i] : std::string_view(); };
  switch (says) {
    case Says::Given: return std::string(at(0));
    case Says::Unanswered: return std::string(Error::kUnanswered);
    case Says::SessionEnded: return std::string(Error::kSessionExpired);
    case Says::NoRefreshToken: return "No refresh token - please login again";
    case Says::BothTokensExpired: return "Both tokens expired - please login again";
    case Says::NothingToRenew: return "Token refresh failed: no session to renew";
    case Says::NotSignedIn: return "User not logged in";
    case Says::MissingRight:
      return fmt::format("Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: {}",
                         at(0));
    case Says::NoAccess: return "Tidak punya izin / sesi berakhir";
    case Says::RecordNotFound: return fmt::format("Record not found: {} with id={}", at(0), at(1));
    case Says::IdRequired: return "ID is required";
    case Says::NotAnObject: return "Data must be an object";
    case Says::FieldRequired: return fmt::format("{} is required", at(0));
    case Says::NoData: return "API returned success but no data";
    case Says::InvalidAnswer: return fmt::format("Invalid response: {}", at(0));
    case Says::UnreadableAnswer: return fmt::format("Failed to parse response: {}", at(0));
    case Says::NetworkError: return fmt::format("Network error: {}", at(0));
    case Says::Unreachable: return "Connection failed - server unreachable";
    case Says::StoreUnavailable: return std::string(at(0));
    case Says::QueryFailed: return fmt::format("Query execution failed: {}", at(0));
    case Says::NoSuchTable: return fmt::format("Query execution failed: no such table: {}", at(0));
    case Says::NoDataDir: return fmt::format("Failed to get app data dir: {}", at(0));
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return std::string(at(0));
}

std::string command_text(const Error& e) {
  // Tests the kind, not the text: an ended session told as NoRefreshToken, or one behind a prefix,
  // still answers the bare marker.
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
    case ErrorKind::Conflict: return "conflict";
    case ErrorKind::NotFound: return "not_found";
    case ErrorKind::InvalidArgument: return "invalid_argument";
    case ErrorKind::LocalStore: return "local_store";
    case ErrorKind::Internal: return "internal";
  }
  // A value outside the enumerators is named like an internal error.
  return "internal";
}

std::ostream& operator<<(std::ostream& out, const Error& e) {
  return out << e.text << " (" << kind_name(e.kind) << ")";
}

}  // namespace cvv
