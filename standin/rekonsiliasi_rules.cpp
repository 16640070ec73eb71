/*
 * Links the items of a berita acara (BA) to deliveries and derives the BA's money from the links.
 * A link is kept on both sides, `beritaAcaraId` on the delivery and `reflasId` with `statusMatch`
 * on the item, so code that changes one side must keep the other in step. The automatic and the
 * manual run both load items and deliveries, change them in memory and end in `finish_run`, which
 * prices, commits and then opens wrong-payment cases. Cancelling, deleting and merging likewise
 * gather their writes into one commit and drop the open cases after it.
 */
#include "rekonsiliasi_rules.hpp"

#include "berita_acara_rules.hpp"
#include "body.hpp"
#include "reflas_rules.hpp"
#include "resources.hpp"
#include "salah_bayar_rules.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

constexpr std::string_view kRekonItems = "berita-acara-items";
// The limit is inclusive: 2000 matches are still accepted, 2001 are refused before any item or
// delivery is loaded.
constexpr std::size_t kMaxMatches = 2000;
constexpr std::size_t kMaxMergeSources = 50;

std::vector<json> rekon_items_of(Book& book, const std::string& ba_id) {
  std::vector<json> out;
  for (auto& it : book.all(kRekonItems))
    if (text(it, "beritaAcaraId") == ba_id) out.push_back(std::move(it));
  // Stable, so items with an equal `urutan` keep the order the book gave them. The order matters
  // to `full_run`, where an earlier item gets the first claim on a delivery.
  std::stable_sort(out.begin(), out.end(),
                   [](const json& a, const json& b) { return number(a, "urutan") < number(b, "urutan"); });
  return out;
}

// Cuts a date or a timestamp to its first ten characters, so that a stored time of day does not
// make two equal days differ. The results are compared as text, which gives calendar order only
// for year-month-day values.
std::string rekon_day(const json& r, const char* key) { return text(r, key).substr(0, 10); }

// Rounds half away from zero, so 3120.5 becomes 3121. NaN and infinity give 0, and the clamp to
// ±9e15 keeps the value inside `long long`, where `llround` has a defined result.
long long rekon_whole(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<long long>(std::llround(std::clamp(v, -9e15, 9e15)));
}

// The percent a BA carries, else the fixed rate.
double percent_of(const json& ba, const char* key, double fallback) {
  auto it = ba.find(key);
  return it != ba.end() && it->is_number() ? it->get<double>() : fallback;
}

// DPP, PPN and PPh of the BA at its own rates, each whole rupiah; total = DPP + PPN − PPh.
void retotal(json& ba, long long dpp) {
  const double ppn_pct = percent_of(ba, "ppnPercent", 11), pph_pct = percent_of(ba, "pphPercent", 0.25);
  // PPN and PPh are rounded separately, before the total is formed, so the total is the exact sum
  // of the stored parts. With a DPP of 1,000,000 at 11 and 0.25 percent: PPN 110,000, PPh 2,500,
  // total 1,107,500.
  const long long ppn = rekon_whole(static_cast<double>(dpp) * ppn_pct / 100);
  const long long pph = rekon_whole(static_cast<double>(dpp) * pph_pct / 100);
  // The rates used are written back, so a BA that fell back to the fixed rates carries them as its
  // own from here on.
  ba["ppnPercent"] = ppn_pct;
  ba["pphPercent"] = pph_pct;
  ba["dpp"] = dpp;
  ba["ppn"] = ppn;
  ba["pph"] = pph;
  ba["totalTagihan"] = dpp + ppn - pph;
}

// Clears the delivery's side of a link, in memory only; the caller has to put the record among its
// writes and deal with the item that named it. Number, company, day and netto are left alone, so a
// correction made by a manual run outlives the release.
void release(json& r, const Actor& who, const std::string& now) {
  r["isRekonsiliasi"] = false;
  r["beritaAcaraId"] = nullptr;
  r["tanggalRekonsiliasi"] = nullptr;
  stamp(r, who, now);
}

// Sets the same three fields that `release` clears. It does not look at who holds the delivery, so
// callers must first make sure that no other BA does.
void take(json& r, const std::string& ba_id, const Actor& who, const std::string& now) {
  r["isRekonsiliasi"] = true;
  r["beritaAcaraId"] = ba_id;
  r["tanggalRekonsiliasi"] = now.substr(0, 10);
  stamp(r, who, now);
}

// Per matched item its DPP, round(netto) × round(contract price), and the BA's status and totals.
// `reflas` holds every delivery by id as it now stands.
void settle(json& ba, std::vector<json>& items, const std::map<std::string, json>& reflas) {
  long long dpp = 0;
  std::size_t matched = 0;
  for (auto& item : items) {
    // Only a "matched" item is billed. An item that merely has an offered delivery gets a null
    // `dpp`, which also wipes the amount of an earlier run.
    if (text(item, "statusMatch") != "matched") {
      item["dpp"] = nullptr;
      continue;
    }
    ++matched;
    double harga = number(item, "hargaKontrak");
    // The delivery's contract price wins when it is above zero; otherwise the price already on the
    // item stays. The price used is stored on the item, so it becomes the fallback of the next
    // run.
    if (auto r = reflas.find(text(item, "reflasId")); r != reflas.end() && number(r->second, "hargaKontrakMill") > 0)
      harga = number(r->second, "hargaKontrakMill");
    item["hargaKontrak"] = harga;
    // Both factors are rounded before they are multiplied, so the product is already whole. A
    // netto of 10,250.4 at a price of 3,120.5 is 10,250 × 3,121 = 31,990,250.
    const long long d = rekon_whole(number(item, "netto")) * rekon_whole(harga);
    item["dpp"] = d;
    dpp += d;
  }
  // One item that is not matched is enough for "ada_selisih". A BA without items gets it too,
  // because 0 of 0 would otherwise count as finished.
  ba["statusRekonsiliasi"] = !items.empty() && matched == items.size() ? "selesai" : "ada_selisih";
  retotal(ba, dpp);
}

// The BA's mills: its own and those its items name.
std::set<std::string> mills_of(const json& ba, const std::vector<json>& items) {
  std::set<std::string> out;
  if (!text(ba, "millId").empty()) out.insert(text(ba, "millId"));
  for (const auto& it : items)
    if (!text(it, "millId").empty()) out.insert(text(it, "millId"));
  return out;
}

// `r` may be null, and the system figures and the nested delivery are then null. It is also given
// for an item whose delivery is only offered, so the reader can compare both nettos. The values
// are read at the time of the call, hence after any correction.
json progress_item(const json& item, const std::string& status, const json* r) {
  json reflas = nullptr;
  if (r)
    reflas = {{"supplierNama", r->value("supplierNama", json())},
              {"tanggalReflas", r->value("tanggalReflas", json())},
              {"noReflas", r->value("noReflas", json())}};
  return {{"baItemId", text(item, "id")},
          {"noReflas", item.value("noReflas", json())},
          {"status", status},
          {"nettoBA", item.value("netto", json())},
          {"nettoSistem", r ? r->value("netto", json()) : json()},
          {"reflasId", r ? json(text(*r, "id")) : json()},
          {"reflas", std::move(reflas)}};
}

struct Counted {
  std::size_t matched = 0, total = 0;
};
Counted count_matched(const std::vector<json>& items) {
  Counted c{0, items.size()};
  for (const auto& it : items)
    if (text(it, "statusMatch") == "matched") ++c.matched;
  return c;
}

// Every write of a run in one transaction, then the BA's possible wrong payments.
Answer finish_run(Book& book, json& ba, std::vector<json>& items, std::map<std::string, json>& reflas,
                  const std::set<std::string>& changed, json results, const Actor& who, const std::string& now) {
  // Has to run before the items and the BA are copied into `writes`, since it fills in their
  // prices, amounts and status.
  settle(ba, items, reflas);
  stamp(ba, who, now);
  std::vector<std::pair<std::string, json>> writes;
  for (auto& item : items) {
    stamp(item, who, now);
    writes.emplace_back(std::string(kRekonItems), item);
  }
  // Only deliveries the run touched are written. Each id in `changed` must be a key of `reflas`,
  // because `operator[]` would otherwise create an empty record and write it.
  for (const auto& id : changed) writes.emplace_back("reflas", reflas[id]);
  writes.emplace_back("berita-acaras", ba);
  book.commit(writes);

  // The mills' deliveries of the period that no item names and no other BA holds.
  const std::string ba_id = text(ba, "id"), awal = rekon_day(ba, "periodeAwal"), akhir = rekon_day(ba, "periodeAkhir");
  const auto mills = mills_of(ba, items);
  std::set<std::string> named;
  // Offered deliveries count as named as well, so a "similar" or "wrong_date" candidate is not
  // reported as left out.
  for (const auto& it : items)
    if (!text(it, "reflasId").empty()) named.insert(text(it, "reflasId"));
  std::vector<json> left_out;
  for (const auto& [id, r] : reflas) {
    const std::string day = rekon_day(r, "tanggalReflas");
    // Both ends of the period are included, compared as text. With an empty `periodeAkhir` every
    // dated delivery lies past the end, and none of them is reported.
    if (!mills.count(text(r, "millId")) || named.count(id) || day < awal || day > akhir) continue;
    if (!text(r, "beritaAcaraId").empty()) continue;
    left_out.push_back(r);
  }
  // Runs after the commit and sees the deliveries as the run left them: one that this run released
  // and did not match again can be among them.
  open_missing_cases(book, ba, left_out, who, now);

  const Counted c = count_matched(items);
  return {200, ok_envelope({{"beritaAcaraId", ba_id},
                            {"statusRekonsiliasi", ba["statusRekonsiliasi"]},
                            {"totalItems", c.total},
                            {"matchedCount", c.matched},
                            {"unmatchedCount", c.total - c.matched},
                            {"millId", ba.value("millId", json())},
                            {"results", std::move(results)}})};
}

// The map is ordered by id, which makes the runs repeatable: whenever several deliveries fit, they
// are tried in id order.
std::map<std::string, json> reflas_by_id(Book& book) {
  std::map<std::string, json> out;
  for (auto& r : book.all("reflas")) out.emplace(text(r, "id"), std::move(r));
  return out;
}

// Decides every item anew in three passes, from the surest evidence to the weakest: the same
// number, then day and netto for items without a number, then a similar number. `status[i]` stays
// empty until a pass has settled item i, and `taken` keeps a delivery from going to two items.
// Links made by hand are decided anew too.
Answer full_run(Book& book, json ba, const Actor& who, const std::string& now) {
  const std::string ba_id = text(ba, "id"), pt = text(ba, "ptId");
  auto items = rekon_items_of(book, ba_id);
  auto reflas = reflas_by_id(book);
  std::set<std::string> changed;
  // A run starts over: what this BA held is free again.
  for (auto& [id, r] : reflas)
    if (text(r, "beritaAcaraId") == ba_id) {
      // Must come before the indexes are built: they skip deliveries with a `beritaAcaraId`, so
      // the BA's own earlier matches could not be found again.
      release(r, who, now);
      changed.insert(id);
    }
  const auto mills = mills_of(ba, items);
  std::map<std::string, std::vector<std::string>> by_number, by_prefix;
  for (const auto& [id, r] : reflas) {
    if (!mills.count(text(r, "millId")) || !text(r, "beritaAcaraId").empty()) continue;
    const std::string key = number_key(text(r, "noReflas"));
    if (key.empty()) continue;
    by_number[key].push_back(id);
    // Keys under ten characters get no prefix entry, since a short prefix would make unrelated
    // numbers look alike. "AB12345678-1" and "AB12345678-7" share the prefix "AB12345678" and so
    // count as near.
    if (key.size() >= 10) by_prefix[key.substr(0, 10)].push_back(id);
  }
  std::set<std::string> taken;
  std::vector<std::string> status(items.size()), candidate(items.size());
  auto first_free = [&](const std::vector<std::string>& ids) -> std::string {
    for (const auto& id : ids)
      if (!taken.count(id)) return id;
    return {};
  };
  // Numbers first, so that a typo cannot claim a delivery another item names exactly.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string key = number_key(text(items[i], "noReflas"));
    if (key.empty()) continue;
    auto hit = by_number.find(key);
    if (hit == by_number.end()) continue;
    const std::string id = first_free(hit->second);
    // Every delivery with this number is already claimed, for instance when two items carry the
    // same number and only one delivery does. The status stays empty, and the third pass looks for
    // a near number.
    if (id.empty()) continue;
    const json& r = reflas[id];
    const std::string weighed = rekon_day(items[i], "tanggalTimbang");
    // A BA without a company, or an item without a weighing day, cannot contradict the delivery,
    // so the missing value counts as agreeing.
    const bool same_pt = pt.empty() || text(r, "ptId") == pt;
    const bool same_day = weighed.empty() || rekon_day(r, "tanggalReflas") == weighed;
    // Company and day both agree: "matched"; only the day: "not_right"; only the company:
    // "wrong_date"; neither: "not_match". A delivery of the right company dated the 3rd against a
    // weighing on the 4th is thus "wrong_date".
    status[i] = same_pt && same_day ? "matched" : same_day ? "not_right" : same_pt ? "wrong_date" : "not_match";
    candidate[i] = id;
    // Claimed even when company or day differ, so that a later item is not given a delivery this
    // item names by its number.
    taken.insert(id);
  }
  // Then the certain matches of items without a number, and only then the near numbers: an
  // offered delivery is held for its item, so no two items are offered one delivery and no
  // offer takes a delivery another item matches.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!status[i].empty() || !number_key(text(items[i], "noReflas")).empty()) continue;
    // No number: the mill's deliveries of that day with the same netto.
    const std::string mill = text(items[i], "millId").empty() ? text(ba, "millId") : text(items[i], "millId");
    const std::string day = rekon_day(items[i], "tanggalTimbang");
    const long long netto = rekon_whole(number(items[i], "netto"));
    std::vector<std::string> same;
    for (const auto& [id, r] : reflas)
      if (!taken.count(id) && text(r, "beritaAcaraId").empty() && text(r, "millId") == mill &&
          rekon_day(r, "tanggalReflas") == day && rekon_whole(number(r, "netto")) == netto)
        same.push_back(id);
    // Only a single candidate is certain enough to link. If two deliveries have the same day and
    // netto, the item becomes "similar" without a candidate and neither delivery is claimed, so
    // the choice is left to a manual run.
    if (same.size() == 1) {
      status[i] = "matched";
      candidate[i] = same.front();
      taken.insert(same.front());
    } else {
      status[i] = same.empty() ? "not_found" : "similar";
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    // What is left here are items with a number that the first pass could not settle; the second
    // pass gave each item without a number a status.
    if (!status[i].empty()) continue;
    const std::string key = number_key(text(items[i], "noReflas"));
    auto near = key.size() >= 10 ? by_prefix.find(key.substr(0, 10)) : by_prefix.end();
    const std::string id = near == by_prefix.end() ? std::string() : first_free(near->second);
    status[i] = id.empty() ? "not_found" : "similar";
    candidate[i] = id;
    if (!id.empty()) taken.insert(id);
  }
  json results = json::array();
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto& item = items[i];
    item["statusMatch"] = status[i];
    item["reflasId"] = candidate[i].empty() ? json() : json(candidate[i]);
    // A pointer into the map stays valid here because the map's nodes do not move; the id came
    // from the map, so the lookup adds nothing.
    json* r = candidate[i].empty() ? nullptr : &reflas[candidate[i]];
    // Only a match writes the link on the delivery. Any other candidate is stored on the item as
    // `reflasId` while the delivery itself stays free for other BAs.
    if (r && status[i] == "matched") {
      take(*r, ba_id, who, now);
      changed.insert(candidate[i]);
    }
    results.push_back(progress_item(item, status[i], r));
  }
  return finish_run(book, ba, items, reflas, changed, std::move(results), who, now);
}

// Applies the matches one after another to the in-memory items and deliveries, so each is checked
// against the result of those before it. Any refusal returns before `finish_run`, and with it all
// earlier matches of the request are dropped unwritten. Items the request does not name keep their
// status and still count in the totals.
Answer manual_run(Book& book, json ba, const json& matches, const Actor& who, const std::string& now) {
  const std::string ba_id = text(ba, "id");
  if (matches.size() > kMaxMatches) return bad("Terlalu banyak match");
  auto items = rekon_items_of(book, ba_id);
  auto reflas = reflas_by_id(book);
  std::set<std::string> changed;
  auto pt = book.load("perusahaan", text(ba, "ptId"));
  json results = json::array();
  for (const auto& m : matches) {
    if (!m.is_object() || text(m, "itemId").empty() || text(m, "reflasId").empty())
      return bad("Setiap match harus punya itemId dan reflasId");
    if (m.contains("statusMatch") && text(m, "statusMatch") != "matched") return bad("statusMatch harus \"matched\"");
    auto item =
        std::find_if(items.begin(), items.end(), [&](const json& it) { return text(it, "id") == text(m, "itemId"); });
    if (item == items.end()) return missing("Item BA tidak ditemukan");
    const std::string rid = text(m, "reflasId");
    auto r = reflas.find(rid);
    if (r == reflas.end()) return missing("Reflas tidak ditemukan");
    const std::string held_by = text(r->second, "beritaAcaraId");
    if (!held_by.empty() && held_by != ba_id) return conflict("Reflas sudah direkonsiliasi di BA lain");
    // The order within a request matters. To move delivery X from item A to item B, the match
    // giving A another delivery must come first; with B's match first, A still holds X and the
    // request is refused.
    for (const auto& other : items)
      if (&other != &*item && text(other, "reflasId") == rid && text(other, "statusMatch") == "matched")
        return conflict("Reflas sudah dipakai item lain di BA ini");
    // The delivery the item held before is free again.
    const std::string before = text(*item, "reflasId");
    // Only a "matched" item really held its delivery. An offered one was never marked on the
    // delivery, so releasing it could break a link it has elsewhere.
    if (!before.empty() && before != rid && text(*item, "statusMatch") == "matched")
      if (auto old = reflas.find(before); old != reflas.end()) {
        release(old->second, who, now);
        changed.insert(before);
      }
    json& d = r->second;
    if (m.contains("updateNoReflasToBA") && m["updateNoReflasToBA"] == true) {
      if (text(*item, "noReflas").empty()) return bad("Item BA tanpa no reflas tidak bisa dipakai untuk koreksi");
      // The old values must be saved before the lines below overwrite them;
      // `undo_number_correction` needs them to restore the delivery. A field the delivery lacks is
      // kept as null.
      d["noReflasPrevious"] = d.value("noReflas", json());
      for (const char* key : {"ptId", "ptNama", "tanggalReflas", "netto"})
        d[std::string(key) + "Previous"] = d.value(key, json());
      d["noReflas"] = text(*item, "noReflas");
      // Company, day and netto are each replaced only where the BA or its item has a value, so a
      // gap there does not erase what the delivery knows.
      if (!text(ba, "ptId").empty()) {
        d["ptId"] = text(ba, "ptId");
        d["ptNama"] = pt ? pt->value("nama", json()) : json();
      }
      if (!rekon_day(*item, "tanggalTimbang").empty()) d["tanggalReflas"] = rekon_day(*item, "tanggalTimbang");
      if (item->contains("netto") && (*item)["netto"].is_number()) d["netto"] = (*item)["netto"];
    }
    take(d, ba_id, who, now);
    changed.insert(rid);
    (*item)["statusMatch"] = "matched";
    (*item)["reflasId"] = rid;
    // Comes after the correction, so `nettoSistem` shows the netto the delivery now has.
    results.push_back(progress_item(*item, "matched", &d));
  }
  return finish_run(book, ba, items, reflas, changed, std::move(results), who, now);
}

// The other live BAs with their items' numbers and link counts.
struct BaFacts {
  json ba;
  std::vector<std::string> numbers;  // as written, first spelling of each key
  std::set<std::string> keys;
  std::size_t total = 0, matched = 0;
};

// Covers all BAs in two scans of the book, BAs first and items second, instead of a query per BA.
// The BA being examined is in the result as well, and `twins_of` skips it.
std::map<std::string, BaFacts> facts_of_all(Book& book) {
  std::map<std::string, BaFacts> out;
  for (auto& ba : book.all("berita-acaras")) {
    const std::string id = text(ba, "id");
    out[id].ba = std::move(ba);
  }
  for (const auto& it : book.all(kRekonItems)) {
    auto f = out.find(text(it, "beritaAcaraId"));
    // An item whose BA is not in the list counts for none; looking it up with `operator[]` would
    // invent a BA.
    if (f == out.end()) continue;
    ++f->second.total;
    if (text(it, "statusMatch") == "matched") ++f->second.matched;
    const std::string key = number_key(text(it, "noReflas"));
    // `insert` reports whether the key is new, so a number spelled " ab1" and "AB1" enters
    // `numbers` once, and shared numbers are counted once per key.
    if (!key.empty() && f->second.keys.insert(key).second) f->second.numbers.push_back(text(it, "noReflas"));
  }
  return out;
}

// Asks the deliveries rather than the items, so it finds a link even when no item of the BA is
// marked as matched.
bool holds_reflas(Book& book, const std::string& ba_id) {
  for (const auto& r : book.all("reflas"))
    if (text(r, "beritaAcaraId") == ba_id) return true;
  return false;
}

// `duplicates` and `overlaps` are made for the answer, while `twin_ids` and `can_delete` are what
// deleting and merging rely on.
struct Twins {
  json current, duplicates = json::array(), overlaps = json::array();
  std::set<std::string> twin_ids;
  bool can_delete = false;
};

Twins twins_of(Book& book, const json& ba) {
  const std::string id = text(ba, "id");
  auto all = facts_of_all(book);
  BaFacts mine = all.count(id) ? all[id] : BaFacts{ba, {}, {}, 0, 0};
  Twins t;
  const bool invoiced = !text(ba, "invoiceId").empty();
  // All three conditions are needed: no matched item, no invoice, and no delivery that still
  // points at this BA, because the deletion would leave such a delivery tied to a deleted BA.
  t.can_delete = mine.matched == 0 && !invoiced && !holds_reflas(book, id);
  t.current = {{"id", id},
               {"statusRekonsiliasi", ba.value("statusRekonsiliasi", json())},
               {"totalItems", mine.total},
               {"matchedItems", mine.matched},
               {"hasInvoice", invoiced},
               {"canDelete", t.can_delete}};
  for (const auto& [other_id, f] : all) {
    if (other_id == id) continue;
    const json& o = f.ba;
    const bool periode_sama = text(o, "ptId") == text(ba, "ptId") && text(o, "millId") == text(ba, "millId") &&
                              rekon_day(o, "periodeAwal") == rekon_day(ba, "periodeAwal") &&
                              rekon_day(o, "periodeAkhir") == rekon_day(ba, "periodeAkhir");
    json shared = json::array();
    for (const auto& no : mine.numbers)
      if (f.keys.count(number_key(no))) shared.push_back(no);
    const std::size_t smaller = std::min(mine.keys.size(), f.keys.size());
    // Strictly more than half of the smaller set. With 10 and 6 numbers, 4 shared make twins (8 >
    // 6), while 3 shared are only an overlap (6 is not above 6). A BA without numbers can be a
    // twin by its period alone.
    const bool mostly_same = smaller > 0 && shared.size() * 2 > smaller;
    if (periode_sama || mostly_same) {
      t.twin_ids.insert(other_id);
      t.duplicates.push_back({{"id", other_id},
                              {"statusRekonsiliasi", o.value("statusRekonsiliasi", json())},
                              {"totalItems", f.total},
                              {"matchedItems", f.matched},
                              {"hasInvoice", !text(o, "invoiceId").empty()},
                              {"createdByNama", o.value("createdByNama", json())},
                              {"createdAt", o.value("createdAt", json())},
                              {"periodeSama", periode_sama},
                              {"sharedNoReflas", shared}});
    } else if (!shared.empty()) {
      t.overlaps.push_back({{"id", other_id},
                            {"sharedNoReflas", shared},
                            {"periodeAwal", o.value("periodeAwal", json())},
                            {"periodeAkhir", o.value("periodeAkhir", json())},
                            {"createdByNama", o.value("createdByNama", json())},
                            {"statusRekonsiliasi", o.value("statusRekonsiliasi", json())}});
    }
  }
  return t;
}

// A BA and its items soft-deleted, its open wrong-payment cases dropped.
void remove_ba(Book& book, json ba, const Actor& who, const std::string& now) {
  std::vector<std::pair<std::string, json>> writes;
  // Releases no delivery; the callers' checks on status or links come before this call.
  for (auto& it : rekon_items_of(book, text(ba, "id"))) {
    it["deletedAt"] = now;
    stamp(it, who, now);
    writes.emplace_back(std::string(kRekonItems), std::move(it));
  }
  ba["deletedAt"] = now;
  stamp(ba, who, now);
  writes.emplace_back("berita-acaras", ba);
  book.commit(writes);
  drop_open_missing_cases(book, text(ba, "id"), who, now);
}

}  // namespace

Answer reconcile_berita_acara(Book& book, json ba, const std::string& body_text, const Actor& who,
                              const std::string& now) {
  auto body = object_body(body_text);
  if (!body) return bad("Data harus berupa objek");
  auto matches = body->find("matches");
  if (matches != body->end() && !matches->is_null() && !matches->is_array()) return bad("matches harus berupa daftar");
  if (!text(ba, "invoiceId").empty()) return conflict("Berita acara sudah memiliki invoice");
  // A missing, null or empty `matches` leads to the full run, so an empty list does not mean
  // "change nothing": it decides all items again.
  if (matches != body->end() && matches->is_array() && !matches->empty())
    return manual_run(book, std::move(ba), *matches, who, now);
  return full_run(book, std::move(ba), who, now);
}

Answer cancel_reconciliation(Book& book, json ba, const Actor& who, const std::string& now) {
  // All refusals come before the first change, because invoice, tax invoice and payment rest on
  // the totals that are cleared below.
  if (!text(ba, "invoiceId").empty() || !text(ba, "statusFakturPajak").empty())
    return conflict("Rekonsiliasi tidak bisa dibatalkan: BA sudah punya invoice / e-Faktur");
  if (number(ba, "pembayaranDiterima") > 0 || text(ba, "statusPembayaran") == "lunas")
    return conflict("Rekonsiliasi tidak bisa dibatalkan: BA sudah punya alokasi pembayaran");
  const std::string ba_id = text(ba, "id");
  std::vector<std::pair<std::string, json>> writes;
  std::size_t released = 0, reset = 0;
  for (auto& r : book.all("reflas"))
    if (text(r, "beritaAcaraId") == ba_id) {
      release(r, who, now);
      writes.emplace_back("reflas", std::move(r));
      ++released;
    }
  for (auto& it : rekon_items_of(book, ba_id)) {
    // Counts only items that had something to reset, although all of them are rewritten. It has to
    // read the old status before the next lines replace it.
    if (text(it, "statusMatch") != "pending" || !text(it, "reflasId").empty()) ++reset;
    it["statusMatch"] = "pending";
    it["reflasId"] = nullptr;
    it["dpp"] = nullptr;
    stamp(it, who, now);
    writes.emplace_back(std::string(kRekonItems), std::move(it));
  }
  ba["statusRekonsiliasi"] = "belum";
  // The amounts become null, as before a reconciliation, not zero. The two rates stay, so a later
  // run uses them again.
  for (const char* key : {"dpp", "ppn", "pph", "totalTagihan"}) ba[key] = nullptr;
  stamp(ba, who, now);
  writes.emplace_back("berita-acaras", ba);
  book.commit(writes);
  drop_open_missing_cases(book, ba_id, who, now);
  return {200, ok_envelope({{"beritaAcaraId", ba_id}, {"reflasDilepas", released}, {"itemDireset", reset}})};
}

Answer delete_ba(Book& book, json ba, const Actor& who, const std::string& now) {
  if (text(ba, "statusRekonsiliasi") != "belum" || !text(ba, "invoiceId").empty())
    return conflict("Hanya BA berstatus belum rekonsiliasi tanpa invoice yang bisa dihapus");
  const std::string id = text(ba, "id");
  remove_ba(book, std::move(ba), who, now);
  return {200, ok_envelope({{"id", id}, {"deleted", true}})};
}

Answer set_ppn_pph(Book& book, json ba, const std::string& body_text, const Actor& who, const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  for (const char* key : {"ppnPercent", "pphPercent"}) {
    auto it = body->find(key);
    // Both rates are required and checked before either is stored. The range test is written as a
    // negation so that a NaN, which fails every comparison, is refused too.
    if (it == body->end() || !it->is_number() || !(it->get<double>() >= 0 && it->get<double>() <= 100))
      return bad(std::string(key) + " harus angka 0 sampai 100");
  }
  if (!text(ba, "invoiceId").empty()) return conflict("Berita acara sudah memiliki invoice");
  ba["ppnPercent"] = (*body)["ppnPercent"].get<double>();
  ba["pphPercent"] = (*body)["pphPercent"].get<double>();
  // Starts from the stored DPP; the items are neither read nor priced again.
  retotal(ba, rekon_whole(number(ba, "dpp")));
  stamp(ba, who, now);
  book.save("berita-acaras", ba);
  return {200, ok_envelope(std::move(ba))};
}

Answer check_ba_twins(Book& book, const json& ba) {
  Twins t = twins_of(book, ba);
  return {200, ok_envelope({{"current", std::move(t.current)},
                            {"duplicates", std::move(t.duplicates)},
                            {"itemOverlaps", std::move(t.overlaps)}})};
}

Answer delete_duplicate_ba(Book& book, json ba, const Actor& who, const std::string& now) {
  // The twins are worked out afresh at the time of the request, so an earlier answer of
  // `check_ba_twins` is not relied on.
  const Twins t = twins_of(book, ba);
  if (t.twin_ids.empty()) return conflict("BA ini tidak punya BA kembar");
  if (!t.can_delete) return conflict("BA ini memegang reflas yang sudah ter-link; tidak bisa dihapus sebagai duplikat");
  const std::string id = text(ba, "id");
  remove_ba(book, std::move(ba), who, now);
  return {200, ok_envelope({{"id", id}, {"deleted", true}})};
}

Answer merge_duplicate_bas(Book& book, json target, const std::string& body_text, const Actor& who,
                           const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  auto src = body->find("sourceBaIds");
  if (src == body->end() || !src->is_array() || src->empty() || src->size() > kMaxMergeSources ||
      !std::all_of(src->begin(), src->end(), [](const json& v) { return v.is_string(); }))
    return bad("sourceBaIds harus berupa daftar id BA");
  const std::string target_id = text(target, "id");
  if (!text(target, "invoiceId").empty()) return conflict("BA tujuan sudah punya invoice");
  // Twins are judged against the target as it stands before the merge. A BA that is a twin of
  // another source but not of the target is refused.
  const Twins t = twins_of(book, target);
  std::vector<json> sources;
  std::set<std::string> seen;
  // Every source is checked before any item moves, so one bad id refuses the whole merge.
  for (const auto& v : *src) {
    const std::string id = v.get<std::string>();
    if (id == target_id || !seen.insert(id).second)
      return bad("sourceBaIds tidak boleh memuat BA tujuan atau berulang");
    auto ba = book.load("berita-acaras", id);
    if (!ba) return missing("BA sumber tidak ditemukan");
    if (!text(*ba, "invoiceId").empty()) return conflict("BA sumber sudah punya invoice — tidak bisa digabung");
    if (!t.twin_ids.count(id)) return conflict("BA sumber bukan BA kembar dari BA tujuan");
    sources.push_back(std::move(*ba));
  }
  auto items = rekon_items_of(book, target_id);
  std::set<std::string> keys;
  int urutan = 0;
  for (const auto& it : items) {
    keys.insert(number_key(text(it, "noReflas")));
    urutan = std::max(urutan, static_cast<int>(number(it, "urutan")));
  }
  // Items without a number all have the empty key. Removing it keeps them from being taken for
  // duplicates of each other, so they always move.
  keys.erase("");
  auto reflas = reflas_by_id(book);
  std::vector<std::pair<std::string, json>> writes;
  std::size_t moved = 0, deduped = 0;
  json deleted = json::array();
  for (auto& ba : sources) {
    const std::string sid = text(ba, "id");
    for (auto& it : rekon_items_of(book, sid)) {
      const std::string key = number_key(text(it, "noReflas"));
      const std::string rid = text(it, "reflasId");
      auto r = rid.empty() ? reflas.end() : reflas.find(rid);
      // True only if the delivery points back at this source. One that is merely offered to the
      // item is not touched, as it may belong to another BA.
      const bool held = r != reflas.end() && text(r->second, "beritaAcaraId") == sid;
      // `keys` grows with each moved item, so a number found in two sources moves only once. If
      // the target has A and B, the first source B and C, and the second C and D, then C and D
      // move and B and one C are dropped: 2 moved, 2 deduped.
      if (!key.empty() && keys.count(key)) {
        // The target bills this number already: the twin item goes, its delivery is free again.
        ++deduped;
        it["deletedAt"] = now;
        if (held) {
          release(r->second, who, now);
          writes.emplace_back("reflas", r->second);
        }
      } else {
        ++moved;
        if (!key.empty()) keys.insert(key);
        it["beritaAcaraId"] = target_id;
        // Continues after the target's highest `urutan`: if that is 5, the first moved item gets
        // 6. Moved items therefore follow the target's own and keep their order within the source.
        it["urutan"] = ++urutan;
        if (held) {
          r->second["beritaAcaraId"] = target_id;
          stamp(r->second, who, now);
          writes.emplace_back("reflas", r->second);
        }
        items.push_back(it);
      }
      stamp(it, who, now);
      writes.emplace_back(std::string(kRekonItems), std::move(it));
    }
    ba["deletedAt"] = now;
    stamp(ba, who, now);
    writes.emplace_back("berita-acaras", ba);
    deleted.push_back(sid);
  }
  double netto = 0;
  for (const auto& it : items) netto += number(it, "netto");
  target["totalReflas"] = items.size();
  // Rounded to two decimals, which removes the tail that adding doubles can leave.
  target["totalNetto"] = std::round(netto * 100) / 100;
  // A target still at "belum" keeps that status and gets no amounts, since `settle` would mark it
  // as reconciled.
  if (text(target, "statusRekonsiliasi") != "belum" && moved > 0) settle(target, items, reflas);
  stamp(target, who, now);
  writes.emplace_back("berita-acaras", target);
  book.commit(writes);
  // Only the sources' open cases are dropped, and only once the merge is stored; those of the
  // target stay.
  for (const auto& id : deleted) drop_open_missing_cases(book, id.get<std::string>(), who, now);
  return {200, ok_envelope({{"movedItems", moved}, {"dedupedItems", deduped}, {"deletedSources", std::move(deleted)}})};
}

}  // namespace standin
