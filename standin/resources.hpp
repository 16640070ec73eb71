// The business resources: generic records under REST paths (list, read, create, update, soft
// delete), the records the client reads embedded in others, and the client's error reports.
// Records are JSON objects with camelCase keys, kept whole in SQLite, so a record keeps every
// field a client sends.
#pragma once

#include "route_kit.hpp"

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// Writes one record of a resource, new or changed.
inline constexpr const char* kUpsertRecord =
    "INSERT INTO records (resource, id, body, created_at, deleted_at) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT(resource, id) DO UPDATE SET body = excluded.body, created_at = excluded.created_at, "
    "deleted_at = excluded.deleted_at";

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

// A client's write names the version it was made from: `baseUpdatedAt` in the body (taken out
// here), or in the query of a delete. A write whose base is not the record's `updatedAt` is
// refused (409, "Server has a newer version", the server's copy as `serverData`); a write of a
// deleted record, also a create under its id, is refused (410, "Record deleted").
std::optional<std::string> take_base(nlohmann::json& body);
std::optional<Answer> refuse_stale(const nlohmann::json& current, const std::optional<std::string>& base);
Answer record_deleted();

class Records {
 public:
  explicit Records(const std::string& path);
  ~Records();
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  // The rows of the resources and "/errors", each with the right its table names; a client's
  // request comes through them.
  std::vector<Route> routes();
  // One request on a resource path; the rights are the rows' (the server's own routes read
  // through here what they need without them).
  Answer handle(std::string_view method, std::string_view path, std::string_view query, const std::string& body,
                const Actor& who);

  // Stores records as given (ids kept, missing time stamps filled), in one transaction; for tests
  // and the demo. `resource` is a REST path or the name of an internal resource.
  Answer seed(const std::string& resource, const nlohmann::json& records);
  // Writes records of several resources (ids and time stamps as given) in one transaction: a
  // booking that changes several records is kept whole or not at all.
  void write_all(const std::vector<std::pair<std::string, nlohmann::json>>& writes);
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
