#include "sync_routes.hpp"

#include "pull_routes.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace standin {

using nlohmann::json;

namespace {

// Path, table, and the area of the rights a write needs.
constexpr std::string_view kPrices[][3] = {{"/masters/harga-tbs", "harga_tbs", "harga-tbs"},
                                           {"/masters/harga-brondolan", "harga_brondolan", "harga-brondolan"},
                                           {"/masters/harga-berat-mentah", "harga_berat_mentah", "harga-berat-mentah"},
                                           {"/masters/mill-pajak-rates", "mill_pajak_rates", "harga-tbs"}};

Answer bad(std::string message) { return {400, error_envelope("VALIDATION_ERROR", std::move(message))}; }

// The ids this server takes from a client; a device's own "local-…" ids get one of the server's.
bool accepted_id(const std::string& id) {
  return !id.empty() && id.size() <= 128 && !id.starts_with("local-") &&
         std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// What the client sent, without what the server keeps itself.
json content(json rec) {
  if (!rec.is_object()) return rec;
  for (const char* k : {"id", "deletedAt", "serverUpdatedAt"}) rec.erase(k);
  return rec;
}

bool live(const json& rec) { return rec.is_object() && (!rec.contains("deletedAt") || rec["deletedAt"].is_null()); }

std::string text_of(const json& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

// One form field's value and header block from a multipart body.
std::optional<std::pair<std::string, std::string>> form_field(const std::string& body, const std::string& name) {
  auto at = body.find("name=\"" + name + "\"");
  if (at == std::string::npos) return std::nullopt;
  auto head_start = body.rfind("\r\n--", at);
  auto start = body.find("\r\n\r\n", at);
  if (start == std::string::npos) return std::nullopt;
  auto end = body.find("\r\n--", start + 4);
  if (end == std::string::npos) return std::nullopt;
  return std::pair{body.substr(head_start == std::string::npos ? 0 : head_start, start - head_start),
                   body.substr(start + 4, end - start - 4)};
}

std::string header_value(const std::string& head, const std::string& prefix, char until) {
  auto at = head.find(prefix);
  if (at == std::string::npos) return {};
  at += prefix.size();
  auto end = head.find(until, at);
  return head.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

bool SyncRoutes::serves(std::string_view path) const {
  if (path == "/sync/push" || path == "/upload/image" || path == "/reflas/bulk") return true;
  for (const auto& p : kPrices)
    if (path == p[0] || (path.starts_with(p[0]) && path.size() > p[0].size() && path[p[0].size()] == '/')) return true;
  return false;
}

void SyncRoutes::store(const std::string& table, const json& rec) {
  records_[{table, rec["id"].get<std::string>()}] = rec;
  std::string path = table;
  std::replace(path.begin(), path.end(), '_', '-');
  // No REST resource of that name: kept as it is, so that it is pulled like the others.
  if (rest_.seed(path, json::array({rec})).status != 200) keep_record(rest_, path, rec);
}

Answer SyncRoutes::handle(std::string_view method, std::string_view path, const std::string& body,
                          std::string_view content_type, const Actor& who) {
  std::lock_guard l(m_);
  if (path == "/sync/push") return method == "POST" ? push(body, who) : bad("Metode tidak didukung");
  if (path == "/upload/image") return method == "POST" ? upload(body, content_type) : bad("Metode tidak didukung");
  if (path == "/reflas/bulk") return method == "POST" ? bulk(body, who) : bad("Metode tidak didukung");
  for (const auto& p : kPrices) {
    if (!path.starts_with(p[0])) continue;
    std::optional<std::string> id;
    if (path.size() > p[0].size()) id = std::string(path.substr(p[0].size() + 1));
    return master(method, std::string(p[1]), std::string(p[2]), id, body, who);
  }
  return {404, error_envelope("NOT_FOUND", "Endpoint tidak ditemukan")};
}

Answer SyncRoutes::push(const std::string& text, const Actor& who) {
  json body = json::parse(text, nullptr, false);
  if (!body.is_object() || !body.contains("changes") || !body["changes"].is_array())
    return bad("changes harus berupa daftar");
  long applied = 0;
  json conflicts = json::array(), mappings = json::array();
  for (const auto& change : body["changes"]) {
    const std::string table = text_of(change, "table"), op = text_of(change, "operation"),
                      local = text_of(change, "localId");
    if (table.empty() || local.empty() || (op != "create" && op != "update" && op != "delete"))
      return bad("change tidak lengkap");
    json data = change.contains("data") ? change["data"] : json::object();
    if (!data.is_object()) return bad("data harus berupa objek");
    std::string id = local;
    if (!accepted_id(local)) {
      auto known = server_ids_.find({table, local});
      if (known != server_ids_.end()) id = known->second;
      else if (op == "create") id = server_ids_[{table, local}] = new_uuid();
    }
    auto conflict = [&](const char* reason, json server) {
      conflicts.push_back(
          {{"localId", local}, {"table", table}, {"operation", op}, {"reason", reason}, {"serverData", server}});
    };
    auto it = records_.find({table, id});
    if (op == "create") {
      if (it != records_.end() && live(it->second)) {
        // The same create again (its answer was lost): already applied.
        if (content(it->second) == content(data)) ++applied;
        else conflict("Record already exists", it->second);
      } else {
        data["id"] = id;
        data["serverUpdatedAt"] = now_stamp();
        store(table, data);
        ++creations_[{table, id}];
        ++applied;
      }
    } else if (op == "update") {
      if (it == records_.end() || !live(it->second)) {
        conflict("Record not found", json::object());
      } else {
        const std::string mine = text_of(data, "updatedAt"), theirs = text_of(it->second, "updatedAt");
        if (!mine.empty() && !theirs.empty() && mine < theirs) {
          conflict("Server has a newer version", it->second);
        } else {
          json rec = it->second;
          for (auto& [k, v] : data.items())
            if (k != "id") rec[k] = v;
          rec["serverUpdatedAt"] = now_stamp();
          store(table, rec);
          ++applied;
        }
      }
    } else {
      if (it != records_.end() && live(it->second)) {
        json rec = it->second;
        rec["deletedAt"] = now_stamp();
        store(table, rec);
      }
      ++applied;  // a record already gone stays gone
    }
    if (id != local) mappings.push_back({{"localId", local}, {"serverId", id}});
    (void)who;
  }
  return {200, ok_envelope({{"applied", applied}, {"conflicts", conflicts}, {"idMappings", mappings}})};
}

// A price row: a known mill, a calendar day, whole rupiah, the supplier's price not above the
// contract price. Nothing when sound.
std::optional<Answer> price_fault(Records& rest, const json& body) {
  const std::string mill = text_of(body, "millId");
  if (mill.empty()) return bad("millId wajib diisi");
  if (!rest.has_live("mills", mill)) return Answer{404, error_envelope("NOT_FOUND", "Mill tidak ditemukan")};
  const std::string day = text_of(body, "tanggal");
  int y = 0, m = 0, d = 0;
  if (day.size() != 10 || std::sscanf(day.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 ||
      d > 31 || day[4] != '-' || day[7] != '-')
    return bad("tanggal harus berformat YYYY-MM-DD");
  auto whole = [&](const char* key) -> std::optional<long long> {
    if (!body.contains(key) || !body[key].is_number()) return std::nullopt;
    const double v = body[key].get<double>();
    if (v < 0 || v != std::floor(v) || v > 9e15) return std::nullopt;
    return static_cast<long long>(v);
  };
  auto kontrak = whole("hargaKontrak");
  auto supplier = whole("hargaKeSupplier");
  if (!kontrak || !supplier) return bad("Harga harus bilangan bulat dan tidak negatif");
  if (*supplier > *kontrak) return bad("Harga Supplier tidak boleh lebih dari harga kontrak");
  return std::nullopt;
}

Answer SyncRoutes::master(std::string_view method, const std::string& table, const std::string& area,
                          const std::optional<std::string>& id, const std::string& text, const Actor& who) {
  if (method == "DELETE" && id) {
    if (!who.may(area + ":delete")) return forbidden(area + ":delete");
    auto it = records_.find({table, *id});
    if (it != records_.end() && live(it->second)) {
      json rec = it->second;
      rec["deletedAt"] = now_stamp();
      store(table, rec);
    }
    return {200, ok_envelope({{"id", *id}})};
  }
  if (method != "POST" || id) return bad("Metode tidak didukung");
  json body = json::parse(text, nullptr, false);
  if (!body.is_object()) return bad("Data harus berupa objek");
  std::string rid = text_of(body, "id");
  if (rid.empty()) rid = new_uuid();
  auto it = records_.find({table, rid});
  const std::string right = area + (it != records_.end() && live(it->second) ? ":update" : ":create");
  if (!who.may(right)) return forbidden(right);
  if (table != "mill_pajak_rates")
    if (auto fault = price_fault(rest_, body)) return *fault;
  if (it != records_.end() && live(it->second) && content(it->second) == content(body))
    return {200, ok_envelope(it->second)};
  const bool fresh = it == records_.end() || !live(it->second);
  body["id"] = rid;
  body["serverUpdatedAt"] = now_stamp();
  store(table, body);
  if (fresh) ++creations_[{table, rid}];
  return {fresh ? 201 : 200, ok_envelope(body)};
}

Answer SyncRoutes::upload(const std::string& body, std::string_view content_type) {
  if (content_type.find("multipart/form-data") == std::string_view::npos)
    return bad("multipart diperlukan: " + std::string(content_type.substr(0, 60)));
  auto image = form_field(body, "image");
  if (!image || image->second.empty()) return bad("image wajib diisi");
  auto type = form_field(body, "type");
  auto date = form_field(body, "date");
  ++uploads_;
  last_upload_ = {{"type", type ? type->second : ""},
                  {"date", date ? date->second : ""},
                  {"fileName", header_value(image->first, "filename=\"", '"')},
                  {"contentType", header_value(image->first, "Content-Type: ", '\r')},
                  {"bytes", image->second.size()}};
  return {200, ok_envelope({{"url", "/uploads/" + new_uuid() + ".jpg"}})};
}

Answer SyncRoutes::bulk(const std::string& text, const Actor&) {
  json body = json::parse(text, nullptr, false);
  if (!body.is_object() || !body.contains("items") || !body["items"].is_array()) return bad("items wajib diisi");
  json errors = json::array();
  long created = 0;
  const auto& items = body["items"];
  for (std::size_t k = 0; k < items.size(); ++k) {
    const json& item = items[k];
    const std::string no = text_of(item, "noReflas");
    auto reject = [&](const std::string& message) {
      json e{{"index", k}, {"message", message}};
      if (!no.empty()) e["noReflas"] = no;
      errors.push_back(std::move(e));
    };
    if (!item.is_object() || no.empty()) {
      reject("No reflas wajib diisi");
      continue;
    }
    if (reject_.erase(no)) {
      reject("Ditolak server");
      continue;
    }
    auto same = std::find_if(records_.begin(), records_.end(), [&](const auto& r) {
      return r.first.first == "reflas" && live(r.second) && text_of(r.second, "noReflas") == no;
    });
    if (same != records_.end()) {
      // Delivered before (the answer was lost): taken, not entered twice.
      if (content(same->second) != content(item)) reject("No reflas sudah terdaftar");
      continue;
    }
    json rec = item;
    std::string id = text_of(item, "id");
    rec["id"] = id.empty() ? new_uuid() : id;
    store("reflas", rec);
    ++creations_[{"reflas", rec["id"].get<std::string>()}];
    ++created;
  }
  return {200, ok_envelope({{"created", created}, {"errors", errors}})};
}

std::optional<Answer> SyncRoutes::control(const json& b) {
  const std::string a = text_of(b, "action");
  std::lock_guard l(m_);
  if (a == "sync_state") {
    json tables = json::object(), created = json::object();
    for (const auto& [k, rec] : records_) tables[k.first].push_back(rec);
    for (const auto& [k, n] : creations_) created[k.first + "/" + k.second] = n;
    return Answer{
        200,
        ok_envelope({{"tables", tables}, {"creations", created}, {"uploads", uploads_}, {"lastUpload", last_upload_}})};
  }
  if (a == "sync_reject") {
    if (b.contains("noReflas") && b["noReflas"].is_array())
      for (const auto& n : b["noReflas"])
        if (n.is_string()) reject_.insert(n.get<std::string>());
    return Answer{200, ok_envelope(nullptr)};
  }
  if (a == "sync_wipe") {
    records_.clear();
    server_ids_.clear();
    creations_.clear();
    reject_.clear();
    uploads_ = 0;
    last_upload_ = nullptr;
    return Answer{200, ok_envelope(nullptr)};
  }
  return std::nullopt;
}

}  // namespace standin
