/*
 * Builds a company's production report for a span of days, setting each delivery's weights and
 * bill beside the netto of the mill's BA. The query is checked first, then the deliveries are
 * listed, narrowed to a mill if one is given, and sorted. BA items are indexed by delivery before
 * the main loop, which joins delivery, BA and bill. That one loop makes the rows and adds up the
 * totals, so both rest on the same figures; nothing is written to the book here.
 */
#include "produksi_rules.hpp"

#include "body.hpp"
#include "mill_payment_rules.hpp"
#include "resources.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace standin {

using nlohmann::json;

namespace {

constexpr std::string_view kProduksiItems = "berita-acara-items";

std::string produksi_query_value(const QueryOptions& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() ? std::string() : it->second;
}

}  // namespace

Answer laporan_produksi(Book& book, std::string_view query) {
  const auto o = query_options(query);
  const std::string pt = produksi_query_value(o, "ptId"), from = produksi_query_value(o, "tanggalFrom"),
                    to = produksi_query_value(o, "tanggalTo"), mill = produksi_query_value(o, "millId");
  if (pt.empty()) return bad("ptId wajib diisi");
  if (!valid_date(from) || !valid_date(to)) return bad("tanggalFrom dan tanggalTo wajib (yyyy-MM-dd)");
  // Both are yyyy-MM-dd by now, so comparing text compares dates. Equal dates pass and give a
  // report of one day.
  if (from > to) return bad("tanggalFrom tidak boleh setelah tanggalTo");
  auto company = book.load("perusahaan", pt);
  if (!company) return missing("PT tidak ditemukan");

  std::string q = "ptId=" + pct_encode(pt) + "&tanggalFrom=" + from + "&tanggalTo=" + to;
  auto listed = book.list("reflas", q);
  std::vector<json> deliveries;
  if (listed.status == 200 && listed.body["data"].is_array())
    for (auto& r : listed.body["data"])
      if (mill.empty() || text(r, "millId") == mill) deliveries.push_back(std::move(r));
  std::stable_sort(deliveries.begin(), deliveries.end(), [](const json& a, const json& b) {
    const auto da = text(a, "tanggalReflas").substr(0, 10), db = text(b, "tanggalReflas").substr(0, 10);
    return da != db ? da < db : text(a, "noReflas") < text(b, "noReflas");
  });

  // The netto each live BA gives a delivery, through the BA's matched item.
  std::map<std::string, std::string> ba_of_reflas;
  std::map<std::string, double> ba_netto;
  // An item without a delivery or a numeric netto is passed over. If two items name the same
  // delivery, the later one replaces both entries, which keeps the BA id and the netto from the
  // same item.
  for (const auto& it : book.all(kProduksiItems)) {
    const std::string rid = text(it, "reflasId");
    if (rid.empty() || !it.contains("netto") || !it.at("netto").is_number()) continue;
    ba_of_reflas[rid] = text(it, "beritaAcaraId");
    ba_netto[rid] = number(it, "netto");
  }
  std::map<std::string, std::optional<json>> bas;
  // A BA that cannot be loaded is remembered as empty too, so each id is loaded only once. The
  // returned reference stays valid as the map grows, because std::map does not move its entries.
  auto ba_named = [&](const std::string& id) -> const std::optional<json>& {
    auto hit = bas.find(id);
    if (hit == bas.end()) hit = bas.emplace(id, book.load("berita-acaras", id)).first;
    return hit->second;
  };

  const auto bills = reflas_bills(book);
  json rows = json::array();
  long long dpp = 0, bayangan = 0, ppn = 0, pph = 0, jumlah = 0;
  double selisih = 0;
  long long with_ba = 0, without_ba = 0;
  for (const auto& r : deliveries) {
    const std::string rid = text(r, "id");
    // The delivery's own BA id goes first; the one found through an item only fills in when it is
    // empty.
    std::string ba_id = text(r, "beritaAcaraId");
    if (ba_id.empty())
      if (auto b = ba_of_reflas.find(rid); b != ba_of_reflas.end()) ba_id = b->second;
    const std::optional<json> ba = ba_id.empty() ? std::nullopt : ba_named(ba_id);
    const auto found = bills.find(rid);
    const ReflasBill bill = found == bills.end() ? ReflasBill{} : found->second;
    json row{{"no", static_cast<long long>(rows.size()) + 1},
             {"id", rid},
             {"noReflas", r.value("noReflas", json())},
             {"tanggal", text(r, "tanggalReflas").substr(0, 10)},
             {"sopir", r.value("supir", json())},
             {"supplierNama", r.value("supplierNama", json())},
             {"bruto", number(r, "bruto")},
             {"gradPersen", number(r, "gradingPersen")},
             {"gradKg", number(r, "gradingKg")},
             {"netto", number(r, "netto")},
             {"hargaKontrak", number(r, "hargaKontrakMill")},
             {"dpp", bill.dpp},
             {"ppn", bill.ppn},
             {"pph", bill.pph},
             {"jumlahTagihan", bill.total()}};
    // Starts as the billed amount and stays so for a delivery without a BA, so the shadow total
    // covers all rows and departs from the billed total only where a BA netto is known.
    long long shadow = bill.dpp;
    auto netto_ba = ba_netto.find(rid);
    // Both are needed: a BA that loads and an item netto. With just one of them the delivery
    // counts as without a BA.
    if (ba && netto_ba != ba_netto.end()) {
      ++with_ba;
      // What the mill's own weighing is worth at the same price.
      const double v = netto_ba->second * number(r, "hargaKontrakMill");
      // Fractions round up: 1000.25 at a price of 2501 is 2501625.25 and becomes 2501626. The
      // bounds keep the cast inside long long, where a larger double would be undefined; a value
      // outside them, or NaN, gives 0.
      shadow = v < 9e15 && v > -9e15 ? static_cast<long long>(std::ceil(v)) : 0;
      // Rounded to three decimals to drop binary noise; positive when the BA netto is the higher
      // one.
      const double diff = std::round((netto_ba->second - number(r, "netto")) * 1000) / 1000;
      row["baStatus"] = "ada";
      row["nettoBA"] = netto_ba->second;
      row["selisihNetto"] = diff;
      // Adding rounded values brings such noise back, so the answer rounds the sum once more.
      selisih += diff;
    } else {
      ++without_ba;
      row["baStatus"] = "belum";
      // The keys stay in the row as null, which tells a missing BA from a difference of 0.
      row["nettoBA"] = nullptr;
      row["selisihNetto"] = nullptr;
    }
    row["dppBayangan"] = shadow;
    dpp += bill.dpp;
    bayangan += shadow;
    ppn += bill.ppn;
    pph += bill.pph;
    jumlah += bill.total();
    rows.push_back(std::move(row));
  }
  return {200, ok_envelope({{"ptId", pt},
                            {"ptNama", company->value("nama", json())},
                            {"millId", mill.empty() ? json() : json(mill)},
                            {"periodeFrom", from},
                            {"periodeTo", to},
                            {"rows", std::move(rows)},
                            {"grandTotalDpp", dpp},
                            {"grandTotalDppBayangan", bayangan},
                            {"grandTotalPpn", ppn},
                            {"grandTotalPph", pph},
                            {"grandTotalJumlahTagihan", jumlah},
                            {"totalSelisihNetto", std::round(selisih * 1000) / 1000},
                            {"totalReflasWithBA", with_ba},
                            {"totalReflasWithoutBA", without_ba}})};
}

}  // namespace standin
