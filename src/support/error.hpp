// The coded error: what went wrong (a kind the code branches on), which sentence tells it and its
// details, and the user's exact sentence made from them (what the IPC answer carries). The
// sentences of the repeated failures are written once, in `sentence`; a server's own words and a
// rule's one-off sentence are `Says::Given`. Nobody decides by searching `text`: the sentence may
// be a server's, in either language, and changes without notice.
#pragma once

#include <fmt/format.h>

#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvv {

enum class ErrorKind {
  Transport,       // no answer arrived (timeout, connection, offline deferral)
  Unanswered,      // a write left but its answer was lost: the server may have applied it
  HttpStatus,      // an answer arrived with a failing status or a body that is not the envelope
  Refused,         // the server answered and said no (envelope with success false, wrong password)
  SessionExpired,  // the session really ended: the user must log in again
  Conflict,        // the server holds a newer version of the record than the write was made from
  NotFound,
  InvalidArgument,  // input from a page or a server answer that does not fit
  LocalStore,       // the local SQLite store failed
  Internal,
};

// The sentence an error is told with; the comment gives its details in order.
enum class Says {
  Given,              // {sentence}: a server's words or a rule's own sentence, as they are
  Unanswered,         // a write whose answer was lost
  SessionEnded,       // the marker of an ended session
  NoRefreshToken,     // no refresh token is stored
  BothTokensExpired,  // the refresh token was refused too
  NothingToRenew,     // a refresh was asked with no session behind it
  NotSignedIn,        // no user id is stored
  MissingRight,       // {permission key}
  NoAccess,           // a file the server would not hand out
  RecordNotFound,     // {table, id}
  IdRequired,         // a record without a usable id
  NotAnObject,        // a record that is no JSON object
  FieldRequired,      // {field}
  NoData,             // a successful answer without data
  InvalidAnswer,      // {what is wrong}
  UnreadableAnswer,   // {why}
  NetworkError,       // {why}
  Unreachable,        // no connection to the server
  StoreUnavailable,   // {why the store could not be opened}
  QueryFailed,        // {SQLite's or our reason}
  NoSuchTable,        // {table}
  NoDataDir,          // {why}
};

// The one place the sentences are written: `says` filled with `details`.
std::string sentence(Says says, const std::vector<std::string>& details);

struct Error {
  ErrorKind kind = ErrorKind::Internal;
  std::string text;  // the sentence as answered: `sentence(says, details)` behind any prefixes
  int status = 0;    // the HTTP status where an answer arrived, else 0
  Says says = Says::Given;
  std::vector<std::string> details;

  static Error of(ErrorKind kind, Says says, std::vector<std::string> details = {}, int status = 0) {
    std::string text = sentence(says, details);
    return {kind, std::move(text), status, says, std::move(details)};
  }
  static Error given(ErrorKind kind, std::string text, int status = 0) {
    return of(kind, Says::Given, {std::move(text)}, status);
  }

  static Error transport(std::string text) { return given(ErrorKind::Transport, std::move(text)); }
  static Error unanswered() { return of(ErrorKind::Unanswered, Says::Unanswered); }
  static Error http(int status, std::string text) { return given(ErrorKind::HttpStatus, std::move(text), status); }
  static Error refused(std::string text, int status = 0) { return given(ErrorKind::Refused, std::move(text), status); }
  // The sentence differs by where the end was noticed; the kind is what callers test.
  static Error session_expired(Says says = Says::SessionEnded) { return of(ErrorKind::SessionExpired, says); }
  static Error not_found(std::string text) { return given(ErrorKind::NotFound, std::move(text)); }
  static Error invalid_argument(std::string text) { return given(ErrorKind::InvalidArgument, std::move(text)); }
  static Error local_store(std::string text) { return given(ErrorKind::LocalStore, std::move(text)); }
  static Error internal(std::string text) { return given(ErrorKind::Internal, std::move(text)); }

  // The repeated failures, each with its kind.
  static Error not_signed_in() { return of(ErrorKind::Refused, Says::NotSignedIn); }
  static Error missing_right(std::string_view key) {
    return of(ErrorKind::Refused, Says::MissingRight, {std::string(key)});
  }
  static Error no_access(int status) { return of(ErrorKind::Refused, Says::NoAccess, {}, status); }
  static Error record_not_found(std::string_view table, std::string_view id) {
    return of(ErrorKind::NotFound, Says::RecordNotFound, {std::string(table), std::string(id)});
  }
  static Error id_required() { return of(ErrorKind::InvalidArgument, Says::IdRequired); }
  static Error not_an_object() { return of(ErrorKind::InvalidArgument, Says::NotAnObject); }
  static Error field_required(std::string_view field) {
    return of(ErrorKind::InvalidArgument, Says::FieldRequired, {std::string(field)});
  }
  static Error no_data() { return of(ErrorKind::Refused, Says::NoData); }
  static Error invalid_answer(std::string_view what) {
    return of(ErrorKind::InvalidArgument, Says::InvalidAnswer, {std::string(what)});
  }
  static Error unreadable_answer(int status, std::string_view why) {
    return of(ErrorKind::HttpStatus, Says::UnreadableAnswer, {std::string(why)}, status);
  }
  static Error network_error(std::string_view why) {
    return of(ErrorKind::Transport, Says::NetworkError, {std::string(why)});
  }
  static Error unreachable() { return of(ErrorKind::Transport, Says::Unreachable); }
  static Error store_unavailable(std::string_view why) {
    return of(ErrorKind::LocalStore, Says::StoreUnavailable, {std::string(why)});
  }
  static Error query_failed(std::string_view why) {
    return of(ErrorKind::LocalStore, Says::QueryFailed, {std::string(why)});
  }
  static Error no_such_table(std::string_view table, ErrorKind kind = ErrorKind::LocalStore) {
    return of(kind, Says::NoSuchTable, {std::string(table)});
  }
  static Error no_data_dir(std::string_view why) {
    return of(ErrorKind::LocalStore, Says::NoDataDir, {std::string(why)});
  }

  bool is(ErrorKind k) const { return kind == k; }

  // The same error with its sentence behind a prefix ("Token refresh failed: " + text): the
  // kind and status stay, so a wrapped ended session is still an ended session. A lost answer is
  // no failure of the request and keeps its own sentence: the user must look before repeating.
  Error prefixed(std::string_view prefix) const& {
    if (kind == ErrorKind::Unanswered) return *this;
    Error e = *this;
    e.text = std::string(prefix) + text;
    return e;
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
