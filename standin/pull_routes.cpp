/*
 * Answers a device's pull: given a starting time and table names, it returns the latest state of
 * each record changed since. Triggers on the records table fill the change log, so writers need
 * not log anything themselves, but the constructor must have run first. A pull reads the log
 * joined with the current bodies, then adds the records asked for by id, then any changes queued
 * through the control actions. Those actions can also write records as another user, report the
 * last request, or clear the log. The mutex guards the queue and the request notes, while database
 * work goes through with_db outside it.
 */
#include "pull_routes.hpp"
#include "sqlite.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace standin {

using nlohmann::json;

namespace {

using sql::exec;
using sql::Stmt;

// A record whose `deleted_at` is set is logged as a delete although its row remains. `changed_at`
// has the same shape as the text utc_millis returns, which lets the query compare the two as
// strings. AUTOINCREMENT never hands out a `seq` twice, even after the log is emptied, so the
// highest one is the latest change.
constexpr const char* kLogSchema = R"(
  CREATE TABLE IF NOT EXISTS change_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, resource TEXT NOT NULL,
                                         id TEXT NOT NULL, operation TEXT NOT NULL, changed_at TEXT NOT NULL);
  CREATE INDEX IF NOT EXISTS change_log_at ON change_log (changed_at);
  CREATE TRIGGER IF NOT EXISTS records_logged_insert AFTER INSERT ON records BEGIN
    INSERT INTO change_log (resource, id, operation, changed_at)
    VALUES (new.resource, new.id, CASE WHEN new.deleted_at IS NULL THEN 'create' ELSE 'delete' END,
            strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));
  END;
  CREATE TRIGGER IF NOT EXISTS records_logged_update AFTER UPDATE ON records BEGIN
    INSERT INTO change_log (resource, id, operation, changed_at)
    VALUES (new.resource, new.id, CASE WHEN new.deleted_at IS NULL THEN 'update' ELSE 'delete' END,
            strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));
  END;
  CREATE TRIGGER IF NOT EXISTS records_logged_delete AFTER DELETE ON records BEGIN
    INSERT INTO change_log (resource, id, operation, changed_at)
    VALUES (old.resource, old.id, 'delete', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));
  END;
)";

// The latest entry of every record changed since the point, oldest change first.
constexpr const char* kChangesSince =
    "SELECT c.resource, c.id, c.operation, c.changed_at, r.body FROM change_log c "
    "LEFT JOIN records r ON r.resource = c.resource AND r.id = c.id "
    "WHERE c.seq IN (SELECT MAX(seq) FROM change_log WHERE changed_at >= ? GROUP BY resource, id) ORDER BY c.seq";

// Counts the names as sent, before repeated ones fall together in `wanted`.
constexpr std::size_t kMaxTables = 64;

Answer pull_bad(std::string message) { return {400, error_envelope("VALIDATION_ERROR", std::move(message))}; }

// Records asked for by id, beside the changes since the starting time.
constexpr std::size_t kMaxRecords = 500;

// Tables whose resource is not their name with "-" for "_".
constexpr std::pair<std::string_view, std::string_view> kRenamed[] = {
    {"pembayaran_mill_manual", "berita-acaras/pembayaran-manual"}};

// "berita_acara_items" becomes "berita-acara-items". The renamed pairs are tried first, since
// swapping characters cannot produce their slash.
std::string resource_of(std::string table) {
  for (const auto& [t, r] : kRenamed)
    if (table == t) return std::string(r);
  std::replace(table.begin(), table.end(), '_', '-');
  return table;
}

// Undoes resource_of, so a device gets back the name it asked with. That holds because table_name
// admits no hyphen: every "-" in a swapped name was once a "_".
std::string table_of(std::string resource) {
  for (const auto& [t, r] : kRenamed)
    if (resource == r) return std::string(t);
  std::replace(resource.begin(), resource.end(), '-', '_');
  return resource;
}

bool table_name(const std::string& t) {
  return !t.empty() && t.size() <= 64 &&
         std::all_of(t.begin(), t.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

// Days since 1970-01-01 in the Gregorian calendar. The year is counted from March, so a leap day
// falls at its end and January and February belong to the year before. For 1970-01-01 that is year
// 1969, era 4, day 135080 of the era: 4 * 146097 + 135080 - 719468 = 0.
long long days_from_civil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The -3 wraps in unsigned arithmetic and still comes out right: March gives 0, February 11.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// RFC 3339 with any offset and any number of fraction digits, as UTC text with milliseconds
// (cut, not rounded, so that nothing at the given instant is left out).
std::optional<std::string> utc_millis(const std::string& t) {
  int y, mo, d, h, mi, s, n = 0;
  // %n stores how many characters were read and is not counted in the 6. Asking for 19 refuses
  // short fields that %2d would accept: "2024-3-05T10:00:00" stops at 18.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &n) != 6 || n != 19)
    return std::nullopt;
  // Second 60 is let in for leap seconds; the sum below carries it into the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::size_t i = 19;
  long ms = 0;
  if (i < t.size() && t[i] == '.') {
    std::size_t digits = 0;
    // Digits after the third are counted but not used, and missing ones are filled with zeros:
    // ".5" gives 500 and ".123987" gives 123.
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits)
      if (digits < 3) ms = ms * 10 + (t[i] - '0');
    if (digits == 0) return std::nullopt;
    for (; digits < 3; ++digits) ms *= 10;
  }
  long offset_min = 0;
  if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) {
    ++i;
  } else if (i + 6 == t.size() && (t[i] == '+' || t[i] == '-') && t[i + 3] == ':') {
    int oh = 0, om = 0;
    if (std::sscanf(t.c_str() + i + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
    // Subtracted later, as local time runs ahead of UTC by a positive offset: 03:00 at +07:00 on 1
    // January is 20:00 UTC on 31 December.
    offset_min = (t[i] == '+' ? 1 : -1) * (oh * 60 + om);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  long long secs = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 +
                   mi * 60 + s - offset_min * 60;
  // Rounds down for times before 1970 as well, so `rest` is never negative: -1 second gives day -1
  // and 86399, which is 23:59:59.
  long long day = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  long long rest = secs - day * 86400;
  // civil_from_days
  long long z = day + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned dd = doy - (153 * mp + 2) / 5 + 1;
  const unsigned mm = mp < 10 ? mp + 3 : mp - 9;
  const long long yy = static_cast<long long>(yoe) + era * 400 + (mm <= 2);
  // An offset can push the year out of range at either end. Four digits are required, or the text
  // would no longer sort by time.
  if (yy < 0 || yy > 9999) return std::nullopt;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03ldZ", yy, mm, dd, rest / 3600,
                rest / 60 % 60, rest % 60, ms);
  return std::string(buf);
}

std::string text_of(const json& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

}  // namespace

void keep_record(Records& records, const std::string& resource, const json& rec) {
  records.with_db([&](sqlite3* db) {
    Stmt s(db, kUpsertRecord);
    s.bind(1, resource).bind(2, text_of(rec, "id")).bind(3, rec.dump()).bind(4, text_of(rec, "createdAt"));
    // A `deletedAt` that is missing, null or not text is bound as SQL NULL.
    auto del = rec.find("deletedAt");
    if (del != rec.end() && del->is_string()) s.bind(5, del->get<std::string>());
    else s.bind_null(5);
    s.step();
  });
}

PullRoutes::PullRoutes(Records& records) : records_(records) {
  // Safe to repeat on the same database, as each statement has IF NOT EXISTS. Changes made before
  // the triggers first existed are not in the log.
  records_.with_db([](sqlite3* db) { exec(db, kLogSchema); });
}

Answer PullRoutes::handle(std::string_view method, const std::string& text, const Actor&) {
  if (method != "POST") return {405, error_envelope("METHOD_NOT_ALLOWED", "Metode tidak didukung")};
  json injected = json::array();
  {
    // The swap leaves an empty queue behind, so an injected change is handed out once. This comes
    // before the body is parsed, so a refused request is counted and takes the queue too. The lock
    // ends before any database work.
    std::lock_guard l(m_);
    last_request_ = text;
    ++requests_;
    std::swap(injected, injected_);
  }
  // With exceptions switched off, broken JSON gives a discarded value, which is not an object and
  // so is refused below.
  json body = json::parse(text, nullptr, false);
  if (!body.is_object()) return pull_bad("Body harus berupa objek");
  const auto since = utc_millis(text_of(body, "lastSyncAt"));
  if (!since) return pull_bad("lastSyncAt harus berformat RFC 3339");
  if (!body.contains("tables") || !body["tables"].is_array() || body["tables"].size() > kMaxTables)
    return pull_bad("tables harus berupa daftar");
  std::set<std::string> wanted;
  for (const auto& t : body["tables"]) {
    if (!t.is_string() || !table_name(t.get<std::string>())) return pull_bad("tables berisi nama yang tidak valid");
    wanted.insert(resource_of(t.get<std::string>()));
  }
  // A device fetches again by id the records it held back while its own change of them waited.
  std::vector<std::pair<std::string, std::string>> asked;
  if (auto r = body.find("records"); r != body.end() && !r->is_null()) {
    if (!r->is_array() || r->size() > kMaxRecords) return pull_bad("records harus berupa daftar");
    for (const auto& rec : *r) {
      // An entry that is no object reads as two empty texts and is refused by the next check.
      const std::string table = text_of(rec, "table"), id = text_of(rec, "id");
      if (!table_name(table) || id.empty() || id.size() > 200) return pull_bad("records berisi data yang tidak valid");
      asked.emplace_back(table, id);
    }
  }

  json changes = json::array();
  std::string stamp;
  records_.with_db([&](sqlite3* db) {
    // Read before the changes, so anything logged later is not older than this stamp. A device
    // that sends it back as `lastSyncAt` gets that change next time, and since the query uses >=,
    // one from the very same millisecond may come twice.
    Stmt now(db, "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now')");
    if (now.step()) stamp = std::string(now.text(0));
    Stmt s(db, kChangesSince);
    s.bind(1, *since);
    while (s.step()) {
      std::string resource(s.text(0));
      if (!wanted.count(resource)) continue;
      const std::string id(s.text(1));
      json data;
      // The join finds no body once the row itself is gone, so a tombstone with the time of the
      // change takes its place. A record only marked as deleted still sends its body.
      if (sqlite3_column_type(s.s, 4) == SQLITE_NULL) data = {{"id", id}, {"deletedAt", std::string(s.text(3))}};
      else data = json::parse(s.text(4), nullptr, false);
      changes.push_back(
          {{"table", table_of(resource)}, {"operation", std::string(s.text(2))}, {"serverId", id}, {"data", data}});
    }
    // What the server holds of each: the record, or a tombstone when it is deleted or unknown.
    Stmt one(db, "SELECT body, deleted_at FROM records WHERE resource = ? AND id = ?");
    // These need not belong to the tables asked for, and one that also changed since the starting
    // time appears twice in the list.
    for (const auto& [table, id] : asked) {
      one.bind(1, resource_of(table)).bind(2, id);
      json data;
      bool gone = true;
      if (one.step()) {
        data = json::parse(std::string(one.text(0)), nullptr, false);
        gone = sqlite3_column_type(one.s, 1) != SQLITE_NULL;
      }
      if (!data.is_object()) data = {{"id", id}, {"deletedAt", stamp}};
      changes.push_back(
          {{"table", table}, {"operation", gone ? "delete" : "update"}, {"serverId", id}, {"data", data}});
      // SQLite refuses new bindings on a statement that has been stepped until it is reset.
      one.reset();
    }
  });
  // Appended last and not filtered by `wanted`, exactly as they were injected.
  for (auto& c : injected) changes.push_back(std::move(c));
  return {200, ok_envelope({{"changes", std::move(changes)}, {"serverTimestamp", stamp}})};
}

// An unknown action gives nullopt rather than a refusal, so the caller can tell "not mine" from
// "invalid".
std::optional<Answer> PullRoutes::control(const json& b) {
  const std::string a = text_of(b, "action");
  if (a == "pull_inject") {
    if (!b.contains("changes") || !b["changes"].is_array()) return pull_bad("changes harus berupa daftar");
    std::lock_guard l(m_);
    for (const auto& c : b["changes"]) injected_.push_back(c);
    return Answer{200, ok_envelope(nullptr)};
  }
  if (a == "pull_write") {
    const std::string table = text_of(b, "table");
    if (!table_name(table) || !b.contains("records") || !b["records"].is_array())
      return pull_bad("table dan records wajib diisi");
    const json by = b.value("by", json::object());
    const std::string who = text_of(by, "id").empty() ? "user-lain" : text_of(by, "id");
    const std::string nama = text_of(by, "nama").empty() ? "Pengguna Lain" : text_of(by, "nama");
    const std::string now = now_stamp();
    for (const auto& given : b["records"]) {
      if (!given.is_object()) return pull_bad("records harus berupa daftar objek");
      json rec = given;
      if (text_of(rec, "id").empty()) rec["id"] = new_uuid();
      // Creation fields are kept when given and filled in otherwise, while the update fields are
      // overwritten each time, so the record always looks freshly changed by `who`.
      if (!rec.contains("createdAt")) rec["createdAt"] = now;
      if (!rec.contains("createdBy")) rec["createdBy"] = who;
      if (!rec.contains("createdByNama")) rec["createdByNama"] = nama;
      rec["updatedAt"] = now;
      rec["updatedBy"] = who;
      rec["updatedByNama"] = nama;
      keep_record(records_, resource_of(table), rec);
    }
    return Answer{200, ok_envelope({{"count", b["records"].size()}})};
  }
  if (a == "pull_state") {
    std::lock_guard l(m_);
    return Answer{200, ok_envelope({{"lastRequest", last_request_}, {"requests", requests_}})};
  }
  if (a == "pull_wipe") {
    // Empties the log but keeps the records, so later pulls report only what changes from here on.
    // The mutex is taken after the database call, so the two are never held together.
    records_.with_db([](sqlite3* db) { exec(db, "DELETE FROM change_log"); });
    std::lock_guard l(m_);
    injected_ = json::array();
    last_request_.clear();
    requests_ = 0;
    return Answer{200, ok_envelope(nullptr)};
  }
  return std::nullopt;
}

}  // namespace standin
