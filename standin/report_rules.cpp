/*
 * Computes three reports by scanning the records in memory, and assigns authors to the demo
 * records. Each report reads its filters from the query, refuses a malformed day, then reads
 * through a second `Book` opened for `kReportReader`, so the figures do not depend on who asks.
 * Totals are added up from the same records that make the rows. Nothing here takes a lock: the
 * handlers in report_routes.cpp hold the nota lock around each report, which keeps its successive
 * reads consistent with each other.
 */
#include "report_rules.hpp"

#include "admin_rules.hpp"
#include "body.hpp"
#include "store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>

namespace standin {

using nlohmann::json;

namespace {

// A reader who sees every record the reports count, whoever asked: the route's right decides.
const Actor kReportReader{"", "", {"reflas:read", "nota:read", "ba:read", "mill:read", "supplier:read"}};

// Cuts a timestamp such as "yyyy-MM-ddTHH:mm:ss" to its first ten characters, the day. Shorter
// text comes back whole, so an empty value stays empty.
std::string report_day(const json& rec, const char* key) {
  const std::string t = text(rec, key);
  return t.size() >= 10 ? t.substr(0, 10) : t;
}

// A filter given in the query: present and not empty.
std::optional<std::string> report_filter(const QueryOptions& q, const char* key) {
  auto it = q.find(key);
  if (it == q.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// A flag as the records may hold it: true, or a stored 1.
bool flagged(const json& rec, const char* key) {
  auto it = rec.find(key);
  if (it == rec.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  // Other values, such as the text "true" or the number 2, count as not set.
  return it->is_number() && it->get<double>() == 1;
}

// With two records of one id the first is kept, since `emplace` does not overwrite. The move is
// only a cast here; the record is emptied inside `emplace`, after its id has been read.
std::map<std::string, json> by_id(Book& book, const char* resource) {
  std::map<std::string, json> out;
  for (auto& r : book.all(resource)) out.emplace(text(r, "id"), std::move(r));
  return out;
}

// `find` on a value that is not an object gives `end()`, so a `nota` stored as null also reads as
// null, where `value()` would throw.
json member_or_null(const json& rec, const char* key) {
  auto it = rec.find(key);
  return it == rec.end() ? json() : *it;
}

// Compares days as text, which works because yyyy-MM-dd is zero-padded and ordered from year to
// day: "-09" sorts before "-10". Both ends are included and a missing bound is open. An empty day
// sorts before every other, so it passes only when no `from` is given.
bool in_period(const std::string& day, const std::optional<std::string>& from, const std::optional<std::string>& to) {
  return (!from || day >= *from) && (!to || day <= *to);
}

}  // namespace

// Makes two lists that are filtered separately: deliveries by `tanggalReflas` and notas by
// `tanggalNota`. A delivery can therefore be listed without its nota, and a nota without its
// deliveries. The supplier and status filters are applied to both lists.
Answer reflas_nota_report(Book& book, std::string_view query) {
  const QueryOptions q = query_options(query);
  const auto from = report_filter(q, "tanggalFrom"), to = report_filter(q, "tanggalTo"),
             mill = report_filter(q, "millId"), supplier = report_filter(q, "supplierId"),
             status = report_filter(q, "status");
  // Only the form of each day is checked. A `from` later than `to` is accepted and matches
  // nothing.
  for (const auto& d : {from, to})
    if (d && !valid_date(*d)) return bad("tanggalFrom dan tanggalTo harus berformat yyyy-MM-dd");
  Book reader{book.rest, kReportReader};
  const auto mills = by_id(reader, "mills");
  const auto suppliers = by_id(reader, "suppliers");
  // Kept for a second pass below, which needs the deliveries outside the period too.
  const auto deliveries = reader.all("reflas");

  json reflas = json::array();
  double netto = 0, nilai_reflas = 0;
  for (const auto& r : deliveries) {
    if (!in_period(report_day(r, "tanggalReflas"), from, to)) continue;
    if ((mill && text(r, "millId") != *mill) || (supplier && text(r, "supplierId") != *supplier) ||
        (status && text(r, "status") != *status))
      continue;
    json row{{"id", r.value("id", json())},
             {"noReflas", member_or_null(r, "noReflas")},
             {"tanggalReflas", member_or_null(r, "tanggalReflas")},
             {"netto", number(r, "netto")},
             {"nilaiReflas", number(r, "nilaiReflas")},
             {"status", member_or_null(r, "status")},
             {"noNota", r.contains("nota") ? member_or_null(r["nota"], "noNota") : json()},
             {"tanggalNota", r.contains("nota") ? member_or_null(r["nota"], "tanggalNota") : json()}};
    // A delivery whose mill or supplier is not found gets no such member at all, unlike the fields
    // above, which are null.
    if (auto m = mills.find(text(r, "millId")); m != mills.end())
      row["mill"] = {
          {"id", m->first}, {"kode", member_or_null(m->second, "kode")}, {"nama", member_or_null(m->second, "nama")}};
    if (auto s = suppliers.find(text(r, "supplierId")); s != suppliers.end())
      row["supplier"] = {{"id", s->first}, {"nama", member_or_null(s->second, "nama")}};
    // Added after the filters, so the sums cover exactly the listed rows.
    netto += number(r, "netto");
    nilai_reflas += number(r, "nilaiReflas");
    reflas.push_back(std::move(row));
  }

  // The notas holding a delivery of the mill, whatever that delivery's day.
  std::map<std::string, bool> of_mill;
  if (mill)
    for (const auto& r : deliveries)
      if (text(r, "millId") == *mill && !text(r, "notaId").empty()) of_mill[text(r, "notaId")] = true;

  json notas = json::array();
  double harus_total = 0, terbayar_total = 0;
  for (const auto& n : reader.all("notas")) {
    if (!in_period(report_day(n, "tanggalNota"), from, to)) continue;
    if ((supplier && text(n, "supplierId") != *supplier) || (status && text(n, "status") != *status) ||
        (mill && !of_mill.count(text(n, "id"))))
      continue;
    // For example, deliveries worth 1,000,000 less cuts of 50,000 leave 950,000 to pay; with
    // 400,000 paid, this nota adds 550,000 to `totalSisaBelumBayar`.
    const double harus = number(n, "totalNilaiReflas") - number(n, "totalPotongan");
    const double terbayar = number(n, "totalTerbayar");
    // "N/A" remains only when the supplier is not found; a supplier found without a name gives
    // null.
    json sup{{"id", text(n, "supplierId")}, {"nama", "N/A"}};
    if (auto s = suppliers.find(text(n, "supplierId")); s != suppliers.end())
      sup["nama"] = member_or_null(s->second, "nama");
    notas.push_back({{"id", n.value("id", json())},
                     {"noNota", member_or_null(n, "noNota")},
                     {"tanggalNota", member_or_null(n, "tanggalNota")},
                     {"supplier", std::move(sup)},
                     {"totalNilaiReflas", number(n, "totalNilaiReflas")},
                     {"totalPotongan", number(n, "totalPotongan")},
                     {"totalHarusBayar", harus},
                     {"totalTerbayar", terbayar},
                     {"status", member_or_null(n, "status")}});
    harus_total += harus;
    terbayar_total += terbayar;
  }
  // Must be built before the return below moves `reflas` and `notas` away, as it reads their
  // sizes. `totalNilaiReflas` here sums the listed deliveries, not the notas' own field of that
  // name.
  json summary{{"totalReflas", reflas.size()},
               {"totalNota", notas.size()},
               {"totalNetto", netto},
               {"totalNilaiReflas", nilai_reflas},
               {"totalNilaiNota", harus_total},
               {"totalHarusBayar", harus_total},
               {"totalTerbayar", terbayar_total},
               {"totalSisaBelumBayar", harus_total - terbayar_total}};
  return {200,
          ok_envelope({{"summary", std::move(summary)}, {"reflas", std::move(reflas)}, {"notas", std::move(notas)}})};
}

// Groups the deliveries by mill, and within a mill by contract price, then takes profit as netto
// times the gap between the average contract price and the average supplier price.
Answer laba_per_mill_report(Book& book, std::string_view query) {
  const QueryOptions q = query_options(query);
  const auto from = report_filter(q, "tanggalFrom"), to = report_filter(q, "tanggalTo"),
             mill = report_filter(q, "millId");
  for (const auto& d : {from, to})
    if (d && !valid_date(*d)) return bad("tanggalFrom dan tanggalTo harus berformat yyyy-MM-dd");
  Book reader{book.rest, kReportReader};
  const auto mills = by_id(reader, "mills");

  // Deliveries reconciled against a mill's report and paid by the mill, per mill and per price.
  struct Sums {
    double netto = 0, kontrak_netto = 0, nilai = 0;
    long count = 0;
  };
  std::map<std::string, Sums> per_mill;
  // `std::greater<>` puts the highest contract price first in a mill's breakdown. `per_mill` is
  // ordered by mill id, and so are the report's rows.
  std::map<std::string, std::map<double, Sums, std::greater<>>> per_price;
  for (const auto& r : reader.all("reflas")) {
    // Both flags are required: a delivery that is reconciled but not yet paid by the mill adds no
    // profit.
    if (!flagged(r, "isRekonsiliasi") || !flagged(r, "paidByMill")) continue;
    if (!in_period(report_day(r, "tanggalReflas"), from, to) || (mill && text(r, "millId") != *mill)) continue;
    const double n = number(r, "netto"), k = number(r, "hargaKontrakMill"), v = number(r, "nilaiReflas");
    // Adds the delivery to its mill and to its price group in one go, so the groups of a mill
    // always account for its whole netto. Deliveries without a mill gather under the empty id,
    // which is answered as null.
    for (Sums* s : {&per_mill[text(r, "millId")], &per_price[text(r, "millId")][k]}) {
      s->netto += n;
      s->kontrak_netto += n * k;
      s->nilai += v;
      s->count += 1;
    }
  }
  json rows = json::array();
  double grand = 0;
  for (const auto& [id, s] : per_mill) {
    // Averages weighted by netto. Take 100 kg at contract 3,000 worth 280,000 and 300 kg at 3,200
    // worth 900,000: `k` is 1,260,000 / 400 = 3,150, `sup` is 1,180,000 / 400 = 2,950, and the
    // profit is 400 × 200 = 80,000. The breakdown gives 20,000 + 60,000, the same total. The test
    // on netto avoids dividing by zero.
    const double k = s.netto > 0 ? s.kontrak_netto / s.netto : 0, sup = s.netto > 0 ? s.nilai / s.netto : 0;
    json breakdown = json::array();
    for (const auto& [price, p] : per_price[id]) {
      const double ps = p.netto > 0 ? p.nilai / p.netto : 0;
      breakdown.push_back({{"hargaKontrak", price},
                           {"totalNetto", p.netto},
                           {"jumlahReflas", p.count},
                           {"totalNilaiReflas", p.nilai},
                           {"marginPerKg", price - ps},
                           {"totalLaba", p.netto * (price - ps)}});
    }
    // A mill that is not found keeps its row and its profit; only its code and name are null.
    auto m = mills.find(id);
    rows.push_back({{"millId", id.empty() ? json() : json(id)},
                    {"millKode", m != mills.end() ? member_or_null(m->second, "kode") : json()},
                    {"millNama", m != mills.end() ? member_or_null(m->second, "nama") : json()},
                    {"totalNetto", s.netto},
                    {"hargaKontrak", k},
                    {"hargaSupplier", sup},
                    {"marginPerKg", k - sup},
                    {"totalLaba", s.netto * (k - sup)},
                    {"breakdown", std::move(breakdown)}});
    grand += s.netto * (k - sup);
  }
  return {200, ok_envelope({{"periode", {{"dari", from.value_or("")}, {"sampai", to.value_or("")}}},
                            {"data", std::move(rows)},
                            {"grandTotalLaba", grand}})};
}

// Counts work per user id first, then joins the counts to the active users. Work by someone not in
// that listing is counted but not shown.
Answer user_activity_report(Book& book, Store& users, std::string_view query) {
  const QueryOptions q = query_options(query);
  const auto from = report_filter(q, "from"), to = report_filter(q, "to");
  for (const auto& d : {from, to})
    if (d && !valid_date(*d)) return bad("from dan to harus berformat yyyy-MM-dd");
  Book reader{book.rest, kReportReader};
  struct Counts {
    long reflas = 0, nota = 0, acc = 0, ba = 0;
  };
  std::map<std::string, Counts> by_user;
  for (const auto& r : reader.all("reflas"))
    if (in_period(report_day(r, "createdAt"), from, to)) by_user[text(r, "createdBy")].reflas += 1;
  // The nota's creation and each approval are tested against the period by their own days, so a
  // nota made before the period can still add an approval inside it.
  for (const auto& n : reader.all("notas")) {
    if (in_period(report_day(n, "createdAt"), from, to)) by_user[text(n, "createdBy")].nota += 1;
    if (auto steps = n.find("approvals"); steps != n.end() && steps->is_array())
      for (const auto& a : *steps)
        if (a.is_object() && text(a, "status") == "approved" && in_period(report_day(a, "approvedAt"), from, to))
          by_user[text(a, "userId")].acc += 1;
  }
  for (const auto& b : reader.all("berita-acaras"))
    if (in_period(report_day(b, "createdAt"), from, to)) by_user[text(b, "createdBy")].ba += 1;

  // If the listing fails or holds no array, the report is still answered with 200 and an empty
  // list.
  const Answer listed = admin::list_users(users, QueryOptions{{"isActive", "true"}});
  json rows = json::array();
  if (listed.status == 200 && listed.body.contains("data") && listed.body["data"].is_array())
    for (const auto& u : listed.body["data"]) {
      // `[]` creates zero counts for a user without any work, so idle users are listed too.
      const Counts c = by_user[text(u, "id")];
      // The conditional produces a temporary copy, and binding it to this reference keeps it alive
      // for the rest of the loop body.
      const json& roles = u.contains("roles") && u["roles"].is_array() ? u["roles"] : json::array();
      rows.push_back({{"userId", u.value("id", json())},
                      {"nama", u.value("nama", json())},
                      {"role", roles.empty() ? json() : roles[0]},
                      {"reflasDibuat", c.reflas},
                      {"notaDibuat", c.nota},
                      {"notaDiACC", c.acc},
                      {"baDiinput", c.ba},
                      {"totalAktivitas", c.reflas + c.nota + c.acc + c.ba}});
    }
  // Stable, so users with equal totals keep the order of the listing.
  std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
    return a["totalAktivitas"].get<long>() > b["totalAktivitas"].get<long>();
  });
  return {200, ok_envelope(std::move(rows))};
}

// Needs the demo users and records to be there already: it changes nothing when one of the three
// users is missing, and skips a record it cannot find. The `createdBy` it sets is what the
// activity report counts by.
void seed_demo_activity(Records& records, Store& users) {
  // The tables below hold pointers into these three values, so they must stay in scope until the
  // last record is written.
  const auto owner = users.user_by_name("owner"), admin = users.user_by_name("admin"),
             staff = users.user_by_name("staff");
  if (!owner || !admin || !staff) return;
  // The recent deliveries: most entered at the weighbridge, some by the office.
  const User* entered_by[] = {&*staff, &*staff, &*admin, &*staff, &*owner, &*admin, &*staff, &*staff};
  // The bound must match the length of `entered_by`. `k` is padded to two digits to complete the
  // id, from "00" to "07".
  for (int k = 0; k < 8; ++k) {
    auto rec = records.find("reflas", fmt::format("9d1e2f3a-4b5c-4d6e-8f70-81a2b3c4d5{:02}", k));
    if (!rec) continue;
    (*rec)["createdBy"] = entered_by[k]->id;
    (*rec)["createdByNama"] = entered_by[k]->nama;
    // `seed` writes the whole record back under its id and fills in the timestamps only where they
    // are missing, so a delivery keeps its creation day and its place in a period.
    records.seed("reflas", json::array({std::move(*rec)}));
  }
  // The two berita acara of this month's deliveries.
  const std::pair<const char*, const User*> bas[] = {{"b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d01", &*admin},
                                                     {"b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d02", &*owner}};
  for (const auto& [id, who] : bas) {
    auto rec = records.find("berita-acaras", id);
    if (!rec) continue;
    (*rec)["createdBy"] = who->id;
    (*rec)["createdByNama"] = who->nama;
    records.seed("berita-acaras", json::array({std::move(*rec)}));
  }
}

}  // namespace standin
