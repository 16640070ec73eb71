/*
 * Finds gaps in the stored mills, deliveries and berita acara, and fills those that can be worked
 * out from other records. Reports and fixes that need several resources load them together into a
 * HealthState and decide on that copy, so a record written during a run does not change the
 * choices still to come. The tests for a blank field, a usable price, a suggested mill and a twin
 * group are shared by the lists, the summary and the fixes, so a count and its list agree on what
 * is wrong. Changed records go back one by one through health_keep. A mill needs its company
 * before fix_reflas can pass that company on to deliveries.
 */
#include "data_health_rules.hpp"

#include "body.hpp"
#include "pull_routes.hpp"
#include "sqlite.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace standin {

using nlohmann::json;
using sql::Stmt;

namespace {

// One kind of price master: the delivery kind it prices and the resource that holds it.
struct HealthMaster {
  const char* type;      // the `type` a client asks with
  const char* resource;  // "harga-tbs"
  const char* label;     // what a delivery of this kind needs
};

// The order is relied on: health_master_of picks rows 0 to 2 by index and fix_reflas loads those
// same three as price masters. The tax rate row stands last because it prices no delivery; it is
// reached through its `type` in health_mills_missing_master.
constexpr HealthMaster kHealthMasters[] = {
    {"harga_tbs", "harga-tbs", "Harga TBS"},
    {"harga_brondolan", "harga-brondolan", "Harga Brondolan"},
    {"harga_berat_mentah", "harga-berat-mentah", "Harga Berat Mentah"},
    {"mill_pajak_rate", "mill-pajak-rates", "tarif PPN/PPH"},
};

bool health_blank(const json& rec, const char* key) { return text(rec, key).empty(); }

// A price that is absent, null, stored as a string, zero or negative counts as no price, so the
// reports list such a delivery and fix_reflas may fill it.
bool health_has_price(const json& delivery) {
  auto it = delivery.find("hargaKontrakMill");
  return it != delivery.end() && it->is_number() && it->get<double>() > 0;
}

// The price master a delivery's kind needs (TBS unless it says otherwise).
const HealthMaster& health_master_of(const json& delivery) {
  // The case is dropped and three spellings of "berat mentah" are accepted. An empty or unknown
  // kind falls through to TBS, so a new kind needs its own row and test here or it is priced as
  // TBS.
  const std::string jenis = lower_ascii(text(delivery, "jenis"));
  if (jenis == "brondolan") return kHealthMasters[1];
  if (jenis == "berat mentah" || jenis == "berat_mentah" || jenis == "beratmentah") return kHealthMasters[2];
  return kHealthMasters[0];
}

// The map holds copies, so it does not depend on `rows` staying alive. emplace keeps the first
// record when an id occurs twice.
std::map<std::string, json> health_by_id(const std::vector<json>& rows) {
  std::map<std::string, json> out;
  for (const auto& r : rows) out.emplace(text(r, "id"), r);
  return out;
}

// Turns an empty text into JSON null, so a client can tell a missing value from a real one.
json health_or_null(const std::string& v) { return v.empty() ? json() : json(v); }

// The mill most of a BA's deliveries have (the smaller code on a tie), or none.
std::optional<std::string> health_suggested_mill(const std::string& ba_id, const std::vector<json>& reflas,
                                                 const std::vector<json>& items,
                                                 const std::map<std::string, json>& mills) {
  // A delivery can belong to the BA in two ways: through its own `beritaAcaraId`, or through an
  // item whose `reflasId` names it. Ids from the items go into a set first, so a delivery linked
  // both ways, or by two items, is still counted once below.
  std::set<std::string> delivery_ids;
  for (const auto& i : items)
    if (text(i, "beritaAcaraId") == ba_id && !health_blank(i, "reflasId")) delivery_ids.insert(text(i, "reflasId"));
  std::map<std::string, int> count;
  for (const auto& r : reflas)
    if ((text(r, "beritaAcaraId") == ba_id || delivery_ids.contains(text(r, "id"))) && !health_blank(r, "millId"))
      ++count[text(r, "millId")];
  std::optional<std::string> best;
  int most = 0;
  for (const auto& [mill, n] : count) {
    // A mill that is no longer live has no code to look up, so its id stands in for the code when
    // a tie is settled.
    auto kode = [&](const std::string& id) {
      auto it = mills.find(id);
      return it == mills.end() ? id : text(it->second, "kode");
    };
    // Counts start at 1 and `most` at 0, so the first mill is taken by the first test and `best`
    // is set before a tie can arise. With two deliveries each for PKS-SMS and PKS-KDS the result
    // is PKS-KDS; with three against two the larger count wins whatever the codes.
    if (n > most || (n == most && best && kode(mill) < kode(*best))) {
      best = mill;
      most = n;
    }
  }
  // Stays empty when no linked delivery names a mill; the report then shows null and fix_ba_mill
  // counts the BA as skipped.
  return best;
}

// The live records one report or fix works on. health_twins hands out pointers into `bas`, so the
// state must outlive the groups made from it and `bas` must not change meanwhile.
struct HealthState {
  std::vector<json> mills, reflas, bas, items, companies;
  std::map<std::string, json> mill_by_id, company_by_id;
};

HealthState health_state(Records& records) {
  // These values fill the fields by position. The five lists have the same type, so swapping two
  // fields in the struct without swapping them here would compile and mix up the resources.
  HealthState s{stored_live(records, "mills"),
                stored_live(records, "reflas"),
                stored_live(records, "berita-acaras"),
                stored_live(records, "berita-acara-items"),
                stored_live(records, "perusahaan"),
                {},
                {}};
  s.mill_by_id = health_by_id(s.mills);
  s.company_by_id = health_by_id(s.companies);
  return s;
}

// Gives an empty string for a mill that is blank or not live, which callers turn into null. This
// differs from the tie-break in health_suggested_mill, which falls back to the id.
std::string health_mill_kode(const HealthState& s, const std::string& id) {
  auto it = s.mill_by_id.find(id);
  return it == s.mill_by_id.end() ? std::string() : text(it->second, "kode");
}

std::string health_company_name(const HealthState& s, const std::string& id) {
  auto it = s.company_by_id.find(id);
  return it == s.company_by_id.end() ? std::string() : text(it->second, "nama");
}

// Groups of BA with the same company, mill and period.
std::vector<std::vector<const json*>> health_twins(const HealthState& s) {
  std::map<std::tuple<std::string, std::string, std::string, std::string>, std::vector<const json*>> groups;
  // The map sorts its keys, so this list remembers the order in which the groups were first met
  // and the result follows the stored order of the BA.
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> order;
  for (const auto& ba : s.bas) {
    // A BA without a mill is reported by health_ba_tanpa_mill; grouping it here could pair BA that
    // belong to different mills.
    if (health_blank(ba, "millId")) continue;
    // Periods are cut to the day, so "2025-01-01" and "2025-01-01T00:00:00.000Z" fall into one
    // group. A blank company is part of the key like any other value.
    auto key = std::make_tuple(text(ba, "ptId"), text(ba, "millId"), text(ba, "periodeAwal").substr(0, 10),
                               text(ba, "periodeAkhir").substr(0, 10));
    auto& g = groups[key];
    if (g.empty()) order.push_back(key);
    g.push_back(&ba);
  }
  std::vector<std::vector<const json*>> out;
  for (const auto& key : order)
    if (groups[key].size() > 1) out.push_back(groups[key]);
  return out;
}

// Takes its own copy, because the records in a HealthState are const, and stamps the time of the
// change. The fields that say who updated the record are left as they were.
void health_keep(Records& records, const std::string& resource, json rec) {
  rec["updatedAt"] = now_stamp();
  keep_record(records, resource, rec);
}

}  // namespace

std::vector<json> stored_live(Records& records, std::string_view resource) {
  std::vector<json> out;
  records.with_db([&](sqlite3* db) {
    // rowid settles the order of records with the same creation time, so results that depend on
    // the first match are repeatable.
    Stmt s(db, "SELECT body FROM records WHERE resource = ? AND deleted_at IS NULL ORDER BY created_at, rowid");
    s.bind(1, resource);
    while (s.step()) {
      // With exceptions switched off, a body that does not parse comes back as a discarded value.
      // That is not an object, so the row is passed over instead of stopping the whole report.
      json rec = json::parse(s.text(0), nullptr, false);
      if (rec.is_object()) out.push_back(std::move(rec));
    }
  });
  return out;
}

json health_mills_tanpa_pt(Records& records) {
  json out = json::array();
  for (const auto& m : stored_live(records, "mills"))
    if (health_blank(m, "ptId"))
      out.push_back({{"id", text(m, "id")}, {"kode", text(m, "kode")}, {"nama", text(m, "nama")}});
  return out;
}

json health_reflas_bermasalah(Records& records) {
  const HealthState s = health_state(records);
  json out = json::array();
  for (const auto& r : s.reflas) {
    const bool tanpa_pt = health_blank(r, "ptId");
    // Both faults are tested before the row is built, so a delivery with neither a company nor a
    // price appears once with both flags set.
    const bool tanpa_harga = !health_has_price(r);
    if (!tanpa_pt && !tanpa_harga) continue;
    const std::string kode = health_mill_kode(s, text(r, "millId"));
    out.push_back({{"id", text(r, "id")},
                   {"noReflas", text(r, "noReflas")},
                   {"millId", health_or_null(text(r, "millId"))},
                   {"millKode", health_or_null(kode)},
                   {"tanggalReflas", health_or_null(text(r, "tanggalReflas"))},
                   {"tanpaPt", tanpa_pt},
                   {"tanpaHarga", tanpa_harga},
                   {"butuhMaster", health_master_of(r).label}});
  }
  return out;
}

json health_ba_tanpa_mill(Records& records) {
  const HealthState s = health_state(records);
  json out = json::array();
  for (const auto& ba : s.bas) {
    if (!health_blank(ba, "millId")) continue;
    const std::string id = text(ba, "id");
    // This is the choice fix_ba_mill would make on the same data, so the list previews the repair;
    // null means the fix would skip this BA.
    auto mill = health_suggested_mill(id, s.reflas, s.items, s.mill_by_id);
    out.push_back({{"id", id},
                   {"ptId", health_or_null(text(ba, "ptId"))},
                   {"ptNama", health_or_null(health_company_name(s, text(ba, "ptId")))},
                   {"periodeAwal", text(ba, "periodeAwal")},
                   {"periodeAkhir", text(ba, "periodeAkhir")},
                   {"suggestedMillId", mill ? json(*mill) : json()},
                   {"suggestedMillKode", mill ? health_or_null(health_mill_kode(s, *mill)) : json()}});
  }
  return out;
}

json health_ba_kembar(Records& records) {
  const HealthState s = health_state(records);
  json out = json::array();
  for (const auto& group : health_twins(s)) {
    // Company, mill and period days are the group's key, so the first member can speak for the
    // others in these fields.
    const json& first = *group.front();
    json members = json::array();
    for (const json* ba : group) {
      // Items are counted per BA to show which twin holds the work: an empty one shows 0 of 0.
      int total = 0, matched = 0;
      for (const auto& i : s.items)
        if (text(i, "beritaAcaraId") == text(*ba, "id")) {
          ++total;
          matched += text(i, "statusMatch") == "matched";
        }
      members.push_back({{"id", text(*ba, "id")}, {"matchedItems", matched}, {"totalItems", total}});
    }
    out.push_back({{"ptId", health_or_null(text(first, "ptId"))},
                   {"millId", health_or_null(text(first, "millId"))},
                   {"ptNama", health_or_null(health_company_name(s, text(first, "ptId")))},
                   {"millKode", health_or_null(health_mill_kode(s, text(first, "millId")))},
                   {"periodeAwal", text(first, "periodeAwal")},
                   {"periodeAkhir", text(first, "periodeAkhir")},
                   {"members", std::move(members)}});
  }
  return out;
}

std::optional<json> health_mills_missing_master(Records& records, const std::string& type) {
  const HealthMaster* master = nullptr;
  for (const auto& m : kHealthMasters)
    if (type == m.type) master = &m;
  // The type must match a table row exactly; an unknown one gives no list at all, which differs
  // from an empty list, where no mill lacks a master.
  if (!master) return std::nullopt;
  // One live row of this master is enough to count a mill as priced, whatever its date.
  std::set<std::string> priced;
  for (const auto& row : stored_live(records, master->resource)) priced.insert(text(row, "millId"));
  std::map<std::string, int> deliveries;
  for (const auto& r : stored_live(records, "reflas")) ++deliveries[text(r, "millId")];
  json out = json::array();
  for (const auto& m : stored_live(records, "mills")) {
    const std::string id = text(m, "id");
    auto n = deliveries.find(id);
    // A mill without deliveries needs no price yet and is left out. The count covers its
    // deliveries of every kind, not just the kind this master prices.
    if (n == deliveries.end() || priced.contains(id)) continue;
    out.push_back({{"id", id}, {"kode", text(m, "kode")}, {"nama", text(m, "nama")}, {"reflas_count", n->second}});
  }
  return out;
}

json health_summary(Records& records) {
  const HealthState s = health_state(records);
  int mill_tanpa_pt = 0, tanpa_pt = 0, tanpa_harga = 0, bermasalah = 0, ba_tanpa_mill = 0;
  for (const auto& m : s.mills) mill_tanpa_pt += health_blank(m, "ptId");
  for (const auto& r : s.reflas) {
    const bool a = health_blank(r, "ptId"), b = !health_has_price(r);
    tanpa_pt += a;
    tanpa_harga += b;
    // A delivery that lacks both adds one to each of the two detail counts but one to this count,
    // which is the one that goes into the total. Twins likewise add one per group, not one per BA.
    bermasalah += a || b;
  }
  for (const auto& ba : s.bas) ba_tanpa_mill += health_blank(ba, "millId");
  const int kembar = static_cast<int>(health_twins(s).size());
  return {{"totalIssues", mill_tanpa_pt + bermasalah + ba_tanpa_mill + kembar},
          {"issues",
           {{"millTanpaPt", mill_tanpa_pt},
            {"reflasBermasalah", bermasalah},
            {"reflasTanpaPt", tanpa_pt},
            {"reflasTanpaHargaKontrak", tanpa_harga},
            {"baTanpaMill", ba_tanpa_mill},
            {"baKembar", kembar}}}};
}

json fix_ba_mill(Records& records, const std::optional<std::vector<std::string>>& ids) {
  const HealthState s = health_state(records);
  std::set<std::string> wanted;
  // No list means every BA without a mill; a list that is present but empty matches nothing, so
  // nothing is fixed.
  if (ids) wanted.insert(ids->begin(), ids->end());
  int fixed = 0, skipped = 0;
  for (const auto& ba : s.bas) {
    // A BA that already has a mill is passed over before counting, so asking for it by id raises
    // neither `fixed` nor `skipped`.
    if (!health_blank(ba, "millId") || (ids && !wanted.contains(text(ba, "id")))) continue;
    auto mill = health_suggested_mill(text(ba, "id"), s.reflas, s.items, s.mill_by_id);
    if (!mill) {
      ++skipped;
      continue;
    }
    json rec = ba;
    rec["millId"] = *mill;
    health_keep(records, "berita-acaras", std::move(rec));
    ++fixed;
  }
  return {{"fixed", fixed}, {"skipped", skipped}};
}

json fix_reflas(Records& records) {
  const HealthState s = health_state(records);
  std::map<std::string, std::vector<json>> prices;
  // Loads the three price masters once, before the loop over deliveries; the fourth table row
  // holds tax rates and is not used here.
  for (int k = 0; k < 3; ++k) prices[kHealthMasters[k].resource] = stored_live(records, kHealthMasters[k].resource);
  int pt_fixed = 0, harga_fixed = 0, sisa_pt = 0, sisa_harga = 0;
  for (const auto& r : s.reflas) {
    json rec = r;
    bool changed = false;
    auto mill = s.mill_by_id.find(text(r, "millId"));
    const std::string mill_pt = mill == s.mill_by_id.end() ? std::string() : text(mill->second, "ptId");
    // The company is filled before the price is looked for, because the price step needs one. A
    // delivery lacking both can therefore get both in a single run.
    if (health_blank(rec, "ptId") && !mill_pt.empty()) {
      rec["ptId"] = mill_pt;
      ++pt_fixed;
      changed = true;
    }
    // A delivery whose mill has no company is left for after the mill's company is set.
    if (!health_has_price(rec) && !health_blank(rec, "ptId")) {
      // Dates compare as text once cut to YYYY-MM-DD. A delivery without a day sorts before any
      // dated price row, so no dated row can price it.
      const std::string day = text(rec, "tanggalReflas").substr(0, 10);
      const json* best = nullptr;
      for (const auto& p : prices[health_master_of(rec).resource]) {
        const std::string on = text(p, "tanggal").substr(0, 10);
        // For a delivery of 2025-04-03 with rows of 2025-04-01 at 2950 and 2025-04-05 at 3000, the
        // later row is passed over and 2950 is taken. A row without a positive price is ignored,
        // so an older usable one can still serve.
        if (text(p, "millId") != text(rec, "millId") || on > day || !(number(p, "hargaKontrak") > 0)) continue;
        // Strictly later, so of two rows for the same day the one stored first stays.
        if (!best || on > text(*best, "tanggal").substr(0, 10)) best = &p;
      }
      if (best) {
        rec["hargaKontrakMill"] = number(*best, "hargaKontrak");
        ++harga_fixed;
        changed = true;
      }
    }
    // Counted on the updated copy, so these are the gaps left after the run. They must be read
    // before `rec` is moved away below.
    sisa_pt += health_blank(rec, "ptId");
    sisa_harga += !health_has_price(rec);
    // Untouched deliveries are not written, so repeating the fix leaves their `updatedAt` alone.
    if (changed) health_keep(records, "reflas", std::move(rec));
  }
  return {{"ptFixed", pt_fixed},
          {"hargaFixed", harga_fixed},
          {"sisaTanpaPt", sisa_pt},
          {"sisaTanpaHargaKontrak", sisa_harga}};
}

}  // namespace standin
