// The stand-in server: the REST API the program talks to, on one loopback port, for tests and
// the demo. `--demo` seeds users and a small business, `--test-controls` adds /__control for tests, `--port 0` picks a
// free port; the ready line names the address.
#include "jwt.hpp"
#include "nota_routes.hpp"
#include "payment_routes.hpp"
#include "pull_routes.hpp"
#include "push_routes.hpp"
#include "resources.hpp"
#include "schema.hpp"
#include "store.hpp"
#include "sync_routes.hpp"

#include <fmt/format.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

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

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;

namespace standin {

namespace {

struct Options {
  unsigned short port = 8787;
  std::string db = ":memory:";
  bool demo = false;
  bool test_controls = false;
  long access_ttl = 15 * 60;
  long refresh_ttl = 7 * 24 * 3600;
};

struct Fault {
  std::optional<std::string> path;  // only requests to this path
  int status = 0;                   // 0: no failure, only the delay
  std::optional<std::string> body;  // raw body instead of the error envelope
  long delay_ms = 0;
  bool drop = false;  // apply the request, then close the connection without answering
};

// Random faults on every request below a path, for the fault-injection tests.
struct Chaos {
  std::string prefix;
  double fail_rate = 0;
  double drop_rate = 0;
  int status = 503;
  long max_delay_ms = 0;
};

class Server {
 public:
  Server(Options o, std::string secret)
      : opt_(std::move(o)), secret_(std::move(secret)), store_(opt_.db), records_(opt_.db), pull_(records_),
        sync_(records_), notas_(records_), payments_(records_, notas_.lock()),
        push_(records_, [this](std::string_view method, const std::string& path, const std::string& body,
                               const Actor& who) { return internal(method, path, body, who); }) {}

  Store& store() { return store_; }
  Records& records() { return records_; }

  // Nothing: the connection is closed without an answer.
  std::optional<http::response<http::string_body>> handle(const http::request<http::string_body>& req) {
    std::string target(req.target());
    std::string path = target.substr(0, target.find('?'));
    http::response<http::string_body> res;
    res.version(req.version());
    res.keep_alive(req.keep_alive());
    cors(req, res);
    if (req.method() == http::verb::options) {
      res.result(http::status::no_content);
      res.prepare_payload();
      return res;
    }
    if (opt_.test_controls && path.starts_with("/__control")) return finish(res, control(req, path));

    count(path);
    // A write sent again under its idempotency key gets the first answer and changes nothing.
    const std::optional<std::string> slot = idempotency_slot(req, path);
    if (slot) {
      if (auto seen = replayed(*slot)) return finish(res, std::move(*seen));
    }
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
    if (auto f = take_fault(path)) {
      if (f->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f->delay_ms));
      if (f->drop) {
        try {
          (void)applied();
        } catch (const std::exception&) {
        }
        return std::nullopt;
      }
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
      std::cerr << "[STANDIN] ❌ " << path << ": " << e.what() << "\n";
      return finish(res, {500, error_body("INTERNAL_ERROR", "Terjadi kesalahan pada server")});
    }
  }

 private:
  struct Reply {
    int status = 200;
    json body;
  };

  static json ok(json data) { return {{"success", true}, {"data", std::move(data)}}; }
  static json error_body(std::string code, std::string message, json details = nullptr) {
    json e{{"code", std::move(code)}, {"message", std::move(message)}};
    if (!details.is_null()) e["details"] = std::move(details);
    return {{"success", false}, {"error", std::move(e)}};
  }

  http::response<http::string_body> finish(http::response<http::string_body>& res, Reply r) {
    res.result(static_cast<unsigned>(r.status));
    res.set(http::field::content_type, "application/json");
    res.body() = r.body.dump();
    res.prepare_payload();
    return std::move(res);
  }

  // The UI's own origin only: the loopback pages of the program, or origins named in the setting.
  void cors(const http::request<http::string_body>& req, http::response<http::string_body>& res) {
    auto it = req.find(http::field::origin);
    if (it == req.end()) return;
    std::string origin(it->value());
    bool allowed = origin.starts_with("http://127.0.0.1:") || origin.starts_with("http://localhost:") ||
                   origin == "cvv://localhost";
    if (const char* extra = std::getenv("STANDIN_ALLOWED_ORIGINS")) {
      std::string list = extra;
      size_t start = 0;
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (list.substr(start, comma - start) == origin) allowed = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    if (!allowed) return;
    res.set(http::field::access_control_allow_origin, origin);
    res.set(http::field::vary, "Origin");
    res.set(http::field::access_control_allow_headers, "Authorization, Content-Type, Idempotency-Key");
    res.set(http::field::access_control_allow_methods, "GET, POST, PUT, DELETE, OPTIONS");
  }

  // "user method path key" of a signed-in write that names its idempotency key; nothing else
  // takes part. The body is left out: an action sent again re-uploads its photos, so its body
  // differs in file names only.
  std::optional<std::string> idempotency_slot(const http::request<http::string_body>& req, const std::string& path) {
    const auto m = req.method();
    if (m == http::verb::get || m == http::verb::head || m == http::verb::options) return std::nullopt;
    auto it = req.find("Idempotency-Key");
    if (it == req.end() || it->value().empty() || it->value().size() > 128) return std::nullopt;
    auto c = check(bearer(req), "access");
    if (!c) return std::nullopt;
    return fmt::format("{} {} {} {}", (*c)["sub"].get<std::string>(), std::string(req.method_string()), path,
                       std::string(it->value()));
  }

  // The first answer of the slot; a slot whose first request is still being applied is refused.
  // Without an answer the slot is taken for this request.
  std::optional<Reply> replayed(const std::string& slot) {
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
    if (r.status == 401 || r.status >= 500) return;
    answers_[slot] = r;
    order_.push_back(slot);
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

  std::optional<Fault> take_fault(const std::string& path) {
    std::lock_guard l(m_);
    if (chaos_ && path.starts_with(chaos_->prefix)) {
      std::uniform_real_distribution<double> roll(0, 1);
      Fault f;
      if (chaos_->max_delay_ms > 0) f.delay_ms = std::uniform_int_distribution<long>(0, chaos_->max_delay_ms)(rng_);
      double r = roll(rng_);
      if (r < chaos_->fail_rate) f.status = chaos_->status;
      else if (r < chaos_->fail_rate + chaos_->drop_rate) f.drop = true;
      if (f.status || f.drop || f.delay_ms) return f;
    }
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if (!it->path || *it->path == path) {
        Fault f = *it;
        faults_.erase(it);
        return f;
      }
    }
    return std::nullopt;
  }

  static long now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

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
    if (!(*c)["exp"].is_number_integer() || (*c)["exp"].get<long>() <= now()) return std::nullopt;
    if (c->value("typ", "") != typ || c->value("gen", -1L) != generation_.load()) return std::nullopt;
    if (!(*c)["jti"].is_string() || store_.revoked((*c)["jti"].get<std::string>())) return std::nullopt;
    return c;
  }

  static std::string bearer(const http::request<http::string_body>& req) {
    auto it = req.find(http::field::authorization);
    if (it == req.end()) return {};
    std::string v(it->value());
    return v.starts_with("Bearer ") ? v.substr(7) : std::string();
  }

  std::optional<User> authed(const http::request<http::string_body>& req) {
    auto c = check(bearer(req), "access");
    if (!c) return std::nullopt;
    auto u = store_.user_by_id((*c)["sub"].get<std::string>());
    if (!u || !u->active) return std::nullopt;
    return u;
  }

  // A write as a client's request to that path makes it, by the actor, without a token.
  Answer internal(std::string_view method, const std::string& path, const std::string& body, const Actor& who) {
    if (payments_.serves(path)) return payments_.handle(method, path, "", body, who);
    if (notas_.serves(path)) return notas_.handle(method, path, "", body, Actor{who.id, who.nama}, who.permissions);
    if (sync_.serves(path)) return sync_.handle(method, path, body, "application/json", who);
    if (records_.serves(path)) return records_.handle(method, path, "", body, who);
    return {404, error_body("NOT_FOUND", "Endpoint tidak ditemukan")};
  }

  Reply route(const http::request<http::string_body>& req, const std::string& path) {
    const auto m = req.method();
    if (m == http::verb::get && (path == "/health" || path == "/")) return {200, ok({{"status", "ok"}})};
    if (m == http::verb::post && path == "/auth/login") return login(req);
    if (m == http::verb::post && path == "/auth/refresh") return refresh(req);
    if (m == http::verb::post && path == "/auth/logout") {
      if (auto c = jwt_verify(bearer(req), secret_); c && (*c)["jti"].is_string())
        store_.revoke((*c)["jti"].get<std::string>());
      return {200, ok(nullptr)};
    }
    if (m == http::verb::get && path == "/auth/me") {
      auto u = authed(req);
      if (!u) return {401, error_body("UNAUTHORIZED", "Token tidak valid atau kedaluwarsa")};
      return {200, ok(user_json(*u))};
    }
    if (pull_.serves(path)) {
      auto u = authed(req);
      if (!u) return {401, error_body("UNAUTHORIZED", "Token tidak valid atau kedaluwarsa")};
      auto a = pull_.handle(std::string(req.method_string()), req.body(), Actor{u->id, u->nama, u->permissions});
      return {a.status, std::move(a.body)};
    }
    if (push_.serves(path)) {
      auto u = authed(req);
      if (!u) return {401, error_body("UNAUTHORIZED", "Token tidak valid atau kedaluwarsa")};
      auto a = push_.handle(std::string(req.method_string()), req.body(), Actor{u->id, u->nama, u->permissions});
      return {a.status, std::move(a.body)};
    }
    if (sync_.serves(path)) {
      auto u = authed(req);
      if (!u) return {401, error_body("UNAUTHORIZED", "Token tidak valid atau kedaluwarsa")};
      auto ct = req.find(http::field::content_type);
      auto a = sync_.handle(std::string(req.method_string()), path, req.body(),
                            ct == req.end() ? std::string_view() : std::string_view(ct->value()),
                            Actor{u->id, u->nama, u->permissions});
      return {a.status, std::move(a.body)};
    }
    if (payments_.serves(path)) {
      auto u = authed(req);
      if (!u) return {401, error_body("UNAUTHORIZED", "Token tidak valid atau kedaluwarsa")};
      std::string target(req.target());
      auto q = target.find('?');
      auto a = payments_.handle(std::string(req.method_string()), path,
                                q == std::string::npos ? std::string() : target.substr(q + 1), req.body(),
                                Actor{u->id, u->nama, u->permissions});
      return {a.status, std::move(a.body)};
    }
    if (notas_.serves(path)) {
      auto u = authed(req);
      if (!u) return {401, error_body("UNAUTHORIZED", "Token tidak valid atau kedaluwarsa")};
      std::string target(req.target());
      auto q = target.find('?');
      auto a = notas_.handle(std::string(req.method_string()), path,
                             q == std::string::npos ? std::string() : target.substr(q + 1), req.body(),
                             Actor{u->id, u->nama}, u->permissions);
      return {a.status, std::move(a.body)};
    }
    if (path == "/sync/schema" || records_.serves(path)) {
      auto u = authed(req);
      if (!u) return {401, error_body("UNAUTHORIZED", "Token tidak valid atau kedaluwarsa")};
      if (path == "/sync/schema") {
        if (m != http::verb::get) return {405, error_body("METHOD_NOT_ALLOWED", "Metode tidak didukung")};
        return {200, ok({{"tables", schema_manifest()}})};
      }
      const Actor who{u->id, u->nama, u->permissions};
      if (auto no = records_.refuse_read(std::string(req.method_string()), path, who))
        return {no->status, std::move(no->body)};
      std::string target(req.target());
      auto q = target.find('?');
      auto a = records_.handle(std::string(req.method_string()), path,
                               q == std::string::npos ? std::string() : target.substr(q + 1), req.body(), who);
      return {a.status, std::move(a.body)};
    }
    return {404, error_body("NOT_FOUND", "Endpoint tidak ditemukan")};
  }

  Reply login(const http::request<http::string_body>& req) {
    json body = json::parse(req.body(), nullptr, false);
    json details = json::array();
    for (const char* f : {"username", "password"}) {
      if (!body.is_object() || !body.contains(f) || !body[f].is_string() || body[f].get<std::string>().empty())
        details.push_back({{"path", {f}}, {"message", "wajib diisi"}});
    }
    if (!details.empty()) return {400, error_body("VALIDATION_ERROR", "Validasi gagal", details)};
    auto u = store_.user_by_name(body["username"].get<std::string>());
    if (!u || !bcrypt_check(body["password"].get<std::string>(), u->password_hash))
      return {401, error_body("INVALID_CREDENTIALS", "Username atau password salah")};
    if (!u->active) return {403, error_body("USER_INACTIVE", "Akun tidak aktif")};
    long access_ttl, refresh_ttl;
    {
      std::lock_guard l(m_);
      access_ttl = opt_.access_ttl;
      refresh_ttl = opt_.refresh_ttl;
    }
    return {200, ok({{"accessToken", issue(*u, "access", access_ttl)},
                     {"refreshToken", issue(*u, "refresh", refresh_ttl)},
                     {"user", user_json(*u)}})};
  }

  Reply refresh(const http::request<http::string_body>& req) {
    json body = json::parse(req.body(), nullptr, false);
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
    return {200, ok({{"accessToken", issue(*u, "access", ttl)}})};
  }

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
    if (a == "wipe") {
      records_.wipe();
      {
        std::lock_guard idem(idem_m_);
        answers_.clear();
        order_.clear();
      }
      (void)sync_.control({{"action", "sync_wipe"}});
      (void)push_.control({{"action", "push_wipe"}});
      (void)pull_.control({{"action", "pull_wipe"}});
      (void)notas_.control({{"action", "nota_config"}, {"requiredApprovals", 0}});
      return {200, ok(nullptr)};
    }
    if (auto synced = sync_.control(b)) return {synced->status, std::move(synced->body)};
    if (auto pulled = pull_.control(b)) return {pulled->status, std::move(pulled->body)};
    if (auto nota = notas_.control(b)) return {nota->status, std::move(nota->body)};
    std::lock_guard l(m_);
    if (a == "fail_next" || a == "delay_next") {
      Fault f;
      if (b.contains("path") && b["path"].is_string()) f.path = b["path"].get<std::string>();
      f.status = a == "fail_next" ? b.value("status", 500) : 0;
      if (b.contains("body") && b["body"].is_string()) f.body = b["body"].get<std::string>();
      f.delay_ms = b.value("ms", 0L);
      f.drop = b.value("drop", false);
      int times = b.value("count", 1);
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
        rng_.seed(b.value("seed", 1u));
      }
    } else if (a == "expire_tokens") {
      ++generation_;
    } else if (a == "set_ttl") {
      opt_.access_ttl = b.value("access", opt_.access_ttl);
      opt_.refresh_ttl = b.value("refresh", opt_.refresh_ttl);
    } else if (a == "reset") {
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
  std::string secret_;
  std::mutex idem_m_;
  std::map<std::string, Reply> answers_;
  std::deque<std::string> order_;
  std::set<std::string> pending_;
  Store store_;
  Records records_;
  PullRoutes pull_;
  std::mutex m_;
  std::map<std::string, long> counts_;
  std::vector<Fault> faults_;
  std::optional<Chaos> chaos_;
  std::mt19937 rng_{1};
  SyncRoutes sync_;
  NotaRoutes notas_;
  PaymentRoutes payments_;
  PushRoutes push_;
  std::atomic<long> generation_{0};
};

void serve(Server& server, tcp::socket socket) {
  beast::error_code ec;
  beast::flat_buffer buffer;
  while (true) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(8 * 1024 * 1024);
    http::read(socket, buffer, parser, ec);
    if (ec) break;
    auto res = server.handle(parser.get());
    if (!res) break;  // the lost answer
    http::write(socket, *res, ec);
    if (ec || !res->keep_alive()) break;
  }
  socket.shutdown(tcp::socket::shutdown_both, ec);
}

std::string generated_password() {
  static constexpr char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string hex = random_hex(12);
  std::string out;
  for (size_t i = 0; i < 12; ++i)
    out.push_back(kChars[std::stoi(hex.substr(i * 2, 2), nullptr, 16) % (sizeof kChars - 1)]);
  return out;
}

void seed_demo(Store& s) {
  // The keys of the menu's route table, so each demo user sees the menu of a real role.
  const std::vector<std::string> menu{"ba:reconcile",
                                      "mill:read",
                                      "perusahaan:read",
                                      "supplier:read",
                                      "harga-tbs:read",
                                      "harga-brondolan:read",
                                      "harga-berat-mentah:read",
                                      "bank-account:read",
                                      "reflas:create",
                                      "nota:create",
                                      "reflas:read",
                                      "nota:approve",
                                      "nota:read",
                                      "kas:ambil-modal",
                                      "kas:transfer-antar-kas-internal",
                                      "kas:transfer-keluar-non-tbs",
                                      "kas:operasional",
                                      "kas:laporan-harian-pembukuan",
                                      "kas:history-alokasi-modal",
                                      "kas:settings-modal",
                                      "kas:kategori-alokasi-modal",
                                      "ba:create",
                                      "ba:salah-bayar",
                                      "ba:read",
                                      "buku-kas:modal-read",
                                      "report:tagihan-mill",
                                      "report:checklist-pembayaran",
                                      "report:profit",
                                      "buku-kas:utang-piutang-read",
                                      "buku-kas:dokumen-read",
                                      "pembukuan:kategori-transaksi",
                                      "report:reflas-nota",
                                      "report:produksi",
                                      "report:pajak-ba",
                                      "report:faktur-pajak",
                                      "report:pajak-operasional",
                                      "user:manage"};
  std::vector<std::string> all{"nota:pay",           "buku-kas:utang-piutang-write",
                               "nota:update",        "nota:delete",
                               "reflas:update",      "reflas:delete",
                               "kas:read",           "kas:allocate",
                               "kas:edit-realisasi", "kas:edit-history",
                               "report:read",        "master:manage",
                               "pajak:manage",       "berita-acara:manage"};
  all.insert(all.end(), menu.begin(), menu.end());
  // The master-data writes of the menu's areas.
  std::vector<std::string> master_writes;
  for (const char* area :
       {"mill", "perusahaan", "supplier", "harga-tbs", "harga-brondolan", "harga-berat-mentah", "bank-account"})
    for (const char* action : {"create", "update", "delete"})
      master_writes.push_back(fmt::format("{}:{}", area, action));
  all.insert(all.end(), master_writes.begin(), master_writes.end());
  s.add_role("owner", all);
  s.add_role("admin",
             {"nota:create", "nota:read", "nota:update", "nota:approve", "reflas:create", "reflas:read",
              "reflas:update", "kas:read", "kas:allocate", "report:read", "master:manage", "mill:read",
              "perusahaan:read", "supplier:read", "harga-tbs:read", "ba:create", "ba:read", "report:reflas-nota"});
  s.add_role("staff", {"nota:create", "nota:read", "reflas:create", "reflas:read", "kas:read"});
  std::string password;
  if (const char* p = std::getenv("STANDIN_DEMO_PASSWORD"); p && *p) password = p;
  else password = generated_password();
  const std::tuple<const char*, const char*, const char*> users[] = {
      {"owner", "Pemilik Usaha", "owner"}, {"admin", "Admin Kantor", "admin"}, {"staff", "Staf Timbangan", "staff"}};
  for (const auto& [name, nama, role] : users) {
    s.add_user(name, nama, password, {role});
    std::cout << fmt::format("[STANDIN] 👤 demo login: {} / {} (role {})", name, password, role) << std::endl;
  }
}

}  // namespace
}  // namespace standin

int main(int argc, char** argv) {
  standin::Options opt;
  auto need = [&](int& i) -> std::string {
    if (i + 1 >= argc) {
      std::cerr << "[STANDIN] missing value for " << argv[i] << "\n";
      std::exit(2);
    }
    return argv[++i];
  };
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--port") opt.port = static_cast<unsigned short>(std::stoul(need(i)));
      else if (a == "--db") opt.db = need(i);
      else if (a == "--demo") opt.demo = true;
      else if (a == "--test-controls") opt.test_controls = true;
      else if (a == "--access-ttl") opt.access_ttl = std::stol(need(i));
      else if (a == "--refresh-ttl") opt.refresh_ttl = std::stol(need(i));
      else {
        std::cerr << "usage: cv_varlo_standin [--port N] [--db FILE] [--demo] [--test-controls] "
                     "[--access-ttl S] [--refresh-ttl S]\n";
        return 2;
      }
    }
    // The signing key is a setting; without one each run makes its own.
    std::string secret;
    if (const char* s = std::getenv("STANDIN_JWT_SECRET"); s && *s) secret = s;
    else secret = standin::random_hex(32);

    standin::Server server(opt, secret);
    if (opt.demo) {
      standin::seed_demo(server.store());
      standin::seed_demo_business(server.records());
    }

    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), opt.port));
    std::cout << fmt::format("[STANDIN] ✅ http://127.0.0.1:{}", acceptor.local_endpoint().port()) << std::endl;
    while (true) {
      tcp::socket socket(io);
      acceptor.accept(socket);
      std::thread([&server, s = std::move(socket)]() mutable { standin::serve(server, std::move(s)); }).detach();
    }
  } catch (const std::exception& e) {
    std::cerr << "[STANDIN] ❌ " << e.what() << "\n";
    return 1;
  }
}
