// The stand-in's route kit: a route is a row of method, path pattern, right and handler; the
// router picks the most specific row for a request, so no route file depends on the order the
// server adds them. Beside it the refusals, the stamps and the small rules every feature shares.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct Answer {
  int status = 200;
  nlohmann::json body;
  // A file instead of the JSON envelope: its bytes and their content type.
  std::optional<std::pair<std::string, std::string>> file = std::nullopt;
};

// The signed-in user a request is made by, with the rights its token names.
struct Actor {
  std::string id;
  std::string nama;
  std::vector<std::string> permissions;

  bool may(std::string_view key) const;
};

nlohmann::json ok_envelope(nlohmann::json data);
nlohmann::json error_envelope(std::string code, std::string message, nlohmann::json details = nullptr);

// ---- refusals ----------------------------------------------------------------------------------

Answer refuse(int status, std::string code, std::string message);
Answer bad(std::string message);       // 400 VALIDATION_ERROR
Answer missing(std::string message);   // 404 NOT_FOUND
Answer conflict(std::string message);  // 409 CONFLICT
Answer no_endpoint();                  // 404 "Endpoint tidak ditemukan"
Answer method_not_allowed();           // 405
Answer unauthorized();                 // 401: no valid token
Answer forbidden(std::string_view key);
// The one rights check: nothing when the actor holds the right, else its refusal.
std::optional<Answer> need(const Actor& who, std::string_view key);

// ---- stamps ------------------------------------------------------------------------------------

// The members the server keeps itself on every record (id, stamps, embedded parts): never taken
// from a client's body.
bool server_kept(std::string_view key);
// Whether the stored record already holds every member `sent` sets (the server's own aside).
bool holds_sent(const nlohmann::json& rec, const nlohmann::json& sent);
// Who changed the record and when.
void stamp(nlohmann::json& rec, const Actor& who, const std::string& now);
// A new record: made and changed by `who` at `now`.
nlohmann::json created(nlohmann::json rec, const Actor& who, const std::string& now);

// ---- shared rules ------------------------------------------------------------------------------

bool valid_date(const std::string& d);  // yyyy-MM-dd, a real day of 2000-01-01..2100-12-31
// The business's bound on any money figure, in rupiah.
constexpr double kMaxAmount = 1e13;
// Finite and at most the bound either way.
bool valid_amount(double amount);
// The refusal of an amount past the bound.
std::string too_much();
// Characters of UTF-8 text (its lengths as the server counts them).
std::size_t code_points(const std::string& s);
// Absent, null or text.
bool null_or_text(const nlohmann::json& o, const char* key);
// "Rp 1.250.000", "-Rp 500".
std::string rupiah(double amount);
// The local calendar day, as the business keeps its dates.
std::string today_local();

// ---- rows and the router -----------------------------------------------------------------------

struct Request {
  std::string_view method;
  std::string_view path;
  std::string_view query;
  const std::string& body;
  std::string_view content_type;
  const Actor& who;
  std::vector<std::string> params;  // the `{…}` segments, decoded; a `**` tail as one text
  std::string_view token = {};      // the bearer token as sent

  const std::string& param(std::size_t i) const { return params.at(i); }
};

using Handler = std::function<Answer(const Request&)>;
// A row that always gives the same answer.
inline Handler refused(Answer a) {
  return [a = std::move(a)](const Request&) { return a; };
}
// A refusal before the right is asked, e.g. 404 for the record the path names.
using Precheck = std::function<std::optional<Answer>(const Request&)>;

struct Route {
  // "GET", "POST", …, or "*": every method no row of the same pattern names.
  std::string method;
  // Segments: literal, "{name}" (one segment, decoded) or a last "**" (the rest, raw, maybe empty).
  std::string pattern;
  // Checked through `need` before the handler; empty: any signed-in user.
  std::string right;
  Handler handler;
  Precheck precheck = nullptr;  // runs before the right
  bool open = false;            // answered without a token
};

// What a row says without its handler: for the contract test and the log.
struct RouteInfo {
  std::string method, pattern, right;
  bool open = false;
};

// The row's answer: its check, then its right, then its handler.
Answer answer(const Route& row, const Request& q);

class Router {
 public:
  // Throws when a row has the method and pattern shape of another: two such rows would match
  // the same requests and only the order would choose.
  void add(std::vector<Route> rows);

  // The most specific row for the request, and its parameters: at the first segment where two
  // matching patterns differ, a literal wins over "{…}", "{…}" over "**"; then a named method
  // over "*".
  const Route* find(std::string_view method, std::string_view path, std::vector<std::string>& params) const;

  std::vector<RouteInfo> rows() const;

 private:
  std::vector<Route> rows_;
};

}  // namespace standin
