/*
 * Runs the server side of each HTTP request, from the raw message to the answer, and ties the
 * route groups to one store and one set of records. Server only forwards to Impl, whose handle
 * deals with origin headers, test controls, repeated writes and injected faults before route
 * checks the token, gates stale writes, calls the matching row and publishes the change to the
 * realtime connections. Writes coming in through push take the shorter way through internal.
 * Remembered answers are shared under idem_m_, while counters, faults and token lifetimes are
 * shared under m_. Tokens are signed and checked here too, for HTTP and for WebSocket alike.
 */
#include "server.hpp"

#include "admin_routes.hpp"
#include "berkas_routes.hpp"
#include "body.hpp"
#include "delivery_routes.hpp"
#include "jwt.hpp"
#include "kas_routes.hpp"
#include "kas_rules.hpp"
#include "mill_payment_routes.hpp"
#include "mill_report_routes.hpp"
#include "nota_routes.hpp"
#include "pajak_routes.hpp"
#include "payment_routes.hpp"
#include "pull_routes.hpp"
#include "push_routes.hpp"
#include "report_approval_rules.hpp"
#include "report_routes.hpp"
#include "resources.hpp"
#include "schema.hpp"
#include "settings_routes.hpp"
#include "store.hpp"
#include "sync_routes.hpp"
#include "ws_hub.hpp"
#include "ws_publish.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace http = boost::beast::http;

namespace standin {

using nlohmann::json;

namespace {

// One planned disturbance, used up by the first request it matches. An unset path or method
// matches whatever comes. When drop is set it wins over status, because handle looks at it first.
struct Fault {
  std::optional<std::string> path;    // only requests to this path
  std::optional<std::string> method;  // and of this method ("PUT")
  int status = 0;                     // 0: no failure, only the delay
  std::optional<std::string> body;    // raw body instead of the error envelope
  long delay_ms = 0;
  bool drop = false;  // apply the request, then close the connection without answering
};

// Random faults on every request below a path, for the fault-injection tests.
struct Chaos {
  // Compared as plain text with the start of the path, so "/nota" also covers "/notas". The two
  // rates share a single roll in take_fault, so their sum is the share of requests that are
  // disturbed by more than a delay.
  std::string prefix;
  double fail_rate = 0;
  double drop_rate = 0;
  int status = 503;
  long max_delay_ms = 0;
};

}  // namespace

// Members are built in the order they are declared at the end of the struct, whatever the
// initializer list says. opt_ must precede store_ and records_, records_ the route groups that
// take it, and notas_ the groups that receive its lock().
struct Server::Impl {
  Impl(Options o, std::string secret)
      : opt_(std::move(o)), secret_(std::move(secret)), store_(opt_.db), records_(opt_.db), pull_(records_),
        sync_(records_), notas_(records_), payments_(records_, notas_.lock()), deliveries_(records_, notas_.lock()),
        kas_(records_, notas_.lock()), settings_(records_), mill_reports_(records_, notas_.lock()),
        report_approvals_(records_), mill_payments_(records_, notas_.lock()), pajak_(records_, notas_.lock()),
        push_(records_, [this](std::string_view method, const std::string& path, const std::string& body,
                               const Actor& who) { return internal(method, path, body, who); }) {
    // Rows are collected in the constructor body, when all members exist, because the handlers
    // capture this or come from those members. The push callback also relies on the table, but
    // looks into it only when a push arrives.
    router_.add(own_routes());
    router_.add(pull_push_routes());
    router_.add(sync_.routes());
    router_.add(notas_.routes());
    router_.add(payments_.routes());
    router_.add(deliveries_.routes());
    router_.add(mill_reports_.routes());
    router_.add(kas_.routes());
    router_.add(settings_.routes());
    router_.add(report_approvals_.routes());
    router_.add(mill_payments_.routes());
    router_.add(pajak_.routes());
    router_.add(records_.routes());
    router_.add(admin_routes(store_));
    router_.add(report_routes(records_, store_, notas_.lock()));
    router_.add(berkas_.routes());
  }

  Store& store() { return store_; }
  Records& records() { return records_; }

  // Nothing: the connection is closed without an answer.
  std::optional<http::response<http::string_body>> handle(const http::request<http::string_body>& req) {
    std::string target(req.target());
    // The query is cut off for routing, counting and fault matching: "/notas?page=2" becomes
    // "/notas". Without a '?' find gives npos and the whole target remains.
    std::string path = target.substr(0, target.find('?'));
    http::response<http::string_body> res;
    res.version(req.version());
    res.keep_alive(req.keep_alive());
    // Set before any return, so that errors carry the origin headers too; otherwise the browser
    // would hide the failure from the page.
    cors(req, res);
    // A browser sends its preflight without the Authorization header, so it is answered before
    // tokens matter, and it is neither counted nor hit by a fault.
    if (req.method() == http::verb::options) {
      res.result(http::status::no_content);
      res.prepare_payload();
      return res;
    }
    // Control calls leave before count and take_fault, so a test can still switch chaos off while
    // that chaos covers "/". With the setting off, the path goes to the router like any other.
    if (opt_.test_controls && path.starts_with("/__control")) return finish(res, control(req, path));

    count(path);
    // A write sent again under its idempotency key gets the first answer and changes nothing.
    const std::optional<std::string> slot = idempotency_slot(req, path);
    // Done before a fault is taken, so a repeated write that is answered from memory uses up none
    // of the queued faults. When nothing is found, the slot is now reserved, and each way out
    // below has to end in remember or forget; a slot left pending would answer 409 from then on.
    if (slot) {
      if (auto seen = replayed(*slot)) return finish(res, std::move(*seen));
    }
    // Applies the request and settles its slot: remembered with the answer, or freed if the route
    // throws, so that the client can try again.
    auto applied = [&]() -> Reply {
      try {
        Reply r = route(req, path);
        if (slot) remember(*slot, r);
        return r;
      } catch (...) {
        if (slot) forget(*slot);
        throw;
      }
    };
    if (auto f = take_fault(path, std::string(req.method_string()))) {
      // Blocks the calling thread. The slot is already pending, so the same write sent again
      // during the wait gets 409 instead of running twice.
      if (f->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f->delay_ms));
      // The write takes effect and its answer is remembered although nobody receives it. A client
      // that repeats it under the same key then gets that first answer, which is the case this
      // fault is for. Even an exception ends in a closed connection here.
      if (f->drop) {
        try {
          (void)applied();
        } catch (const std::exception&) {
        }
        return std::nullopt;
      }
      // Here the route has not run at all, so the slot is freed and the next attempt is applied as
      // a new write. A fault with status 0 goes on to the normal path after its delay.
      if (f->status > 0) {
        if (slot) forget(*slot);
        res.result(static_cast<unsigned>(f->status));
        if (f->body) {
          res.set(http::field::content_type, "text/html");
          res.body() = *f->body;
        } else {
          res.set(http::field::content_type, "application/json");
          res.body() = error_body("TEST_FAULT", "Gangguan uji").dump();
        }
        res.prepare_payload();
        return res;
      }
    }
    try {
      return finish(res, applied());
    } catch (const std::exception& e) {
      // The exception's text goes to the log only; the client gets a general message.
      std::cerr << "[STANDIN] ❌ " << path << ": " << e.what() << "\n";
      return finish(res, {500, error_body("INTERNAL_ERROR", "Terjadi kesalahan pada server")});
    }
  }

  using Reply = Answer;

  static json ok(json data) { return ok_envelope(std::move(data)); }
  static json error_body(std::string code, std::string message, json details = nullptr) {
    return error_envelope(std::move(code), std::move(message), std::move(details));
  }

  // Expects res to carry version, keep-alive and origin headers already, and moves it out, so the
  // caller must not use res afterwards. A file answer supplies its bytes first and its content
  // type second; prepare_payload comes last because it derives the length from the finished body.
  http::response<http::string_body> finish(http::response<http::string_body>& res, Reply r) {
    res.result(static_cast<unsigned>(r.status));
    if (r.file) {
      res.set(http::field::content_type, r.file->second);
      res.body() = std::move(r.file->first);
    } else {
      res.set(http::field::content_type, "application/json");
      res.body() = r.body.dump();
    }
    res.prepare_payload();
    return std::move(res);
  }

  // The UI's own origin only: the loopback pages of the program, its window (cvv://app), or origins
  // named in the setting.
  void cors(const http::request<http::string_body>& req, http::response<http::string_body>& res) {
    auto it = req.find(http::field::origin);
    if (it == req.end()) return;
    std::string origin(it->value());
    // The colon belongs to the prefix: it ends the host name, so a longer host that merely begins
    // with "localhost" does not match, while any port does.
    bool allowed = origin.starts_with("http://127.0.0.1:") || origin.starts_with("http://localhost:") ||
                   origin == "cvv://localhost" || origin == "cvv://app";
    if (const char* extra = std::getenv("STANDIN_ALLOWED_ORIGINS")) {
      std::string list = extra;
      size_t start = 0;
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        // Entries are compared exactly and not trimmed, so a blank after a comma becomes part of
        // the entry and keeps it from matching. For the last entry comma is npos, and substr then
        // stops at the end of the list.
        if (list.substr(start, comma - start) == origin) allowed = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    if (!allowed) return;
    res.set(http::field::access_control_allow_origin, origin);
    // The allowed origin is echoed back, so the answer differs by origin, and a cache must not
    // hand one page's copy to another.
    res.set(http::field::vary, "Origin");
    res.set(http::field::access_control_allow_headers, "Authorization, Content-Type, Idempotency-Key");
    res.set(http::field::access_control_allow_methods, "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  }

  // "user method path key" of a signed-in write that names its idempotency key; nothing else
  // takes part. The body is left out: an action sent again re-uploads its photos, so its body
  // differs in file names only.
  std::optional<std::string> idempotency_slot(const http::request<http::string_body>& req, const std::string& path) {
    const auto m = req.method();
    if (m == http::verb::get || m == http::verb::head || m == http::verb::options) return std::nullopt;
    auto it = req.find("Idempotency-Key");
    // A key that is missing, empty or longer than 128 characters means the write simply runs
    // without protection against repeats; it is not refused.
    if (it == req.end() || it->value().empty() || it->value().size() > 128) return std::nullopt;
    auto c = check(bearer(req), "access");
    if (!c) return std::nullopt;
    // The user id keeps equal keys of two users apart, and method and path keep a key reused for
    // another action apart. User u1 posting to /notas with key k7 gets "u1 POST /notas k7".
    return fmt::format("{} {} {} {}", (*c)["sub"].get<std::string>(), std::string(req.method_string()), path,
                       std::string(it->value()));
  }

  // The first answer of the slot; a slot whose first request is still being applied is refused.
  // Without an answer the slot is taken for this request.
  std::optional<Reply> replayed(const std::string& slot) {
    // Lookup and reservation happen under one lock; with two separate ones, two equal requests
    // could both find nothing and both be applied.
    std::lock_guard l(idem_m_);
    if (auto it = answers_.find(slot); it != answers_.end()) return it->second;
    if (!pending_.insert(slot).second)
      return Reply{409, error_body("REQUEST_IN_PROGRESS", "Permintaan yang sama sedang diproses")};
    return std::nullopt;
  }
  // A refusal of the token or a server fault applied nothing: the key stays free.
  void remember(const std::string& slot, const Reply& r) {
    std::lock_guard l(idem_m_);
    pending_.erase(slot);
    // Other refusals are kept, so a repeat of a write that got 400 gets the same 400 again.
    // pending_ is cleared before this line, because a slot that is not kept must be free as well.
    if (r.status == 401 || r.status >= 500) return;
    answers_[slot] = r;
    order_.push_back(slot);
    // The oldest answer goes first, regardless of how often it was replayed: the 2001st stored
    // answer pushes out the first. order_ and answers_ must change together, or the limit would
    // count slots that no longer exist.
    while (order_.size() > kRememberedAnswers) {
      answers_.erase(order_.front());
      order_.pop_front();
    }
  }
  void forget(const std::string& slot) {
    std::lock_guard l(idem_m_);
    pending_.erase(slot);
  }

  void count(const std::string& path) {
    std::lock_guard l(m_);
    ++counts_[path];
  }

  // Chaos comes before the queue, and queued faults wait whenever chaos yields a delay, failure or
  // drop. Runs under m_ because drawing numbers changes rng_.
  std::optional<Fault> take_fault(const std::string& path, std::string_view method) {
    std::lock_guard l(m_);
    if (chaos_ && path.starts_with(chaos_->prefix)) {
      std::uniform_real_distribution<double> roll(0, 1);
      Fault f;
      if (chaos_->max_delay_ms > 0) f.delay_ms = std::uniform_int_distribution<long>(0, chaos_->max_delay_ms)(rng_);
      // One roll in [0, 1) is split into ranges. With failRate 0.2 and dropRate 0.1, a roll of
      // 0.15 fails, 0.25 drops and 0.5 gets through with at most a delay.
      double r = roll(rng_);
      if (r < chaos_->fail_rate) f.status = chaos_->status;
      else if (r < chaos_->fail_rate + chaos_->drop_rate) f.drop = true;
      if (f.status || f.drop || f.delay_ms) return f;
    }
    // The earliest matching fault is taken and erased, so several for one path are spent in the
    // order they were queued.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if ((!it->path || *it->path == path) && (!it->method || *it->method == method)) {
        Fault f = *it;
        faults_.erase(it);
        return f;
      }
    }
    return std::nullopt;
  }

  // Whole seconds since the epoch, the unit of the iat and exp claims.
  static long now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  // Each token gets its own jti, by which logout can revoke it singly, and the current generation,
  // by which all tokens can be outdated at once. The end is fixed at signing: with a ttl of 900,
  // exp is iat + 900, and a later set_ttl does not move it.
  std::string issue(const User& u, const char* typ, long ttl) {
    long t = now();
    json claims{{"sub", u.id},           {"username", u.username},   {"typ", typ}, {"iat", t}, {"exp", t + ttl},
                {"jti", random_hex(12)}, {"gen", generation_.load()}};
    return jwt_sign(claims, secret_);
  }

  // The claims of a valid token of that kind.
  std::optional<json> check(std::string_view token, const char* typ) {
    auto c = jwt_verify(token, secret_);
    if (!c) return std::nullopt;
    // A token is already refused in the second that equals its exp. A missing claim reads as null
    // here, fails the integer test and is refused too.
    if (!(*c)["exp"].is_number_integer() || (*c)["exp"].get<long>() <= now()) return std::nullopt;
    // The kind keeps a refresh token from serving as an access token. The default -1 can never
    // equal the generation, which starts at 0 and only grows, so a token without that claim fails.
    if (c->value("typ", "") != typ || c->value("gen", -1L) != generation_.load()) return std::nullopt;
    if (!(*c)["jti"].is_string() || store_.revoked((*c)["jti"].get<std::string>())) return std::nullopt;
    return c;
  }

  static std::string bearer(const http::request<http::string_body>& req) {
    auto it = req.find(http::field::authorization);
    if (it == req.end()) return {};
    std::string v(it->value());
    // The scheme is matched with its capital and one blank, 7 characters in all. Another scheme or
    // no header gives an empty string.
    return v.starts_with("Bearer ") ? v.substr(7) : std::string();
  }

  // Reads the user afresh for each request, so deactivating an account stops its tokens at once
  // instead of at their expiry.
  std::optional<User> authed(const http::request<http::string_body>& req) {
    auto c = check(bearer(req), "access");
    if (!c) return std::nullopt;
    auto u = store_.user_by_id((*c)["sub"].get<std::string>());
    if (!u || !u->active) return std::nullopt;
    return u;
  }

  // The server's own rows: health, sign-in and the schema manifest.
  std::vector<Route> own_routes() {
    // Rows ending in true are open: route asks no token for them and passes an empty Actor. Login
    // and refresh need this, since their callers have no valid access token to show.
    auto health = [](const Request&) { return Answer{200, ok({{"status", "ok"}})}; };
    return {
        {"GET", "/health", "", health, nullptr, true},
        {"GET", "/", "", health, nullptr, true},
        {"POST", "/auth/login", "", [this](const Request& q) { return login(q.body); }, nullptr, true},
        {"POST", "/auth/refresh", "", [this](const Request& q) { return refresh(q.body); }, nullptr, true},
        {"POST", "/auth/logout", "",
         [this](const Request& q) {
           // Uses jwt_verify instead of check, so a token from an older generation can still be
           // signed out. The answer is 200 even when there was nothing to revoke.
           if (auto c = jwt_verify(q.token, secret_); c && (*c)["jti"].is_string())
             store_.revoke((*c)["jti"].get<std::string>());
           return Answer{200, ok(nullptr)};
         },
         nullptr, true},
        {"GET", "/auth/me", "",
         [this](const Request& q) {
           auto u = store_.user_by_id(q.who.id);
           if (!u) return unauthorized();
           return Answer{200, ok(user_json(*u))};
         }},
        {"GET", "/sync/schema", "",
         [](const Request&) {
           return Answer{200, ok({{"tables", schema_manifest()}})};
         }},
        {"*", "/sync/schema", "", [](const Request&) { return method_not_allowed(); }},
    };
  }

  // Pull and push answer a wrong method themselves.
  std::vector<Route> pull_push_routes() {
    Handler pull = [this](const Request& q) { return pull_.handle(q.method, q.body, q.who); };
    Handler push = [this](const Request& q) { return push_.handle(q.method, q.body, q.who); };
    return {{"POST", "/sync/pull", "", pull},
            {"*", "/sync/pull", "", pull},
            {"POST", "/sync/push", "", push},
            {"*", "/sync/push", "", push}};
  }

  // A write as a client's request to that path makes it, by the actor, without a token.
  Answer internal(std::string_view method, const std::string& path, const std::string& body, const Actor& who) {
    // Counting, faults, idempotency and the version gate belong to the outer request and are not
    // repeated here. The change is published all the same, so realtime clients see a pushed write
    // like a direct one.
    std::vector<std::string> params;
    const Route* row = router_.find(method, path, params);
    if (!row) return no_endpoint();
    const json before = snapshot(method, path);
    Reply r = answer(*row, Request{method, path, "", body, "application/json", who, std::move(params)});
    publish(method, path, body, r, before, who);
    return r;
  }

  Reply route(const http::request<http::string_body>& req, const std::string& path) {
    const std::string method(req.method_string());
    std::vector<std::string> params;
    const Route* row = router_.find(method, path, params);
    if (!row) return no_endpoint();
    Actor who;
    // The token is checked before version_gate, so a caller without one gets no hint whether a
    // record exists, was deleted or has changed.
    if (!row->open) {
      auto u = authed(req);
      if (!u) return unauthorized();
      who = Actor{u->id, u->nama, u->permissions};
    }
    const std::string target(req.target()), token = bearer(req);
    const auto q = target.find('?');
    const std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
    const auto ct = req.find(http::field::content_type);
    std::string body = req.body();
    if (auto stop = version_gate(method, path, query, body)) return *stop;
    // Has to be read before answer runs, because afterwards the old state is gone.
    const json before = snapshot(method, path);
    Reply r = answer(
        *row, Request{method, path, query, body, ct == req.end() ? std::string_view() : std::string_view(ct->value()),
                      who, std::move(params), token});
    publish(method, path, req.body(), r, before, who);
    return r;
  }

  // A write of one record that names the version it was made from: refused when the record was
  // deleted (410) or changed since (409); the name is taken out of the body, so no route stores it.
  std::optional<Reply> version_gate(std::string_view method, const std::string& path, const std::string& query,
                                    std::string& body) {
    if (method != "PUT" && method != "PATCH" && method != "DELETE") return std::nullopt;
    std::optional<std::string> base;
    // A cheap text search first, so that bodies without the name are neither parsed nor rewritten
    // here. A hit may also be mere text in some value, hence the real test on the parsed object.
    if (body.find("baseUpdatedAt") != std::string::npos) {
      json parsed = json::parse(body, nullptr, false);
      if (parsed.is_object() && parsed.contains("baseUpdatedAt")) {
        base = take_base(parsed);
        body = parsed.dump();
      }
    }
    // The body's version takes precedence; the query serves writes without a body, such as a
    // DELETE. A write that names no version in either place passes unchecked.
    if (!base) {
      auto opts = query_options(query);
      if (auto it = opts.find("baseUpdatedAt"); it != opts.end()) base = it->second;
    }
    const auto slash = path.rfind('/');
    if (!base || slash == std::string::npos || slash < 2) return std::nullopt;
    // Splits at the last slash: "/suppliers/s1" gives the resource "suppliers" and id "s1". The
    // test slash < 2 above turns away paths with no resource name before the slash. If no such
    // record is found, the route itself decides on the answer.
    const std::string resource = path.substr(1, slash - 1), id = pct_decode(path.substr(slash + 1));
    auto current = records_.find(resource, id);
    if (!current) return std::nullopt;
    if (current->contains("deletedAt") && !(*current)["deletedAt"].is_null()) {
      return record_deleted();
    }
    // The server's copy is not shown here: the right to read it is not asked yet.
    return refuse_stale(json{{"updatedAt", current->value("updatedAt", "")}}, base);
  }

  // The record a write changes, as it was before it (for the old status its message tells).
  json snapshot(std::string_view method, const std::string& path) {
    auto watched = watched_record(method, path);
    if (!watched) return json();
    // Null stands both for a write that is not watched and for a record that does not exist yet,
    // so a reader of before must cope with null.
    return records_.find(watched->first, watched->second).value_or(json());
  }

  // After an accepted write: its messages to every realtime connection.
  void publish(std::string_view method, const std::string& path, const std::string& body, const Reply& r,
               const json& before, const Actor& who) {
    // Refused writes tell nobody. Replayed answers never come this way, so a repeated write does
    // not send its messages a second time.
    if (r.status < 200 || r.status > 299 || method == "GET") return;
    const json request = json::parse(body, nullptr, false);
    const json data = r.body.is_object() && r.body.contains("data") ? r.body["data"] : json();
    AcceptedWrite w{method,
                    path,
                    request.is_discarded() ? json() : request,
                    data,
                    before,
                    who,
                    [this](std::string_view resource, std::string_view id) { return records_.find(resource, id); }};
    // Read once, so a control call in between does not change the pace of a running
    // reconciliation. The waits happen before the HTTP answer is returned: ten progress messages
    // at 200 ms delay it by about 2 s.
    const auto pause = std::chrono::milliseconds(rekonsiliasi_item_delay_ms_.load());
    for (const auto& m : messages_after(w)) {
      // A test may slow a reconciliation down item by item, so that a screen sees it under way.
      if (pause.count() > 0 && m.value("type", "") == "ba:rekonsiliasi_progress") std::this_thread::sleep_for(pause);
      hub_.publish(m);
    }
  }

  Reply login(const std::string& text) {
    // Text that is no JSON object becomes null, for which the loop below reports both fields, so
    // the client gets the same kind of error as for empty ones.
    const json body = object_body(text).value_or(json());
    json details = json::array();
    for (const char* f : {"username", "password"}) {
      if (!body.is_object() || !body.contains(f) || !body[f].is_string() || body[f].get<std::string>().empty())
        details.push_back({{"path", {f}}, {"message", "wajib diisi"}});
    }
    if (!details.empty()) return {400, error_body("VALIDATION_ERROR", "Validasi gagal", details)};
    auto u = store_.user_by_name(body["username"].get<std::string>());
    // An unknown name and a wrong password share one answer, so it does not tell which was wrong.
    // That an account is inactive is told only after the password has matched.
    if (!u || !bcrypt_check(body["password"].get<std::string>(), u->password_hash))
      return {401, error_body("INVALID_CREDENTIALS", "Username atau password salah")};
    if (!u->active) return {403, error_body("USER_INACTIVE", "Akun tidak aktif")};
    long access_ttl, refresh_ttl;
    {
      // The lifetimes are copied under the lock because set_ttl can change them, and the lock is
      // released before the tokens are signed.
      std::lock_guard l(m_);
      access_ttl = opt_.access_ttl;
      refresh_ttl = opt_.refresh_ttl;
    }
    return {200, ok({{"accessToken", issue(*u, "access", access_ttl)},
                     {"refreshToken", issue(*u, "refresh", refresh_ttl)},
                     {"user", user_json(*u)}})};
  }

  Reply refresh(const std::string& text) {
    const json body = object_body(text).value_or(json());
    if (!body.is_object() || !body.contains("refreshToken") || !body["refreshToken"].is_string())
      return {400, error_body("VALIDATION_ERROR", "refreshToken wajib diisi")};
    auto c = check(body["refreshToken"].get<std::string>(), "refresh");
    if (!c) return {401, error_body("INVALID_REFRESH_TOKEN", "Refresh token invalid")};
    auto u = store_.user_by_id((*c)["sub"].get<std::string>());
    if (!u || !u->active) return {401, error_body("INVALID_REFRESH_TOKEN", "Refresh token invalid")};
    long ttl;
    {
      std::lock_guard l(m_);
      ttl = opt_.access_ttl;
    }
    // Only a new access token is handed out; the client goes on using its refresh token until that
    // one expires.
    return {200, ok({{"accessToken", issue(*u, "access", ttl)}})};
  }

  // Actions on the records come first, then the route groups are asked in turn, and what none of
  // them takes is handled under m_. Since the first taker wins, an action name must be unique
  // across them all.
  Reply control(const http::request<http::string_body>& req, const std::string& path) {
    if (req.method() == http::verb::get && path == "/__control/counts") {
      std::lock_guard l(m_);
      return {200, ok(json(counts_))};
    }
    json b = json::parse(req.body(), nullptr, false);
    if (!b.is_object() || !b.contains("action") || !b["action"].is_string())
      return {400, error_body("BAD_CONTROL", "action missing")};
    const std::string a = b["action"];
    if (a == "seed") {
      if (!b.contains("resource") || !b["resource"].is_string())
        return {400, error_body("BAD_CONTROL", "resource missing")};
      auto r = records_.seed(b["resource"].get<std::string>(), b.value("records", json()));
      return {r.status, std::move(r.body)};
    }
    if (a == "rekonsiliasi_delay") {
      // Each progress message of a reconciliation waits this long (0: none), at most 2 s.
      const long ms = b.contains("ms") && b["ms"].is_number_integer() ? b["ms"].get<long>() : 0;
      rekonsiliasi_item_delay_ms_ = std::clamp<long>(ms, 0, 2000);
      return {200, ok(nullptr)};
    }
    if (a == "seed_demo_business") {
      seed_demo_business(records_);
      return {200, ok(nullptr)};
    }
    if (a == "wipe") {
      // Clears data and remembered answers together; otherwise a repeated key could replay the
      // success of a write whose record is gone. pending_ stays, as requests under way still have
      // to settle their slots. Counters and faults are left to the reset action.
      rekonsiliasi_item_delay_ms_ = 0;
      records_.wipe();
      store_.restore();
      {
        std::lock_guard idem(idem_m_);
        answers_.clear();
        order_.clear();
      }
      (void)sync_.control({{"action", "sync_wipe"}});
      (void)push_.control({{"action", "push_wipe"}});
      (void)pull_.control({{"action", "pull_wipe"}});
      (void)notas_.control({{"action", "nota_config"}, {"requiredApprovals", 0}});
      (void)kas_control(records_, {{"action", "kas_config"}, {"autoClose", true}});
      return {200, ok(nullptr)};
    }
    if (auto synced = sync_.control(b)) return {synced->status, std::move(synced->body)};
    if (auto pulled = pull_.control(b)) return {pulled->status, std::move(pulled->body)};
    if (auto nota = notas_.control(b)) return {nota->status, std::move(nota->body)};
    if (auto kas = kas_control(records_, b)) return {kas->status, std::move(kas->body)};
    if (auto ws = hub_.control(b)) return {200, ok(std::move(*ws))};
    // Taken only now, and std::mutex cannot be locked twice by one thread, so nothing called below
    // may lead back to count, take_fault, login or refresh.
    std::lock_guard l(m_);
    if (a == "fail_next" || a == "delay_next") {
      Fault f;
      if (b.contains("path") && b["path"].is_string()) f.path = b["path"].get<std::string>();
      if (b.contains("method") && b["method"].is_string()) f.method = b["method"].get<std::string>();
      f.status = a == "fail_next" ? b.value("status", 500) : 0;
      if (b.contains("body") && b["body"].is_string()) f.body = b["body"].get<std::string>();
      f.delay_ms = b.value("ms", 0L);
      f.drop = b.value("drop", false);
      int times = b.value("count", 1);
      // Queues one copy per request to be hit: a count of 3 disturbs the next three that match.
      for (int i = 0; i < times; ++i) faults_.push_back(f);
    } else if (a == "chaos") {
      if (b.value("off", false)) {
        chaos_.reset();
      } else {
        Chaos c;
        c.prefix = b.value("prefix", std::string("/"));
        c.fail_rate = b.value("failRate", 0.0);
        c.drop_rate = b.value("dropRate", 0.0);
        c.status = b.value("status", 503);
        c.max_delay_ms = b.value("maxDelayMs", 0L);
        chaos_ = c;
        // Reseeding makes a run repeatable: the same seed and the same order of requests give the
        // same rolls.
        rng_.seed(b.value("seed", 1u));
      }
    } else if (a == "expire_tokens") {
      // Outdates all tokens issued so far, access and refresh alike, without listing them; users
      // have to sign in again.
      ++generation_;
    } else if (a == "set_ttl") {
      opt_.access_ttl = b.value("access", opt_.access_ttl);
      opt_.refresh_ttl = b.value("refresh", opt_.refresh_ttl);
    } else if (a == "reset") {
      (void)hub_.control({{"action", "ws_reset"}});
      counts_.clear();
      faults_.clear();
      chaos_.reset();
    } else {
      return {400, error_body("BAD_CONTROL", "unknown action")};
    }
    return {200, ok(nullptr)};
  }

  static constexpr std::size_t kRememberedAnswers = 2000;

  Options opt_;
  Router router_;
  std::string secret_;
  // Guards answers_, order_ and pending_.
  std::mutex idem_m_;
  std::map<std::string, Reply> answers_;
  std::deque<std::string> order_;
  std::set<std::string> pending_;
  Store store_;
  Records records_;
  PullRoutes pull_;
  // Guards counts_, faults_, chaos_, rng_ and the two token lifetimes in opt_.
  std::mutex m_;
  std::map<std::string, long> counts_;
  std::vector<Fault> faults_;
  std::optional<Chaos> chaos_;
  std::mt19937 rng_{1};
  SyncRoutes sync_;
  NotaRoutes notas_;
  PaymentRoutes payments_;
  DeliveryRoutes deliveries_;
  KasRoutes kas_;
  SettingsRoutes settings_;
  MillReportRoutes mill_reports_;
  ReportApprovalRoutes report_approvals_;
  MillPaymentRoutes mill_payments_;
  PajakRoutes pajak_;
  PushRoutes push_;
  BerkasRoutes berkas_{records_, [this](std::string_view path) { return sync_.holds_file(path); }};
  // Atomic, as is the delay below, because check and publish read them without taking m_.
  std::atomic<long> generation_{0};
  std::atomic<long> rekonsiliasi_item_delay_ms_{0};
  // Last: its connections check tokens with the members above.
  WsHub hub_{[this](const std::string& token) -> std::optional<WsPeer> {
    // The same tests as authed, but on a bare token, since the hub passes the token itself and no
    // HTTP request.
    auto c = check(token, "access");
    if (!c) return std::nullopt;
    auto u = store_.user_by_id((*c)["sub"].get<std::string>());
    if (!u || !u->active) return std::nullopt;
    return WsPeer{u->id, u->username, u->nama};
  }};
};

Server::Server(Options o, std::string secret) : impl_(std::make_unique<Impl>(std::move(o), std::move(secret))) {}
// Defined here, where Impl is complete, because destroying the unique_ptr needs the full type.
Server::~Server() = default;
Store& Server::store() { return impl_->store(); }
Records& Server::records() { return impl_->records(); }
std::optional<http::response<http::string_body>> Server::handle(const http::request<http::string_body>& req) {
  return impl_->handle(req);
}
// The hub takes over the socket and the request. This way does not pass through handle, so
// upgrades are not counted and meet no injected faults.
void Server::upgrade(boost::asio::ip::tcp::socket socket, http::request<http::string_body> req) {
  impl_->hub_.accept(std::move(socket), std::move(req));
}
std::vector<RouteInfo> Server::routes() const { return impl_->router_.rows(); }

}  // namespace standin
