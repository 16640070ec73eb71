// The coded error: what went wrong (a kind the code branches on) and the user's exact sentence
// (what the IPC answer carries). Nobody decides by searching `text`: the sentence may be a
// server's, in either language, and changes without notice.
#pragma once

#include <fmt/format.h>

#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace cvv {

enum class ErrorKind {
  Transport,       // no answer arrived (timeout, connection, offline deferral)
  Unanswered,      // a write left but its answer was lost: the server may have applied it
  HttpStatus,      // an answer arrived with a failing status or a body that is not the envelope
  Refused,         // the server answered and said no (envelope with success false, wrong password)
  SessionExpired,  // the session really ended: the user must log in again
  NotFound,
  InvalidArgument,  // input from a page or a server answer that does not fit
  LocalStore,       // the local SQLite store failed
  Internal,
};

struct Error {
  ErrorKind kind = ErrorKind::Internal;
  std::string text;
  int status = 0;  // the HTTP status where an answer arrived, else 0

  static Error transport(std::string text) { return {ErrorKind::Transport, std::move(text), 0}; }
  static Error unanswered() { return {ErrorKind::Unanswered, std::string(kUnanswered), 0}; }
  static Error http(int status, std::string text) { return {ErrorKind::HttpStatus, std::move(text), status}; }
  static Error refused(std::string text, int status = 0) { return {ErrorKind::Refused, std::move(text), status}; }
  // The sentence differs by where the end was noticed ("SESSION_EXPIRED", "Both tokens expired
  // - please login again", ...); the kind is what callers test.
  static Error session_expired(std::string text = std::string(kSessionExpired)) {
    return {ErrorKind::SessionExpired, std::move(text), 0};
  }
  static Error not_found(std::string text) { return {ErrorKind::NotFound, std::move(text), 0}; }
  static Error invalid_argument(std::string text) { return {ErrorKind::InvalidArgument, std::move(text), 0}; }
  static Error local_store(std::string text) { return {ErrorKind::LocalStore, std::move(text), 0}; }
  static Error internal(std::string text) { return {ErrorKind::Internal, std::move(text), 0}; }

  bool is(ErrorKind k) const { return kind == k; }

  // The same error with its sentence behind a prefix ("Token refresh failed: " + text): the
  // kind and status stay, so a wrapped ended session is still an ended session. A lost answer is
  // no failure of the request and keeps its own sentence: the user must look before repeating.
  Error prefixed(std::string_view prefix) const& {
    if (kind == ErrorKind::Unanswered) return *this;
    return {kind, std::string(prefix) + text, status};
  }

  // The marker the pages and the server recognise for an ended session.
  static constexpr std::string_view kSessionExpired = "SESSION_EXPIRED";
  // What a write whose answer was lost tells the user.
  static constexpr std::string_view kUnanswered =
      "Koneksi terputus sebelum server menjawab. Periksa data sebelum mengulang.";

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

// `return fail(Error::transport("..."));`
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

// The text an IPC answer carries for the error: the sentence as it is.
inline const std::string& ipc_text(const Error& e) { return e.text; }

// What a feature command answers for a failed server call: the marker "SESSION_EXPIRED" for an
// ended session (the pages then go to the login screen), the sentence itself otherwise.
std::string command_text(const Error& e);

// "transport", "http_status", ... for logs and test traces.
std::string_view kind_name(ErrorKind kind);

// "text (kind)", for logs and test traces.
std::ostream& operator<<(std::ostream& out, const Error& e);

}  // namespace cvv

// A log line shows an error as the sentence its answer carries.
template <>
struct fmt::formatter<cvv::Error> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const cvv::Error& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(cvv::ipc_text(e), ctx);
  }
};
