/*
 * Answers requests on transaction categories and builds the cash book out of the movement history.
 * The category rules finish their checks before their single commit, so a refused request writes
 * nothing. The cash book is stored nowhere: each request sorts the whole history, sums the
 * balance, and only then filters and cuts out a page, so the balance on a row does not depend on
 * the filters. Categories and movements meet in `kategoriTransaksiId`, which deletion searches for
 * and the cash book resolves to a code and a name. The demo seeding writes both sides of that link
 * in one commit.
 */
#include "pembukuan_rules.hpp"

#include "body.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace standin {

using nlohmann::json;

namespace {

constexpr const char* kKategoriTransaksi = "kategori-transaksi";
constexpr const char* kTransaksiHistory = "kas/transaksi-history";
constexpr const char* kTipe[] = {"pendapatan", "hpp", "biaya_operasional"};

// The size is in bytes, which equals characters for every code that passes, as only ASCII is let
// through. "BIAYA-GAJI" passes and "BIAYA GAJI" fails on its space. Creation capitalises first, so
// small letters in a request are not refused.
bool valid_kode(const std::string& k) {
  return !k.empty() && k.size() <= 20 && std::all_of(k.begin(), k.end(), [](unsigned char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
  });
}

std::string upper(std::string s) {
  // The cast to unsigned char matters: std::toupper is undefined for a negative char, which a byte
  // of UTF-8 text can be.
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The record named by `except_id` may hold the code without counting as a clash. The comparison is
// exact, so `kode` must already be in capitals.
bool kode_taken(Book& book, const std::string& kode, const std::string& except_id) {
  for (const auto& k : book.all(kKategoriTransaksi))
    if (text(k, "kode") == kode && text(k, "id") != except_id) return true;
  return false;
}

// The checks of a category's fields as given; `rec` receives them.
std::optional<Answer> fields(const json& b, json& rec, bool creating) {
  // When creating, the name and type must be there; on an update a missing key leaves the value in
  // `rec` alone, while a key that is present is checked in full, so a null name is refused. A
  // refusal can come after `rec` has been partly filled, so a caller must drop it then and not
  // commit it.
  if (creating || b.contains("nama")) {
    if (!b.contains("nama") || !b["nama"].is_string()) return bad("Nama wajib diisi");
    const std::string nama = b["nama"].get<std::string>();
    if (nama.empty()) return bad("Nama wajib diisi");
    if (code_points(nama) > 50) return bad("Nama maksimal 50 karakter");
    rec["nama"] = nama;
  }
  if (creating || b.contains("tipe")) {
    const std::string tipe = text(b, "tipe");
    if (std::find(std::begin(kTipe), std::end(kTipe), tipe) == std::end(kTipe)) return bad("Tipe harus dipilih");
    rec["tipe"] = tipe;
  }
  // Only a JSON boolean is taken, so "true" or 1 is refused. Left out, it becomes true on creation
  // and keeps its stored value on an update.
  if (b.contains("isActive")) {
    if (!b["isActive"].is_boolean()) return bad("isActive harus true atau false");
    rec["isActive"] = b["isActive"];
  } else if (creating) {
    rec["isActive"] = true;
  }
  return std::nullopt;
}

}  // namespace

Answer list_kategori_transaksi(KasCall& c) { return c.book.list(kKategoriTransaksi, c.query); }

Answer read_kategori_transaksi(KasCall& c) {
  // at(0) throws when the path brought no id, so the route has to supply one.
  auto k = c.book.load(kKategoriTransaksi, c.ids.at(0));
  if (!k) return missing("Data tidak ditemukan");
  return {200, ok_envelope(std::move(*k))};
}

Answer create_kategori_transaksi(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& b = *c.body;
  if (!null_or_text(b, "id")) return bad("id harus berupa teks");
  // The client may choose the id itself; an empty one gets a fresh UUID.
  const std::string id = text(b, "id").empty() ? new_uuid() : text(b, "id");
  if (id.size() > 128) return bad("id terlalu panjang");
  // Capitalised before it is checked, compared and stored, so "biaya-atk" is kept as "BIAYA-ATK"
  // and clashes with that code.
  const std::string kode = upper(text(b, "kode"));
  if (kode.empty()) return bad("Kode wajib diisi");
  if (!valid_kode(kode)) return bad("Kode harus huruf besar, angka, atau tanda hubung (maksimal 20 karakter)");
  json rec{{"id", id}, {"kode", kode}};
  if (auto r = fields(b, rec, true)) return *r;
  // The id is checked before the code, so sending the same creation twice answers that the data
  // exists; kode_taken would not report it, since it skips this id.
  if (c.book.rest.has_live(kKategoriTransaksi, id)) return conflict("Data sudah ada");
  if (kode_taken(c.book, kode, id)) return conflict(fmt::format("Kode {} sudah dipakai", kode));
  rec = created(std::move(rec), c.who, c.now);
  // The braces copy `rec` for the commit, so it can still be moved into the answer below.
  c.book.commit({{kKategoriTransaksi, rec}});
  return {201, ok_envelope(std::move(rec))};
}

Answer update_kategori_transaksi(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& b = *c.body;
  auto rec = c.book.load(kKategoriTransaksi, c.ids.at(0));
  if (!rec) return missing("Data tidak ditemukan");
  // The code is fixed, yet a client may send the whole record back: for a stored "HPP-TBS",
  // "hpp-tbs" and null pass, while "HPP" is refused.
  if (b.contains("kode") && !b["kode"].is_null() && upper(text(b, "kode")) != text(*rec, "kode"))
    return bad("Kode tidak dapat diubah");
  if (auto r = fields(b, *rec, false)) return *r;
  stamp(*rec, c.who, c.now);
  c.book.commit({{kKategoriTransaksi, *rec}});
  return {200, ok_envelope(std::move(*rec))};
}

// Deletion only marks the record with `deletedAt` and writes it back. It is refused as long as one
// movement in the history still names the category, since the cash book looks the code and name up
// from there.
Answer delete_kategori_transaksi(KasCall& c) {
  auto rec = c.book.load(kKategoriTransaksi, c.ids.at(0));
  if (!rec) return missing("Data tidak ditemukan");
  const std::string id = text(*rec, "id");
  for (const auto& h : c.book.all(kTransaksiHistory))
    if (text(h, "kategoriTransaksiId") == id) return conflict("Kategori sedang dipakai transaksi");
  (*rec)["deletedAt"] = c.now;
  stamp(*rec, c.who, c.now);
  c.book.commit({{kKategoriTransaksi, *rec}});
  return {200, ok_envelope({{"id", id}})};
}

namespace {

// The proof number of a movement: its own, else made from its day and id.
std::string no_bukti(const json& h) {
  // A number of its own wins. Otherwise a movement of "2024-03-05T08:00:00Z" with id "ab12cd34"
  // gets "KAS-20240305-AB12CD". Nothing is stored: the same day and id give the same number each
  // time.
  if (const std::string own = text(h, "noBukti"); !own.empty()) return own;
  std::string day = text(h, "tanggal").substr(0, 10);
  day.erase(std::remove(day.begin(), day.end(), '-'), day.end());
  return fmt::format("KAS-{}-{}", day, upper(text(h, "id").substr(0, 6)));
}

bool booked_movement(const json& h) {
  // A counted realisation of the nota or operational cash moves no money.
  if (text(h, "jenis") == "realisasi" && truth(h, "isDefaultKategori")) return false;
  // A row with zero on both sides is neither listed nor summed.
  return number(h, "debit") != 0 || number(h, "kredit") != 0;
}

// Money moved between the pool and a category stays in the cash: an allocation or a returned
// remainder is listed, but it has one side in the history and would count as money come in.
bool internal_move(const json& h) { return text(h, "jenis") == "alokasi" || text(h, "jenis") == "return_sisa"; }

std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

// Oldest first the running balance is summed; the page answers newest first.
Answer list_buku_kas(KasCall& c) {
  const auto q = query_options(c.query);
  // A missing option reads as empty text, and empty text means no filter below.
  auto opt = [&](const char* key) {
    auto it = q.find(key);
    return it == q.end() ? std::string() : it->second;
  };
  const std::string from = opt("tanggalFrom"), to = opt("tanggalTo"), kategori_id = opt("kategoriId"),
                    search = lower(opt("search"));
  // Days are compared as text further down, which gives the right order only for yyyy-MM-dd.
  // Either end may be left open.
  for (const std::string* d : {&from, &to})
    if (!d->empty() && !valid_date(*d)) return bad("Tanggal harus berformat yyyy-MM-dd");
  std::uint64_t page = 1, limit = 10;
  for (auto [key, out] : {std::pair<const char*, std::uint64_t*>{"page", &page}, {"limit", &limit}})
    if (auto it = q.find(key); it != q.end()) {
      const std::string& v = it->second;
      // Nine digits at most keep std::stoull from overflowing and the later product of page and
      // limit far inside 64 bits. A sign, a space or an empty value is refused.
      if (v.empty() || v.size() > 9 ||
          !std::all_of(v.begin(), v.end(), [](unsigned char ch) { return std::isdigit(ch); }))
        return bad(fmt::format("{} harus bilangan bulat tidak negatif", key));
      *out = std::stoull(v);
    }
  // Page 0 counts as page 1, as `page - 1` would otherwise wrap around in unsigned arithmetic. A
  // limit of 0 becomes 10 and one of 250 becomes 100.
  if (page == 0) page = 1;
  if (limit == 0 || limit > 100) limit = limit == 0 ? 10 : 100;

  std::map<std::string, json> kategori;
  for (auto& k : c.book.all(kKategoriTransaksi)) kategori.emplace(text(k, "id"), std::move(k));
  auto rows = c.book.all(kTransaksiHistory);
  // Only the day part of `tanggal` counts, then `createdAt`; the stable sort leaves full ties in
  // the order of the history.
  std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
    const std::string da = text(a, "tanggal").substr(0, 10), db = text(b, "tanggal").substr(0, 10);
    if (da != db) return da < db;
    return text(a, "createdAt") < text(b, "createdAt");
  });
  std::vector<json> entries;
  double saldo = 0;
  for (const auto& h : rows) {
    if (!booked_movement(h)) continue;
    const double debit = number(h, "debit"), kredit = number(h, "kredit");
    // This must stay ahead of the filters. With 1000 in on Monday and 300 out on Tuesday, a page
    // filtered to Tuesday still shows 700. An internal move is listed with the balance unchanged.
    if (!internal_move(h)) saldo += debit - kredit;
    const std::string day = text(h, "tanggal").substr(0, 10), kid = text(h, "kategoriTransaksiId");
    if ((!from.empty() && day < from) || (!to.empty() && day > to)) continue;
    if (!kategori_id.empty() && kid != kategori_id) continue;
    // The search looks in the proof number, including one made up here, and in the description; a
    // hit in either is enough.
    const std::string bukti = no_bukti(h);
    if (!search.empty() && lower(bukti).find(search) == std::string::npos &&
        lower(text(h, "keterangan")).find(search) == std::string::npos)
      continue;
    // Stays null when the movement has no category or names one that is not in the map.
    json k;
    if (auto it = kategori.find(kid); it != kategori.end())
      k = {{"id", kid}, {"kode", it->second.value("kode", json())}, {"nama", it->second.value("nama", json())}};
    entries.push_back({{"id", text(h, "id")},
                       {"tanggal", text(h, "tanggal")},
                       {"noBukti", bukti},
                       {"jenis", text(h, "jenis")},
                       {"keterangan", h.value("keterangan", json())},
                       {"debit", debit},
                       {"kredit", kredit},
                       {"saldo", saldo},
                       {"kategoriTransaksiId", kid.empty() ? json() : json(kid)},
                       {"kategori", k},
                       {"referensiId", h.value("referensiId", json())},
                       {"referensiType", h.value("referensiType", json())},
                       {"createdAt", h.value("createdAt", json())},
                       {"updatedAt", h.value("updatedAt", json())}});
  }
  std::reverse(entries.begin(), entries.end());
  const std::uint64_t total = entries.size(), first = (page - 1) * limit;
  json data = json::array();
  // A page past the end skips the loop and answers an empty list, with the total still given.
  for (std::uint64_t i = first; i < total && i < first + limit; ++i) data.push_back(std::move(entries[i]));
  json body = ok_envelope(std::move(data));
  // The page count rounds up: 21 entries at 10 a page give (21 + 9) / 10 = 3, and no entries give
  // 0.
  body["meta"] = {{"page", page}, {"limit", limit}, {"total", total}, {"totalPages", (total + limit - 1) / limit}};
  return {200, std::move(body)};
}

void seed_demo_kategori_transaksi(Records& records) {
  const Actor owner{"system", "System", {}};
  Book book{records, owner};
  const std::string now = now_stamp();
  struct Seed {
    const char *id, *kode, *nama, *tipe;
  };
  // `by_name` below picks the first three rows by position, so putting a row before them would
  // file the expenses under the wrong category.
  constexpr Seed kSeeds[] = {
      {"7b2e4d1a-0c3f-4a5b-8e9d-1f2a3b4c5d01", "BIAYA-GAJI", "Gaji & Upah (termasuk PPh 21)", "biaya_operasional"},
      {"7b2e4d1a-0c3f-4a5b-8e9d-1f2a3b4c5d02", "BIAYA-ATK", "Alat Tulis Kantor", "biaya_operasional"},
      {"7b2e4d1a-0c3f-4a5b-8e9d-1f2a3b4c5d03", "BIAYA-LISTRIK", "Listrik & Air", "biaya_operasional"},
      {"7b2e4d1a-0c3f-4a5b-8e9d-1f2a3b4c5d04", "HPP-TBS", "Pembelian TBS", "hpp"},
      {"7b2e4d1a-0c3f-4a5b-8e9d-1f2a3b4c5d05", "PENDAPATAN-MILL", "Penjualan TBS ke Mill", "pendapatan"}};
  Writes w;
  for (const auto& s : kSeeds)
    w.emplace_back(
        kKategoriTransaksi,
        created({{"id", s.id}, {"kode", s.kode}, {"nama", s.nama}, {"tipe", s.tipe}, {"isActive", true}}, owner, now));
  // Yesterday's expenses, each under the category its name says.
  const std::map<std::string, std::string> by_name{
      {"Gaji", kSeeds[0].id}, {"ATK", kSeeds[1].id}, {"Listrik & Air", kSeeds[2].id}};
  // Expenses are matched by the exact `kategoriNama`; others are left as they are. `h` is a copy,
  // so it can be changed and moved into the writes.
  for (auto h : book.all(kTransaksiHistory)) {
    if (text(h, "jenis") != "pengeluaran_operasional") continue;
    auto it = by_name.find(text(h, "kategoriNama"));
    if (it == by_name.end()) continue;
    h["kategoriTransaksiId"] = it->second;
    w.emplace_back(kTransaksiHistory, std::move(h));
  }
  book.commit(w);
}

}  // namespace standin
