/*
 * Picks one route row for a request and runs it, and holds the refusals, stamps and value rules
 * that handlers share. Router::add checks each row before keeping it, Router::find ranks the
 * matching rows segment by segment, and answer takes the chosen row through its precheck, right
 * and handler. find hands back the path parameters in pattern order, which is the order
 * Request::param indexes. The refusals are all built by refuse, so they share one JSON envelope.
 */
#include "route_kit.hpp"

#include "resources.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace standin {

using nlohmann::json;

bool Actor::may(std::string_view key) const {
  return std::find(permissions.begin(), permissions.end(), key) != permissions.end();
}

json ok_envelope(json data) { return {{"success", true}, {"data", std::move(data)}}; }

json error_envelope(std::string code, std::string message, json details) {
  json e{{"code", std::move(code)}, {"message", std::move(message)}};
  // A null details leaves the key out of the error altogether.
  if (!details.is_null()) e["details"] = std::move(details);
  return {{"success", false}, {"error", std::move(e)}};
}

Answer refuse(int status, std::string code, std::string message) {
  return {status, error_envelope(std::move(code), std::move(message))};
}
Answer bad(std::string message) { return refuse(400, "VALIDATION_ERROR", std::move(message)); }
Answer missing(std::string message) { return refuse(404, "NOT_FOUND", std::move(message)); }
Answer conflict(std::string message) { return refuse(409, "CONFLICT", std::move(message)); }
Answer no_endpoint() { return missing("Endpoint tidak ditemukan"); }
Answer method_not_allowed() { return refuse(405, "METHOD_NOT_ALLOWED", "Metode tidak didukung"); }
Answer unauthorized() { return refuse(401, "UNAUTHORIZED", "Token tidak valid atau kedaluwarsa"); }

Answer forbidden(std::string_view key) {
  return refuse(403, "FORBIDDEN", fmt::format("Anda tidak memiliki akses: {}", key));
}

std::optional<Answer> need(const Actor& who, std::string_view key) {
  if (who.may(key)) return std::nullopt;
  return forbidden(key);
}

bool server_kept(std::string_view key) {
  return key == "id" || key == "createdAt" || key == "createdBy" || key == "createdByNama" || key == "updatedAt" ||
         key == "updatedBy" || key == "updatedByNama" || key == "deletedAt" || key == "_embed" || key == "_embedded";
}

bool holds_sent(const json& rec, const json& sent) {
  // Members of the record that `sent` does not name are ignored, so a body of only server-kept
  // keys counts as held. For {"nama": "A", "updatedAt": "x"} only nama is compared.
  for (const auto& [k, v] : sent.items())
    if (!server_kept(k) && (!rec.contains(k) || rec[k] != v)) return false;
  return true;
}

std::size_t code_points(const std::string& s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes look like 10xxxxxx and are not counted: "é" is C3 A9, two bytes but
  // one code point.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

void stamp(json& rec, const Actor& who, const std::string& now) {
  rec["updatedAt"] = now;
  rec["updatedBy"] = who.id;
  rec["updatedByNama"] = who.nama;
}

json created(json rec, const Actor& who, const std::string& now) {
  rec["createdAt"] = now;
  rec["createdBy"] = who.id;
  rec["createdByNama"] = who.nama;
  // The same `now` goes into both stamps, so a new record starts with createdAt equal to
  // updatedAt.
  stamp(rec, who, now);
  return rec;
}

bool valid_date(const std::string& d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  // The digits are checked before std::stoi, which would throw on text that is no number.
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(d[i]))) return false;
  const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
  // Real days of the business's range: no 30 February, no year 0001.
  if (y < 2000 || y > 2100 || m < 1 || m > 12 || day < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // February 2024 allows 28 + 1 = 29 days; 2100 divides by 100 but not by 400, so it keeps 28.
  return day <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

bool valid_amount(double amount) { return std::isfinite(amount) && std::fabs(amount) <= kMaxAmount; }

std::string too_much() { return "Nilai melebihi batas " + rupiah(kMaxAmount); }

bool null_or_text(const json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() || it->is_null() || it->is_string();
}

std::string rupiah(double amount) {
  std::string digits = fmt::format("{:.0f}", std::round(amount));
  std::string out;
  const bool negative = !digits.empty() && digits[0] == '-';
  // The sign comes off before grouping; left in, -500 would count as four characters and come out
  // as "-.500".
  if (negative) digits.erase(0, 1);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A dot goes in where the digits still to come are a multiple of three: 1250000 has 7 digits,
    // so dots stand before indexes 1 and 4, giving 1.250.000.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back('.');
    out.push_back(digits[i]);
  }
  return (negative ? "-Rp " : "Rp ") + out;
}

std::string today_local() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the local tm, so calls on other threads share no buffer with this one. The
  // process's time zone decides the day.
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// ---- the router --------------------------------------------------------------------------------

namespace {

// The numbers are the routing rule: narrower compares them with <, so a lower rank is the more
// specific.
enum Rank { kLiteral = 0, kParam = 1, kTail = 2 };

// Drops one leading slash and keeps empty segments: "/a/b/" gives "a", "b" and "", so a trailing
// slash makes a different path, and "/" gives one empty segment. The views point into `path`,
// which must outlive them.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> out;
  if (path.starts_with('/')) path.remove_prefix(1);
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    out.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

Rank rank_of(std::string_view segment) {
  if (segment == "**") return kTail;
  // The size check keeps front and back off the empty segments split can give.
  if (segment.size() >= 2 && segment.front() == '{' && segment.back() == '}') return kParam;
  return kLiteral;
}

// The pattern with its parameter names left out: two rows of one shape match the same paths.
std::string shape(const std::string& pattern) {
  std::string out;
  for (auto seg : split(pattern)) out += "/" + std::string(rank_of(seg) == kParam ? "{}" : seg);
  return out;
}

// The ranks of the segments, when the pattern matches the path.
std::optional<std::vector<int>> match(const std::string& pattern, const std::vector<std::string_view>& path,
                                      std::string_view raw, std::vector<std::string>& params) {
  const auto segs = split(pattern);
  std::vector<int> ranks;
  // Cleared on each try and filled along the way, so the parameters mean something only when ranks
  // are returned.
  params.clear();
  for (size_t i = 0; i < segs.size(); ++i) {
    const Rank r = rank_of(segs[i]);
    if (r == kTail) {
      // The rest of the raw path after the segments matched so far.
      std::string_view rest = raw.starts_with('/') ? raw.substr(1) : raw;
      for (size_t k = 0; k < i && !rest.empty(); ++k) {
        size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      }
      params.emplace_back(i < path.size() ? rest : std::string_view());
      ranks.push_back(r);
      return ranks;
    }
    if (i >= path.size()) return std::nullopt;
    if (r == kLiteral && segs[i] != path[i]) return std::nullopt;
    if (r == kParam) params.push_back(pct_decode(path[i]));
    ranks.push_back(r);
  }
  // Without a tail the lengths must agree, or "/a" would also match "/a/b".
  if (segs.size() != path.size()) return std::nullopt;
  return ranks;
}

// Whether `a` is more specific than `b`; a pattern that ends where the other goes on is the
// more specific one.
bool narrower(const std::vector<int>& a, const std::vector<int>& b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = i < a.size() ? a[i] : kLiteral, y = i < b.size() ? b[i] : kLiteral;
    if (x != y) return x < y;
  }
  return false;
}

}  // namespace

// The first refusal ends the chain, so the handler can rely on both checks having passed. A row
// with an empty right skips the rights check.
Answer answer(const Route& row, const Request& q) {
  if (row.precheck)
    if (auto no = row.precheck(q)) return std::move(*no);
  if (!row.right.empty())
    if (auto no = need(q.who, row.right)) return std::move(*no);
  return row.handler(q);
}

void Router::add(std::vector<Route> rows) {
  for (auto& row : rows) {
    const auto segs = split(row.pattern);
    // match returns at the first "**", so segments behind it would never be compared.
    for (size_t i = 0; i + 1 < segs.size(); ++i)
      if (rank_of(segs[i]) == kTail) throw std::logic_error("route " + row.pattern + ": ** only at the end");
    // Earlier rows of the same call are already in rows_, so a duplicate within one batch throws
    // too. A "*" row may share its shape with a "GET" row, since the method texts differ.
    for (const auto& other : rows_)
      if (other.method == row.method && shape(other.pattern) == shape(row.pattern))
        throw std::logic_error(fmt::format("two routes for {} {}", row.method, row.pattern));
    rows_.push_back(std::move(row));
  }
}

// Returns nullptr when no row fits and then leaves params untouched. The pointer goes into rows_,
// so a later add may invalidate it.
const Route* Router::find(std::string_view method, std::string_view path, std::vector<std::string>& params) const {
  const auto segs = split(path);
  const Route* best = nullptr;
  std::vector<int> best_ranks;
  std::vector<std::string> found;
  for (const auto& row : rows_) {
    if (row.method != "*" && row.method != method) continue;
    auto ranks = match(row.pattern, segs, path, found);
    if (!ranks) continue;
    // The pattern is weighed before the method: for DELETE /suppliers/stats, a "*" row with that
    // literal path beats a DELETE row on /suppliers/{id}. Only between equal ranks does the named
    // method win.
    const bool better = !best || narrower(*ranks, best_ranks) ||
                        (!narrower(best_ranks, *ranks) && best->method == "*" && row.method != "*");
    if (better) {
      best = &row;
      best_ranks = std::move(*ranks);
      params = found;
    }
  }
  return best;
}

std::vector<RouteInfo> Router::rows() const {
  std::vector<RouteInfo> out;
  for (const auto& r : rows_) out.push_back({r.method, r.pattern, r.right, r.open});
  return out;
}

}  // namespace standin
