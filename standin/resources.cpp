#include "resources.hpp"
#include "body.hpp"
#include "sqlite.hpp"

#include "jwt.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <vector>

namespace standin {

using nlohmann::json;

namespace {

using sql::exec;
using sql::Stmt;
using sql::Transaction;

// The indexed columns of a record come from its body: the creation time orders lists, the
// deletion time hides it.
std::string created_of(const json& rec) {
  auto it = rec.find("createdAt");
  return it != rec.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void bind_record(Stmt& s, std::string_view resource, const json& rec) {
  s.bind(1, resource).bind(2, rec["id"].get<std::string>()).bind(3, rec.dump()).bind(4, created_of(rec));
  auto del = rec.find("deletedAt");
  if (del != rec.end() && del->is_string()) s.bind(5, del->get<std::string>());
  else s.bind_null(5);
}

void put(sqlite3* db, std::string_view resource, const json& rec) {
  Stmt s(db, kUpsertRecord);
  bind_record(s, resource, rec);
  s.step();
}

std::optional<json> load_any(sqlite3* db, std::string_view resource, std::string_view id) {
  Stmt s(db, "SELECT body FROM records WHERE resource = ? AND id = ?");
  s.bind(1, resource).bind(2, id);
  if (!s.step()) return std::nullopt;
  return json::parse(s.text(0));
}

std::optional<json> load_live(sqlite3* db, std::string_view resource, std::string_view id) {
  Stmt s(db, "SELECT body FROM records WHERE resource = ? AND id = ? AND deleted_at IS NULL");
  s.bind(1, resource).bind(2, id);
  if (!s.step()) return std::nullopt;
  return json::parse(s.text(0));
}

// Live records, newest first (the later insert first among equal times).
std::vector<json> load_all_live(sqlite3* db, std::string_view resource) {
  Stmt s(db, "SELECT body FROM records WHERE resource = ? AND deleted_at IS NULL ORDER BY created_at DESC, rowid DESC");
  s.bind(1, resource);
  std::vector<json> out;
  while (s.step()) out.push_back(json::parse(s.text(0)));
  return out;
}

// ---- Text helpers ----------------------------------------------------------------------------

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A field's value as an equality filter compares it: text as itself, a number as JSON writes it.
std::string as_filter_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

std::optional<uint64_t> parse_count(std::string_view v) {
  uint64_t n = 0;
  if (v.empty() || v.size() > 9) return std::nullopt;  // page × limit stays far inside 64 bits
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
  return n;
}

Answer validation(std::string field, std::string message) {
  return {400, error_envelope("VALIDATION_ERROR", "Validasi gagal",
                              json::array({{{"path", {std::move(field)}}, {"message", std::move(message)}}}))};
}

Answer not_found() { return {404, error_envelope("NOT_FOUND", "Data tidak ditemukan")}; }

bool is_deleted(const json& rec) {
  auto it = rec.find("deletedAt");
  return it != rec.end() && !it->is_null();
}

// ---- Resources -------------------------------------------------------------------------------

constexpr std::string_view kIncentives = "supplier-default-insentif";
constexpr std::string_view kErrors = "errors";

// Marks a record deleted by `who` at `now`.
void soft_delete(json& rec, const Actor& who, const std::string& now) {
  rec["deletedAt"] = now;
  stamp(rec, who, now);
}

// A supplier's default incentives ride along with it.
void embed_supplier_incentives(sqlite3* db, std::vector<json>& page) {
  if (page.empty()) return;
  std::map<std::string, json> by_supplier;
  auto all = load_all_live(db, kIncentives);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {  // oldest first
    auto sid = it->find("supplierId");
    if (sid == it->end() || !sid->is_string()) continue;
    auto& list = by_supplier[sid->get<std::string>()];
    if (list.is_null()) list = json::array();
    list.push_back(std::move(*it));
  }
  for (auto& rec : page) {
    auto found = by_supplier.find(rec.value("id", ""));
    rec["_embed"]["supplierDefaultInsentif"] = found != by_supplier.end() ? found->second : json::array();
  }
}

// A nota carries its supplier.
void embed_nota_supplier(sqlite3* db, std::vector<json>& page) {
  std::map<std::string, std::optional<json>> cache;
  for (auto& rec : page) {
    auto sid = rec.find("supplierId");
    if (sid == rec.end() || !sid->is_string()) continue;
    const std::string id = sid->get<std::string>();
    auto hit = cache.find(id);
    if (hit == cache.end()) hit = cache.emplace(id, load_live(db, "suppliers", id)).first;
    if (hit->second) rec["_embed"]["supplier"] = *hit->second;
  }
}

// A cash movement's transaction category, by name, as the tax report reads it.
void embed_history_kategori(sqlite3* db, std::vector<json>& page) {
  std::map<std::string, std::optional<json>> cache;
  for (auto& rec : page) {
    auto kid = rec.find("kategoriTransaksiId");
    if (kid == rec.end() || !kid->is_string()) continue;
    const std::string id = kid->get<std::string>();
    auto hit = cache.find(id);
    if (hit == cache.end()) hit = cache.emplace(id, load_live(db, "kategori-transaksi", id)).first;
    if (hit->second)
      rec["_embed"]["kategoriTransaksi"] = {
          {"id", id}, {"kode", hit->second->value("kode", json())}, {"nama", hit->second->value("nama", json())}};
  }
}

using Options = QueryOptions;

std::string text_field(const json& rec, const char* key) {
  auto it = rec.find(key);
  return it != rec.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string tanggal_day(const json& rec) { return text_field(rec, "tanggal").substr(0, 10); }

std::map<std::string, json> live_by_id(sqlite3* db, std::string_view resource) {
  std::map<std::string, json> out;
  for (auto& rec : load_all_live(db, resource)) out.emplace(text_field(rec, "id"), std::move(rec));
  return out;
}

// Keys a resource gives a meaning of its own: the narrowing takes them out of the equality
// filters and answers which records stay.
using Keep = std::function<bool(const json&)>;
using NarrowFn = Keep (*)(sqlite3*, Options& filters);
using DeriveFn = void (*)(sqlite3*, std::vector<json>&, const Options& options);

// Prices: the days from `tanggalFrom` to `tanggalTo`, both included.
Keep narrow_dated(sqlite3*, Options& filters) {
  std::optional<std::string> from, to;
  if (auto it = filters.find("tanggalFrom"); it != filters.end()) {
    if (!it->second.empty()) from = it->second;
    filters.erase(it);
  }
  if (auto it = filters.find("tanggalTo"); it != filters.end()) {
    if (!it->second.empty()) to = it->second;
    filters.erase(it);
  }
  return [from, to](const json& rec) {
    const std::string day = tanggal_day(rec);
    return (!from || day >= *from) && (!to || day <= *to);
  };
}

// The cash history: the days of `tanggalFrom` to `tanggalTo`, and only rows whose remainder is
// above `sisaGreaterThan`.
Keep narrow_history(sqlite3* db, Options& filters) {
  Keep days = narrow_dated(db, filters);
  std::optional<double> above;
  if (auto it = filters.find("sisaGreaterThan"); it != filters.end()) {
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    // A value that is no number keeps no row: never more than was asked for.
    above = end && *end == '\0' && !it->second.empty() && std::isfinite(v) ? v : HUGE_VAL;
    filters.erase(it);
  }
  return [days, above](const json& rec) {
    if (!days(rec)) return false;
    if (!above) return true;
    auto s = rec.find("sisa");
    return s != rec.end() && s->is_number() && s->get<double>() > *above;
  };
}

// Suppliers with a delivery waiting for a nota, and with or without credit.
Keep narrow_suppliers(sqlite3* db, Options& filters) {
  std::optional<bool> unnoted, kredit;
  auto flag = [&](const char* key, std::optional<bool>& out) {
    if (auto it = filters.find(key); it != filters.end()) {
      if (it->second == "true" || it->second == "false") out = it->second == "true";
      filters.erase(it);
    }
  };
  flag("hasReflasBelumDinota", unnoted);
  flag("hasKredit", kredit);
  std::set<std::string> waiting;
  if (unnoted)
    for (const auto& r : load_all_live(db, "reflas"))
      if (text_field(r, "status") == "belum_dinota") waiting.insert(text_field(r, "supplierId"));
  return [unnoted, kredit, waiting = std::move(waiting)](const json& rec) {
    if (unnoted && waiting.count(text_field(rec, "id")) != static_cast<size_t>(*unnoted)) return false;
    if (kredit) {
      auto it = rec.find("totalKreditAktif");
      bool has = it != rec.end() && it->is_number() && it->get<double>() > 0;
      if (has != *kredit) return false;
    }
    return true;
  };
}

// Deliveries: the days of `tanggalReflas` from `tanggalFrom` to `tanggalTo`, whether a photo is
// there, and the three flags, which a delivery without them has as false.
Keep narrow_reflas(sqlite3* db, Options& filters) {
  auto take = [&](const char* key) -> std::optional<std::string> {
    auto it = filters.find(key);
    if (it == filters.end()) return std::nullopt;
    std::string v = std::move(it->second);
    filters.erase(it);
    return v;
  };
  auto from = take("tanggalFrom"), to = take("tanggalTo"), foto = take("hasFoto"), pt = take("ptId");
  std::vector<std::pair<std::string, std::string>> flags;
  for (const char* key : {"isRekonsiliasi", "paidByMill", "paidToSupplier"})
    if (auto v = take(key)) flags.emplace_back(key, std::move(*v));
  // The company of a delivery is its own (a reconciliation may have corrected it), else its mill's.
  std::map<std::string, std::string> mill_pt;
  if (pt)
    for (const auto& m : load_all_live(db, "mills")) mill_pt[text_field(m, "id")] = text_field(m, "ptId");
  return [from, to, foto, pt, flags, mill_pt = std::move(mill_pt)](const json& rec) {
    const std::string day = text_field(rec, "tanggalReflas").substr(0, 10);
    if (from && !from->empty() && day < *from) return false;
    if (to && !to->empty() && day > *to) return false;
    if (pt) {
      std::string own = text_field(rec, "ptId");
      if (own.empty())
        if (auto m = mill_pt.find(text_field(rec, "millId")); m != mill_pt.end()) own = m->second;
      if (own != *pt) return false;
    }
    if (foto && *foto != (text_field(rec, "fotoReflas").empty() ? "false" : "true")) return false;
    for (const auto& [key, want] : flags) {
      auto it = rec.find(key);
      const bool set = it != rec.end() && it->is_boolean() && it->get<bool>();
      if (want != (set ? "true" : "false")) return false;
    }
    return true;
  };
}

// Invoices: the days of `tanggalInvoice` from `tanggalFrom` to `tanggalTo`.
Keep narrow_invoices(sqlite3*, Options& filters) {
  auto take = [&](const char* key) -> std::optional<std::string> {
    auto it = filters.find(key);
    if (it == filters.end()) return std::nullopt;
    std::string v = std::move(it->second);
    filters.erase(it);
    return v;
  };
  auto from = take("tanggalFrom"), to = take("tanggalTo");
  return [from, to](const json& rec) {
    const std::string day = text_field(rec, "tanggalInvoice").substr(0, 10);
    if (from && !from->empty() && day < *from) return false;
    if (to && !to->empty() && day > *to) return false;
    return true;
  };
}

// Sets the record's mill code and name from its `millId`; false when the mill is not live.
bool name_mill(const std::map<std::string, json>& mills, json& rec) {
  auto mill = mills.find(text_field(rec, "millId"));
  if (mill == mills.end()) return false;
  rec["millKode"] = mill->second.value("kode", json());
  rec["millNama"] = mill->second.value("nama", json());
  return true;
}

// An invoice names its mill as the screens read it.
void derive_invoices(sqlite3* db, std::vector<json>& page, const Options&) {
  if (page.empty()) return;
  auto mills = live_by_id(db, "mills");
  for (auto& rec : page)
    if (name_mill(mills, rec)) rec["mill"] = {{"kode", rec["millKode"]}, {"nama", rec["millNama"]}};
}

// A delivery names its mill, its company (its own, else the mill's), its supplier and, once it
// is on one, its nota.
void derive_reflas(sqlite3* db, std::vector<json>& page, const Options&) {
  if (page.empty()) return;
  auto mills = live_by_id(db, "mills");
  auto companies = live_by_id(db, "perusahaan");
  auto suppliers = live_by_id(db, "suppliers");
  std::map<std::string, std::optional<json>> notas;
  for (auto& rec : page) {
    if (name_mill(mills, rec) && text_field(rec, "ptId").empty())
      rec["ptId"] = mills.at(text_field(rec, "millId")).value("ptId", json());
    auto pt = companies.find(text_field(rec, "ptId"));
    if (pt != companies.end()) rec["ptNama"] = pt->second.value("nama", json());
    auto supplier = suppliers.find(text_field(rec, "supplierId"));
    if (supplier != suppliers.end()) rec["supplierNama"] = supplier->second.value("nama", json());
    const std::string nota_id = text_field(rec, "notaId");
    if (nota_id.empty()) continue;
    auto hit = notas.find(nota_id);
    if (hit == notas.end()) hit = notas.emplace(nota_id, load_live(db, "notas", nota_id)).first;
    if (hit->second)
      rec["nota"] = {{"id", nota_id},
                     {"noNota", hit->second->value("noNota", json())},
                     {"tanggalNota", hit->second->value("tanggalNota", json())}};
  }
}

// `includeMills` asks for the mills; it narrows nothing.
Keep narrow_companies(sqlite3*, Options& filters) {
  filters.erase("includeMills");
  return nullptr;
}

// A price row names its mill and its margin.
void derive_prices(sqlite3* db, std::vector<json>& page, const Options&) {
  if (page.empty()) return;
  auto mills = live_by_id(db, "mills");
  for (auto& rec : page) {
    name_mill(mills, rec);
    auto k = rec.find("hargaKontrak"), s = rec.find("hargaKeSupplier");
    if (k != rec.end() && s != rec.end() && k->is_number() && s->is_number())
      rec["margin"] = k->get<double>() - s->get<double>();
  }
}

// A mill names its company.
void derive_mills(sqlite3* db, std::vector<json>& page, const Options&) {
  if (page.empty()) return;
  auto companies = live_by_id(db, "perusahaan");
  for (auto& rec : page) {
    auto pt = companies.find(text_field(rec, "ptId"));
    rec["ptNama"] = pt != companies.end() ? pt->second.value("nama", json()) : json();
  }
}

// A company counts its mills and, when asked, lists them.
void derive_companies(sqlite3* db, std::vector<json>& page, const Options& options) {
  if (page.empty()) return;
  auto it = options.find("includeMills");
  const bool include = it != options.end() && it->second == "true";
  std::map<std::string, json> by_company;
  for (auto& m : load_all_live(db, "mills")) {
    auto& list = by_company[text_field(m, "ptId")];
    if (list.is_null()) list = json::array();
    list.push_back(std::move(m));
  }
  for (auto& rec : page) {
    auto found = by_company.find(text_field(rec, "id"));
    json mills = found != by_company.end() ? found->second : json::array();
    rec["jumlahMill"] = mills.size();
    if (include) rec["mills"] = std::move(mills);
  }
}

// A supplier's own bank accounts, primary first.
void derive_suppliers(sqlite3* db, std::vector<json>& page, const Options&) {
  if (page.empty()) return;
  std::map<std::string, json> by_supplier;
  auto all = load_all_live(db, "supplier-bank-accounts");
  std::stable_sort(all.begin(), all.end(), [](const json& a, const json& b) {
    return a.value("isPrimary", false) > b.value("isPrimary", false);
  });
  for (auto& acc : all) {
    auto& list = by_supplier[text_field(acc, "supplierId")];
    if (list.is_null()) list = json::array();
    list.push_back(std::move(acc));
  }
  // What a supplier still owes of the credit given to it.
  std::map<std::string, double> kredit;
  for (const auto& k : load_all_live(db, "kredits"))
    if (text_field(k, "status") == "aktif" && k.contains("sisa") && k["sisa"].is_number())
      kredit[text_field(k, "supplierId")] += k["sisa"].get<double>();
  for (auto& rec : page) {
    auto found = by_supplier.find(text_field(rec, "id"));
    rec["bankAccounts"] = found != by_supplier.end() ? found->second : json::array();
    auto owed = kredit.find(text_field(rec, "id"));
    rec["totalKreditAktif"] = owed != kredit.end() ? owed->second : 0.0;
  }
}

// The supplier's incentive list as the client sends it. Without any `action` the list is the
// whole set and replaces the stored one; an edit screen sends only its changes, each with an
// action ("create", "update", "delete"), and those are applied one by one so that the rows it
// left out are kept.
void write_supplier_incentives(sqlite3* db, const json& list, const std::string& supplier_id, const Actor& who,
                               const std::string& now) {
  bool changes_only = std::any_of(list.begin(), list.end(), [](const json& e) { return e.contains("action"); });
  std::map<std::string, json> current;
  for (auto& rec : load_all_live(db, kIncentives))
    if (rec.value("supplierId", "") == supplier_id) current.emplace(rec["id"].get<std::string>(), std::move(rec));

  std::set<std::string> listed;
  for (const auto& element : list) {
    json e = element;
    std::string action = e.contains("action") && e["action"].is_string() ? e["action"].get<std::string>() : "";
    e.erase("action");
    e.erase("_embed");
    e.erase("_embedded");
    e.erase("deletedAt");
    std::string id = e.contains("id") && e["id"].is_string() ? e["id"].get<std::string>() : "";
    auto existing = id.empty() ? current.end() : current.find(id);
    if (action == "delete") {
      if (existing != current.end()) {
        soft_delete(existing->second, who, now);
        put(db, kIncentives, existing->second);
        current.erase(existing);
      }
      continue;
    }
    if (id.empty()) id = new_uuid();
    json rec;
    if (existing != current.end()) {
      rec = existing->second;
    } else {
      rec = {{"createdAt", now}, {"createdBy", who.id}, {"createdByNama", who.nama}};
    }
    for (auto& [k, v] : e.items())
      if (k != "createdAt" && k != "createdBy" && k != "createdByNama") rec[k] = v;
    rec["id"] = id;
    rec["supplierId"] = supplier_id;
    stamp(rec, who, now);
    put(db, kIncentives, rec);
    listed.insert(id);
  }
  if (changes_only) return;
  for (auto& [id, rec] : current) {
    if (listed.count(id)) continue;
    soft_delete(rec, who, now);
    put(db, kIncentives, rec);
  }
}

using EmbedFn = void (*)(sqlite3*, std::vector<json>&);
using NestedFn = void (*)(sqlite3*, const json&, const std::string&, const Actor&, const std::string&);

struct Resource {
  std::string_view path;         // REST path without the leading "/"; also the store's name
  bool routed = true;            // false: kept by the server, reached only through its owner
  EmbedFn embed = nullptr;       // adds `_embed` to answered records
  std::string_view nested = {};  // a list in a write's body that is kept as records of their own
  NestedFn write_nested = nullptr;
  NarrowFn narrow = nullptr;  // list keys of the resource's own
  DeriveFn derive = nullptr;  // fields the server works out for answered records
  bool dated = false;         // records of a day (`tanggal`): listed newest day first, with "/current"
  bool own_rows = false;      // another route file answers its paths; read here by the server's routes
  // The right a write needs: "{area}:create", ":update" or ":delete"; a fixed key instead for
  // every write; neither: any signed-in user may write.
  std::string_view area = {};
  std::string_view fixed_right = {};
  std::string_view read_right = {};                  // the right every read needs; empty: any signed-in user
  std::span<const std::string_view> search_in = {};  // the fields `search` looks in; none: every text field
  // Records of another resource that point here through a field: a delete leaves them without it.
  std::string_view detached = {};
  std::string_view detached_field = {};
};

// What a user types to find a delivery.
constexpr std::string_view kReflasSearch[] = {"noReflas", "supir", "noPolisi", "noSuratJalan"};
constexpr std::string_view kInvoiceSearch[] = {"noInvoice"};

// One line per resource.
constexpr Resource kResources[] = {
    {.path = "perusahaan",
     .narrow = narrow_companies,
     .derive = derive_companies,
     .area = "perusahaan",
     .detached = "mills",
     .detached_field = "ptId"},
    {.path = "mills", .derive = derive_mills, .area = "mill"},
    {.path = "suppliers",
     .embed = embed_supplier_incentives,
     .nested = "supplierDefaultInsentif",
     .write_nested = write_supplier_incentives,
     .narrow = narrow_suppliers,
     .derive = derive_suppliers,
     .area = "supplier"},
    {.path = "bank-accounts", .area = "bank-account"},
    {.path = "notas", .embed = embed_nota_supplier, .own_rows = true},
    // Corrected, deleted and reconciled by the delivery routes, which serve the reads through here.
    {.path = "reflas",
     .narrow = narrow_reflas,
     .derive = derive_reflas,
     .own_rows = true,
     .read_right = "reflas:read",
     .search_in = kReflasSearch},
    // The same rights as their master-data routes ("/masters/…"): one right per resource.
    {.path = "harga-tbs", .narrow = narrow_dated, .derive = derive_prices, .dated = true, .area = "harga-tbs"},
    {.path = "harga-brondolan",
     .narrow = narrow_dated,
     .derive = derive_prices,
     .dated = true,
     .area = "harga-brondolan"},
    {.path = "harga-berat-mentah",
     .narrow = narrow_dated,
     .derive = derive_prices,
     .dated = true,
     .area = "harga-berat-mentah"},
    {.path = "jenis-potongans", .fixed_right = "master:manage"},
    // A mill's tax rates go with its TBS prices.
    {.path = "mill-pajak-rates", .narrow = narrow_dated, .derive = derive_prices, .dated = true, .area = "harga-tbs"},
    // Written through "/pembukuan/kategori" by the bookkeeping routes, which serve its reads too.
    {.path = "kategori-transaksi", .own_rows = true},
    {"supplier-bank-accounts", false},
    // The bookings come through the books; the cash-book routes serve its reads and the edits
    // of a remainder.
    {.path = "kas/transaksi-history",
     .embed = embed_history_kategori,
     .narrow = narrow_history,
     .dated = true,
     .own_rows = true},
    // Served through the cash-book routes, which guard its delete.
    {.path = "kas/kategori-alokasi-modal", .own_rows = true, .fixed_right = "kas:kategori-alokasi-modal"},
    {.path = "berita-acaras", .own_rows = true},
    {.path = "berita-acara-items", .own_rows = true},
    {.path = "invoices",
     .narrow = narrow_invoices,
     .derive = derive_invoices,
     .own_rows = true,
     .search_in = kInvoiceSearch},
    // The payments a mill made that were recorded by hand, under the BA resource's path.
    {.path = "berita-acaras/pembayaran-manual",
     .narrow = narrow_dated,
     .dated = true,
     .fixed_right = "ba:read",
     .read_right = "ba:read"},
    // The payment checklist's ticks: kept by the mill report routes.
    {.path = "ceklist-pembayaran-mill", .own_rows = true},
    // The books: kept and guarded by the cash-book routes.
    {.path = "kas", .own_rows = true},
    {.path = "kas/modal", .own_rows = true},
    {.path = "kas/settings", .own_rows = true},    // one record per key, its id the key
    {.path = "kas/tutup-buku", .own_rows = true},  // one record per closed day, its id the day
    {kIncentives, false},
    // Kept and guarded by the payment routes.
    {.path = "kredits", .own_rows = true},
    {.path = "pembayarans", .own_rows = true},
    {.path = "buku-kas/utang-piutang", .own_rows = true},
    // Kept and guarded by the bookkeeping report routes.
    {.path = "buku-kas/aset-non-kas", .own_rows = true},
    // The wrong-payment cases: opened by the reconciliation, served by the delivery routes.
    {.path = "salah-bayar", .own_rows = true},
    // The owner's check marks on reports, kept by the report approval routes.
    {.path = "reports/approval", .own_rows = true},
    // The mills' transfers into a company's pool and the pool's allocations to reflas: kept and
    // guarded by the mill payment routes.
    {.path = "buku-kas/mill-payments", .own_rows = true},
    {.path = "mill-payment-allocations", .own_rows = true},
    // The e-Faktur and the PPN deposits: kept and guarded by the tax routes.
    {.path = "faktur-pajaks", .own_rows = true},
    {.path = "pembayaran-pajak", .own_rows = true},
    // The important documents: kept and guarded by the file routes.
    {.path = "buku-kas/dokumen", .own_rows = true},
};

const Resource* resource_named(std::string_view name) {
  for (const auto& r : kResources)
    if (r.path == name) return &r;
  return nullptr;
}

struct Target {
  const Resource* resource = nullptr;
  std::optional<std::string> id;
};

// "/{resource}" or "/{resource}/{one segment}"; the longest resource path wins, so
// "/kas/transaksi-history" is its own resource and not a record of "kas".
std::optional<Target> match(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  path.remove_prefix(1);
  const Resource* best = nullptr;
  for (const auto& r : kResources) {
    if (!r.routed) continue;
    if (path == r.path || (path.starts_with(r.path) && path.size() > r.path.size() && path[r.path.size()] == '/'))
      if (!best || r.path.size() > best->path.size()) best = &r;
  }
  if (!best) return std::nullopt;
  if (path.size() == best->path.size()) return Target{best, std::nullopt};
  std::string_view rest = path.substr(best->path.size() + 1);
  if (rest.empty() || rest.find('/') != std::string_view::npos) return std::nullopt;
  return Target{best, pct_decode(rest)};
}

// Answers carry the embedded records; the stored body never does.
json present(sqlite3* db, const Resource& r, json rec, const Options& options = {}) {
  if (!r.embed && !r.derive) return rec;
  std::vector<json> one{std::move(rec)};
  if (r.embed) r.embed(db, one);
  if (r.derive) r.derive(db, one, options);
  return std::move(one.front());
}

// Takes the server-kept keys out of a client's body; the nested list, when the resource keeps
// one, goes to `nested`.
std::optional<Answer> clean_body(const Resource& r, json& body, std::optional<json>& nested) {
  body.erase("_embed");
  body.erase("_embedded");
  body.erase("deletedAt");
  if (r.nested.empty()) return std::nullopt;
  auto it = body.find(std::string(r.nested));
  if (it == body.end()) return std::nullopt;
  json value = std::move(*it);
  body.erase(it);
  if (value.is_null()) return std::nullopt;
  if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const json& e) { return e.is_object(); }))
    return validation(std::string(r.nested), "harus berupa daftar objek");
  nested = std::move(value);
  return std::nullopt;
}

Answer list(sqlite3* db, const Resource& r, std::string_view query) {
  std::optional<uint64_t> page, limit;
  std::string search, sort_by, sort_order;
  std::map<std::string, std::string> filters;
  const Options options = query_options(query);
  for (const auto& [key, value] : options) {
    if (key == "page" || key == "limit") {
      auto n = parse_count(value);
      if (!n) return validation(key, "harus bilangan bulat tidak negatif");
      (key == "page" ? page : limit) = n;
    } else if (key == "search") {
      search = lower_ascii(value);
    } else if (key == "sortBy") {
      sort_by = value;
    } else if (key == "sortOrder") {
      sort_order = lower_ascii(value);
      if (sort_order != "asc" && sort_order != "desc") return validation("sortOrder", "harus asc atau desc");
    } else if (!key.empty()) {
      filters[key] = value;
    }
  }

  Keep own = r.narrow ? r.narrow(db, filters) : nullptr;
  auto all = load_all_live(db, r.path);
  std::vector<json> hits;
  hits.reserve(all.size());
  for (auto& rec : all) {
    if (own && !own(rec)) continue;
    bool keep = std::all_of(filters.begin(), filters.end(), [&](const auto& f) {
      auto it = rec.find(f.first);
      return it != rec.end() && as_filter_text(*it) == f.second;
    });
    if (keep && !search.empty()) {
      auto hit = [&](const json& v) {
        return v.is_string() && lower_ascii(v.get<std::string>()).find(search) != std::string::npos;
      };
      keep = false;
      if (!r.search_in.empty()) {
        for (std::string_view k : r.search_in)
          if (auto it = rec.find(std::string(k)); it != rec.end() && hit(*it)) keep = true;
      } else {
        for (const auto& [k, v] : rec.items())
          if (hit(v)) keep = true;
      }
    }
    if (keep) hits.push_back(std::move(rec));
  }

  // Default: newest first (records of a day: newest day first). A sort field orders ascending
  // unless told otherwise; records lacking the field come last either way.
  if (sort_by.empty() && r.dated) {
    std::stable_sort(hits.begin(), hits.end(),
                     [](const json& a, const json& b) { return tanggal_day(a) > tanggal_day(b); });
    if (sort_order == "asc") std::reverse(hits.begin(), hits.end());
  } else if (!sort_by.empty()) {
    bool desc = sort_order == "desc";
    std::stable_sort(hits.begin(), hits.end(), [&](const json& a, const json& b) {
      auto x = a.find(sort_by), y = b.find(sort_by);
      bool has_x = x != a.end() && !x->is_null(), has_y = y != b.end() && !y->is_null();
      if (has_x != has_y) return has_x;
      if (!has_x) return false;
      return desc ? *y < *x : *x < *y;
    });
  } else if (sort_order == "asc") {
    std::reverse(hits.begin(), hits.end());
  }

  const uint64_t total = hits.size();
  json meta;
  if (limit) {
    uint64_t p = page && *page > 0 ? *page : 1;
    uint64_t from = (p - 1) * *limit;
    if (*limit == 0 || from >= total) {
      hits.clear();
    } else {
      uint64_t to = std::min<uint64_t>(total, from + *limit);
      hits = std::vector<json>(std::make_move_iterator(hits.begin() + static_cast<long>(from)),
                               std::make_move_iterator(hits.begin() + static_cast<long>(to)));
    }
    meta = {{"page", p},
            {"limit", *limit},
            {"total", total},
            {"totalPages", *limit == 0 ? 0 : (total + *limit - 1) / *limit}};
  }
  if (r.embed) r.embed(db, hits);
  if (r.derive) r.derive(db, hits, options);
  json body = ok_envelope(json(std::move(hits)));
  if (!meta.is_null()) body["meta"] = std::move(meta);
  return {200, std::move(body)};
}

// The prices in force today: per mill the row of the latest day up to today.
Answer current(sqlite3* db, const Resource& r) {
  const std::string today = today_local();
  std::map<std::string, json> by_mill;
  for (auto& rec : load_all_live(db, r.path)) {  // newest created first: the first of a day wins
    const std::string day = tanggal_day(rec);
    if (day.empty() || day > today) continue;
    auto& best = by_mill[text_field(rec, "millId")];
    if (best.is_null() || day > tanggal_day(best)) best = std::move(rec);
  }
  std::vector<json> rows;
  for (auto& [mill, rec] : by_mill) rows.push_back(std::move(rec));
  if (r.derive) r.derive(db, rows, {});
  return {200, ok_envelope(json(std::move(rows)))};
}

Answer create(sqlite3* db, const Resource& r, const std::string& text, const Actor& who) {
  auto read = object_body(text, Empty::Refused);
  if (!read) return bad("Data harus berupa objek");
  json body = std::move(*read);
  std::optional<json> nested;
  if (auto bad = clean_body(r, body, nested)) return *bad;
  std::string id = body.contains("id") && body["id"].is_string() ? body["id"].get<std::string>() : "";
  if (id.empty()) id = new_uuid();
  body.erase("baseUpdatedAt");
  Transaction tx(db);
  if (auto there = load_any(db, r.path, id)) {
    if (is_deleted(*there)) return record_deleted();
    return {409, error_envelope("CONFLICT", "Data sudah ada")};
  }
  const std::string now = now_stamp();
  body["id"] = id;
  body = created(std::move(body), who, now);
  put(db, r.path, body);
  if (nested) r.write_nested(db, *nested, id, who, now);
  json answer = present(db, r, std::move(body));
  tx.commit();
  return {201, ok_envelope(std::move(answer))};
}

Answer update(sqlite3* db, const Resource& r, const std::string& id, const std::string& text, const Actor& who) {
  auto read = object_body(text, Empty::Refused);
  if (!read) return bad("Data harus berupa objek");
  json body = std::move(*read);
  std::optional<json> nested;
  if (auto bad = clean_body(r, body, nested)) return *bad;
  const auto base = take_base(body);
  Transaction tx(db);
  auto rec = load_any(db, r.path, id);
  if (!rec) return not_found();
  if (is_deleted(*rec)) return record_deleted();
  if (auto stale = refuse_stale(present(db, r, *rec), base)) return *stale;
  for (auto& [k, v] : body.items())
    if (k != "id" && k != "createdAt" && k != "createdBy" && k != "createdByNama") (*rec)[k] = v;
  const std::string now = now_stamp();
  stamp(*rec, who, now);
  put(db, r.path, *rec);
  if (nested) r.write_nested(db, *nested, id, who, now);
  json answer = present(db, r, std::move(*rec));
  tx.commit();
  return {200, ok_envelope(std::move(answer))};
}

Answer remove(sqlite3* db, const Resource& r, const std::string& id, std::string_view query, const Actor& who) {
  std::optional<std::string> base;
  if (auto opts = query_options(query); opts.contains("baseUpdatedAt")) base = opts["baseUpdatedAt"];
  Transaction tx(db);
  auto rec = load_any(db, r.path, id);
  if (!rec) return not_found();
  if (is_deleted(*rec)) return record_deleted();
  if (auto stale = refuse_stale(present(db, r, *rec), base)) return *stale;
  soft_delete(*rec, who, now_stamp());
  put(db, r.path, *rec);
  if (!r.detached.empty()) {
    const std::string field(r.detached_field);
    for (auto& other : load_all_live(db, r.detached)) {
      if (text_field(other, field.c_str()) != id) continue;
      other[field] = nullptr;
      stamp(other, who, now_stamp());
      put(db, r.detached, other);
    }
  }
  tx.commit();
  return {200, ok_envelope({{"id", id}})};
}

// Error reports from the client: the text as given, attributed to the sender.
Answer post_error(sqlite3* db, const std::string& text, const Actor& who) {
  auto read = object_body(text, Empty::Refused);
  if (!read) return bad("Data harus berupa objek");
  const json& body = *read;
  auto data = body.find("errorData");
  if (data == body.end() || !data->is_string()) return validation("errorData", "wajib diisi");
  auto text_or = [&](const char* key, const std::string& fallback) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : fallback;
  };
  json report{{"id", new_uuid()},
              {"errorData", *data},
              {"createdBy", text_or("createdBy", who.id)},
              {"createdByNama", text_or("createdByNama", who.nama)},
              {"createdAt", now_stamp()}};
  put(db, kErrors, report);
  return {201, ok_envelope(std::move(report))};
}

// The right a write of the resource needs; empty: any signed-in user.
std::string write_right(const Resource& r, std::string_view action) {
  if (!r.fixed_right.empty()) return std::string(r.fixed_right);
  if (r.area.empty()) return {};
  return fmt::format("{}:{}", r.area, action);
}

}  // namespace

std::optional<std::string> take_base(json& body) {
  std::optional<std::string> base;
  auto it = body.find("baseUpdatedAt");
  if (it == body.end()) return base;
  if (it->is_string()) base = it->get<std::string>();
  body.erase(it);
  return base;
}

std::optional<Answer> refuse_stale(const json& current, const std::optional<std::string>& base) {
  if (!base) return std::nullopt;
  auto at = current.find("updatedAt");
  const std::string now_at = at != current.end() && at->is_string() ? at->get<std::string>() : std::string();
  if (*base == now_at) return std::nullopt;
  return Answer{409, error_envelope("CONFLICT", "Server has a newer version", {{"serverData", current}})};
}

Answer record_deleted() { return {410, error_envelope("GONE", "Record deleted")}; }

bool Records::has_live(std::string_view resource, std::string_view id) {
  std::lock_guard l(m_);
  return load_live(db_, resource, id).has_value();
}

std::optional<json> Records::find(std::string_view resource, std::string_view id) {
  std::lock_guard l(m_);
  return load_any(db_, resource, id);
}

std::string now_stamp() {
  static std::mutex m;
  static long long last = 0;
  auto now = std::chrono::system_clock::now();
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  {
    std::lock_guard l(m);
    if (ms <= last) ms = last + 1;
    last = ms;
  }
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return fmt::format("{}.{:03}Z", buf, ms % 1000);
}

std::string new_uuid() {
  std::string h = random_hex(16);
  h[12] = '4';
  h[16] = "89ab"[hex_value(h[16]) & 3];
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

Records::Records(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open the data file");
  sqlite3_busy_timeout(db_, 5000);
  exec(db_, R"(
    CREATE TABLE IF NOT EXISTS records (resource TEXT NOT NULL, id TEXT NOT NULL, body TEXT NOT NULL,
                                        created_at TEXT NOT NULL, deleted_at TEXT, PRIMARY KEY (resource, id));
    CREATE INDEX IF NOT EXISTS records_live ON records (resource, deleted_at, created_at);
  )");
}

Records::~Records() { sqlite3_close(db_); }

std::vector<Route> Records::routes() {
  auto serve = [this](const Request& q) { return handle(q.method, q.path, q.query, q.body, q.who); };
  // An unknown id is not found for everyone, a deleted one deleted; the right is asked of a
  // record that exists.
  auto exists = [this](std::string_view resource) {
    return [this, resource](const Request& q) -> std::optional<Answer> {
      auto rec = find(resource, q.param(0));
      if (!rec) return not_found();
      if (is_deleted(*rec)) return record_deleted();
      return std::nullopt;
    };
  };
  std::vector<Route> rows{{"POST", "/errors", "", serve}, {"GET", "/errors", "", serve}, {"*", "/errors", "", serve}};
  for (const auto& r : kResources) {
    if (!r.routed || r.own_rows) continue;
    const std::string base = "/" + std::string(r.path), one = base + "/{id}", read(r.read_right);
    rows.push_back({"GET", base, read, serve});
    rows.push_back({"POST", base, write_right(r, "create"), serve});
    rows.push_back({"*", base, "", serve});
    rows.push_back({"GET", one, read, serve});
    rows.push_back({"PUT", one, write_right(r, "update"), serve, exists(r.path)});
    rows.push_back({"DELETE", one, write_right(r, "delete"), serve, exists(r.path)});
    rows.push_back({"*", one, "", serve});
  }
  return rows;
}

Answer Records::handle(std::string_view method, std::string_view path, std::string_view query, const std::string& body,
                       const Actor& who) {
  std::lock_guard l(m_);
  if (path == "/errors") {
    if (method == "POST") return post_error(db_, body, who);
    if (method == "GET") return {200, ok_envelope(json(load_all_live(db_, kErrors)))};
    return method_not_allowed();
  }
  auto route = match(path);
  if (!route) return no_endpoint();
  const Resource& r = *route->resource;
  if (!route->id) {
    if (method == "GET") return list(db_, r, query);
    if (method == "POST") return create(db_, r, body, who);
    return method_not_allowed();
  }
  const std::string& id = *route->id;
  if (method == "GET") {
    if (r.dated && id == "current") return current(db_, r);
    auto rec = load_live(db_, r.path, id);
    if (!rec) return not_found();
    return {200, ok_envelope(present(db_, r, std::move(*rec), query_options(query)))};
  }
  if (method == "PUT") return update(db_, r, id, body, who);
  if (method == "DELETE") return remove(db_, r, id, query, who);
  return method_not_allowed();
}

Answer Records::seed(const std::string& resource, const json& records) {
  const Resource* r = resource_named(resource);
  if (!r) return {400, error_envelope("BAD_CONTROL", "unknown resource")};
  if (!records.is_array() || !std::all_of(records.begin(), records.end(), [](const json& e) { return e.is_object(); }))
    return {400, error_envelope("BAD_CONTROL", "records must be a list of objects")};
  std::lock_guard l(m_);
  Transaction tx(db_);
  Stmt s(db_, kUpsertRecord);
  const std::string now = now_stamp();
  for (const auto& given : records) {
    json rec = given;
    if (!rec.contains("id") || !rec["id"].is_string() || rec["id"].get<std::string>().empty()) rec["id"] = new_uuid();
    if (!rec.contains("createdAt") || !rec["createdAt"].is_string()) rec["createdAt"] = now;
    if (!rec.contains("updatedAt") || !rec["updatedAt"].is_string()) rec["updatedAt"] = now;
    bind_record(s, r->path, rec);
    s.step();
    s.reset();
  }
  tx.commit();
  return {200, ok_envelope({{"count", records.size()}})};
}

void Records::write_all(const std::vector<std::pair<std::string, json>>& writes) {
  for (const auto& [resource, rec] : writes)
    if (!resource_named(resource) || !rec.is_object() || !rec.contains("id") || !rec["id"].is_string())
      throw std::invalid_argument("a booking names no record of a known resource");
  std::lock_guard l(m_);
  Transaction tx(db_);
  Stmt s(db_, kUpsertRecord);
  const std::string now = now_stamp();
  for (const auto& [resource, given] : writes) {
    json rec = given;
    for (const char* stamp : {"createdAt", "updatedAt"})
      if (!rec.contains(stamp) || !rec[stamp].is_string()) rec[stamp] = now;
    bind_record(s, resource_named(resource)->path, rec);
    s.step();
    s.reset();
  }
  tx.commit();
}

void Records::wipe() {
  std::lock_guard l(m_);
  exec(db_, "DELETE FROM records");
}

// ---- Text helpers shared by the routes ----------------------------------------------------------

// RFC 3986 percent-decoding; "+" stays a plus sign and a broken escape stays as it is.
std::string pct_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size()) {
      int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

std::string lower_ascii(std::string_view in) {
  std::string out(in);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string pct_encode(std::string_view in) {
  std::string out;
  for (unsigned char c : in) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out.push_back(static_cast<char>(c));
    else out += fmt::format("%{:02X}", c);
  }
  return out;
}

// The query's pairs, decoded; a later pair of the same key wins.
QueryOptions query_options(std::string_view query) {
  QueryOptions out;
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    std::string_view piece = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    start = amp == std::string_view::npos ? query.size() + 1 : amp + 1;
    if (piece.empty()) continue;
    size_t eq = piece.find('=');
    out[pct_decode(piece.substr(0, eq))] = eq == std::string_view::npos ? "" : pct_decode(piece.substr(eq + 1));
  }
  return out;
}

}  // namespace standin
