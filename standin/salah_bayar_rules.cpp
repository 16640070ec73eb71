/*
 * Lists wrong-payment cases by a query's filters and keeps a BA's "missing" cases in step with the
 * deliveries it left out. open_missing_cases first removes open cases whose delivery is no longer
 * left out, then opens cases for left-out deliveries that no unresolved case holds.
 * drop_open_missing_cases removes all of a BA's open ones. Removal sets deletedAt and touches only
 * open cases, so confirmed ones stay with the receivable they booked.
 */
#include "salah_bayar_rules.hpp"

#include "body.hpp"
#include "resources.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

std::string lower_ascii(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// An absent and a null deletedAt both mean live. contains comes first because reading a missing
// key of a const json with [] is undefined.
bool live_case(const json& c) { return !c.contains("deletedAt") || c["deletedAt"].is_null(); }

// What the supplier was paid for the delivery: its value, else netto × its price.
long long paid_for(const json& r) {
  double v = number(r, "nilaiReflas", -1);
  // A negative value, such as the -1 default, leads to the product: netto 1000 at hargaTbs 2500
  // gives 2500000. A stored 0 is kept as the value.
  if (v < 0) v = number(r, "netto") * number(r, "hargaTbs");
  // Turns NaN and out-of-range figures into 0; the upper bound also keeps std::llround within long
  // long.
  if (!(v >= 0 && v < 9e15)) v = 0;
  return static_cast<long long>(std::llround(v));
}

}  // namespace

Answer salah_bayar_missing() { return missing("Data salah bayar tidak ditemukan"); }

Answer list_salah_bayar(Book& book, std::string_view query) {
  const QueryOptions o = query_options(query);
  auto opt = [&](const char* key) {
    auto it = o.find(key);
    return it == o.end() ? std::string() : it->second;
  };
  const std::string status = opt("status"), jenis = opt("jenisKesalahan"), ba = opt("beritaAcaraId"),
                    from = opt("tanggalFrom"), to = opt("tanggalTo"), search = lower_ascii(opt("search"));
  // An explicit array, so a list without hits is [] and not null.
  json rows = json::array();
  for (auto& c : book.all(kSalahBayar)) {
    if (!status.empty() && text(c, "status") != status) continue;
    if (!jenis.empty() && text(c, "jenisKesalahan") != jenis) continue;
    if (!ba.empty() && text(c, "beritaAcaraId") != ba) continue;
    // Dates as yyyy-MM-dd sort as text in calendar order, and both bounds are inclusive. An empty
    // day fails a tanggalFrom bound but passes a tanggalTo bound.
    const std::string day = text(c, "tanggalReflas").substr(0, 10);
    if (!from.empty() && day < from) continue;
    if (!to.empty() && day > to) continue;
    if (!search.empty()) {
      bool hit = false;
      // One matching field is enough. Both sides are lowered for A to Z only, so other letters
      // must match exactly.
      for (const char* key : {"noReflas", "catatan", "supplierNama"})
        if (lower_ascii(text(c, key)).find(search) != std::string::npos) hit = true;
      if (!hit) continue;
    }
    rows.push_back(std::move(c));
  }
  return {200, ok_envelope(std::move(rows))};
}

void open_missing_cases(Book& book, const json& ba, const std::vector<json>& left_out, const Actor& who,
                        const std::string& now) {
  const std::string ba_id = text(ba, "id");
  // The deliveries left out as of this call; an open case for one not in here has lost its reason.
  std::set<std::string> missing_now;
  for (const auto& r : left_out) missing_now.insert(text(r, "id"));

  std::set<std::string> have;  // deliveries with a case that stays: one open case per delivery
  for (auto& c : book.all(kSalahBayar)) {
    if (!live_case(c)) continue;
    if (text(c, "beritaAcaraId") != ba_id || text(c, "jenisKesalahan") != "missing") {
      // A case of another BA (a twin's) or of another kind already holds the delivery.
      if (text(c, "status") != "resolved") have.insert(text(c, "reflasId"));
      continue;
    }
    const std::string rid = text(c, "reflasId");
    if (text(c, "status") == "open" && !missing_now.count(rid)) {
      c["deletedAt"] = now;
      stamp(c, who, now);
      book.save(kSalahBayar, std::move(c));
      continue;
    }
    // A confirmed case holds its delivery, as does an open one still left out. A resolved case
    // does not, so a delivery that is still left out gets a new case.
    if (text(c, "status") != "resolved") have.insert(rid);
  }

  auto pt = book.load("perusahaan", text(ba, "ptId"));
  // Keeps failed lookups too, as an empty optional, so each mill is loaded at most once per call.
  std::map<std::string, std::optional<json>> mills;
  for (const auto& r : left_out) {
    const std::string rid = text(r, "id");
    if (rid.empty() || have.count(rid)) continue;
    const std::string mill_id = text(r, "millId");
    auto m = mills.find(mill_id);
    if (m == mills.end()) m = mills.emplace(mill_id, book.load("mills", mill_id)).first;
    json c = created(json::object(), who, now);
    c["id"] = new_uuid();
    c["jenisKesalahan"] = "missing";
    c["status"] = "open";
    c["beritaAcaraId"] = ba_id;
    c["baPeriodeAwal"] = ba.value("periodeAwal", json());
    c["baPeriodeAkhir"] = ba.value("periodeAkhir", json());
    c["ptId"] = ba.value("ptId", json());
    c["ptNama"] = pt ? pt->value("nama", json()) : json();
    c["millId"] = mill_id;
    // The mill's own record gives the name; the name on the delivery serves when that record is
    // not found.
    c["millNama"] = m->second ? m->second->value("nama", json()) : r.value("millNama", json());
    c["reflasId"] = rid;
    c["noReflas"] = r.value("noReflas", json());
    c["tanggalReflas"] = r.value("tanggalReflas", json());
    c["supplierId"] = r.value("supplierId", json());
    c["supplierNama"] = r.value("supplierNama", json());
    c["notaId"] = r.value("notaId", json());
    c["noNota"] = nullptr;
    if (auto nota = book.load("notas", text(r, "notaId"))) c["noNota"] = nota->value("noNota", json());
    // Set when the case is opened; a case that already holds the delivery keeps its nominal on
    // later calls.
    c["nominal"] = paid_for(r);
    c["catatan"] = nullptr;
    c["resolvedAt"] = nullptr;
    c["resolvedByNama"] = nullptr;
    book.save(kSalahBayar, std::move(c));
  }
}

void drop_open_missing_cases(Book& book, const std::string& ba_id, const Actor& who, const std::string& now) {
  for (auto& c : book.all(kSalahBayar)) {
    // Cases of other BAs, of other kinds, or already confirmed or resolved are passed over.
    if (!live_case(c) || text(c, "beritaAcaraId") != ba_id || text(c, "jenisKesalahan") != "missing" ||
        text(c, "status") != "open")
      continue;
    c["deletedAt"] = now;
    stamp(c, who, now);
    book.save(kSalahBayar, std::move(c));
  }
}

}  // namespace standin
