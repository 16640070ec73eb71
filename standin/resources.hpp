// The business resources: generic records under REST paths (list, read, create, update, soft
// delete), the records the client reads embedded in others, and the client's error reports.
// Records are JSON objects with camelCase keys, kept whole in SQLite, so a record keeps every
// field a client sends.
#pragma once

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct Answer {
  int status = 200;
  nlohmann::json body;
};

// The signed-in user a write is attributed to.
struct Actor {
  std::string id;
  std::string nama;
  std::vector<std::string> permissions;

  bool may(std::string_view key) const;
};

// A write the actor lacks the right for.
Answer forbidden(std::string_view key);

nlohmann::json ok_envelope(nlohmann::json data);
nlohmann::json error_envelope(std::string code, std::string message, nlohmann::json details = nullptr);

// RFC 3986 percent-decoding ("+" stays a plus sign, a broken escape stays as it is) and its
// encoding of everything but the unreserved characters.
std::string pct_decode(std::string_view in);
std::string pct_encode(std::string_view in);
std::string lower_ascii(std::string_view in);
// A query's pairs, decoded; a later pair of the same key wins.
using QueryOptions = std::map<std::string, std::string>;
QueryOptions query_options(std::string_view query);

// UTC time as RFC 3339 text with milliseconds, e.g. 2025-01-31T08:15:42.123Z. Never the same text
// twice and never earlier than the one before: a record's `updatedAt` tells its versions apart.
std::string now_stamp();
std::string new_uuid();

class Records {
 public:
  explicit Records(const std::string& path);
  ~Records();
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  // Whether the path (without query) is a business route: a resource, one of its records, or "/errors".
  bool serves(std::string_view path) const;
  // A client's read of a resource that needs a right the actor lacks; the server's own routes
  // read what they need without it.
  std::optional<Answer> refuse_read(std::string_view method, std::string_view path, const Actor& who) const;
  // One request on a route that `serves` accepted; the caller has checked the token.
  Answer handle(std::string_view method, std::string_view path, std::string_view query, const std::string& body,
                const Actor& who);

  // Stores records as given (ids kept, missing time stamps filled), in one transaction; for tests
  // and the demo. `resource` is a REST path or the name of an internal resource.
  Answer seed(const std::string& resource, const nlohmann::json& records);
  // Whether a live record of the resource has this id.
  bool has_live(std::string_view resource, std::string_view id);
  // The record under this id, live or deleted.
  std::optional<nlohmann::json> find(std::string_view resource, std::string_view id);
  // Removes every business record and error report.
  void wipe();

  // Runs f(db) under the records' lock, for routes that keep data of their own beside them.
  template <class F>
  decltype(auto) with_db(F&& f) {
    std::lock_guard l(m_);
    return f(db_);
  }

 private:
  std::mutex m_;
  sqlite3* db_ = nullptr;
};

// The demo business: companies, mills, suppliers with incentives, today's prices.
void seed_demo_business(Records& records);

}  // namespace standin
