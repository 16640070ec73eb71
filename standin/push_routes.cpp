#include "push_routes.hpp"

#include "body.hpp"
#include "pull_routes.hpp"
#include "sqlite.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace standin {

using nlohmann::json;

namespace {

using sql::exec;
using sql::Stmt;

// How a table's changes are written: through its REST resource, through its master-data price
// route, kept as the records of a resource the REST routes do not serve, as creates only (the
// route answers a known id as applied), as a lowered remainder, or through the administration
// routes (users, roles, the catalogue and the grants), whose records live in the server's own store.
enum class Via { Rest, Price, Kept, CreateOnly, Remainder, Admin };

struct PushTable {
  std::string_view table;
  std::string_view resource;  // the records' store name
  std::string_view path;      // the write path of Rest and Price
  Via via = Via::Rest;
  std::string_view kept_right;  // Kept: the right every write needs
  std::string_view nested;      // a list the device keeps as text
};

// The tables a client writes; a change of any other table is refused.
constexpr PushTable kPushTables[] = {
    {"suppliers", "suppliers", "/suppliers", Via::Rest, {}, "supplierDefaultInsentif"},
    {"bank_accounts", "bank-accounts", "/bank-accounts"},
    {"mills", "mills", "/mills"},
    {"perusahaan", "perusahaan", "/perusahaan"},
    {"jenis_potongans", "jenis-potongans", "/jenis-potongans"},
    {"harga_tbs", "harga-tbs", "/masters/harga-tbs", Via::Price},
    {"harga_brondolan", "harga-brondolan", "/masters/harga-brondolan", Via::Price},
    {"harga_berat_mentah", "harga-berat-mentah", "/masters/harga-berat-mentah", Via::Price},
    {"kredits", "kredits", "/kredits"},
    {"notas", "notas", "/notas"},
    {"reflas", "reflas", "/reflas"},
    {"berita_acaras", "berita-acaras", "/berita-acaras"},
    {"invoices", "invoices", "/invoices"},
    {"pembayaran_mill_manual", "berita-acaras/pembayaran-manual", "/berita-acaras/pembayaran-manual"},
    {"kategori_alokasi_modal", "kas/kategori-alokasi-modal", "/kas/kategori-alokasi-modal"},
    {"kategori_transaksis", "kategori-transaksi", "/pembukuan/kategori"},
    {"modal", "kas/modal", "/kas/modal", Via::CreateOnly},
    {"transaksi_history", "kas/transaksi-history", "/kas/transaksi-history", Via::Remainder},
    {"supplier_bank_accounts", "supplier-bank-accounts", {}, Via::Kept, "supplier:update"},
    {"users", "", "/users", Via::Admin},
    {"roles", "", "/roles", Via::Admin},
    {"permissions", "", "/permissions", Via::Admin},
    {"role_permissions", "", "/roles", Via::Admin},
};

constexpr std::size_t kMaxChanges = 50;
constexpr std::size_t kMaxIdLength = 200;

constexpr const char* kPushSchema = R"(
  CREATE TABLE IF NOT EXISTS push_id_map (device TEXT NOT NULL, tbl TEXT NOT NULL, local_id TEXT NOT NULL,
                                          server_id TEXT NOT NULL, PRIMARY KEY (device, tbl, local_id));
  CREATE TABLE IF NOT EXISTS push_answers (user_id TEXT NOT NULL, device TEXT NOT NULL, change_id TEXT NOT NULL,
                                           status INTEGER NOT NULL, body TEXT NOT NULL,
                                           PRIMARY KEY (user_id, device, change_id));
)";

const PushTable* push_table(std::string_view name) {
  for (const auto& t : kPushTables)
    if (t.table == name) return &t;
  return nullptr;
}

// The ids this server takes from a client; a device's own "local-…" ids get one of the server's.
bool server_takes_id(const std::string& id) {
  return !id.empty() && id.size() <= 128 && !id.starts_with("local-") &&
         std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

bool is_live(const json& rec) { return !rec.contains("deletedAt") || rec["deletedAt"].is_null(); }

// The change's record as the write route takes it: the server's own members out, a nested list
// the device stored as text read back into a list.
json write_body(const PushTable& t, const json& data) {
  json body = json::object();
  for (const auto& [k, v] : data.items())
    if (!server_kept(k)) body[k] = v;
  if (!t.nested.empty()) {
    const std::string key(t.nested);
    if (auto it = body.find(key); it != body.end() && it->is_string()) {
      json list = json::parse(it->get<std::string>(), nullptr, false);
      if (list.is_array()) *it = std::move(list);
      else body.erase(it);
    }
  }
  return body;
}

}  // namespace

struct PushRoutes::Outcome {
  enum Kind { Applied, Conflict, Refused } kind = Applied;
  Answer refusal;
  json conflict;
  std::string server_id;
  std::string version;
};

PushRoutes::PushRoutes(Records& records, InternalRoute route) : records_(records), route_(std::move(route)) {
  records_.with_db([](sqlite3* db) { exec(db, kPushSchema); });
}

PushRoutes::Outcome PushRoutes::apply(const json& change, const Actor& who) {
  Outcome out;
  auto refused = [&](int status, std::string code, std::string message) {
    out.kind = Outcome::Refused;
    out.refusal = refuse(status, std::move(code), std::move(message));
    return out;
  };
  if (!change.is_object()) return refused(400, "VALIDATION_ERROR", "change harus berupa objek");
  const std::string table = text(change, "table"), op = text(change, "operation"), local = text(change, "localId");
  if (table.empty() || local.empty() || local.size() > kMaxIdLength ||
      (op != "create" && op != "update" && op != "delete"))
    return refused(400, "VALIDATION_ERROR", "change tidak lengkap");
  const json data = change.contains("data") ? change["data"] : json::object();
  if (!data.is_object()) return refused(400, "VALIDATION_ERROR", "data harus berupa objek");
  const PushTable* t = push_table(table);
  if (!t)
    return refused(403, "FORBIDDEN",
                   fmt::format("Tabel {} tidak dapat diubah lewat sinkronisasi", table.substr(0, 64)));
  if (t->via == Via::Admin) return apply_admin(t->table, t->path, op, local, data, who);
  if (t->via == Via::Kept)
    if (auto no = need(who, t->kept_right)) {
      out.kind = Outcome::Refused;
      out.refusal = std::move(*no);
      return out;
    }

  std::string device = text(change, "deviceId");
  if (device.empty() || device.size() > kMaxIdLength) device = "user:" + who.id;
  const std::string resource(t->resource);

  // A device's own id: the server's id for it, made at its creation and kept per device.
  std::string id = local;
  bool new_mapping = false;
  if (!server_takes_id(local)) {
    std::optional<std::string> known;
    records_.with_db([&](sqlite3* db) {
      Stmt s(db, "SELECT server_id FROM push_id_map WHERE device = ? AND tbl = ? AND local_id = ?");
      s.bind(1, device).bind(2, table).bind(3, local);
      if (s.step()) known = std::string(s.text(0));
    });
    if (known) {
      id = *known;
    } else if (op == "create") {
      id = new_uuid();
      new_mapping = true;
    } else {
      return refused(404, "NOT_FOUND", "Data tidak ditemukan");
    }
  }
  out.server_id = id;

  const auto current = records_.find(resource, id);
  const std::string base = text(change, "baseUpdatedAt");
  auto conflict = [&](const char* reason) {
    out.kind = Outcome::Conflict;
    out.conflict = {{"localId", local},
                    {"table", table},
                    {"operation", op},
                    {"reason", reason},
                    {"serverData", current ? *current : json::object()}};
    return out;
  };
  if (t->via == Via::CreateOnly && op != "create")
    return refused(403, "FORBIDDEN", fmt::format("Tabel {} hanya menerima data baru", table));
  if (t->via == Via::Remainder) {
    // Only a remainder changes here, and only downwards; the row's other fields are the books'.
    // A device may record the change of a row it holds as a create; a row the server lacks is never made here.
    if (op == "delete") return refused(403, "FORBIDDEN", fmt::format("Tabel {} hanya menerima perubahan sisa", table));
    if (!current) return refused(404, "NOT_FOUND", "Data tidak ditemukan");
    auto sisa = data.find("sisa");
    if (sisa == data.end() || !sisa->is_number()) return refused(400, "VALIDATION_ERROR", "sisa wajib berupa angka");
    const double have = current->value("sisa", 0.0), want = sisa->get<double>();
    if (want == have) {
      out.version = text(*current, "updatedAt");
      return out;
    }
    out.kind = Outcome::Conflict;
    out.conflict = {{"localId", local},
                    {"table", table},
                    {"operation", op},
                    {"reason", "Sisa di server lebih kecil"},
                    {"serverData", *current}};
    if (want > have) return out;
    out.kind = Outcome::Applied;
    out.conflict = json();
    Answer w = route_("PUT", std::string(t->path) + "/" + pct_encode(id), json{{"sisa", want}}.dump(), who);
    if (w.status < 200 || w.status > 299) {
      out.kind = Outcome::Refused;
      out.refusal = std::move(w);
      return out;
    }
    if (auto now_there = records_.find(resource, id)) out.version = text(*now_there, "updatedAt");
    return out;
  }

  // Changed since the device last saw it: the server's copy stays.
  const bool stale = current && !base.empty() && base != text(*current, "updatedAt");

  const std::string path = std::string(t->path) + "/" + pct_encode(id);
  const std::string now = now_stamp();
  Answer written{200, json()};
  if (op == "delete") {
    if (!current) return refused(404, "NOT_FOUND", "Data tidak ditemukan");
    if (!is_live(*current)) {
      out.version = text(*current, "updatedAt");
      return out;  // gone already: it stays gone
    }
    if (stale) return conflict("Server has a newer version");
    if (t->via == Via::Kept) {
      json rec = *current;
      rec["deletedAt"] = now;
      stamp(rec, who, now);
      keep_record(records_, resource, rec);
    } else {
      written = route_("DELETE", path, "", who);
    }
  } else {
    if (current && !is_live(*current)) return conflict("Record deleted");
    if (stale) return conflict("Server has a newer version");
    if (current && holds_sent(*current, data)) {
      out.version = text(*current, "updatedAt");
      return out;  // nothing to change: the same change again
    }
    json body = write_body(*t, data);
    if (t->via == Via::Kept) {
      json rec = current ? *current : created(json::object(), who, now);
      for (auto& [k, v] : body.items()) rec[k] = v;
      rec["id"] = id;
      stamp(rec, who, now);
      keep_record(records_, resource, rec);
    } else if (t->via == Via::Price || t->via == Via::CreateOnly) {
      body["id"] = id;
      written = route_("POST", std::string(t->path), body.dump(), who);
    } else if (current) {
      written = route_("PUT", path, body.dump(), who);
    } else {
      body["id"] = id;
      written = route_("POST", std::string(t->path), body.dump(), who);
    }
  }
  if (written.status < 200 || written.status > 299) {
    out.kind = Outcome::Refused;
    out.refusal = std::move(written);
    return out;
  }
  if (new_mapping)
    records_.with_db([&](sqlite3* db) {
      Stmt s(db, "INSERT OR IGNORE INTO push_id_map (device, tbl, local_id, server_id) VALUES (?, ?, ?, ?)");
      s.bind(1, device).bind(2, table).bind(3, local).bind(4, id);
      s.step();
    });
  if (auto now_there = records_.find(resource, id)) out.version = text(*now_there, "updatedAt");
  return out;
}

// A queued administration change as the client's own request would make it. A grant's record id
// is "{roleId}_{permissionId}"; its data names the permission (and, for a revoke, the role). A
// record deleted already stays deleted.
PushRoutes::Outcome PushRoutes::apply_admin(std::string_view table, std::string_view path_base, const std::string& op,
                                            const std::string& local, const json& data, const Actor& who) {
  Outcome out;
  out.server_id = local;
  Answer written{200, json()};
  if (table == "role_permissions") {
    const std::string permission = text(data, "permissionId");
    std::string role = text(data, "roleId");
    if (role.empty() && !permission.empty() && local.size() > permission.size() + 1 &&
        local.ends_with("_" + permission))
      role = local.substr(0, local.size() - permission.size() - 1);
    if (role.empty() || permission.empty() || local != role + "_" + permission) {
      out.kind = Outcome::Refused;
      out.refusal = refuse(400, "VALIDATION_ERROR", "Perubahan role permission tidak lengkap");
      return out;
    }
    const std::string base = "/roles/" + pct_encode(role) + "/permissions";
    written = op == "delete" ? route_("DELETE", base + "/" + pct_encode(permission), "", who)
                             : route_("POST", base, json{{"permissionId", permission}}.dump(), who);
  } else {
    const std::string path = std::string(path_base) + "/" + pct_encode(local);
    if (op == "delete") {
      written = route_("DELETE", path, "", who);
      if (written.status == 404) written = Answer{200, json()};
    } else {
      json body = json::object();
      for (const auto& [k, v] : data.items())
        if (!server_kept(k)) body[k] = v;
      written = route_("PUT", path, body.dump(), who);
    }
  }
  if (written.status < 200 || written.status > 299) {
    out.kind = Outcome::Refused;
    out.refusal = std::move(written);
    return out;
  }
  if (written.body.contains("data") && written.body["data"].is_object())
    out.version = text(written.body["data"], "updatedAt");
  return out;
}

Answer PushRoutes::handle(std::string_view method, const std::string& text_body, const Actor& who) {
  if (method != "POST") return refuse(405, "METHOD_NOT_ALLOWED", "Metode tidak didukung");
  if (too_deep(text_body)) return refuse(400, "VALIDATION_ERROR", "Body terlalu dalam");
  json body = json::parse(text_body, nullptr, false);
  if (!body.is_object() || !body.contains("changes") || !body["changes"].is_array())
    return refuse(400, "VALIDATION_ERROR", "changes harus berupa daftar");
  const json& changes = body["changes"];
  if (changes.size() > kMaxChanges)
    return refuse(400, "VALIDATION_ERROR", fmt::format("Paling banyak {} change per request", kMaxChanges));

  std::lock_guard l(m_);
  // One change sent again after its answer was lost gets the first answer, and nothing is
  // applied twice. Only answers of changes that were taken (applied, or a conflict) are kept.
  std::string device, change_id;
  if (changes.size() == 1 && changes[0].is_object()) {
    device = text(changes[0], "deviceId");
    change_id = text(changes[0], "changeId");
    if (device.size() > kMaxIdLength || change_id.size() > kMaxIdLength) change_id.clear();
  }
  if (!change_id.empty()) {
    std::optional<Answer> kept;
    records_.with_db([&](sqlite3* db) {
      Stmt s(db, "SELECT status, body FROM push_answers WHERE user_id = ? AND device = ? AND change_id = ?");
      s.bind(1, who.id).bind(2, device).bind(3, change_id);
      if (s.step()) kept = Answer{sqlite3_column_int(s.s, 0), json::parse(std::string(s.text(1)), nullptr, false)};
    });
    if (kept) return *kept;
  }

  long applied = 0;
  json conflicts = json::array(), mappings = json::array(), versions = json::array();
  std::optional<Answer> refusal;
  for (const auto& change : changes) {
    Outcome o = apply(change, who);
    if (o.kind == Outcome::Refused) {
      refusal = std::move(o.refusal);
      break;
    }
    const std::string local = text(change, "localId");
    if (o.kind == Outcome::Conflict) {
      conflicts.push_back(std::move(o.conflict));
      continue;
    }
    ++applied;
    if (o.server_id != local) mappings.push_back({{"localId", local}, {"serverId", o.server_id}});
    versions.push_back({{"table", text(change, "table")}, {"id", o.server_id}, {"updatedAt", o.version}});
  }
  Answer answer = refusal ? std::move(*refusal)
                          : Answer{200, ok_envelope({{"applied", applied},
                                                     {"conflicts", std::move(conflicts)},
                                                     {"idMappings", std::move(mappings)},
                                                     {"versions", std::move(versions)}})};
  // A refusal changed nothing: the same change may be sent again and judged again.
  if (!change_id.empty() && !refusal)
    records_.with_db([&](sqlite3* db) {
      Stmt s(db,
             "INSERT OR REPLACE INTO push_answers (user_id, device, change_id, status, body) VALUES (?, ?, ?, ?, ?)");
      s.bind(1, who.id).bind(2, device).bind(3, change_id);
      sqlite3_bind_int(s.s, 4, answer.status);
      s.bind(5, answer.body.dump());
      s.step();
    });
  return answer;
}

std::optional<Answer> PushRoutes::control(const json& b) {
  if (text(b, "action") != "push_wipe") return std::nullopt;
  std::lock_guard l(m_);
  records_.with_db([](sqlite3* db) { exec(db, "DELETE FROM push_id_map; DELETE FROM push_answers;"); });
  return Answer{200, ok_envelope(nullptr)};
}

}  // namespace standin
