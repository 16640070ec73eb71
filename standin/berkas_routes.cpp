/*
 * Serves the routes for data health checks, for the files that records ought to carry, and for a
 * shelf of general documents. The table kBerkasKinds drives the file reports: ringkasan counts
 * what is lacking per kind, daftar names the records behind one count, lampirkan writes a path
 * into such a record, and bukti_files lists what can be downloaded. The records hold just a file's
 * path; whether the file exists is asked through holds_file_. Handlers that touch records run
 * under the mutex m_, so a load, its change and its save are not interleaved with another of these
 * handlers. Documents are deleted by marking them, and the reads by id here treat a marked record
 * as missing.
 */
#include "berkas_routes.hpp"

#include "body.hpp"
#include "data_health_rules.hpp"
#include "pull_routes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace standin {

using nlohmann::json;

namespace {

constexpr const char* kDokumen = "buku-kas/dokumen";
constexpr const char* kPendingRefusal = "Berkas belum ter-upload ke server; coba lagi saat online.";
constexpr std::string_view kDokumenKategori[] = {"legal", "kontrak", "keuangan", "operasional"};

// One kind of file a record carries: where it is kept, which day it belongs to, and when the
// record needs one at all.
struct BerkasKind {
  // The key a client names in daftar and lampirkan. It has to be unique in the table, because
  // berkas_kind returns the first match.
  const char* jenis;
  const char* label;
  const char* resource;
  // The member of the record that holds the file's path; lampirkan overwrites it.
  const char* field;
  // The member that places the record in a date range; berkas_day falls back to createdAt when it
  // is empty.
  const char* day;
  const char* kategori;  // the evidence category it is downloaded under
  const char* suffix;    // the last part of its name in the archive
  // Checked inside lampirkan, since the right depends on the kind named in the body and the route
  // cannot know it beforehand.
  const char* right;     // to attach one
  // Decides whether a lacking file is reported by ringkasan and daftar. bukti_files does not ask
  // it, so a file that is there can be downloaded even when it was not required.
  bool (*needed)(const json& rec);
};

bool berkas_always(const json&) { return true; }
// A path already on the record also counts as a need. Without that, a photo whose file has gone
// would drop out of the reports whenever the delivery note number is blank.
bool berkas_has_surat_jalan(const json& r) {
  return !text(r, "noSuratJalan").empty() || !text(r, "fotoSuratJalan").empty();
}
bool berkas_by_transfer(const json& r) { return text(r, "metodeBayar") == "transfer"; }
// A tax invoice file is expected once the BA has an invoice, or when a path is already recorded,
// so that a lost file still shows up.
bool berkas_invoiced(const json& r) { return !text(r, "invoiceId").empty() || !text(r, "fileFakturPajak").empty(); }
bool berkas_paid(const json& r) { return text(r, "statusPembayaran") == "lunas"; }

// The order of the rows is the order of the kinds in ringkasan and of the files in bukti_files. A
// new kind needs a row here, and a category not yet in use also needs its label in
// berkas_kategori_label.
constexpr BerkasKind kBerkasKinds[] = {
    {"reflas_foto", "Foto Timbangan Reflas", "reflas", "fotoReflas", "tanggalReflas", "reflas", "foto", "reflas:update",
     berkas_always},
    {"reflas_surat_jalan", "Foto Surat Jalan", "reflas", "fotoSuratJalan", "tanggalReflas", "reflas", "surat-jalan",
     "reflas:update", berkas_has_surat_jalan},
    {"nota_bukti", "Bukti Transfer Nota", "pembayarans", "buktiTransfer", "tanggalBayar", "nota", "bukti-transfer",
     "nota:pay", berkas_by_transfer},
    {"ba_file", "File Berita Acara", "berita-acaras", "fileBa", "tanggalTerima", "berita_acara", "file-ba", "ba:create",
     berkas_always},
    {"ba_faktur", "Faktur Pajak BA", "berita-acaras", "fileFakturPajak", "tanggalTerima", "berita_acara",
     "faktur-pajak", "ba:create", berkas_invoiced},
    {"ba_bukti_tf", "Bukti Transfer Mill", "berita-acaras", "buktiTransferMill", "tanggalTerima", "berita_acara",
     "bukti-tf", "ba:create", berkas_paid},
};

// Evidence that is downloaded but never asked for: the cash book's proofs.
struct BuktiExtra {
  const char* resource;
  const char* field;
  const char* day;
  const char* kategori;
  const char* suffix;
};
// These rows have no right and no rule of need, because ringkasan, daftar and lampirkan do not
// look at them.
constexpr BuktiExtra kBuktiExtras[] = {
    {"kas/transaksi-history", "buktiFile", "tanggal", "transaksi_harian", "bukti"},
};

// Whatever is not named above the last line is labelled as Berita Acara, so a new category without
// a line of its own would land in that folder.
const char* berkas_kategori_label(std::string_view id) {
  if (id == "reflas") return "Reflas";
  if (id == "nota") return "Nota";
  if (id == "transaksi_harian") return "Transaksi Harian";
  return "Berita Acara";
}

// The pointer leads into the constant table, so it stays valid and nobody has to free it. An
// unknown key gives null, which callers have to check.
const BerkasKind* berkas_kind(std::string_view jenis) {
  for (const auto& k : kBerkasKinds)
    if (jenis == k.jenis) return &k;
  return nullptr;
}

// Cuts a timestamp down to its yyyy-MM-dd part. With neither date present the result is empty,
// sorts before every valid date and so falls outside each range.
std::string berkas_day(const json& rec, const char* field) {
  std::string d = text(rec, field);
  if (d.empty()) d = text(rec, "createdAt");
  return d.substr(0, 10);
}

// The record's name in the lists and the archive.
std::string berkas_record_name(const json& rec, std::string_view resource) {
  if (resource == "reflas") return text(rec, "noReflas");
  // Payments have no number of their own to show, so the first eight characters of the id stand
  // in: an id beginning 3f2a91c4 gives bayar-3f2a91c4.
  if (resource == "pembayarans") return "bayar-" + text(rec, "id").substr(0, 8);
  if (resource == "berita-acaras")
    return fmt::format("BA-{}-{}", text(rec, "periodeAwal").substr(0, 10), text(rec, "id").substr(0, 8));
  // Reached by the cash book's records: the description cut to 40, or the start of the id when
  // there is none.
  return text(rec, "keterangan").empty() ? text(rec, "id").substr(0, 8) : text(rec, "keterangan").substr(0, 40);
}

struct BerkasRange {
  std::string from, to;
  // Both ends belong to the range. Comparing as text works because the bounds are valid dates in
  // yyyy-MM-dd form. If from lies after to, the range holds nothing and no error is raised.
  bool holds(const std::string& day) const { return day >= from && day <= to; }
};

// Both ends are required; one missing or invalid date gives nothing, which the callers turn into a
// bad request.
std::optional<BerkasRange> berkas_range(const QueryOptions& q) {
  auto from = q.find("tanggalFrom"), to = q.find("tanggalTo");
  if (from == q.end() || to == q.end() || !valid_date(from->second) || !valid_date(to->second)) return std::nullopt;
  return BerkasRange{from->second, to->second};
}

// A path the server's files hold: absolute, and never climbing out of where it points.
bool berkas_on_server(std::string_view path) {
  // A path starting with two slashes is refused because a browser reads it as another host, not as
  // a place on this server.
  if (!path.starts_with("/") || path.starts_with("//")) return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  // Walks the path one segment at a time, starting after the leading slash. For /a/../b the
  // segments are "a" and then "..", where it stops and refuses. Empty segments pass, and a path of
  // a single slash is just one empty segment.
  for (std::size_t at = 1; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view seg = path.substr(at, end - at);
    if (seg == ".." || seg == "." || seg.starts_with("..%") || seg.starts_with("%2e") || seg.starts_with("%2E"))
      return false;
    at = end + 1;
  }
  return true;
}

// Keeps the first of each tag in the order sent and drops empty or non-text entries: a, blank, a,
// b becomes a, b. Anything that is not a list gives an empty list, so a missing member needs no
// special case.
std::vector<std::string> berkas_tags(const json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto& t : v)
    if (t.is_string() && !t.get<std::string>().empty() &&
        std::find(out.begin(), out.end(), t.get<std::string>()) == out.end())
      out.push_back(t.get<std::string>());
  return out;
}

// Refusal of a document's members, or nothing.
std::optional<Answer> dokumen_fault(const json& b, bool create) {
  // On a create, nama and kategori are required; on a change they are checked just when sent. The
  // first fault found is the one reported.
  auto given = [&](const char* k) { return b.contains(k); };
  // The length is counted in characters, not bytes, so accented letters do not use up the limit
  // faster.
  if ((create || given("nama")) &&
      (!b.value("nama", json()).is_string() || text(b, "nama").empty() || code_points(text(b, "nama")) > 200))
    return bad("nama wajib diisi (maks 200 karakter)");
  if (create || given("kategori")) {
    const std::string k = text(b, "kategori");
    if (std::find(std::begin(kDokumenKategori), std::end(kDokumenKategori), k) == std::end(kDokumenKategori))
      return bad("kategori harus legal, kontrak, keuangan atau operasional");
  }
  if (given("tags")) {
    const json& t = b["tags"];
    // The limit applies to the list as sent, before berkas_tags drops blanks and repeats.
    if (!t.is_array() || t.size() > 30) return bad("tags harus daftar teks (maks 30)");
    for (const auto& v : t)
      if (!v.is_string() || code_points(v.get<std::string>()) > 60) return bad("tags harus daftar teks (maks 30)");
  }
  // Checked on both create and change; null is allowed and is how a change clears the note.
  if (!null_or_text(b, "keterangan") || code_points(text(b, "keterangan")) > 2000)
    return bad("keterangan maksimal 2000 karakter");
  // The file members are checked on a create alone, because dokumen_update does not copy them from
  // the body.
  if (create) {
    const std::string path = text(b, "filePath");
    if (path.starts_with("pending://")) return bad(kPendingRefusal);
    if (!berkas_on_server(path) || path.size() > 2048) return bad("filePath harus alamat berkas di server");
    if (!null_or_text(b, "fileType") || text(b, "fileType").size() > 10) return bad("fileType tidak valid");
    // The size is optional: absent, null and 0 pass, while text or a negative number is refused.
    if (given("fileSize") && !b["fileSize"].is_null() &&
        !(b["fileSize"].is_number() && b["fileSize"].get<double>() >= 0))
      return bad("fileSize tidak valid");
  }
  return std::nullopt;
}

}  // namespace

std::vector<Route> BerkasRoutes::routes() {
  // Wraps a handler so that m_ is held from before it runs until its answer is built. A new route
  // that reads or writes records should go through this as well, or its load and save could mix
  // with another handler's.
  auto locked = [this](std::function<Answer(const Request&)> f) -> Handler {
    return [this, f = std::move(f)](const Request& q) {
      std::lock_guard l(m_);
      return f(q);
    };
  };
  // For routes without input. f is called inside the locked handler, at request time, so the
  // report is worked out afresh for each request.
  auto get = [this, &locked](std::function<json()> f) {
    return locked([f = std::move(f)](const Request&) { return Answer{200, ok_envelope(f())}; });
  };
  const std::string health = "ba:reconcile", report = "report:reflas-nota";
  const std::string doc_read = "buku-kas:dokumen-read", doc_write = "buku-kas:dokumen-write";
  // The rows that answer method_not_allowed are not wrapped in locked, since they touch no records
  // and need not wait for a running report.
  std::vector<Route> rows{
      {"GET", "/data-health/summary", health, get([this] { return health_summary(rest_); })},
      {"GET", "/data-health/mills-tanpa-pt", health, get([this] { return health_mills_tanpa_pt(rest_); })},
      {"GET", "/data-health/reflas-bermasalah", health, get([this] { return health_reflas_bermasalah(rest_); })},
      {"GET", "/data-health/ba-tanpa-mill", health, get([this] { return health_ba_tanpa_mill(rest_); })},
      {"GET", "/data-health/ba-kembar", health, get([this] { return health_ba_kembar(rest_); })},
      // The price pages' banner asks for it too, for whoever keeps the prices.
      {"GET", "/data-health/mills-missing-master", "", locked([this](const Request& q) {
         const auto o = query_options(q.query);
         auto t = o.find("type");
         // The rule itself decides which types exist and gives back nothing for one it does not
         // know, which becomes the refusal below.
         auto list = health_mills_missing_master(rest_, t == o.end() ? std::string() : t->second);
         if (!list) return bad("type harus mill_pajak_rate, harga_tbs, harga_brondolan atau harga_berat_mentah");
         return Answer{200, ok_envelope(std::move(*list))};
       })},
      {"POST", "/data-health/fix/ba-mill", health, locked([this](const Request& q) {
         auto b = object_body(q.body);
         if (!b) return bad("Data harus berupa objek");
         // Keeps two cases apart for fix_ba_mill: absent or null baIds hand over no list at all,
         // while an empty array hands over a list with nothing in it.
         std::optional<std::vector<std::string>> ids;
         if (auto it = b->find("baIds"); it != b->end() && !it->is_null()) {
           if (!it->is_array()) return bad("baIds harus daftar id");
           ids.emplace();
           for (const auto& v : *it) {
             // One entry that is not text refuses the request before anything is fixed.
             if (!v.is_string()) return bad("baIds harus daftar id");
             ids->push_back(v.get<std::string>());
           }
         }
         return Answer{200, ok_envelope(fix_ba_mill(rest_, ids))};
       })},
      {"POST", "/data-health/fix/reflas", health, locked([this](const Request&) {
         return Answer{200, ok_envelope(fix_reflas(rest_))};
       })},
      {"*", "/data-health/**", "", [](const Request&) { return method_not_allowed(); }},
      {"GET", "/reports/bukti-files", report, locked([this](const Request& q) { return bukti_files(q.query); })},
      {"GET", "/reports/berkas/ringkasan", report, locked([this](const Request& q) { return ringkasan(q.query); })},
      {"GET", "/reports/berkas/daftar", report, locked([this](const Request& q) { return daftar(q.query); })},
      {"POST", "/reports/berkas/lampirkan", report,
       locked([this](const Request& q) { return lampirkan(q.body, q.who); })},
      {"*", "/reports/berkas/**", "", [](const Request&) { return method_not_allowed(); }},
      {"*", "/reports/bukti-files", "", [](const Request&) { return method_not_allowed(); }},
      {"GET", "/buku-kas/dokumen", doc_read, locked([this](const Request& q) { return dokumen_list(q.query); })},
      {"POST", "/buku-kas/dokumen", doc_write,
       locked([this](const Request& q) { return dokumen_create(q.body, q.who); })},
      {"*", "/buku-kas/dokumen", "", [](const Request&) { return method_not_allowed(); }},
      {"GET", "/buku-kas/dokumen/{id}", doc_read, locked([this](const Request& q) { return dokumen_one(q.param(0)); })},
      {"PATCH", "/buku-kas/dokumen/{id}", doc_write,
       locked([this](const Request& q) { return dokumen_update(q.param(0), q.body, q.who); })},
      {"DELETE", "/buku-kas/dokumen/{id}", doc_write,
       locked([this](const Request& q) { return dokumen_delete(q.param(0), q.who); })},
      {"*", "/buku-kas/dokumen/{id}", "", [](const Request&) { return method_not_allowed(); }},
  };
  return rows;
}

// Goes through both tables and collects the files of the wanted categories whose day lies in the
// range. It gives back paths with a folder and a name for the archive, not the files themselves.
Answer BerkasRoutes::bukti_files(std::string_view query) {
  const auto q = query_options(query);
  auto range = berkas_range(q);
  if (!range) return bad("tanggalFrom dan tanggalTo harus berformat yyyy-MM-dd");
  std::vector<std::string> wanted;
  if (auto k = q.find("kategori"); k != q.end() && !k->second.empty()) {
    // Splits a comma-separated list: "nota,reflas" gives two categories. An empty part, as after a
    // trailing comma, matches no category and does no harm. Unknown names are not refused; they
    // simply find nothing.
    std::string_view rest = k->second;
    while (true) {
      auto comma = rest.find(',');
      wanted.emplace_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  auto asked = [&](std::string_view kategori) {
    // No category named means every category.
    return wanted.empty() || std::find(wanted.begin(), wanted.end(), kategori) != wanted.end();
  };
  json files = json::array();
  json per = json::object();
  auto add = [&](const json& rec, std::string_view resource, const char* field, const char* day_field,
                 const char* kategori, const char* suffix) {
    const std::string path = text(rec, field), day = berkas_day(rec, day_field);
    // Records without a path drop out here too, as an empty path does not start with a slash.
    // holds_file_ is not asked, so a listed file may still turn out to be gone.
    if (!berkas_on_server(path) || !range->holds(day)) return;
    // A delivery R12 with a weighing photo goes into the folder Reflas/yyyy-MM, taken from its
    // day, under a name made of the day, R12 and foto, joined by underscores. The suffix keeps
    // apart two files of the same record.
    files.push_back({{"kategori", kategori},
                     {"folder", fmt::format("{}/{}", berkas_kategori_label(kategori), day.substr(0, 7))},
                     {"nama", fmt::format("{}_{}_{}", day, berkas_record_name(rec, resource), suffix)},
                     {"path", path}});
    // A category gets its key with its first file, so one without files is absent from the counts
    // rather than 0.
    per[kategori] = per.value(kategori, 0) + 1;
  };
  // Several kinds read the same collection, three of them berita-acaras, so each collection is
  // loaded once per request. The references handed out stay valid as others are added, because a
  // std::map does not move its entries.
  std::map<std::string, std::vector<json>> loaded;
  auto records_of = [&](const char* resource) -> const std::vector<json>& {
    auto it = loaded.find(resource);
    if (it == loaded.end()) it = loaded.emplace(resource, stored_live(rest_, resource)).first;
    return it->second;
  };
  for (const auto& k : kBerkasKinds)
    if (asked(k.kategori))
      for (const auto& rec : records_of(k.resource)) add(rec, k.resource, k.field, k.day, k.kategori, k.suffix);
  for (const auto& e : kBuktiExtras)
    if (asked(e.kategori))
      for (const auto& rec : records_of(e.resource)) add(rec, e.resource, e.field, e.day, e.kategori, e.suffix);
  return {200, ok_envelope({{"files", std::move(files)}, {"totalPerKategori", std::move(per)}})};
}

// Counts two different lacks per kind: kosong for a needed file with no path on the record, hilang
// for a path whose file the server does not hold. Kinds with nothing lacking are still listed,
// with zeros.
Answer BerkasRoutes::ringkasan(std::string_view query) {
  auto range = berkas_range(query_options(query));
  if (!range) return bad("tanggalFrom dan tanggalTo harus berformat yyyy-MM-dd");
  json items = json::array();
  for (const auto& k : kBerkasKinds) {
    int kosong = 0, hilang = 0;
    for (const auto& rec : stored_live(rest_, k.resource)) {
      // The need is asked first, so a nota paid in another way than by transfer is not counted as
      // lacking a transfer proof.
      if (!k.needed(rec) || !range->holds(berkas_day(rec, k.day))) continue;
      const std::string path = text(rec, k.field);
      if (path.empty()) ++kosong;
      else if (!holds_file_(path)) ++hilang;
    }
    items.push_back({{"jenis", k.jenis}, {"label", k.label}, {"kosong", kosong}, {"hilang", hilang}});
  }
  return {200, ok_envelope({{"items", std::move(items)}})};
}

// Uses the same tests as ringkasan for a single kind, so for the same range its total equals
// kosong plus hilang there, as long as the records and files have not changed in between.
Answer BerkasRoutes::daftar(std::string_view query) {
  const auto q = query_options(query);
  auto range = berkas_range(q);
  if (!range) return bad("tanggalFrom dan tanggalTo harus berformat yyyy-MM-dd");
  auto j = q.find("jenis");
  // An absent jenis and an unknown one end in the same refusal.
  const BerkasKind* kind = j == q.end() ? nullptr : berkas_kind(j->second);
  if (!kind) return bad("jenis tidak dikenal");
  std::size_t limit = 200;
  if (auto l = q.find("limit"); l != q.end()) {
    try {
      // An out-of-range limit is pulled to the nearest bound and not refused: 0 becomes 1 and 5000
      // becomes 1000. stoul throws on text that does not start as a number, which the catch turns
      // into a bad request.
      limit = std::clamp<std::size_t>(std::stoul(l->second), 1, 1000);
    } catch (...) {
      return bad("limit harus angka");
    }
  }
  std::vector<json> rows;
  for (const auto& rec : stored_live(rest_, kind->resource)) {
    const std::string day = berkas_day(rec, kind->day);
    if (!kind->needed(rec) || !range->holds(day)) continue;
    const std::string path = text(rec, kind->field);
    if (!path.empty() && holds_file_(path)) continue;
    rows.push_back({{"id", text(rec, "id")},
                    {"jenis", kind->jenis},
                    {"tanggal", day},
                    {"label", berkas_record_name(rec, kind->resource)},
                    {"status", path.empty() ? "KOSONG" : "HILANG"}});
  }
  // Newest day first; records of the same day keep the order they were loaded in.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const json& a, const json& b) { return text(a, "tanggal") > text(b, "tanggal"); });
  // Taken before the cut, so the client can tell that more rows exist than were sent.
  const std::size_t total = rows.size();
  if (rows.size() > limit) rows.resize(limit);
  return {200, ok_envelope({{"items", json(rows)}, {"total", total}})};
}

// Sets the path of an already uploaded file on a record, replacing an earlier path. The kind named
// in the body decides the collection, the member and the right that is needed.
Answer BerkasRoutes::lampirkan(const std::string& body, const Actor& who) {
  auto b = object_body(body, Empty::Refused);
  if (!b) return bad("Data harus berupa objek");
  const BerkasKind* kind = berkas_kind(text(*b, "jenis"));
  if (!kind) return bad("jenis tidak dikenal");
  // The route asks for the right to the report; this adds the right to change that sort of record.
  // It comes before the lookup, so a user without it does not learn whether the id exists.
  if (auto r = need(who, kind->right)) return *r;
  const std::string path = text(*b, "path");
  if (path.starts_with("pending://")) return bad(kPendingRefusal);
  if (!berkas_on_server(path) || path.size() > 2048) return bad("path harus alamat berkas di server");
  auto rec = rest_.find(kind->resource, text(*b, "id"));
  // The lookup by id can return a record marked as deleted, so the mark is tested here and gives
  // the same answer as an unknown id.
  if (!rec || (rec->contains("deletedAt") && !(*rec)["deletedAt"].is_null())) return missing("Record tidak ditemukan");
  (*rec)[kind->field] = path;
  stamp(*rec, who, now_stamp());
  keep_record(rest_, kind->resource, *rec);
  return {200, ok_envelope({{"id", text(*rec, "id")}, {"jenis", kind->jenis}, {"path", path}})};
}

// Filters by category and search text, puts the newest first and cuts to the limit. There are no
// pages; meta.total tells how many documents matched.
Answer BerkasRoutes::dokumen_list(std::string_view query) {
  const auto q = query_options(query);
  const std::string kategori = q.contains("kategori") ? q.at("kategori") : std::string();
  // Form-encoded: a plus sign is a blank.
  std::string search = q.contains("search") ? q.at("search") : std::string();
  std::replace(search.begin(), search.end(), '+', ' ');
  // The search text and the texts it is compared with are both lowered, so the case of ASCII
  // letters does not matter.
  search = lower_ascii(search);
  std::size_t limit = 100;
  if (auto l = q.find("limit"); l != q.end()) {
    try {
      limit = std::clamp<std::size_t>(std::stoul(l->second), 1, 500);
    } catch (...) {
      return bad("limit harus angka");
    }
  }
  std::vector<json> docs;
  for (auto& d : stored_live(rest_, kDokumen)) {
    if (!kategori.empty() && text(d, "kategori") != kategori) continue;
    if (!search.empty()) {
      // One hit in the name or in a single tag is enough. The note in keterangan is not searched.
      bool hit = lower_ascii(text(d, "nama")).find(search) != std::string::npos;
      for (const auto& t : berkas_tags(d.value("tags", json())))
        hit = hit || lower_ascii(t).find(search) != std::string::npos;
      if (!hit) continue;
    }
    docs.push_back(std::move(d));
  }
  std::stable_sort(docs.begin(), docs.end(),
                   [](const json& a, const json& b) { return text(a, "createdAt") > text(b, "createdAt"); });
  // Counted before the cut, while meta.limit reports the limit after clamping.
  const std::size_t total = docs.size();
  if (docs.size() > limit) docs.resize(limit);
  return {200, ok_envelope({{"data", json(docs)}, {"meta", {{"total", total}, {"limit", limit}}}})};
}

Answer BerkasRoutes::dokumen_one(const std::string& id) {
  auto d = rest_.find(kDokumen, id);
  // A deleted document is still in the store, so it has to be turned away here by its mark.
  if (!d || (d->contains("deletedAt") && !(*d)["deletedAt"].is_null())) return missing("Dokumen tidak ditemukan");
  return {200, ok_envelope(*d)};
}

// Builds the record member by member from an empty object, so a member of the body that is not
// named here is not stored.
Answer BerkasRoutes::dokumen_create(const std::string& body, const Actor& who) {
  auto b = object_body(body, Empty::Refused);
  if (!b) return bad("Data harus berupa objek");
  if (auto f = dokumen_fault(*b, true)) return *f;
  const std::string now = now_stamp();
  json d = created(json::object(), who, now);
  d["id"] = new_uuid();
  d["nama"] = text(*b, "nama");
  d["kategori"] = text(*b, "kategori");
  d["filePath"] = text(*b, "filePath");
  // A missing type, size or note is stored as null, so each document has the same members.
  d["fileType"] = b->value("fileType", json());
  d["fileSize"] = b->value("fileSize", json());
  d["tags"] = berkas_tags(b->value("tags", json()));
  d["keterangan"] = b->value("keterangan", json());
  // Taken from the signed-in user and not from the body, so a client cannot name somebody else as
  // the uploader.
  d["uploadedBy"] = who.id;
  d["uploadedByNama"] = who.nama;
  keep_record(rest_, kDokumen, d);
  return {201, ok_envelope(d)};
}

// Changes the description of a document, not its file: filePath, fileType and fileSize in the body
// are ignored. The document is looked up before the body is read, so an unknown id is reported
// first.
Answer BerkasRoutes::dokumen_update(const std::string& id, const std::string& body, const Actor& who) {
  auto d = rest_.find(kDokumen, id);
  if (!d || (d->contains("deletedAt") && !(*d)["deletedAt"].is_null())) return missing("Dokumen tidak ditemukan");
  auto b = object_body(body, Empty::Refused);
  if (!b) return bad("Data harus berupa objek");
  if (auto f = dokumen_fault(*b, false)) return *f;
  // Members that are not sent keep their value. A null can get this far for keterangan alone, as
  // dokumen_fault refuses it for the other two.
  for (const char* k : {"nama", "kategori", "keterangan"})
    if (b->contains(k)) (*d)[k] = (*b)[k];
  // An empty list clears the tags; null has already been refused as not being a list.
  if (b->contains("tags")) (*d)["tags"] = berkas_tags((*b)["tags"]);
  stamp(*d, who, now_stamp());
  keep_record(rest_, kDokumen, *d);
  return {200, ok_envelope(*d)};
}

// Marks the record and saves it; the record stays and the uploaded file is not touched. Deleting
// the same document again answers that it is missing.
Answer BerkasRoutes::dokumen_delete(const std::string& id, const Actor& who) {
  auto d = rest_.find(kDokumen, id);
  if (!d || (d->contains("deletedAt") && !(*d)["deletedAt"].is_null())) return missing("Dokumen tidak ditemukan");
  // One timestamp serves both the mark and the change stamp, so the two agree.
  const std::string now = now_stamp();
  (*d)["deletedAt"] = now;
  stamp(*d, who, now);
  keep_record(rest_, kDokumen, *d);
  return {200, ok_envelope({{"id", id}})};
}

}  // namespace standin
