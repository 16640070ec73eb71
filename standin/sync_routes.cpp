/*
 * Serves price and tax rate rows, uploaded files and bulk entry, together with the test actions
 * that inspect or disturb them. The handlers that do the work are wrapped to run under m_, so
 * master, edit_rate, upload, file and bulk take no lock themselves, while holds_file and control
 * do. Prices and rates live in the records store; uploads, file faults and numbers to reject live
 * in this object. A price write goes through the right, the value checks and the test for a repeat
 * before it is stamped and stored.
 */
#include "sync_routes.hpp"

#include "body.hpp"
#include "book.hpp"
#include "mill_pajak_rate_rules.hpp"
#include "pull_routes.hpp"
#include "reflas_rules.hpp"
#include "sqlite.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>

namespace standin {

using nlohmann::json;

namespace {

// upload drops its oldest files once either bound is passed: 500 files or 64 MiB of content.
constexpr std::size_t kMaxFiles = 500;
constexpr std::size_t kMaxFileBytes = 64u << 20;

// A 48 by 32 grey PNG.
std::string demo_picture() {
  static const char bytes[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x30\x00\x00\x00\x20"
      "\x08\x02\x00\x00\x00\xdb\xb6\x6c\x4b\x00\x00\x00\x31\x49\x44\x41\x54\x78\xda\xed\xce\x31\x0d\x00"
      "\x00\x08\x03\xb0\xf9\x57\xc6\xc3\x83\x22\x5c\x10\x8e\x26\x15\xd0\x54\xcf\x2b\x11\x12\x12\x12\x12"
      "\x12\x12\x12\x12\x12\x12\x12\x12\x12\x12\x12\x12\xba\xb4\x1d\xf8\x6a\xd3\x0d\xb5\x4d\x82\x00\x00"
      "\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  // The explicit length keeps the zero bytes inside the picture, where a plain C string would end
  // at the first. The minus 1 drops the literal's closing zero.
  return std::string(bytes, sizeof bytes - 1);
}

// A one-page PDF: the demo's payment proofs that are documents.
std::string demo_pdf() {
  return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
}

using sql::Stmt;

// Path, store name, the area of the rights a write needs, and how a refusal names the table.
struct PriceRoute {
  std::string_view path, resource, area, label;
};
// The empty label marks the tax rates: master skips the price checks for them, and their rights
// are those of harga-tbs.
constexpr PriceRoute kPrices[] = {
    {"/masters/harga-tbs", "harga-tbs", "harga-tbs", "TBS"},
    {"/masters/harga-brondolan", "harga-brondolan", "harga-brondolan", "Brondolan"},
    {"/masters/harga-berat-mentah", "harga-berat-mentah", "harga-berat-mentah", "Berat Mentah"},
    {"/masters/mill-pajak-rates", "mill-pajak-rates", "harga-tbs", ""}};

bool live_record(const json& rec) {
  return rec.is_object() && (!rec.contains("deletedAt") || rec["deletedAt"].is_null());
}

// An absent member, one of another type and a non-object all read as empty text, so callers test
// only for that.
std::string member_text(const json& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

// Members the server keeps itself.
bool kept_by_server(const std::string& key) {
  return key == "id" || key == "createdAt" || key == "createdBy" || key == "createdByNama" || key == "updatedAt" ||
         key == "updatedBy" || key == "updatedByNama" || key == "deletedAt" || key == "serverUpdatedAt" ||
         key == "_embed" || key == "_embedded";
}

// Whether the stored record already holds everything the client sent.
bool already_holds(const json& rec, const json& sent) {
  // Members the client leaves out do not count: sending just a hargaKontrak of 100 to a row that
  // holds 100 is no change.
  for (const auto& [k, v] : sent.items())
    if (!kept_by_server(k) && (!rec.contains(k) || rec[k] != v)) return false;
  return true;
}

// One form field's value and header block from a multipart body.
std::optional<std::pair<std::string, std::string>> form_field(const std::string& body, const std::string& name) {
  auto at = body.find("name=\"" + name + "\"");
  if (at == std::string::npos) return std::nullopt;
  // Going back to the part's boundary takes in headers that stand before the name as well. When no
  // boundary after a line break precedes it, as for a first part, the block starts at 0.
  auto head_start = body.rfind("\r\n--", at);
  auto start = body.find("\r\n\r\n", at);
  if (start == std::string::npos) return std::nullopt;
  auto end = body.find("\r\n--", start + 4);
  if (end == std::string::npos) return std::nullopt;
  return std::pair{body.substr(head_start == std::string::npos ? 0 : head_start, start - head_start),
                   body.substr(start + 4, end - start - 4)};
}

// Returns the text between prefix and the next until, so filename="a.jpg" gives a.jpg. Without the
// prefix the result is empty; without the end mark it runs to the end of head.
std::string header_value(const std::string& head, const std::string& prefix, char until) {
  auto at = head.find(prefix);
  if (at == std::string::npos) return {};
  at += prefix.size();
  auto end = head.find(until, at);
  return head.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A price row: a known mill, a calendar day, whole rupiah, the supplier's price not above the
// contract price. Nothing when sound.
std::optional<Answer> price_fault(Records& rest, const json& body) {
  const std::string mill = member_text(body, "millId");
  if (mill.empty()) return bad("millId wajib diisi");
  if (!rest.has_live("mills", mill)) return missing("Mill tidak ditemukan");
  const std::string day = member_text(body, "tanggal");
  int y = 0, m = 0, d = 0;
  // sscanf alone would accept one-digit months and trailing text, so the length of 10 and both
  // dashes are checked too.
  if (day.size() != 10 || std::sscanf(day.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 ||
      d > 31 || day[4] != '-' || day[7] != '-')
    return bad("tanggal harus berformat YYYY-MM-DD");
  auto whole = [&](const char* key) -> std::optional<long long> {
    if (!body.contains(key) || !body[key].is_number()) return std::nullopt;
    const double v = body[key].get<double>();
    // 9e15 lies just below 2^53, up to which a double holds every whole number, so the cast is
    // exact. 0 passes, 12500.5 does not.
    if (v < 0 || v != std::floor(v) || v > 9e15) return std::nullopt;
    return static_cast<long long>(v);
  };
  auto kontrak = whole("hargaKontrak");
  auto supplier = whole("hargaKeSupplier");
  if (!kontrak || !supplier) return bad("Harga harus bilangan bulat dan tidak negatif");
  if (*supplier > *kontrak) return bad("Harga Supplier tidak boleh lebih dari harga kontrak");
  return std::nullopt;
}

// One price per mill and day: another live row of that mill and day refuses the write, and the
// day's price is changed by editing that row.
std::optional<Answer> second_price(Records& rest, const PriceRoute& route, const json& body, const std::string& id,
                                   const Actor& who) {
  const std::string mill = member_text(body, "millId"), day = member_text(body, "tanggal").substr(0, 10);
  // Asks the records for the mill's rows through their own GET, then narrows them to the day here.
  // The row with the same id is passed over, so editing a price does not collide with itself.
  Answer same_mill = rest.handle("GET", "/" + std::string(route.resource), "millId=" + pct_encode(mill), "", who);
  if (same_mill.status != 200 || !same_mill.body["data"].is_array()) return std::nullopt;
  for (const auto& rec : same_mill.body["data"])
    if (member_text(rec, "tanggal").substr(0, 10) == day && member_text(rec, "id") != id)
      return conflict(fmt::format("Harga {} untuk mill ini pada tanggal {} sudah ada. Ubah harga yang sudah ada.",
                                  route.label, day));
  return std::nullopt;
}

}  // namespace

std::vector<Route> SyncRoutes::routes() {
  // Holds m_ for the whole run of a handler. f is moved into the returned handler, which outlives
  // this call.
  auto locked = [this](std::function<Answer(const Request&)> f) -> Handler {
    return [this, f = std::move(f)](const Request& q) {
      std::lock_guard l(m_);
      return f(q);
    };
  };
  auto refused = [](const Request&) { return bad("Metode tidak didukung"); };
  std::vector<Route> rows{
      {"POST", "/upload/image", "", locked([this](const Request& q) { return upload(q.body, q.content_type); })},
      {"*", "/upload/image", "", refused},
      {"GET", "/uploads/{name}", "", locked([this](const Request& q) { return file(q.param(0)); })},
      {"*", "/uploads/{name}", "", refused},
      {"POST", "/reflas/bulk", "reflas:create", locked([this](const Request& q) { return bulk(q.body, q.who); })},
      {"*", "/reflas/bulk", "", refused},
  };
  // A price's rights depend on whether its row exists: `master` asks them.
  for (const auto& p : kPrices) {
    // The id: none, the one segment the pattern names, or the rest of the path.
    enum class Id { None, Segment, Rest };
    // p refers into kPrices, which has static lifetime, so the handlers may keep the reference
    // after the loop. locked is used only while the rows are being built.
    auto serve = [this, &p, &locked](Id from) {
      return locked([this, &p, from](const Request& q) {
        std::optional<std::string> id;
        if (from == Id::Segment) id = q.param(0);
        if (from == Id::Rest) id = pct_decode(q.param(0));
        return master(q.method, std::string(p.resource), std::string(p.area), id, q.body, q.who);
      });
    };
    const std::string path(p.path);
    rows.push_back({"POST", path, "", serve(Id::None)});
    // Other methods go to master as well, which refuses them itself.
    rows.push_back({"*", path, "", serve(Id::None)});
    rows.push_back({"DELETE", path + "/{id}", "", serve(Id::Segment)});
    // A rate is edited in place; a price is posted again whole.
    if (p.resource == "mill-pajak-rates") rows.push_back({"PUT", path + "/{id}", "", serve(Id::Segment)});
    // What remains of the path becomes the id, so a DELETE, or a PUT of a rate, that lands here is
    // carried out as in the rows above; master refuses the rest.
    rows.push_back({"*", path + "/**", "", serve(Id::Rest)});
  }
  return rows;
}

// Does one write to a price or rate table. A POST takes its id from the body, or gets a new one,
// and whether a live row has that id decides between create and update. An id in the path is only
// for DELETE and for the PUT of a rate.
Answer SyncRoutes::master(std::string_view method, const std::string& resource, const std::string& area,
                          const std::optional<std::string>& id, const std::string& text, const Actor& who) {
  const PriceRoute* route = nullptr;
  for (const auto& p : kPrices)
    if (p.resource == resource) route = &p;
  const std::string now = now_stamp();
  if (method == "DELETE" && id) {
    if (auto r = need(who, area + ":delete")) return *r;
    // The row stays in the store with deletedAt set, so a second DELETE finds no live row and
    // answers missing.
    auto rec = rest_.find(resource, *id);
    if (!rec || !live_record(*rec)) return missing("Data tidak ditemukan");
    (*rec)["deletedAt"] = now;
    stamp(*rec, who, now);
    keep_record(rest_, resource, *rec);
    return {200, ok_envelope({{"id", *id}})};
  }
  const bool rates = resource == "mill-pajak-rates";
  if (rates && method == "PUT" && id) return edit_rate(*id, text, who);
  if (method != "POST" || id) return bad("Metode tidak didukung");
  auto read = object_body(text, Empty::Refused);
  if (!read) return bad("Data harus berupa objek");
  const json& body = *read;
  if (rates) {
    Book book{rest_, who};
    if (auto fault = rate_fault(book, body, false)) return *fault;
  }
  std::string rid = member_text(body, "id");
  if (rid.empty()) rid = new_uuid();
  auto existing = rest_.find(resource, rid);
  // A deleted row counts as fresh: the write needs the create right, starts from an empty object
  // and answers 201.
  const bool fresh = !existing || !live_record(*existing);
  const std::string right = area + (fresh ? ":create" : ":update");
  if (auto r = need(who, right)) return *r;
  if (route && !route->label.empty()) {
    if (auto fault = price_fault(rest_, body)) return *fault;
    if (auto twice = second_price(rest_, *route, body, rid, who)) return *twice;
  }
  // A repeated post that brings nothing new is answered without a write, so the row keeps its
  // stamp and a client may send again after a lost answer.
  if (!fresh && already_holds(*existing, body)) return {200, ok_envelope(*existing)};
  json rec = fresh ? created(json::object(), who, now) : *existing;
  // An update began from the stored row, so members left out of the body keep their values.
  // Members the server keeps are passed over, and id is set separately below.
  for (auto& [k, v] : body.items())
    if (!kept_by_server(k)) rec[k] = v;
  rec["id"] = rid;
  rec.erase("deletedAt");
  stamp(rec, who, now);
  keep_record(rest_, resource, rec);
  return {fresh ? 201 : 200, ok_envelope(rec)};
}

// A rate's day and percents change; its mill never does.
Answer SyncRoutes::edit_rate(const std::string& id, const std::string& text, const Actor& who) {
  // Asked before the lookup, so a user without the right gets the same refusal whether or not the
  // id exists.
  if (auto r = need(who, "harga-tbs:update")) return *r;
  auto rec = rest_.find("mill-pajak-rates", id);
  if (!rec || !live_record(*rec)) return missing("Tarif pajak mill tidak ditemukan");
  auto read = object_body(text, Empty::Refused);
  if (!read) return bad("Data harus berupa objek");
  Book book{rest_, who};
  if (auto fault = rate_fault(book, *read, true)) return *fault;
  // Other members of the body are not stored, and one of these three that is left out keeps its
  // value.
  for (const char* key : {"tanggal", "ppnPercent", "pphPercent"})
    if (read->contains(key)) (*rec)[key] = (*read)[key];
  stamp(*rec, who, now_stamp());
  keep_record(rest_, "mill-pajak-rates", *rec);
  return {200, ok_envelope(*rec)};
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
  // Kept so the pages can show it again; the oldest go first past the bounds.
  std::string ct = header_value(image->first, "Content-Type: ", '\r');
  // A proof of payment may be a PDF; it keeps its type, so it is served as one.
  const bool pdf = ct == "application/pdf" && image->second.starts_with("%PDF-");
  // The name comes from a new UUID and the client's file name is only recorded, so uploads do not
  // replace each other. Pictures end in .jpg whatever their type; the served type is ct.
  const std::string name = new_uuid() + (pdf ? ".pdf" : ".jpg");
  // A missing type, one that is not an image, and a PDF type whose content does not begin with
  // %PDF- all become image/jpeg.
  if (!pdf && (ct.empty() || ct.find_first_of("\r\n") != std::string::npos || !ct.starts_with("image/")))
    ct = "image/jpeg";
  file_bytes_ += image->second.size();
  files_[name] = {std::string(image->second), std::move(ct)};
  file_order_.push_back(name);
  // file_order_ lists names by arrival, so its front is the oldest: a 501st file pushes out the
  // first. file_bytes_ has to stay the sum of the sizes in files_, so it is lowered while gone
  // still points at the entry.
  while (file_order_.size() > kMaxFiles || file_bytes_ > kMaxFileBytes) {
    auto gone = files_.find(file_order_.front());
    if (gone != files_.end()) {
      file_bytes_ -= gone->second.first.size();
      files_.erase(gone);
    }
    file_order_.pop_front();
  }
  return {200, ok_envelope({{"url", "/uploads/" + name}})};
}

// Takes m_ itself and looks past injected faults. Any name starting with demo- counts as held,
// because file makes up a picture or PDF for it.
bool SyncRoutes::holds_file(std::string_view path) {
  constexpr std::string_view kPrefix = "/uploads/";
  if (!path.starts_with(kPrefix)) return false;
  const std::string name(path.substr(kPrefix.size()));
  std::lock_guard l(m_);
  return files_.contains(name) || name.starts_with("demo-");
}

Answer SyncRoutes::file(const std::string& name) {
  // Looked up first, so a fault also covers uploaded files and demo names. The key is the whole
  // path, in the form the file_fault action receives it.
  if (auto fault = file_faults_.find("/uploads/" + name); fault != file_faults_.end())
    return {fault->second, error_envelope("FILE_FAULT", "Gangguan berkas (uji)")};
  auto it = files_.find(name);
  if (it != files_.end()) return {200, nullptr, it->second};
  // The demo's own photos name no upload: a small grey picture stands in for each.
  if (name.starts_with("demo-") && name.ends_with(".pdf"))
    return {200, nullptr, std::pair{demo_pdf(), std::string("application/pdf")}};
  if (name.starts_with("demo-")) return {200, nullptr, std::pair{demo_picture(), std::string("image/png")}};
  return {404, error_envelope("NOT_FOUND", "File tidak ditemukan")};
}

Answer SyncRoutes::bulk(const std::string& text, const Actor& who) {
  Book book{rest_, who};
  // The erase answers true once for a number that sync_reject listed, then false until it is
  // listed again.
  return enter_bulk(book, text, who, now_stamp(), [this](const std::string& no) { return reject_.erase(no) > 0; });
}

// The test actions, run under m_. An action it does not know gives nothing instead of an error,
// which leaves the answer to the caller.
std::optional<Answer> SyncRoutes::control(const json& b) {
  const std::string a = member_text(b, "action");
  std::lock_guard l(m_);
  if (a == "sync_state") {
    json tables = json::object(), created = json::object();
    rest_.with_db([&](sqlite3* db) {
      Stmt all(db, "SELECT resource, body FROM records ORDER BY resource, created_at, rowid");
      while (all.step()) {
        std::string table(all.text(0));
        // Tables are reported with underscores, so harga-tbs appears as harga_tbs, here and in the
        // creation counts.
        std::replace(table.begin(), table.end(), '-', '_');
        tables[table].push_back(json::parse(std::string(all.text(1)), nullptr, false));
      }
      Stmt made(db, "SELECT resource, id, COUNT(*) FROM change_log WHERE operation = 'create' GROUP BY resource, id");
      while (made.step()) {
        std::string table(made.text(0));
        std::replace(table.begin(), table.end(), '-', '_');
        // The number of create entries logged for one record, keyed by table and id, which lets a
        // test see whether a repeated send was entered again.
        created[table + "/" + std::string(made.text(1))] = sqlite3_column_int64(made.s, 2);
      }
    });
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
  if (a == "file_fault") {
    const std::string path = member_text(b, "path");
    auto st = b.find("status");
    // Without a whole-number status the fault answers 500.
    const int status = st != b.end() && st->is_number_integer() ? st->get<int>() : 500;
    if (path.empty() || status < 100 || status > 599) return Answer{400, error_envelope("BAD_CONTROL", "path/status")};
    file_faults_[path] = status;
    return Answer{200, ok_envelope(nullptr)};
  }
  if (a == "file_fault_clear") {
    file_faults_.clear();
    return Answer{200, ok_envelope(nullptr)};
  }
  // Clears the faults, the rejects and the upload counters. Uploaded files stay and can still be
  // fetched, and the stored records are not touched here.
  if (a == "sync_wipe") {
    file_faults_.clear();
    reject_.clear();
    uploads_ = 0;
    last_upload_ = nullptr;
    return Answer{200, ok_envelope(nullptr)};
  }
  return std::nullopt;
}

}  // namespace standin
