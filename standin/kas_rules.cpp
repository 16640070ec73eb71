/*
 * Keeps the cash books: capital drawn into a pool, allocated to categories, moved, spent, counted
 * and closed day by day. No balance is stored; it is summed from the remainders ("sisa") of the
 * history rows and, for the nota category, the pool's rows too. A write checks its body, then
 * whether the day is still open, then whether the category was already counted, and only then
 * collects the changed and new rows and hands them over in one commit. The rules take no lock, so
 * the caller must hold the books' lock throughout.
 */
#include "kas_rules.hpp"

#include "body.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <map>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

constexpr const char* kHistory = "kas/transaksi-history";
constexpr const char* kModal = "kas/modal";
constexpr const char* kKategori = "kas/kategori-alokasi-modal";
constexpr const char* kSettings = "kas/settings";
// These records have the day itself as their id, so a day is looked up directly and the ids sort
// in calendar order.
constexpr const char* kClosed = "kas/tutup-buku";
constexpr const char* kLedger = "buku-kas/utang-piutang";

// The value of this setting is a category id. That category stands for the pool as well: its
// balance includes the pool, and spend() may draw on the pool for it.
constexpr const char* kNotaSetting = "modal.default_kategori_nota";
constexpr const char* kOperasionalSetting = "modal.default_kategori_operasional";
constexpr const char* kResetSetting = "modal.reset_time";
// Used when the setting is missing, deleted or not a valid clock time, so past_closing() always
// has a well-formed minute to compare with.
constexpr const char* kDefaultReset = "10:00";

// Whether the books close on their own once a day's closing time has passed; a test holds it
// back to see overdue days. One server per process: the stand-in's one switch.
std::atomic<bool> g_auto_close{true};

// ---- values ------------------------------------------------------------------------------------

// Whole rupiah, halves away from zero.
double whole_rupiah(double amount) { return std::round(amount); }

// Cuts without checking: "2024-05-03T00:00:00Z" gives "2024-05-03", and a shorter text comes back
// whole. Zero-padded days sort as text in calendar order, which the comparisons with < and > in
// these rules depend on.
std::string day_of(const std::string& t) { return t.size() >= 10 ? t.substr(0, 10) : t; }
std::string day_of(const json& rec) { return day_of(text(rec, "tanggal")); }

// "yyyy-MM-dd" or a text that begins with it (the writes send "…T00:00:00Z"); else empty.
std::string business_day(const json& body, const char* key = "tanggal") {
  const std::string t = text(body, key);
  if (t.size() < 10 || !valid_date(t.substr(0, 10))) return {};
  // Only a 'T' may follow the day, so "2024-05-03T00:00:00Z" is accepted and "2024-05-03 10:00" is
  // not. What comes after the 'T' is dropped without being read.
  if (t.size() > 10 && t[10] != 'T') return {};
  return t.substr(0, 10);
}

// Adds one to the day of the month and lets timegm normalise it: "2024-02-29" becomes 30 February
// and comes out as "2024-03-01". The text must already be a valid yyyy-MM-dd, since std::stoi
// throws on anything that is not a number; book_days() filters for that.
std::string next_day(const std::string& day) {
  std::tm tm{};
  tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(day.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(day.substr(8, 2)) + 1;
  tm.tm_hour = 12;
  const std::time_t t = timegm(&tm);
  std::tm out{};
  gmtime_r(&t, &out);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &out);
  return buf;
}

// The local clock as "yyyy-MM-dd HH:mm", how the books compare closing times.
std::string local_minute() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

// The digits are checked before std::stoi sees them, so it cannot throw and signs or spaces are
// refused. "23:59" passes, "24:00" and "9:30" do not.
bool valid_clock(const std::string& hm) {
  if (hm.size() != 5 || hm[2] != ':') return false;
  for (int i : {0, 1, 3, 4})
    if (hm[i] < '0' || hm[i] > '9') return false;
  return std::stoi(hm.substr(0, 2)) < 24 && std::stoi(hm.substr(3, 2)) < 60;
}

double sisa_of(const json& rec) { return number(rec, "sisa"); }

// Oldest first: by day, then by when the row was made.
void oldest_first(std::vector<json>& rows) {
  // This order decides whose remainder is spent first. The sort is stable, so rows with the same
  // day and the same creation time keep the order in which they were read.
  std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
    const std::string da = day_of(a), db = day_of(b);
    if (da != db) return da < db;
    return text(a, "createdAt") < text(b, "createdAt");
  });
}

// ---- the books ---------------------------------------------------------------------------------

std::string setting(Book& book, const char* key) {
  // A deleted setting may still be found, so its deletion mark is checked here; such a setting
  // counts as not set and gives an empty text.
  auto rec = book.rest.find(kSettings, key);
  if (!rec || !rec->value("deletedAt", json()).is_null()) return {};
  return text(*rec, "value");
}

std::string reset_time(Book& book) {
  std::string hm = setting(book, kResetSetting);
  if (hm.size() > 5) hm = hm.substr(0, 5);  // "10:00:00" keeps its minute
  return valid_clock(hm) ? hm : std::string(kDefaultReset);
}

// A copy of the books at one moment, from which balances are worked out. Rows committed or changed
// afterwards do not show in it, so a rule that needs fresh figures must load another.
struct Ledger {
  std::vector<json> history, modal;
  std::string nota;

  // Only positive remainders count, here and in balance(), because take() skips the others too.
  // The sum is therefore exactly what a spend can collect.
  double pool() const {
    double s = 0;
    for (const auto& m : modal)
      if (sisa_of(m) > 0) s += sisa_of(m);
    return s;
  }
  // With 2,000,000 left on the nota category's own rows and 5,000,000 in the pool, the nota
  // category has 7,000,000. Another category with the same rows has 2,000,000.
  double balance(const std::string& kategori) const {
    double s = 0;
    for (const auto& h : history)
      if (text(h, "kategoriAlokasiModalId") == kategori && sisa_of(h) > 0) s += sisa_of(h);
    // The empty check matters when no nota category is set: an empty id would otherwise equal the
    // empty setting and be given the whole pool.
    if (!kategori.empty() && kategori == nota) s += pool();
    return s;
  }
};

// Three separate reads make up one snapshot. They fit together only while no other booking commits
// between them, which the books' lock sees to for the rules.
Ledger ledger(Book& book) { return {book.all(kHistory), book.all(kModal), nota_category(book)}; }

// An empty id, as from a missing field or an unset setting, is answered as "no such category"
// without asking the store.
std::optional<json> category(Book& book, const std::string& id) {
  if (id.empty()) return std::nullopt;
  return book.load(kKategori, id);
}

// Only an explicit false makes a category inactive; a record without the field counts as active.
bool active(const json& kategori) { return kategori.value("isActive", true) != false; }

// A category's day ends with its realisation: a second one, or any movement after it that day,
// would leave the counted money behind.
std::optional<Answer> realised_fault(Book& book, std::initializer_list<std::string> kategori, const std::string& day) {
  // Only a realisation dated on exactly this day blocks the booking; the closing rules deal with
  // the order of days. The result is the refusal itself, or nothing when none of the named
  // categories has been counted.
  for (const auto& h : book.all(kHistory)) {
    if (text(h, "jenis") != "realisasi" || day_of(h) != day) continue;
    const std::string k = text(h, "kategoriAlokasiModalId");
    // The list can hold an empty id when no nota category is set, and a row can lack its category.
    // Without this check the two would match each other and block the booking.
    if (k.empty() || std::find(kategori.begin(), kategori.end(), k) == kategori.end()) continue;
    auto named = category(book, k);
    return conflict(
        fmt::format("Kategori {} sudah direalisasi untuk tanggal {}", named ? text(*named, "nama") : k, day));
  }
  return std::nullopt;
}

// The category a write names, or its refusal.
std::optional<Answer> usable_category(Book& book, const std::string& id, json& out, const char* what = "Kategori") {
  // `out` is filled only on success, so a caller must return the refusal before using it. `what`
  // opens the message, which lets transfer() say which of its two categories was wrong.
  auto k = category(book, id);
  if (!k) return bad(fmt::format("{} tidak ditemukan", what));
  if (!active(*k)) return bad(fmt::format("{} {} tidak aktif", what, text(*k, "nama")));
  out = std::move(*k);
  return std::nullopt;
}

// Lowers the rows' remainders, oldest first, by `amount`; the rows changed go to `writes`.
void take(std::vector<json>& rows, const char* resource, double amount, const std::string& now, Writes& writes) {
  // Remainders of 3 and 5 with an amount of 6 become 0 and 2, and both rows are queued. If the
  // rows run out first, the rest of the amount is dropped without a word, so the callers compare
  // the total with the amount beforehand.
  for (auto& r : rows) {
    if (amount <= 0) break;
    const double s = sisa_of(r);
    if (s <= 0) continue;
    const double t = std::min(s, amount);
    r["sisa"] = s - t;
    r["updatedAt"] = now;
    amount -= t;
    // The row is copied into the queue, so this has to come after its remainder and time have been
    // changed.
    writes.emplace_back(resource, r);
  }
}

// Spends from the pool alone, unlike spend(), which uses a category's own rows first. On a refusal
// nothing has been queued, so the caller can simply return it.
std::optional<Answer> spend_pool(Book& book, double amount, const std::string& now, Writes& writes) {
  auto rows = book.all(kModal);
  double have = 0;
  for (const auto& r : rows)
    if (sisa_of(r) > 0) have += sisa_of(r);
  if (have < amount)
    return bad(fmt::format("Sisa modal tidak cukup: sisa {}, dibutuhkan {}", rupiah(have), rupiah(amount)));
  oldest_first(rows);
  take(rows, kModal, amount, now, writes);
  return std::nullopt;
}

// The days the books hold cash movements on.
std::set<std::string> book_days(const Ledger& l) {
  // The set is sorted, and callers lean on that: settle() closes the oldest day first, while
  // overdue_before() and close_day() stop at the first day not before theirs. Rows without a valid
  // date are left out, since next_day() could not parse them.
  std::set<std::string> days;
  for (const auto* rows : {&l.history, &l.modal})
    for (const auto& r : *rows)
      if (const std::string d = day_of(r); valid_date(d)) days.insert(d);
  return days;
}

std::map<std::string, json> closed_days(Book& book) {
  std::map<std::string, json> out;
  // std::move is only a cast, so text() still reads a whole record whichever argument is evaluated
  // first; the move happens inside emplace.
  for (auto& c : book.all(kClosed)) out.emplace(text(c, "id"), std::move(c));
  return out;
}

// The books of 2024-05-03 with a reset of "10:00" are due from "2024-05-04 10:00", that minute
// included. Both sides have the same fixed width, so comparing them as text compares the times.
bool past_closing(const std::string& day, const std::string& reset, const std::string& now_minute) {
  return now_minute >= next_day(day) + " " + reset;
}

// The id is the day, which keeps it to one closing record per day. An automatic closing is signed
// by the system, not by the caller whose request happened to trigger it.
json closing(const std::string& day, double saldo, const Actor& who, const std::string& now, bool automatic) {
  return {{"id", day},
          {"tanggal", day},
          {"saldoAkhir", saldo},
          {"closedAt", now},
          {"closedBy", automatic ? json("system") : json(who.id)},
          {"closedByNama", automatic ? json("System") : json(who.nama)},
          {"otomatis", automatic},
          {"createdAt", now},
          {"updatedAt", now}};
}

// Defined further down beside movement(), which it needs; settle() already uses it here.
double balance_at_end(const Ledger& l, const std::string& kategori, const std::string& day);

// Closes every day whose closing time has passed, oldest first, each with the nota category's
// balance at the end of that day as the next day's opening.
void settle(Book& book) {
  if (!g_auto_close) return;
  // One snapshot serves the whole loop, because closing a day moves no money and so cannot change
  // the balance of the next one.
  const Ledger l = ledger(book);
  const auto closed = closed_days(book);
  const std::string reset = reset_time(book), minute = local_minute(), now = now_stamp();
  Writes writes;
  // Only days with cash movements are closed; a day on which nothing was booked gets no closing
  // record.
  for (const auto& d : book_days(l))
    if (!closed.count(d) && past_closing(d, reset, minute))
      writes.emplace_back(kClosed, closing(d, balance_at_end(l, l.nota, d), book.who, now, true));
  // This commit is separate from the caller's own. The closings stay even when the booking that
  // led here is then refused, and the reads that call settle() can write them too.
  if (!writes.empty()) book.commit(writes);
}

// The first day before `day` whose books are overdue: not closed although its time has passed.
std::optional<std::string> overdue_before(Book& book, const std::string& day) {
  // Right after settle() this finds something mainly when automatic closing is switched off. A day
  // still within its time does not count: at 09:00 on 4 May, with a reset of 10:00, an open 3 May
  // does not stop a booking for 4 May.
  const Ledger l = ledger(book);
  const auto closed = closed_days(book);
  const std::string reset = reset_time(book), minute = local_minute();
  for (const auto& d : book_days(l)) {
    if (d >= day) break;
    if (!closed.count(d) && past_closing(d, reset, minute)) return d;
  }
  return std::nullopt;
}

// ---- bodies ------------------------------------------------------------------------------------

std::optional<Answer> texts_or_null(const json& body, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (!null_or_text(body, k)) return bad(fmt::format("{} harus berupa teks", k));
  return std::nullopt;
}

// The amount to book, whole, or the refusal.
std::optional<Answer> amount_of(const json& body, const char* key, double& out) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_number()) return bad(fmt::format("{} wajib berupa angka", key));
  // Rounding comes before the limits, so 0.5 is booked as 1 while 0.4 becomes 0 and is refused.
  out = whole_rupiah(it->get<double>());
  if (!valid_amount(out)) return bad(too_much());
  // Written as a negated comparison so that a NaN, for which every comparison is false, would be
  // refused as well.
  if (!(out >= 1)) return bad("Jumlah minimal Rp 1");
  return std::nullopt;
}

// The common head of a booking: its business day, a positive amount and the optional texts.
std::optional<Answer> dated_amount(const json& b, std::initializer_list<const char*> texts, std::string& day,
                                   double& jumlah) {
  // `day` and `jumlah` may already be set when a later check refuses, so callers must not use them
  // unless the result is empty.
  day = business_day(b);
  if (day.empty()) return bad("tanggal harus berformat yyyy-MM-dd");
  if (auto r = amount_of(b, "jumlah", jumlah)) return r;
  return texts_or_null(b, texts);
}

// The remainder decides the side. Money that arrives and can still be spent (sisa above 0) is a
// debit, and money that left (sisa 0) is a credit: an allocation of 30,000,000 with an equal
// remainder is a debit, an expense a credit. A row that breaks this pattern must set both fields
// afterwards, as draw_modal() does.
json history_row(const std::string& day, const std::string& jenis, json kategori, double jumlah, double sisa,
                 const Actor& who, const std::string& now) {
  return created({{"id", new_uuid()},
                  {"tanggal", day},
                  {"kategoriAlokasiModalId", std::move(kategori)},
                  {"jenis", jenis},
                  {"jumlah", jumlah},
                  {"sisa", sisa},
                  {"debit", sisa > 0 ? jumlah : 0.0},
                  {"kredit", sisa > 0 ? 0.0 : jumlah}},
                 who, now);
}

// Stores a missing category as null, so that no row carries an empty id.
json or_null(const std::string& id) { return id.empty() ? json() : json(id); }

// More than a caption: the text after it is the allocation's id. returned_history() reads it from
// the request and movement() reads it again from stored rows, so changing it would cut the
// existing returns off from their allocations.
constexpr std::string_view kReturnNote = "Return sisa dari alokasi modal ";

// The live allocation a returned remainder names in its note, when there is one.
std::optional<json> returned_history(Book& book, const json& body) {
  const std::string note = text(body, "keterangan");
  if (!note.starts_with(kReturnNote)) return std::nullopt;
  // All that follows the prefix is taken as the id, so a note with further words after it names no
  // allocation.
  auto h = book.load(kHistory, note.substr(kReturnNote.size()));
  if (!h || text(*h, "jenis") != "alokasi") return std::nullopt;
  return h;
}

// The written rows answered as the history shows them.
Answer booked(int status, json data) { return {status, ok_envelope(std::move(data))}; }

}  // namespace

// ---- shared with the nota payments ---------------------------------------------------------------

std::string nota_category(Book& book) { return setting(book, kNotaSetting); }

// The check that dated writes make before they book, and day_blocking() uses it too. The order
// matters: settle() first closes what is due, then closed days are looked at, and then the overdue
// days that are still open.
std::optional<Answer> day_fault(Book& book, const std::string& tanggal) {
  const std::string day = day_of(tanggal);
  if (!valid_date(day)) return std::nullopt;  // the write's own check refuses it
  settle(book);
  // A closed day's figures stay as closed: nothing is dated on or before it.
  const auto closed = closed_days(book);
  // lower_bound finds the first closed day on or after the wanted one. With 3 and 5 May closed, a
  // booking for 4 May is refused and the message names 5 May, while 6 May goes on to the next
  // check.
  if (auto c = closed.lower_bound(day); c != closed.end())
    return conflict(fmt::format("Buku tanggal {} sudah ditutup", c->first));
  if (auto o = overdue_before(book, day)) return conflict(fmt::format("Tutup buku tanggal {} belum dilakukan", *o));
  return std::nullopt;
}

// Gives the nota payments the same check the cash rules use. An empty category id matches no row
// and so blocks nothing.
std::optional<Answer> category_day_fault(Book& book, const std::string& kategori, const std::string& tanggal) {
  return realised_fault(book, {kategori}, day_of(tanggal));
}

// Queues the lowered rows but commits nothing; the caller adds its own history row and commits
// them together. It reads the stored books, not `writes`, so a second spend queued before the
// commit would see the same remainders again.
std::optional<Answer> spend(Book& book, const std::string& kategori_id, double amount, const std::string& now,
                            Writes& writes) {
  Ledger l = ledger(book);
  // For the nota category this includes the pool, so it may be allowed more than its own rows
  // hold. For any other category it equals the own rows, and the pool is never reached below.
  const double have = l.balance(kategori_id);
  if (have < amount) {
    auto k = category(book, kategori_id);
    return bad(fmt::format("Saldo {} tidak cukup: sisa {}, dibutuhkan {}", k ? text(*k, "nama") : kategori_id,
                           rupiah(have), rupiah(amount)));
  }
  std::vector<json> own;
  // The rows are moved out of the snapshot, so `l` can give no further history balance after this
  // loop.
  for (auto& h : l.history)
    if (text(h, "kategoriAlokasiModalId") == kategori_id && sisa_of(h) > 0) own.push_back(std::move(h));
  oldest_first(own);
  // Summed before take(), which lowers these rows in place. With 2,000,000 of its own and an
  // amount of 3,000,000, the nota category's rows go to 0 and the pool pays the other 1,000,000.
  double own_total = 0;
  for (const auto& h : own) own_total += sisa_of(h);
  take(own, kHistory, amount, now, writes);
  // The pool pays last, and only for the nota category.
  if (amount > own_total) {
    oldest_first(l.modal);
    take(l.modal, kModal, amount - own_total, now, writes);
  }
  return std::nullopt;
}

// ---- reads ---------------------------------------------------------------------------------------

namespace {

// The remainder shown is worked out at each read. The nota category's figure already contains the
// pool, so adding the result of total_sisa() to it would count that money twice.
json kas_entry(const json& k, const Ledger& l) {
  return {{"id", text(k, "id")},
          {"kode", k.value("kode", json())},
          {"nama", k.value("nama", json())},
          {"isActive", active(k)},
          {"sisa", l.balance(text(k, "id"))}};
}

}  // namespace

Answer list_kas(KasCall& c) {
  // One snapshot for the whole list, so all the balances describe the same moment and the books
  // are not read again for each category.
  const Ledger l = ledger(c.book);
  json out = json::array();
  for (const auto& k : c.book.all(kKategori)) out.push_back(kas_entry(k, l));
  return booked(200, std::move(out));
}

Answer read_kas(KasCall& c) {
  auto k = category(c.book, c.ids.at(0));
  if (!k) return missing("Data tidak ditemukan");
  return booked(200, kas_entry(*k, ledger(c.book)));
}

Answer list_modal(KasCall& c) { return booked(200, json(c.book.all(kModal))); }

Answer total_sisa(KasCall& c) { return booked(200, {{"totalSisa", ledger(c.book).pool()}}); }

// ---- writes --------------------------------------------------------------------------------------

// A draw into the pool, or (with the client's id) a remainder returned to it; the same id again
// is answered as applied and books nothing twice.
Answer draw_modal(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& b = *c.body;
  if (!null_or_text(b, "id")) return bad("id harus berupa teks");
  const std::string given = text(b, "id");
  // The id alone tells the two cases apart: without one it is a draw of new capital, with one it
  // is a return. Each has its own right, which is why the route asks for none.
  if (auto r = need(c.who, given.empty() ? "kas:ambil-modal" : "kas:allocate")) return *r;
  std::string day;
  double jumlah = 0;
  if (auto r = dated_amount(b, {"bankAccountId", "keterangan", "bukti"}, day, jumlah)) return *r;
  // A return moves money that is already in the books, so only a fresh draw has to bring its
  // proof.
  if (given.empty() && text(b, "bukti").empty()) return bad("Bukti transaksi wajib di-upload");
  if (!given.empty() && given.size() > 128) return bad("id terlalu panjang");
  // The repeat is recognised before the day is checked, so a device that sends its request again
  // after the books have closed still hears that it was applied, not that the day is shut.
  if (!given.empty())
    if (auto seen = c.book.rest.find(kModal, given)) {
      // For a return the same note is enough, because the booked amount may be smaller than the
      // one asked for. A request for 5,000,000 that found 3,000,000 left was stored as 3,000,000,
      // and its repeat still says 5,000,000.
      const bool same_return =
          text(b, "keterangan").starts_with(kReturnNote) && text(*seen, "keterangan") == text(b, "keterangan");
      if (same_return || (number(*seen, "jumlah") == jumlah && day_of(*seen) == day))
        return booked(200,
                      {{"modalId", given}, {"jumlah", number(*seen, "jumlah")}, {"sisa", seen->value("sisa", 0.0)}});
      return conflict("Modal dengan id ini sudah tercatat dengan isi lain");
    }
  if (auto r = day_fault(c.book, day)) return *r;
  // The pool counts towards the nota category, so money may not enter it on a day for which that
  // category has been counted.
  if (auto r = realised_fault(c.book, {nota_category(c.book)}, day)) return *r;
  // A returned remainder leaves its allocation in the same booking: the row it names gives up
  // what it still holds (at most what was asked), so no remainder reaches the pool twice.
  std::optional<json> returned_row;
  if (!given.empty()) {
    if (auto h = returned_history(c.book, b)) {
      // The return takes money out of the category it was allocated to, so that category must not
      // have been counted for the day either.
      if (auto r = realised_fault(c.book, {text(*h, "kategoriAlokasiModalId")}, day)) return *r;
      // What the device saw may be more than is left by now: only what is left comes back.
      if (!(sisa_of(*h) >= 1)) return conflict(fmt::format("Sisa alokasi {} sudah dikembalikan", text(*h, "id")));
      // From here on `jumlah` is what is really booked: 5,000,000 asked with 3,000,000 left books
      // 3,000,000, and the answer reports that figure.
      jumlah = std::min(jumlah, sisa_of(*h));
      (*h)["sisa"] = 0;
      stamp(*h, c.who, c.now);
      returned_row = std::move(*h);
    }
  }
  const std::string id = given.empty() ? new_uuid() : given;
  json modal = created({{"id", id},
                        {"tanggal", day},
                        {"jumlah", jumlah},
                        {"sisa", jumlah},
                        {"bankAccountId", b.value("bankAccountId", json())},
                        {"keterangan", b.value("keterangan", json())},
                        {"bukti", b.value("bukti", json())}},
                       c.who, c.now);
  // The remainder passed is 0 because the pool's own row carries it; a remainder here as well
  // would put the same money into the nota category's balance twice.
  json row = history_row(day, given.empty() ? "ambil_modal" : "return_sisa", or_null(nota_category(c.book)), jumlah, 0,
                         c.who, c.now);
  // history_row() files a row without a remainder as a credit, but this money came in. movement()
  // reads these two fields, so they have to be turned round.
  row["debit"] = jumlah;
  row["kredit"] = 0;
  row["referensiId"] = id;
  row["referensiType"] = "modal";
  row["keterangan"] = b.value("keterangan", json());
  row["buktiFile"] = b.value("bukti", json());
  Writes writes{{kModal, modal}, {kHistory, row}};
  // The emptied allocation goes into the same commit as the new pool row, as the money must leave
  // one place and appear in the other together.
  if (returned_row) writes.emplace_back(kHistory, std::move(*returned_row));
  c.book.commit(writes);
  return booked(201, {{"modalId", id}, {"jumlah", jumlah}, {"sisa", jumlah}, {"tanggal", day}});
}

Answer allocate(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& b = *c.body;
  std::string day;
  double jumlah = 0;
  if (auto r = dated_amount(b, {"keterangan"}, day, jumlah)) return *r;
  json k;
  if (auto r = usable_category(c.book, text(b, "kategoriAlokasiModalId"), k)) return *r;
  if (auto r = day_fault(c.book, day)) return *r;
  // Two categories are touched: the one that receives, and the nota category, whose balance falls
  // with the pool. Neither may have been counted for this day.
  if (auto r = realised_fault(c.book, {text(k, "id"), nota_category(c.book)}, day)) return *r;
  Writes writes;
  // Only the pool can pay. With 1,000,000 in the pool and 2,000,000 on the nota category's own
  // rows, an allocation of 2,000,000 is refused although the category shows 3,000,000.
  if (auto r = spend_pool(c.book, jumlah, c.now, writes)) return *r;
  // The full amount goes in as remainder too, and that is what gives the category its balance;
  // later spends lower it while `jumlah` stays as booked.
  json row = history_row(day, "alokasi", text(k, "id"), jumlah, jumlah, c.who, c.now);
  row["keterangan"] = b.value("keterangan", json());
  writes.emplace_back(kHistory, row);
  c.book.commit(writes);
  return booked(201, row);
}

Answer transfer(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& b = *c.body;
  std::string day;
  double jumlah = 0;
  if (auto r = dated_amount(b, {"keterangan", "bukti"}, day, jumlah)) return *r;
  const std::string dari = text(b, "dariKategoriAlokasiModalId"), ke = text(b, "keKategoriAlokasiModalId");
  // Two empty ids are let through here so that the next check can answer that the source was not
  // found, which says more than that the two are the same.
  if (!dari.empty() && dari == ke) return bad("Kategori asal dan tujuan tidak boleh sama");
  json from, to;
  if (auto r = usable_category(c.book, dari, from, "Kategori asal")) return *r;
  if (auto r = usable_category(c.book, ke, to, "Kategori tujuan")) return *r;
  if (auto r = day_fault(c.book, day)) return *r;
  if (auto r = realised_fault(c.book, {dari, ke}, day)) return *r;
  Writes writes;
  // When the source is the nota category this may reach into the pool, so a transfer can lower
  // pool rows as well as history rows.
  if (auto r = spend(c.book, dari, jumlah, c.now, writes)) return *r;
  // One transfer makes two rows: the outgoing one has no remainder and is a credit, the incoming
  // one holds the full amount as remainder and is a debit.
  json out = history_row(day, "transfer", dari, jumlah, 0, c.who, c.now);
  json in = history_row(day, "transfer", ke, jumlah, jumlah, c.who, c.now);
  for (json* r : {&out, &in}) {
    (*r)["keterangan"] = b.value("keterangan", json());
    (*r)["buktiFile"] = b.value("bukti", json());
  }
  // Each half names the other. The daily report starts at the outgoing row and follows this link
  // to find which category received the money.
  out["referensiId"] = text(in, "id");
  in["referensiId"] = text(out, "id");
  out["referensiType"] = in["referensiType"] = "transfer";
  writes.emplace_back(kHistory, out);
  writes.emplace_back(kHistory, in);
  c.book.commit(writes);
  return booked(201, {{"keluar", out}, {"masuk", in}, {"jumlah", jumlah}});
}

// Money sent out for something other than a TBS purchase: recorded, and with a supplier named
// also a receivable of that supplier in the debts ledger.
Answer transfer_out(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& b = *c.body;
  std::string day;
  double jumlah = 0;
  if (auto r =
          dated_amount(b, {"namaRelasi", "namaRekening", "keterangan", "bukti", "titipDanaSupplierId"}, day, jumlah))
    return *r;
  if (!c.book.load("bank-accounts", text(b, "companyBankAccountId"))) return bad("Rekening CV tidak ditemukan");
  const std::string supplier_id = text(b, "titipDanaSupplierId");
  std::optional<json> supplier;
  if (!supplier_id.empty()) {
    supplier = c.book.load("suppliers", supplier_id);
    if (!supplier) return bad("Supplier tidak ditemukan");
  }
  if (auto r = day_fault(c.book, day)) return *r;
  // The row has no category, so no balance is lowered and neither spend() nor the check for a
  // counted category is needed; the money left from a company bank account.
  json row = history_row(day, "transfer_internal", nullptr, jumlah, 0, c.who, c.now);
  for (const char* k : {"namaRelasi", "namaRekening", "keterangan", "titipDanaSupplierId"}) row[k] = b.value(k, json());
  row["companyBankAccountId"] = text(b, "companyBankAccountId");
  row["buktiFile"] = b.value("bukti", json());
  row["metodeBayar"] = "transfer";
  Writes writes{{kHistory, row}};
  if (supplier) {
    json e = created({{"id", new_uuid()},
                      {"jenis", "piutang"},
                      {"pihakType", "supplier"},
                      {"pihakId", supplier_id},
                      {"pihakNama", text(*supplier, "nama")},
                      {"nominalAwal", jumlah},
                      {"nominalSisa", jumlah},
                      {"status", "aktif"},
                      {"sumber", "titip_dana"},
                      {"tanggalTerjadi", day},
                      {"jatuhTempo", nullptr},
                      {"keterangan", b.value("keterangan", json())},
                      {"referensiId", text(row, "id")},
                      {"pembayaran", json::array()}},
                     c.who, c.now);
    row["utangPiutangId"] = e["id"];
    // `row` was copied into the list when the list was made, so the link to the ledger entry has
    // to be brought in by replacing that copy.
    writes.front().second = row;
    writes.emplace_back(kLedger, std::move(e));
  }
  c.book.commit(writes);
  return booked(201, row);
}

// An operational expense: cash spends from the operational category, a transfer is recorded only.
Answer expense(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& b = *c.body;
  std::string day;
  double jumlah = 0;
  if (auto r = dated_amount(b, {"kategori", "kategoriTransaksiId", "metodeBayar", "keterangan", "bukti"}, day, jumlah))
    return *r;
  if (text(b, "kategori").empty()) return bad("Kategori wajib diisi");
  // A missing or null method means cash. An empty text is not treated as missing and is refused by
  // the next check.
  const std::string metode = b.contains("metodeBayar") && !b["metodeBayar"].is_null() ? text(b, "metodeBayar") : "cash";
  if (metode != "cash" && metode != "transfer") return bad("metodeBayar harus cash atau transfer");
  if (text(b, "bukti").empty()) return bad("Bukti transaksi wajib di-upload");
  const std::string op = setting(c.book, kOperasionalSetting);
  json k;
  // Only cash needs a usable operational category, since only cash is taken from its balance. A
  // bank transfer can be recorded even when none has been set.
  if (metode == "cash") {
    if (op.empty()) return bad("Default kategori operasional belum diatur");
    if (auto r = usable_category(c.book, op, k, "Kategori operasional")) return *r;
  }
  if (auto r = day_fault(c.book, day)) return *r;
  if (metode == "cash")
    if (auto r = realised_fault(c.book, {op}, day)) return *r;
  Writes writes;
  // Runs after all the checks, so a refusal for lack of money leaves nothing queued.
  if (metode == "cash")
    if (auto r = spend(c.book, op, jumlah, c.now, writes)) return *r;
  // A transfer is filed under the operational category too, as a credit, though no remainder was
  // lowered for it. movement() evens this out by skipping such rows on their payment method, so
  // the field set next must stay correct.
  json row = history_row(day, "pengeluaran_operasional", or_null(op), jumlah, 0, c.who, c.now);
  row["metodeBayar"] = metode;
  row["kategoriNama"] = text(b, "kategori");
  row["kategoriTransaksiId"] = b.value("kategoriTransaksiId", json());
  row["keterangan"] = b.value("keterangan", json());
  row["buktiFile"] = text(b, "bukti");
  row["referensiType"] = "operasional";
  writes.emplace_back(kHistory, row);
  c.book.commit(writes);
  return booked(201, row);
}

// A day's realisation of a category: for the nota and operational categories the money really
// counted against the balance (selisih = modal nyata − balance); for any other the money used,
// spent from it (selisih = −uang terpakai).
Answer add_realisation(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& b = *c.body;
  const std::string day = business_day(b);
  if (day.empty()) return bad("tanggal harus berformat yyyy-MM-dd");
  if (auto r = texts_or_null(b, {"keterangan"})) return *r;
  if (b.contains("ignoreKoreksi") && !b["ignoreKoreksi"].is_boolean())
    return bad("ignoreKoreksi harus true atau false");
  json k;
  if (auto r = usable_category(c.book, text(b, "kategoriAlokasiModalId"), k)) return *r;
  const std::string kid = text(k, "id");
  // The two default categories are counted, the others report what they used. The test follows the
  // current settings; the result is stored on the row, so a later change of the settings does not
  // alter what this realisation meant.
  const bool designated = kid == nota_category(c.book) || kid == setting(c.book, kOperasionalSetting);
  const char* key = designated ? "modalNyata" : "uangTerpakai";
  auto it = b.find(key);
  if (it == b.end() || !it->is_number() || it->get<double>() < 0)
    return bad(fmt::format("{} wajib diisi dengan angka 0 atau lebih", key));
  const double value = whole_rupiah(it->get<double>());
  if (!valid_amount(value)) return bad(too_much());
  if (auto r = day_fault(c.book, day)) return *r;
  if (auto r = realised_fault(c.book, {kid}, day)) return *r;
  Writes writes;
  // The balance before this realisation. Any spending below is only queued, so the stored figure
  // says what the category held when the day was counted.
  const double sistem = ledger(c.book).balance(kid);
  // A counted category is not lowered here: the difference is noted on the row and the balance
  // stays as it was.
  if (!designated && value > 0)
    if (auto r = spend(c.book, kid, value, c.now, writes)) return *r;
  json row = history_row(day, "realisasi", kid, value, 0, c.who, c.now);
  row["realisasi"] = value;
  row["modalSistem"] = sistem;
  // Counting 1,950,000 against a balance of 2,000,000 gives -50,000. For another category, using
  // 17,500,000 out of 30,000,000 gives -17,500,000, and the 12,500,000 left stays on its
  // allocation rows.
  row["selisih"] = designated ? value - sistem : -value;
  row["isDefaultKategori"] = designated;
  row["ignoreKoreksi"] = truth(b, "ignoreKoreksi");
  row["keterangan"] = b.value("keterangan", json());
  row["kategoriNama"] = text(k, "nama");
  writes.emplace_back(kHistory, row);
  c.book.commit(writes);
  return booked(201, row);
}

// Only the flag, the note and (for the nota and operational categories) the counted money
// change; the rest of a realisation is the books'.
Answer edit_realisation(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& b = *c.body;
  auto row = c.book.load(kHistory, c.ids.at(0));
  if (!row || text(*row, "jenis") != "realisasi") return missing("Realisasi tidak ditemukan");
  // A field that may not change is refused instead of ignored, so the caller does not believe it
  // was saved. The name comes from the request, so the message carries only its first 64 bytes.
  for (const auto& [k, v] : b.items())
    if (k != "modalNyata" && k != "ignoreKoreksi" && k != "keterangan")
      return bad(fmt::format("{} tidak dapat diubah", k.substr(0, 64)));
  if (b.contains("ignoreKoreksi") && !b["ignoreKoreksi"].is_boolean())
    return bad("ignoreKoreksi harus true atau false");
  if (auto r = texts_or_null(b, {"keterangan"})) return *r;
  if (b.contains("modalNyata")) {
    if (!b["modalNyata"].is_number() || b["modalNyata"].get<double>() < 0)
      return bad("modalNyata wajib diisi dengan angka 0 atau lebih");
    if (!valid_amount(b["modalNyata"].get<double>())) return bad(too_much());
    // Goes by the flag stored when the row was made, not by today's settings; for other categories
    // the value was money really spent, which an edit of this row could not take back.
    if (!truth(*row, "isDefaultKategori")) return bad("modalNyata hanya untuk kategori nota dan operasional");
  }
  // Uses the day the row already has, so a realisation can no longer change once its day is
  // closed. The check for counted categories is left out on purpose of the edit: this very row
  // would trip it.
  if (auto r = day_fault(c.book, day_of(*row))) return *r;
  if (b.contains("modalNyata")) {
    // The difference is taken against the balance stored at the time, not today's. With a stored
    // 2,000,000 and a corrected count of 1,980,000 it becomes -20,000.
    const double value = whole_rupiah(b["modalNyata"].get<double>());
    (*row)["realisasi"] = value;
    (*row)["jumlah"] = value;
    (*row)["selisih"] = value - number(*row, "modalSistem");
  }
  if (b.contains("ignoreKoreksi")) (*row)["ignoreKoreksi"] = b["ignoreKoreksi"];
  if (b.contains("keterangan")) (*row)["keterangan"] = b["keterangan"];
  stamp(*row, c.who, c.now);
  c.book.commit({{kHistory, *row}});
  return booked(200, *row);
}

// ---- categories ----------------------------------------------------------------------------------

Answer delete_category(KasCall& c) {
  const std::string id = c.ids.at(0);
  auto k = category(c.book, id);
  if (!k) return missing("Kategori tidak ditemukan");
  // A setting that names it would point at nothing; money in it could no longer be reached.
  if (id == nota_category(c.book))
    return conflict(fmt::format("Kategori {} adalah kategori default dan tidak dapat dihapus", text(*k, "nama")));
  // balance() adds up positive remainders only, so a value other than 0 is money still lying in
  // the category.
  if (const double saldo = ledger(c.book).balance(id); saldo != 0)
    return conflict(fmt::format("Kategori {} masih memiliki saldo {}", text(*k, "nama"), rupiah(saldo)));
  // After the checks the generic records do the deleting, as for any other record. The id becomes
  // part of a path, so it is percent-encoded first.
  return c.book.rest.handle("DELETE", "/" + std::string(kKategori) + "/" + pct_encode(id), "", "", c.who);
}

// ---- closing -------------------------------------------------------------------------------------

Answer close_day(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const std::string day = business_day(*c.body);
  if (day.empty()) return bad("tanggal harus berformat yyyy-MM-dd");
  // Both are yyyy-MM-dd, so comparing the texts compares the days. Today itself may be closed
  // before its closing time.
  if (day > today_local()) return bad("Buku hari yang akan datang belum dapat ditutup");
  // Closes what is already due first. That can include the day asked for, in which case the next
  // check answers that it is closed.
  settle(c.book);
  if (c.book.rest.find(kClosed, day)) return conflict(fmt::format("Buku tanggal {} sudah ditutup", day));
  const Ledger l = ledger(c.book);
  const auto closed = closed_days(c.book);
  for (const auto& d : book_days(l)) {
    if (d >= day) break;
    // Stricter than overdue_before(): any earlier day with movements must be closed, even if its
    // closing time has not come. Otherwise this closing would lock a day that never got a figure
    // of its own.
    if (!closed.count(d)) return conflict(fmt::format("Tutup buku tanggal {} belum dilakukan", d));
  }
  // The day's end, not the moment of closing: what the next day booked already is the next day's.
  json rec = closing(day, balance_at_end(l, l.nota, day), c.who, c.now, false);
  c.book.commit({{kClosed, rec}});
  return booked(
      201,
      {{"tanggal", day}, {"sudahTutupBuku", true}, {"saldoAkhir", rec["saldoAkhir"]}, {"closedAt", rec["closedAt"]}});
}

namespace {

// Gives an empty text both for a missing day and for an invalid one, and the callers answer the
// two alike.
std::string query_day(const KasCall& c) {
  auto q = query_options(c.query);
  auto it = q.find("tanggal");
  return it != q.end() && valid_date(it->second) ? it->second : std::string();
}

}  // namespace

Answer day_status(KasCall& c) {
  const std::string day = query_day(c);
  if (day.empty()) return bad("tanggal harus berformat yyyy-MM-dd");
  // Lets a day that has just become due show as closed, which means this read can write closing
  // records.
  settle(c.book);
  auto rec = c.book.rest.find(kClosed, day);
  if (!rec) return booked(200, {{"tanggal", day}, {"sudahTutupBuku", false}});
  return booked(200, {{"tanggal", day},
                      {"sudahTutupBuku", true},
                      {"closedAt", (*rec)["closedAt"]},
                      {"closedByNama", (*rec)["closedByNama"]},
                      {"saldoAkhir", (*rec)["saldoAkhir"]},
                      {"otomatis", (*rec)["otomatis"]}});
}

// Asks the same day_fault() the writes use, so its answer about the day matches theirs. A refusal
// is turned into an ordinary 200 with its message. It does not look at categories, so a booking
// may still be refused because its category was counted.
Answer day_blocking(KasCall& c) {
  const std::string day = query_day(c);
  if (day.empty()) return bad("tanggal harus berformat yyyy-MM-dd");
  if (auto r = day_fault(c.book, day)) {
    const std::string why = r->body["error"].value("message", std::string());
    return booked(200, {{"tanggal", day}, {"canTransact", false}, {"message", why}});
  }
  return booked(200, {{"tanggal", day}, {"canTransact", true}});
}

namespace {

bool designated_realisation(const json& h) { return text(h, "jenis") == "realisasi" && truth(h, "isDefaultKategori"); }

// What one history row moved in a category's balance: its own debit less credit, and for the
// nota category also the pool's side of an allocation (the pool pays it) — a draw or a returned
// remainder is its own row there. A returned remainder leaves the category it was allocated to.
// A transfer spends no category's cash; a counted realisation moves nothing.
double movement(const Ledger& l, const std::map<std::string, std::string>& allocated_in, const json& h,
                const std::string& kategori) {
  // A count only compares the drawer with the books. Its row carries the counted sum as a credit,
  // which would otherwise look like money that left.
  if (designated_realisation(h)) return 0;
  const std::string jenis = text(h, "jenis"), own = text(h, "kategoriAlokasiModalId");
  // These rows were paid by bank and lowered no remainder, so their credit must not count against
  // the category they are filed under.
  if (text(h, "metodeBayar") == "transfer" && (jenis == "pengeluaran_operasional" || jenis == "pembayaran_nota"))
    return 0;
  double moved = own == kategori ? number(h, "debit") - number(h, "kredit") : 0;
  // An allocation of 30,000,000 is +30,000,000 for the category on the row and -30,000,000 for the
  // nota category, which holds the pool. There is only one row, so the second side is worked out
  // here.
  if (jenis == "alokasi" && kategori == l.nota && own != kategori) moved -= number(h, "jumlah");
  // The row is filed under the nota category, where its debit was counted above. The category that
  // gave the money back is known only through the allocation id in the note, and it is charged
  // here; a note that names no known allocation charges nobody.
  if (jenis == "return_sisa") {
    const std::string note = text(h, "keterangan");
    if (note.starts_with(kReturnNote))
      if (auto it = allocated_in.find(note.substr(kReturnNote.size()));
          it != allocated_in.end() && it->second == kategori && kategori != own)
        moved -= number(h, "jumlah");
  }
  return moved;
}

// The category of every allocation, by the allocation's id.
std::map<std::string, std::string> allocations(const Ledger& l) {
  // Built from the whole history, not from one day, because a remainder can be returned on a later
  // day than its allocation.
  std::map<std::string, std::string> out;
  for (const auto& h : l.history)
    if (text(h, "jenis") == "alokasi") out.emplace(text(h, "id"), text(h, "kategoriAlokasiModalId"));
  return out;
}

// The category's balance when the day ended: today's balance less what later days moved.
double balance_at_end(const Ledger& l, const std::string& kategori, const std::string& day) {
  // Remainders only tell the present state, so an earlier balance is found by working backwards.
  // With 7,000,000 now and +2,000,000 moved on later days, the day ended with 5,000,000.
  const auto allocated_in = allocations(l);
  double later = 0;
  for (const auto& h : l.history)
    if (day_of(h) > day) later += movement(l, allocated_in, h, kategori);
  return l.balance(kategori) - later;
}

// A payment row names only its nota, so the name takes two lookups. If the nota or its supplier
// cannot be loaded, the report shows an empty name and goes on.
std::string supplier_of_nota(Book& book, const std::string& nota_id) {
  auto nota = book.load("notas", nota_id);
  if (!nota) return {};
  auto supplier = book.load("suppliers", text(*nota, "supplierId"));
  return supplier ? text(*supplier, "nama") : std::string();
}

// Read once and shared by all the rows of an answer, which saves a lookup of the category for each
// row.
std::map<std::string, json> categories_by_id(Book& book) {
  std::map<std::string, json> out;
  for (auto& k : book.all(kKategori)) out.emplace(text(k, "id"), std::move(k));
  return out;
}

void embed_category(json& row, const std::map<std::string, json>& kategori) {
  // The key is written even when the category is not found, as null, so clients find the field on
  // every row.
  auto it = kategori.find(text(row, "kategoriAlokasiModalId"));
  row["kategoriAlokasiModal"] = it == kategori.end() ? json()
                                                     : json{{"id", it->first},
                                                            {"kode", it->second.value("kode", json())},
                                                            {"nama", it->second.value("nama", json())}};
}

}  // namespace

// The history, as the generic list answers it, each row with its category.
Answer list_history(KasCall& c) {
  const auto q = query_options(c.query);
  for (const char* key : {"tanggalFrom", "tanggalTo"})
    if (auto it = q.find(key); it != q.end() && !it->second.empty() && !valid_date(it->second))
      return bad(fmt::format("{} harus berformat yyyy-MM-dd", key));
  // strtod must use up the whole text: "1000" passes and "12abc" does not. Unlike the date
  // filters, an empty value is refused.
  if (auto it = q.find("sisaGreaterThan"); it != q.end()) {
    char* end = nullptr;
    (void)std::strtod(it->second.c_str(), &end);
    if (it->second.empty() || !end || *end != '\0') return bad("sisaGreaterThan harus berupa angka");
  }
  Answer a = c.book.list(kHistory, c.query);
  // A refusal from the generic list, or a body without rows, is passed on as it is.
  if (a.status != 200 || !a.body["data"].is_array()) return a;
  const auto kategori = categories_by_id(c.book);
  for (auto& row : a.body["data"]) {
    // The transaction category the resource embedded stays for the tax report.
    json kt = row.contains("_embed") ? row["_embed"].value("kategoriTransaksi", json()) : json();
    // Whatever the generic list embedded is dropped, and the category is put straight on the row
    // instead. The transaction category was copied out beforehand, as it would be lost here.
    row.erase("_embed");
    embed_category(row, kategori);
    if (!kt.is_null()) row["_embed"]["kategoriTransaksi"] = std::move(kt);
  }
  return a;
}

Answer read_history(KasCall& c) {
  auto row = c.book.load(kHistory, c.ids.at(0));
  if (!row) return missing("Data tidak ditemukan");
  embed_category(*row, categories_by_id(c.book));
  return booked(200, std::move(*row));
}

// Only the remainder of a row changes, and only downwards: between 0 and what is left. What it
// gives up leaves the category's balance. Lowering by hand needs "kas:edit-history"; the daily
// return, which sets an allocation's remainder to 0, needs "kas:allocate".
Answer edit_history(KasCall& c) {
  if (!c.body) return bad("Data harus berupa objek");
  const json& b = *c.body;
  auto row = c.book.load(kHistory, c.ids.at(0));
  if (!row) return missing("Data tidak ditemukan");
  auto it = b.find("sisa");
  if (it == b.end() || !it->is_number() || !std::isfinite(it->get<double>())) return bad("sisa wajib berupa angka");
  if (b.contains("id") && text(b, "id") != text(*row, "id")) return bad("id tidak sesuai dengan alamat");
  const double baru = it->get<double>(), lama = sisa_of(*row);
  // The narrow exception for the daily return: all three conditions must hold. With only
  // "kas:allocate", setting an allocation to 0 is allowed, while lowering it to 1 or emptying
  // another kind of row is not.
  const bool returning = baru == 0 && text(*row, "jenis") == "alokasi" && c.who.may("kas:allocate");
  if (!c.who.may("kas:edit-history") && !returning) return forbidden("kas:edit-history");
  if (baru < 0) return bad("Sisa tidak boleh negatif");
  // Tested before the comparison with what is left, so a value above the original amount gets its
  // own message. With an amount of 10 and 4 left, 12 fails here, 6 fails on the next check and 3
  // is accepted.
  if (baru > number(*row, "jumlah")) return bad("Sisa tidak boleh melebihi jumlah yang dialokasikan");
  if (baru > lama) return bad("Tidak boleh menambah sisa. Menambah modal adalah tugas owner di alokasi modal");
  // Sending the present value again is answered as a success but writes nothing, so the row's
  // update mark stays as it was.
  if (baru != lama) {
    (*row)["sisa"] = baru;
    stamp(*row, c.who, c.now);
    c.book.commit({{kHistory, *row}});
  }
  embed_category(*row, categories_by_id(c.book));
  return booked(200, std::move(*row));
}

// Per category the day's opening, what came in, what went out and the close.
Answer daily_summary(KasCall& c) {
  const std::string day = query_day(c);
  if (day.empty()) return bad("tanggal harus berformat yyyy-MM-dd");
  const Ledger l = ledger(c.book);
  const auto allocated_in = allocations(l);
  json kas = json::array(), masuk = json::array();
  double total_awal = 0, total_akhir = 0, terpakai = 0;
  for (const auto& k : c.book.all(kKategori)) {
    const std::string id = text(k, "id");
    double debit = 0, kredit = 0;
    json rows = json::array();
    for (const auto& h : l.history) {
      if (day_of(h) != day) continue;
      // Each category looks at all the rows of the day, not only its own, because an allocation or
      // a return filed under one category can also move another's balance.
      const double moved = movement(l, allocated_in, h, id);
      if (moved > 0) debit += moved;
      else kredit -= moved;
      // The totals above include such side effects, but the list shows only rows filed under this
      // category, so its rows need not add up to its debit and credit.
      if (text(h, "kategoriAlokasiModalId") != id || designated_realisation(h)) continue;
      rows.push_back(h);
      if (moved < 0) terpakai += number(h, "kredit");  // used from the category itself
    }
    // The opening is worked back from the close. A category that ends at 12,500,000 after
    // 30,000,000 came in and 17,500,000 was used opened with 0.
    const double akhir = balance_at_end(l, id, day), awal = akhir - debit + kredit;
    total_awal += awal;
    total_akhir += akhir;
    kas.push_back({{"kasId", id},
                   {"kasNama", k.value("nama", json())},
                   {"saldoAwal", awal},
                   {"debit", debit},
                   {"kredit", kredit},
                   {"saldoAkhir", akhir},
                   {"transaksi", std::move(rows)}});
  }
  for (const auto& m : l.modal)
    if (day_of(m) == day) masuk.push_back(m);
  return booked(200, {{"tanggal", day},
                      {"modalMasuk", std::move(masuk)},
                      {"kas", std::move(kas)},
                      {"totalSaldoAwal", total_awal},
                      {"totalSaldo", total_akhir},
                      {"yangTerpakai", terpakai}});
}

// The day's report: the money it opened with (what the nota category held when the day before
// was closed), what came in, what went out, and the nota category's cash at the day's end.
Answer daily_report(KasCall& c) {
  const std::string day = query_day(c);
  if (day.empty()) return bad("tanggal harus berformat yyyy-MM-dd");
  // Runs before the closings are read, so a day before this one that has just become due can
  // already provide the opening.
  settle(c.book);
  json masuk = json::array(), keluar_modal = json::array(), tunai = json::array(), transfer_nota = json::array(),
       internal = json::array(), operasional = json::array(), realisasi = json::array();
  double total_masuk = 0, total_keluar_modal = 0, total_tunai = 0, total_op = 0;
  // Kept apart from a plain 0, because a drawer counted as empty is something other than a drawer
  // not counted.
  std::optional<double> modal_nyata;
  std::optional<json> opening;
  // Picks the latest closing before this day, which may lie several days back when nothing was
  // booked in between. With no earlier closing the report starts without an opening line.
  for (auto& rec : c.book.all(kClosed))
    if (text(rec, "id") < day && (!opening || text(rec, "id") > text(*opening, "id"))) opening = rec;
  if (opening) {
    const double saldo = number(*opening, "saldoAkhir");
    masuk.push_back({{"tanggal", day},
                     {"asalDana", "Lanjutan Modal"},
                     {"jumlah", saldo},
                     {"keterangan", "Saldo tutup buku " + text(*opening, "id")},
                     {"buktiFile", nullptr}});
    total_masuk += saldo;
  }
  const Ledger l = ledger(c.book);
  const auto kategori = categories_by_id(c.book);
  auto nama_of = [&](const std::string& id) {
    auto it = kategori.find(id);
    return it == kategori.end() ? json() : it->second.value("nama", json());
  };
  auto history = l.history;
  oldest_first(history);
  int no_keluar = 0, no_tunai = 0, no_op = 0;
  for (const auto& h : history) {
    if (day_of(h) != day) continue;
    const std::string jenis = text(h, "jenis"), kid = text(h, "kategoriAlokasiModalId");
    const double jumlah = number(h, "jumlah");
    const json bukti = h.value("buktiFile", json());
    if (jenis == "ambil_modal" || jenis == "return_sisa") {
      masuk.push_back({{"tanggal", day},
                       {"asalDana", jenis == "ambil_modal" ? "Ambil Modal" : "Return Sisa"},
                       {"jumlah", jumlah},
                       {"keterangan", h.value("keterangan", json())},
                       {"buktiFile", bukti}});
      total_masuk += jumlah;
    } else if (jenis == "alokasi" || (jenis == "transfer" && kid == l.nota && number(h, "kredit") > 0)) {
      // Capital leaving the pool or the nota category for another category.
      const std::string to = jenis == "alokasi" ? kid : [&] {
        // The outgoing half of a transfer names only the category it left, so the partner row is
        // loaded to learn where the money went. An allocation needs no lookup: its own category is
        // the receiver.
        auto in = c.book.load(kHistory, text(h, "referensiId"));
        return in ? text(*in, "kategoriAlokasiModalId") : std::string();
      }();
      keluar_modal.push_back({{"no", ++no_keluar},
                              {"relasi", nama_of(to)},
                              {"jumlahDibayar", jumlah},
                              {"tgl", day},
                              {"keterangan", h.value("keterangan", json())},
                              {"buktiFile", bukti}});
      total_keluar_modal += jumlah;
    } else if (jenis == "transfer" && number(h, "kredit") > 0) {
      // What remains here are transfers out of a category other than nota. The incoming half has
      // no credit and matches no branch, so each transfer is listed once.
      auto in = c.book.load(kHistory, text(h, "referensiId"));
      internal.push_back({{"relasi", in ? nama_of(text(*in, "kategoriAlokasiModalId")) : json()},
                          {"namaRekening", nama_of(kid)},
                          {"jumlah", jumlah},
                          {"jenisTransfer", "Antar kas internal"},
                          {"tanggal", day},
                          {"keterangan", h.value("keterangan", json())},
                          {"buktiFile", bukti}});
    } else if (jenis == "pembayaran_nota") {
      const std::string relasi = supplier_of_nota(c.book, text(h, "referensiId"));
      // Only payments in cash lower the cash total; the others are listed for information and
      // added to no total.
      if (text(h, "metodeBayar") == "cash") {
        tunai.push_back({{"no", ++no_tunai},
                         {"relasi", relasi},
                         {"jumlahDibayar", jumlah},
                         {"keterangan", h.value("keterangan", json())},
                         {"pelunasanTitipan", nullptr},
                         {"buktiFile", bukti}});
        total_tunai += jumlah;
      } else {
        transfer_nota.push_back({{"relasi", relasi},
                                 {"namaRekening", nullptr},
                                 {"jumlah", jumlah},
                                 {"jenisTransfer", "Transfer"},
                                 {"tanggalNota", day},
                                 {"keterangan", h.value("keterangan", json())},
                                 {"pelunasanTitipan", nullptr},
                                 {"buktiFile", bukti}});
      }
    } else if (jenis == "transfer_internal") {
      // Sent out to a relation: shown with the money that came in, but it never was capital.
      masuk.push_back({{"tanggal", day},
                       {"asalDana", "Transfer Keluar Non-TBS"},
                       {"jumlah", jumlah},
                       {"keterangan", h.value("keterangan", json())},
                       {"buktiFile", bukti}});
      // The same row appears in two lists, with the money that came in and with the internal
      // transfers, but neither entry adds to the totals in the summary.
      internal.push_back({{"relasi", h.value("namaRelasi", json())},
                          {"namaRekening", h.value("namaRekening", json())},
                          {"jumlah", jumlah},
                          {"jenisTransfer", "Transfer Keluar Non-TBS"},
                          {"tanggal", day},
                          {"keterangan", h.value("keterangan", json())},
                          {"buktiFile", bukti}});
    } else if (jenis == "pengeluaran_operasional") {
      operasional.push_back({{"no", ++no_op},
                             {"kategoriNama", h.value("kategoriNama", json())},
                             {"jumlah", jumlah},
                             {"metodeBayar", h.value("metodeBayar", json())},
                             {"keterangan", h.value("keterangan", json())},
                             {"buktiFile", bukti}});
      total_op += jumlah;
    } else if (jenis == "realisasi") {
      // Only the nota category's count replaces the cash figure below; counts of other categories
      // are merely listed.
      if (kid == l.nota) modal_nyata = number(h, "realisasi", jumlah);
      realisasi.push_back({{"id", text(h, "id")},
                           {"kategoriNama", h.value("kategoriNama", json())},
                           {"isDefaultKategori", h.value("isDefaultKategori", false)},
                           {"selisih", h.value("selisih", 0.0)},
                           {"ignoreKoreksi", h.value("ignoreKoreksi", false)},
                           {"keterangan", h.value("keterangan", json())}});
    }
  }
  const auto closed = c.book.rest.find(kClosed, day);
  // A closed day shows the figure stored at its closing, so the report does not shift with later
  // changes. An open day is worked out from the present books.
  const double saldo_kas = closed ? number(*closed, "saldoAkhir") : balance_at_end(l, l.nota, day);
  // Without a count the cash at hand is taken to be the book balance, so the difference reported
  // as akumulasiB is 0. A count of 1,950,000 against 2,000,000 gives -50,000.
  const double uang_ada = modal_nyata ? *modal_nyata : saldo_kas;
  return booked(200, {{"tanggal", day},
                      {"danaMasuk", masuk},
                      {"danaKeluarModal", keluar_modal},
                      {"danaKeluarReflasTunai", tunai},
                      {"transferKeluarReflas", transfer_nota},
                      {"transferInternal", internal},
                      {"pengeluaranOperasional", operasional},
                      {"realisasi", realisasi},
                      {"summary",
                       {{"saldoKas", saldo_kas},
                        {"totalDanaMasuk", total_masuk},
                        {"totalDanaKeluarModal", total_keluar_modal},
                        {"totalDanaKeluarReflasTunai", total_tunai},
                        {"totalPengeluaranOperasional", total_op},
                        {"akumulasiA", total_masuk - total_keluar_modal - total_tunai - total_op},
                        {"jumlahUangYangAda", uang_ada},
                        {"akumulasiB", uang_ada - saldo_kas}}}});
}

// An empty result means the action belongs to someone else. A kas_config without a boolean
// autoClose is still answered with 200 and leaves the switch alone.
std::optional<Answer> kas_control(Records&, const json& body) {
  if (text(body, "action") != "kas_config") return std::nullopt;
  if (body.contains("autoClose") && body["autoClose"].is_boolean()) g_auto_close = body["autoClose"].get<bool>();
  return Answer{200, ok_envelope(nullptr)};
}

// ---- the demo's books ----------------------------------------------------------------------------

void seed_demo_books(Records& records) {
  // This actor has no rights and only signs the records below, which are committed directly and
  // pass through no rule.
  const Actor owner{"system", "System", {}};
  Book book{records, owner};
  const std::string now = now_stamp();
  const std::string varlo = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f01", op = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f02",
                    mandau = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f03", kandis = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f04",
                    bbm = "6a1f3c2e-4b5d-4e8f-9a01-2b3c4d5e6f05";
  Writes w;
  int n = 0;
  for (const auto& [id, nama] :
       std::initializer_list<std::pair<std::string, std::string>>{{varlo, "KAS VARLO"},
                                                                  {op, "OPERASIONAL"},
                                                                  {mandau, "PERON SUNGAI MANDAU"},
                                                                  {kandis, "PERON KANDIS"},
                                                                  {bbm, "BBM"}})
    w.emplace_back(kKategori, created({{"id", id},
                                       {"kode", fmt::format("KAM-{:04}", ++n)},
                                       {"nama", nama},
                                       {"keterangan", nullptr},
                                       {"isActive", true}},
                                      owner, now));
  for (const auto& [key, value] : std::initializer_list<std::pair<std::string, std::string>>{
           {kNotaSetting, varlo}, {kOperasionalSetting, op}, {kResetSetting, kDefaultReset}})
    w.emplace_back(kSettings, created({{"id", key}, {"key", key}, {"value", value}}, owner, now));
  // The categories and settings must be in the store before the first rule runs, because the rules
  // look up the nota and operational categories there.
  book.commit(w);

  // Yesterday: each movement booked through the rules, as a user would have.
  std::time_t t = std::time(nullptr) - 24 * 3600;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  const std::string day = buf, at = day + "T00:00:00Z";
  // draw_modal() checks its right itself, so the actor needs that one. The other rules used here
  // leave the right to the route, which is not involved in these calls.
  Actor pemilik{"system", "System", {"kas:ambil-modal"}};
  // The rule's answer is dropped, so a refused step stops nothing and the following ones still
  // run. Amounts and order must be chosen so that each step finds its money.
  auto run = [&](Answer (*rule)(KasCall&), json body) {
    KasCall c{book, pemilik, now_stamp(), {}, std::move(body), {}};
    (void)rule(c);
  };
  // Once yesterday's closing time has passed, the second movement would make settle() close the
  // day because of the first, and the rest would be refused. The old value is kept and put back at
  // the end.
  const bool held = g_auto_close.exchange(false);
  // The draw comes first since all the rest lives on it: 150,000,000 less the allocation of
  // 30,000,000 and the two transfers of 10,000,000 and 5,000,000 leaves 105,000,000 in the pool.
  run(draw_modal, {{"tanggal", at},
                   {"jumlah", 150000000},
                   {"bankAccountId", nullptr},
                   {"keterangan", "Modal kerja harian"},
                   {"bukti", "/uploads/modal/bukti-demo.jpg"}});
  run(allocate, {{"tanggal", at}, {"kategoriAlokasiModalId", mandau}, {"jumlah", 30000000}});
  // Must follow the allocation, which gives this category its only money, and be its last movement
  // of the day, as nothing more may be booked on a counted category. It leaves 12,500,000.
  run(add_realisation, {{"tanggal", day},
                        {"kategoriAlokasiModalId", mandau},
                        {"uangTerpakai", 17500000},
                        {"keterangan", "Pembelian TBS peron"}});
  run(transfer, {{"tanggal", at},
                 {"dariKategoriAlokasiModalId", varlo},
                 {"keKategoriAlokasiModalId", kandis},
                 {"jumlah", 10000000}});
  // Fills the operational category for the expenses below. The two in cash take 2,850,000 of the
  // 5,000,000 and leave 2,150,000; the third is a bank transfer and takes nothing.
  run(transfer,
      {{"tanggal", at}, {"dariKategoriAlokasiModalId", varlo}, {"keKategoriAlokasiModalId", op}, {"jumlah", 5000000}});
  for (const auto& [kategori, jumlah, metode] : std::initializer_list<std::tuple<const char*, double, const char*>>{
           {"Gaji", 2500000, "cash"}, {"ATK", 350000, "cash"}, {"Listrik & Air", 1200000, "transfer"}})
    run(expense, {{"tanggal", at},
                  {"kategori", kategori},
                  {"metodeBayar", metode},
                  {"jumlah", jumlah},
                  {"bukti", "/uploads/pengeluaran/bukti-demo.jpg"}});
  g_auto_close = held;
}

}  // namespace standin
